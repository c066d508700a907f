/*
 * Maps each ApplicationFile number to a concrete path. A constant table pairs every file with its
 * text-table key and a Form, and pathForApplicationFile finds the row and copies the user, sync
 * user and drive under the mutex. It then builds the path by that Form: a plain lookup,
 * standardization, filling names into the template, or, for the index rows, choosing a backup- or
 * sync-mode key through the injected mode reader. The setters and getters guard the same names
 * with the same mutex. Per-user forms return an empty path when a name they need is unusable.
 */
#include "common/files/TXSupportFileManager.h"

#include "common/files/IndexFolderPlace.h"
#include "common/texts/Brand.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "platform/PathStandardizer.h"
#include "platform/PathTemplate.h"

#include <QtDebug>

#include <array>

namespace {

// How the looked-up value of a row becomes a path.
enum class Form
{
    Plain,         // the value as it is
    Standardized,  // the value standardized as a path
    User,          // the value filled with the current user name
    UserStandardized,
    ProgressFile,  // user name and a literal "%d" for a later engine number, standardized
    IndexFolder,   // this local user's folder below the one of drive and user (or sync user in sync mode)
    IndexDetails,  // the current user in both modes, under a key that depends on the mode
};

// One row per application file, keyed by its enum; the Localizable key is the enum's name.
struct Row
{
    ApplicationFile file;
    // The enumerator's own name as text; it is both the lookup key in the text table and the label
    // in warnings.
    const char *key;
    Form form;
};

// #name stringizes the enumerator, so a row's key cannot drift from its enum:
// TX_FILE(BackupsetPath, User) becomes {ApplicationFile::BackupsetPath, "BackupsetPath",
// Form::User}.
#define TX_FILE(name, form)                                                                                            \
    Row { ApplicationFile::name, #name, Form::form }

// Row order carries no meaning, since rowOf scans all rows; a file left out of this table gets an
// empty path.
constexpr std::array kTable = {
    TX_FILE(ApplicationRootFolderPath, Plain),
    TX_FILE(ApplicationUserFolderPath, Standardized),
    TX_FILE(DeamonPreferencePath, Plain),
    TX_FILE(ShortcutPreferencePath, Standardized),
    TX_FILE(ShortcutPath, Standardized),
    TX_FILE(SourceAFilePath, UserStandardized),
    TX_FILE(SourceBFilePath, UserStandardized),
    TX_FILE(Engine1ErrorPath, UserStandardized),
    TX_FILE(Engine2ErrorPath, UserStandardized),
    TX_FILE(NodeChecklistPath, User),
    TX_FILE(BackupsetPath, User),
    TX_FILE(TempBackupSetPath, User),
    TX_FILE(TempSyncsetPath, User),
    TX_FILE(ApplicationStatusPath, Plain),
    TX_FILE(MultiplePCStateFilePath, Plain),
    TX_FILE(InteractiveTraceFilePath, Plain),
    TX_FILE(MonitorTraceFilePath, Plain),
    TX_FILE(DaemonTraceFilePath, Plain),
    TX_FILE(InteractiveSessionLog, Plain),
    TX_FILE(ScheduledBackupLog, Plain),
    TX_FILE(UserDetailsPath, User),
    TX_FILE(LoginDetailsFilePath, UserStandardized),
    TX_FILE(LogsFolderPath, Plain),
    TX_FILE(SessionLogsFolderPath, Plain),
    TX_FILE(InteractiveBackupFolderPath, UserStandardized),
    TX_FILE(InteractiveBackupProgressFilePath, ProgressFile),
    TX_FILE(InteractiveBackupRequestListA, UserStandardized),
    TX_FILE(InteractiveBackupRequestListB, UserStandardized),
    TX_FILE(InteractiveBackupRequestIncrementListA, UserStandardized),
    TX_FILE(InteractiveBackupRequestIncrementListB, UserStandardized),
    TX_FILE(InteractiveBackupRequestSizeA, UserStandardized),
    TX_FILE(InteractiveBackupRequestSizeB, UserStandardized),
    TX_FILE(LoginCheckilePath, UserStandardized),
    TX_FILE(LastUserLoginDetailsFilePath, Standardized),
    TX_FILE(UserFolder, UserStandardized),
    TX_FILE(RootUserFolder, User),
    TX_FILE(LoginInfo, Standardized),
    TX_FILE(STunnelRelativePath, Plain),
    TX_FILE(STunnelPath, Standardized),
    TX_FILE(STunnelConfName, Standardized),
    TX_FILE(STunnelPIDName, Standardized),
    TX_FILE(BandwidthThrottleFilePath, UserStandardized),
    TX_FILE(BandwidthThrottleFilePathForRuvo, UserStandardized),
    TX_FILE(SchedulerSettingsFile, Plain),
    TX_FILE(SchedulerState, Plain),
    TX_FILE(RemoteEnumerationFileListPath, Standardized),
    TX_FILE(LDBFolder, IndexFolder),
    TX_FILE(LDBDetailsFilePath, IndexDetails),
    TX_FILE(LDBTempFolderPath, User),
    TX_FILE(BGFilePath, Standardized),
    TX_FILE(BackupsetSizePath, UserStandardized),
    TX_FILE(BackupsetSizeFlagPath, UserStandardized),
    TX_FILE(SyncErrorFile, UserStandardized),
    TX_FILE(SyncCommandOutput, UserStandardized),
    TX_FILE(TempFile, UserStandardized),
    TX_FILE(TempFileOne, UserStandardized),
    TX_FILE(ProxySetting, Standardized),
    TX_FILE(LoggedInUserNamesListPath, Plain),
    TX_FILE(EncryptionKeyPath, UserStandardized),
    TX_FILE(DefaultKeyPath, UserStandardized),
    TX_FILE(TempEncryptionKeyPath, UserStandardized),
    TX_FILE(DecryptionKeyPath, UserStandardized),
    TX_FILE(RuvoUserDetails, UserStandardized),
    TX_FILE(RSyncCancelFilePath, Standardized),
    TX_FILE(WebManagementLogFilePath, Plain),
    TX_FILE(ApplicationBandwidthThrottleForRestore, User),
    TX_FILE(EncPrefKeyPath, Standardized),
    TX_FILE(EncKeyPath, UserStandardized),
    TX_FILE(CDPFilePath, User),
    TX_FILE(DestinationDrivePath, UserStandardized),
    TX_FILE(DatabaseReIndexingStatusPath, Plain),
};

#undef TX_FILE

// The row of a file number, or null for a number that names no file.
const Row *rowOf(int number)
{
    // A linear scan; if a number appeared twice, the first row would win.
    for (const Row &row : kTable)
        if (int(row.file) == number)
            return &row;
    return nullptr;
}

// A user name that would climb out of, or stand for, the folder of all users.
bool isUsableName(const QString &name)
{
    // Example: "", "a/b", "." and ".." are refused, while "bob" passes.
    return !name.isEmpty() && !name.contains('/') && name != QLatin1String(".") && name != QLatin1String("..");
}

// The value of a key, or null when the table lacks it (lookup answers the key itself then).
QString lookUpPathValue(const QString &key)
{
    // QLLocalizedString answers the key itself for an absent key, and that equality is the sign of
    // a missing entry.
    const QString value = QLLocalizedString(key);
    if (value == key) {
        qWarning().noquote() << "application file key missing from the table:" << key;
        return {};
    }
    return value;
}

}  // namespace

TXSupportFileManager::TXSupportFileManager(BackupModeReader isBackupMode)
    : mIsBackupMode(std::move(isBackupMode))
{}

void TXSupportFileManager::setTarnixUserName(const QString &name)
{
    QMutexLocker lock(&mMutex);
    // Both names are set so that either brand reads this user back; setUserName touches only the
    // plain one.
    gTarnixUserName = name;
    guserName = name;
}

void TXSupportFileManager::setUserName(const QString &name)
{
    QMutexLocker lock(&mMutex);
    guserName = name;
}

QString TXSupportFileManager::currentUserNameLocked() const
{
    // Must be called with mMutex held; it picks gTarnixUserName for the Tarnix brand and guserName
    // otherwise.
    return isTarnixApplication() ? gTarnixUserName : guserName;
}

QString TXSupportFileManager::TarnixUserName() const
{
    QMutexLocker lock(&mMutex);
    return currentUserNameLocked();
}

void TXSupportFileManager::setSyncUserName(const QString &name)
{
    QMutexLocker lock(&mMutex);
    gSyncUserName = name;
}

QString TXSupportFileManager::syncUserName() const
{
    QMutexLocker lock(&mMutex);
    return gSyncUserName;
}

void TXSupportFileManager::setDestinationDrive(const QString &drive, bool *isChanged)
{
    QMutexLocker lock(&mMutex);
    // The comparison runs before the store, so *isChanged compares the old drive with the new one;
    // a null pointer just skips the report.
    if (isChanged)
        *isChanged = drive != gDestinationDrive;
    gDestinationDrive = drive;
}

QString TXSupportFileManager::destinationDrive() const
{
    QMutexLocker lock(&mMutex);
    return gDestinationDrive;
}

QString TXSupportFileManager::applicationName() const { return QLLocalizedString(FileKeys::kApplicationName); }

bool TXSupportFileManager::isTarnixApplication() const { return Brand::isTarnix(); }

QString TXSupportFileManager::pathForApplicationFile(int number) const
{
    const Row *found = rowOf(number);
    if (!found)
        return {};
    const Row &row = *found;
    QString user;
    QString syncUser;
    QString drive;
    {
        // All three names are copied under one lock, so a path never mixes names from before and
        // after a setter. The lookups and the mode reader then run without the lock.
        QMutexLocker lock(&mMutex);
        user = currentUserNameLocked();
        syncUser = gSyncUserName;
        drive = gDestinationDrive;
    }

    // Logs the row's key and returns the same empty result as a missing key, so callers see a
    // single failure value.
    const auto refusePerUser = [&row]() {
        qWarning().noquote() << "no usable user name for the per-user file" << row.key;
        return QString();
    };

    switch (row.form) {
    case Form::Plain:
        return lookUpPathValue(row.key);
    case Form::Standardized: {
        const QString value = lookUpPathValue(row.key);
        // An empty lookup is passed on as it is rather than standardized.
        return value.isEmpty() ? value : PathStandardizer::standardizePath(value);
    }
    case Form::User:
    case Form::UserStandardized: {
        if (!isUsableName(user))
            return refusePerUser();
        const QString value = lookUpPathValue(row.key);
        if (value.isEmpty())
            return value;
        // The template is filled with the user name only; the plain User form stops there, while
        // UserStandardized also standardizes the result.
        const QString path = PathTemplate::fillTemplate(value, {user});
        return row.form == Form::User ? path : PathStandardizer::standardizePath(path);
    }
    case Form::ProgressFile: {
        if (!isUsableName(user))
            return refusePerUser();
        const QString value = lookUpPathValue(row.key);
        // "%d" goes in as literal text, so the path keeps a slot for an engine number;
        // interactiveBackupProgressFilePath fills the real number instead.
        return value.isEmpty()
                   ? value
                   : PathStandardizer::standardizePath(PathTemplate::fillTemplate(value, {user, QStringLiteral("%d")}));
    }
    case Form::IndexFolder: {
        // The mode is always read for the current user. In sync mode the folder's owner becomes
        // the sync user and the key becomes SyncLDBFolder.
        const bool backupMode = mIsBackupMode(user);
        const QString owner = backupMode ? user : syncUser;
        // The drive must also pass isUsableName, so an empty drive or one containing '/' refuses
        // the path.
        if (!isUsableName(owner) || !isUsableName(drive))
            return refusePerUser();
        const QString value =
            lookUpPathValue(backupMode ? QStringLiteral("LDBFolder") : QStringLiteral("SyncLDBFolder"));
        // The template is filled with the drive first and the owner second, and the result goes
        // through IndexFolderPlace::privateFolder.
        return value.isEmpty() ? value
                               : IndexFolderPlace::privateFolder(PathTemplate::fillTemplate(value, {drive, owner}));
    }
    case Form::IndexDetails: {
        if (!isUsableName(user))
            return refusePerUser();
        // Unlike the index folder, the details file always uses the current user, and only the key
        // changes with the mode; the path is not standardized.
        const bool backupMode = mIsBackupMode(user);
        const QString value = lookUpPathValue(backupMode ? QStringLiteral("LDBDetailsFilePath")
                                                         : QStringLiteral("SyncLDBDetailsFilePath"));
        return value.isEmpty() ? value : PathTemplate::fillTemplate(value, {user});
    }
    }
    // Returns empty for any form not handled by the switch.
    return {};
}

QString TXSupportFileManager::interactiveBackupProgressFilePath(int engineNumber) const
{
    // TarnixUserName takes the mutex itself; an unusable name returns empty without the warning
    // that pathForApplicationFile logs.
    const QString user = TarnixUserName();
    if (!isUsableName(user))
        return {};
    const QString value = lookUpPathValue(QStringLiteral("InteractiveBackupProgressFilePath"));
    // The user name and the engine number go into a single fillTemplate call, unlike the
    // ProgressFile row, which leaves a literal "%d".
    return value.isEmpty() ? value
                           : PathStandardizer::standardizePath(
                                 PathTemplate::fillTemplate(value, {user, QString::number(engineNumber)}));
}
