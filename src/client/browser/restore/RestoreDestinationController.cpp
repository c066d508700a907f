/*
 * Keeps the folder that restores go to, shows it through the Display callbacks, and decides before
 * each restore whether it may go ahead. settleForRestore is the entry. With the prompt preference
 * on, it loops the folder chooser until a writable folder is picked or the user cancels, saves the
 * pick, and asks only when a version would replace a file. With the prompt off, it checks the
 * saved destination and asks when RestoreRules::asksBeforeRestore says so or a file would be
 * replaced. Ticking the prompt box writes the per-user preference file, updates the browse button
 * and posts a notification.
 */
#include "client/browser/restore/RestoreDestinationController.h"

#include "client/browser/host/BrowserHost.h"
#include "client/browser/host/FolderChooser.h"
#include "client/browser/restore/RestoreDestinationStore.h"
#include "client/browser/restore/RestoreRules.h"
#include "common/account/ComputerFolder.h"
#include "common/account/User.h"
#include "common/messaging/DistributedNotificationNames.h"
#include "common/preferences/PreferenceFile.h"
#include "common/texts/QLLocalizedString.h"
#include "common/utility/QLUtility.h"
#include "desktop/alerts/AlertPresenter.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/PathTemplate.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The destination that puts every item back where it was.
const QString kOriginalPlaces = QStringLiteral("/");

// The questions before a version restore, in the brand's text table.
const QString kVersionLandsQuestionKey = QStringLiteral("VersionRestoreLandsQuestion");
const QString kVersionReplacesQuestionKey = QStringLiteral("VersionRestoreReplacesQuestion");

}  // namespace

// The host, alerts and chooser are held by reference and must outlive this controller.
RestoreDestinationController::RestoreDestinationController(BrowserHost &host, AlertPresenter &alerts,
                                                           FolderChooser &chooser, Display display)
    : mHost(host)
    , mAlerts(alerts)
    , mChooser(chooser)
    , mDisplay(std::move(display))
{}

void RestoreDestinationController::setRestoreDestinationUI()
{
    setRestoreDestination(RestoreDestinationStore::loadDestination());
}

// Only shows the path; useDestination also saves it to the store.
void RestoreDestinationController::setRestoreDestination(const QString &path)
{
    mDestination = path;
    mDisplay.showDestination(path);
}

bool RestoreDestinationController::promptsForDestination()
{
    // Read fresh from the user's preferences on each call, so a change to the file takes effect at
    // the next restore.
    return mHost.getPreferencesSettingForUser(mHost.userObject().filesUserName()).promptRestoreDestinationPanel();
}

void RestoreDestinationController::canHideBrowseButton(const std::optional<bool> &prompt)
{
    // Without an explicit value the stored preference decides; the controls are hidden exactly
    // when the prompt is on.
    mDisplay.setControlsHidden(prompt.value_or(promptsForDestination()));
}

void RestoreDestinationController::canHideBrowseButton(const QString &monitorValue)
{
    // A blank value falls back to the file; otherwise any nonzero integer means prompt. For
    // example " 1 " hides the controls, while "0" or non-numeric text (toInt gives 0) shows them.
    if (monitorValue.trimmed().isEmpty())
        canHideBrowseButton();
    else
        canHideBrowseButton(monitorValue.trimmed().toInt() != 0);
}

QString RestoreDestinationController::unwritableFolder(const QString &destination, const QStringList &items,
                                                       const QString &computerFolder) const
{
    // With no items only the destination itself is judged, except "/" (original places), which is
    // never checked here.
    if (items.isEmpty())
        return destination == kOriginalPlaces || QLUtility::isWritableFileAtPath(destination) ? QString() : destination;
    for (const QString &item : items) {
        // The restore makes the missing folders on the way, in the deepest one that exists.
        QFileInfo written(RestoreRules::restoredLocation(destination, item, computerFolder));
        // Climbs to the deepest folder that exists, stopping at the root. For example, if only
        // /a/Restore exists, /a/Restore/Docs/x.txt climbs through Docs to Restore.
        while (!written.isDir() && !written.isRoot())
            written = QFileInfo(written.absolutePath());
        // The first unwritable folder wins; an empty result means every item can be written.
        if (!QLUtility::isWritableFileAtPath(written.absoluteFilePath()))
            return written.absoluteFilePath();
    }
    return {};
}

QString RestoreDestinationController::versionFolder(const Restored &restored) const
{
    // The version path goes in without its first character, so "/Docs/a.txt" becomes "Docs/a.txt".
    return RestoreRules::landingFolder(mDestination, {restored.versionPath.mid(1)}, restored.computerFolder);
}

void RestoreDestinationController::informNotWritable(const QString &chosen, const QString &folder)
{
    AlertRequest denied;
    denied.title = QLLocalizedString(QStringLiteral("Permission denied!"));
    denied.message =
        QLLocalizedString(QStringLiteral("The destination folder selected does not have write permission"));
    // The deeper folder is named only when it is not the chosen folder itself.
    if (QFileInfo(folder) != QFileInfo(chosen))
        denied.message += QStringLiteral(" (%1)").arg(folder);
    denied.defaultButton = QLLocalizedString(QStringLiteral("OK"));
    mAlerts.inform(denied);
}

std::optional<QString> RestoreDestinationController::chooseWritableFolder(bool withPromptBox, const QStringList &items,
                                                                          const QString &computerFolder)
{
    // Repeats until a writable folder is chosen or the chooser is cancelled; each refusal alerts
    // and then reopens the chooser at the current destination.
    for (;;) {
        // In the prompt-box form, ticking the box saves the preference at once through
        // finalRestoreDestinationPath.
        const std::optional<QString> folder =
            withPromptBox ? mChooser.chooseFolderWithPromptBox(
                                mDestination, [this](bool ticked) { finalRestoreDestinationPath(ticked); })
                          : mChooser.chooseFolder(mDestination);
        if (!folder)
            return std::nullopt;
        const QString unwritable = unwritableFolder(*folder, items, computerFolder);
        if (unwritable.isEmpty())
            return folder;
        informNotWritable(*folder, unwritable);
    }
}

void RestoreDestinationController::useDestination(const QString &folder)
{
    setRestoreDestination(folder);
    RestoreDestinationStore::saveDestination(folder);
}

void RestoreDestinationController::openPanel()
{
    // The checked items are judged where they land below their computer folder. While its setting
    // cannot be read only the chosen folder itself is: a restore then refuses with the reason.
    const std::optional<QString> chosen = mHost.chosenComputerFolder();
    // Items are judged only when the computer folder is known and the display supplies
    // checkedItems; otherwise the empty list checks just the chosen folder.
    const QStringList items = chosen && mDisplay.checkedItems ? mDisplay.checkedItems() : QStringList();
    const QString computerFolder = chosen ? ComputerFolder::inIndex(*chosen, mHost.isAppInBackupMode()) : QString();
    if (const std::optional<QString> folder = chooseWritableFolder(false, items, computerFolder))
        useDestination(*folder);
}

void RestoreDestinationController::finalRestoreDestinationPath(bool ticked)
{
    QString error;
    // The preference stored is !ticked, so ticking the box turns the prompt off.
    if (!RestoreDestinationStore::writePromptPreference(PreferenceFile::path(), mHost.userObject().filesUserName(),
                                                        !ticked, &error)) {
        // The browse button keeps following what the file holds.
        mAlerts.inform(QStringLiteral("The restore destination choice could not be saved: %1").arg(error));
        canHideBrowseButton(std::nullopt);
        return;
    }
    // Only after a successful write does the button follow the tick and other listeners get
    // notified.
    canHideBrowseButton(!ticked);
    DistributedNotificationCenter().postNotificationName(DistributedNotificationNames::kEnablePreferences);
}

bool RestoreDestinationController::readPromptPreference()
{
    const UserPreferences preferences = mHost.getPreferencesSettingForUser(mHost.userObject().filesUserName());
    const bool prompt = preferences.promptRestoreDestinationPanel();
    // The button is left alone for an empty preference set, but the prompt value is still
    // returned.
    if (!preferences.entries().isEmpty())
        canHideBrowseButton(prompt);
    return prompt;
}

QStringList RestoreDestinationController::writtenItems(const Restored &restored) const
{
    // An item restore writes its items. A version restore checks the version's own path only for
    // "/"; elsewhere the empty list makes unwritableFolder judge the destination itself.
    if (!restored.version)
        return restored.items;
    // A version is written into the destination itself, or for "/" where the file was.
    return mDestination == kOriginalPlaces ? QStringList{restored.versionPath.mid(1)} : QStringList();
}

bool RestoreDestinationController::settleForRestore(bool prompt, const Restored &restored)
{
    if (prompt) {
        const std::optional<QString> folder =
            chooseWritableFolder(true, writtenItems(restored), restored.computerFolder);
        if (!folder) {
            finalRestoreDestinationPath(false);  // a ticked box is undone
            return false;
        }
        useDestination(*folder);
        // After a fresh choice there is no default-destination question; the user is asked only
        // when a version would replace a file.
        return replacedFile(restored).isEmpty() || mAlerts.confirm(landingQuestion(restored));
    }
    const QString unwritable = unwritableFolder(mDestination, writtenItems(restored), restored.computerFolder);
    if (!unwritable.isEmpty()) {
        informNotWritable(mDestination, unwritable);
        return false;
    }
    // Without the prompt, the user is asked when the rules require it for this destination or when
    // a version would overwrite a file.
    if (!RestoreRules::asksBeforeRestore(mDestination, RestoreDestinationStore::defaultDestination()) &&
        replacedFile(restored).isEmpty())
        return true;
    return mAlerts.confirm(landingQuestion(restored));
}

QString RestoreDestinationController::replacedFile(const Restored &restored) const
{
    // Item restores never report a replaced file, and neither does an empty version path.
    if (!restored.version || restored.versionPath.isEmpty())
        return {};
    // The file with the version's name in its landing folder; a symlink counts even when its
    // target is missing, which exists() alone would miss.
    const QFileInfo file(QDir(versionFolder(restored)).filePath(QFileInfo(restored.versionPath).fileName()));
    return file.exists() || file.isSymLink() ? file.filePath() : QString();
}

QString RestoreDestinationController::landingQuestion(const Restored &restored) const
{
    // A version comes back as a file of the destination itself; items come back under their original path.
    if (restored.version) {
        // The version takes the place of a file of its name there: the user hears which.
        if (const QString replaced = replacedFile(restored); !replaced.isEmpty())
            return PathTemplate::fillTemplate(QLLocalizedString(kVersionReplacesQuestionKey),
                                              {versionFolder(restored), replaced});
        return PathTemplate::fillTemplate(QLLocalizedString(kVersionLandsQuestionKey), {versionFolder(restored)});
    }
    // The example path is the first item's restored location, or the destination itself when there
    // are no items.
    const QString first =
        restored.items.isEmpty()
            ? mDestination
            : RestoreRules::restoredLocation(mDestination, restored.items.first(), restored.computerFolder);
    return QStringLiteral("Selected files/ folders will be restored to '%1' folder, each under its original path "
                          "(for example '%2'). Would you like to proceed?")
        .arg(mDestination, first);
}
