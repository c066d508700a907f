/*
 * Fuzz entry points for small record files: the preference file, the quota record and plan, a
 * pending rename record, and an uninstall receipt. Each one first makes sure the sandbox singleton
 * exists and writes the input bytes to the file's place with FuzzSandbox::put, returning early if
 * that fails. It then runs the readers over the file and, where the program has them, the writers
 * as well.
 */
#include "fuzz/RecordTargets.h"

#include "common/account/QuotaStatus.h"
#include "common/preferences/PreferenceFile.h"
#include "fuzz/FuzzSandbox.h"
#include "index/IndexTimings.h"
#include "index/RenameIntent.h"
#include "uninstaller/removal/InstallReceipt.h"

#include <QFile>

namespace RecordTargets {
namespace {

// Reads each typed value of one user's record; the results are discarded.
void readUser(const UserPreferences &user)
{
    user.enableVersion();
    user.promptRestoreDestinationPanel();
    user.hasDefaultExclusion();
    user.defaultExclusion();
    user.userSpecifiedExclusion();
    user.partialFileExclusion();
    user.automaticSync();
    user.numberOfDays();
    user.percentageOfFiles();
}

// Every typed value changed, as the preference panes and the exclusion settings change them.
void changeUser(UserPreferences &user)
{
    // Each boolean is flipped, so every setter writes a value that differs from the stored one.
    user.setEnableVersion(!user.enableVersion());
    user.setPromptRestoreDestinationPanel(!user.promptRestoreDestinationPanel());
    user.setUserSpecifiedExclusion(QStringLiteral("/Users/fuzz/Library"), true);
    // The partial and default exclusions are written back unchanged, so their setters run without
    // altering the content.
    user.setPartialFileExclusion(user.partialFileExclusion());
    user.setDefaultExclusion(user.defaultExclusion());
    user.setAutomaticSync(!user.automaticSync());
    // The two numbers grow by one from whatever the file held.
    user.setNumberOfDays(user.numberOfDays() + 1);
    user.setPercentageOfFiles(user.percentageOfFiles() + 1);
}

}  // namespace

void preferenceRecords(const QByteArray &bytes)
{
    FuzzSandbox::instance();
    // Resolved after the sandbox exists, so the path lies inside it.
    const QString file = PreferenceFile::path();
    if (!FuzzSandbox::put(file, bytes))
        return;
    QString error;
    // If reading fails, the reads are skipped, but the updates below still run on the same file.
    if (const auto preferences = PreferenceFile::read(file, &error)) {
        preferences->showHiddenFiles();
        preferences->enableExcludeHiddenFiles();
        // Reads the user record of every name among the file's entries.
        for (const QString &name : preferences->entries().keys())
            readUser(preferences->user(name));
    }
    PreferenceFile::update(
        [](MonitorPreferences &preferences) {
            // The defaults decide the written value when a flag is missing: a missing
            // showHiddenFiles becomes true, and a missing enableExcludeHiddenFiles becomes false.
            preferences.setShowHiddenFiles(!preferences.showHiddenFiles().value_or(false));
            preferences.setEnableExcludeHiddenFiles(!preferences.enableExcludeHiddenFiles().value_or(true));
        },
        &error, file);
    // With MissingUser::Make, the fuzz user's record is created when the file lacks it, and then
    // every value is changed.
    PreferenceFile::updateUser(FuzzSandbox::kUserName, changeUser, PreferenceFile::MissingUser::Make, &error, file);
    // Reads back what the two updates wrote.
    readUser(PreferenceFile::user(FuzzSandbox::kUserName, file));
}

void quotaRecord(const QByteArray &bytes)
{
    FuzzSandbox::instance();
    const QString &user = FuzzSandbox::kUserName;
    // The same bytes serve as both the record and the plan; the target stops if either cannot be
    // written.
    if (!FuzzSandbox::put(QuotaStatus::recordPath(user), bytes) ||
        !FuzzSandbox::put(QuotaStatus::planPath(user), bytes))
        return;
    const QuotaStatus::Quota quota = QuotaStatus::getQuotaDetailsForUser(user);
    QuotaStatus::percentage(quota);
    QuotaStatus::isQuotaUsedUp(quota);
    // The plan comes from the plan file just written, and the quota from the record.
    QuotaStatus::constructDetailsforDesktopNotificationWindowForUser(user, quota, QuotaStatus::getPlanForUser(user));
    QString error;
    // Writes the quota back, so the store path runs on values parsed from fuzzed input.
    QuotaStatus::storeQuotaDetails(user, quota, &error);
}

void renameIntent(const QByteArray &bytes)
{
    const FuzzSandbox &sandbox = FuzzSandbox::instance();
    const QString indexFolder =
        sandbox.root() + QStringLiteral("/volumes/Drive/TarnixVidezud/") + FuzzSandbox::kUserName + "/.index";
    // The name is built from the user name and fixed runs of 16 '0' and 32 'a' characters, so
    // every input lands in the same file.
    const QString record = QStringLiteral("%1/%2.%3-%4.qlrename")
                               .arg(indexFolder, FuzzSandbox::kUserName, QString(16, u'0'), QString(32, u'a'));
    if (!FuzzSandbox::put(record, sandbox.placed(bytes)))
        return;
    IndexTimings quick;
    // A zero open wait keeps each input from waiting inside completePending.
    quick.openWait = std::chrono::milliseconds(0);
    RenameIntent::completePending(indexFolder, FuzzSandbox::kUserName, quick);
    QFile::remove(record);  // a record kept for the next start is not the next input's
}

void uninstallerReceipt(const QByteArray &bytes)
{
    const FuzzSandbox &sandbox = FuzzSandbox::instance();
    const QString folder = sandbox.root() + QStringLiteral("/prefix/lib/tarnixvidezud");
    const QString receipt = folder + QStringLiteral("/TarnixVidezud.receipt");
    const QString desktopEntry = sandbox.root() + QStringLiteral("/prefix/share/applications/x.desktop");
    // An installation to find: a program, and another brand's receipt listing half of what this one does.
    const QByteArray listed = sandbox.placed(bytes);
    if (!FuzzSandbox::put(folder + QStringLiteral("/bin/txruvo"), "program") || !FuzzSandbox::put(receipt, listed) ||
        !FuzzSandbox::put(folder + QStringLiteral("/QuellonVidezud.receipt"), listed.left(listed.size() / 2)))
        return;
    // Reading takes the desktop entry path along with the receipt.
    const InstallReceipt read = InstallReceipt::read(receipt, desktopEntry);
    read.installedFiles();
    read.foldersDeepestFirst();
    read.foldersLeftEmpty();
    // Finds the second receipt written above, in the same folder.
    InstallReceipt::hasOtherReceiptsBeside(receipt);
}

}  // namespace RecordTargets
