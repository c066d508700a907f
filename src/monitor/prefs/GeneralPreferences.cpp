/*
 * Keeps the General pane's settings in step with their files. loadPrefrences reads the shared
 * preference file, the multiple-computer file and the Time Machine list into members. Each setter
 * updates its member, records only that value in mChanges, and calls savePreferences. A failed
 * write puts the change back in mChanges and reports it through saveFailed, so the next save tries
 * it again. Client notifications and drive mount or unmount events rebuild the Time Machine rows
 * and emit preferencesChanged; setUser must come first, since every file is looked up by the user
 * name.
 */
#include "monitor/prefs/GeneralPreferences.h"

#include "common/account/BackupModeFile.h"
#include "common/account/MultipleComputerFile.h"
#include "common/backupset/BackupSetFiles.h"
#include "common/backupset/MonitorExclusionPreferences.h"
#include "common/messaging/DistributedNotificationNames.h"
#include "common/preferences/PreferenceFile.h"
#include "common/utility/QLUtility.h"
#include "common/volumes/LocalVolumeLayout.h"
#include "common/volumes/VolumeWatcher.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/PathRoots.h"

#include <QFileInfo>

#include <utility>

namespace {

namespace Keys = MonitorExclusionPreferences;
namespace Notices = DistributedNotificationNames;

}  // namespace

GeneralPreferences::GeneralPreferences(DistributedNotificationCenter &notifications, ClientMessageSender sendToClient)
    : mNotifications(notifications)
    , mSendToClient(std::move(sendToClient))
    , mVolumeWatcher(std::make_unique<VolumeWatcher>(PathRoots::volumesRoot()))
{
    // Shared by the client's Time Machine notice and both volume events: a drive coming or going
    // changes which Time Machine folders exist, so the rows are rebuilt before the display is
    // told.
    const auto timeMachineChanged = [this] {
        loadTimeMachineBackupSet();
        emit preferencesChanged();
    };
    connect(&mNotifications, &DistributedNotificationCenter::notificationReceived, this,
            [this, timeMachineChanged](const QString &name) {
                if (name == Notices::kTimeMachineFromClient)
                    timeMachineChanged();
                else if (name == Notices::kShouldEnableVersionsButton)
                    emit preferencesChanged();
            });
    connect(mVolumeWatcher.get(), &VolumeWatcher::volumeMounted, this, timeMachineChanged);
    connect(mVolumeWatcher.get(), &VolumeWatcher::volumeUnmounted, this, timeMachineChanged);
    // Started only after the connections above, so every mount or unmount it reports reaches the
    // slots.
    mVolumeWatcher->start();
}

GeneralPreferences::~GeneralPreferences() = default;

void GeneralPreferences::setUser(const QString &userName, bool isRuvoUser)
{
    mUserName = userName;
    mIsRuvoUser = isRuvoUser;
}

QString GeneralPreferences::getRemoteFolderName(const QString &computerName)
{
    // Only the last word is dropped, and only when it both starts with '(' and ends with ')'. "Mac
    // (a b)" splits into "Mac", "(a", "b)"; "b)" is kept, and the removals below give "Macab".
    QStringList words = computerName.split(u' ', Qt::SkipEmptyParts);
    if (!words.isEmpty() && words.last().startsWith(u'(') && words.last().endsWith(u')'))
        words.removeLast();
    QString name = words.join(u' ');
    // The space is in this set, so the words joined above end up run together: "Office iMac" gives
    // "OfficeiMac".
    static const QString removed = QStringLiteral("$%^`~!#&*()[]?;<>\u2019 '");
    for (const QChar c : removed)
        name.remove(c);
    // Characters outside the removed set survive inside the name but not at its ends: "_my_mac_"
    // gives "my_mac". An empty or all-symbol name leaves first == last and returns "".
    qsizetype first = 0;
    qsizetype last = name.size();
    while (first < last && !name.at(first).isLetterOrNumber())
        ++first;
    while (last > first && !name.at(last - 1).isLetterOrNumber())
        --last;
    return name.mid(first, last - first);
}

void GeneralPreferences::loadPrefrences()
{
    // Loading writes nothing to the preference file: a damaged file stays as it is
    // for the user to see, and a missing key keeps its default until the user changes it.
    const MonitorPreferences file = PreferenceFile::readOrEmpty();
    const UserPreferences user = file.user(mUserName);
    mFolderSettingDamage.clear();
    // Every account's backups read the file; only storage-server accounts keep a folder name in it.
    const std::optional<MultipleComputerFile::Entry> entry =
        MultipleComputerFile::entryOf(mUserName, &mFolderSettingDamage);
    // A storage-server account with no stored name shows the cleaned computer name.
    if (mIsRuvoUser) {
        const QString stored = entry ? MultipleComputerFile::enabledFolderName(*entry) : QString();
        mFolderName = stored.isEmpty() ? getRemoteFolderName(QLUtility::machineName()) : stored;
        // The client finds this computer's folder in its own file, so it is kept there from the start;
        // a damaged file waits for the user's choice.
        if (entry && stored.isEmpty() && !mUserName.isEmpty())
            saveMultipleMacState();
    }
    // A missing hidden-files key reads as shown (true).
    mShowHiddenFiles = file.showHiddenFiles().value_or(true);
    mEnableVersion = user.enableVersion();
    mPromptRestoreDestination = user.promptRestoreDestinationPanel();
    loadTimeMachineBackupSet();
    emit preferencesChanged();
}

bool GeneralPreferences::savePreferences()
{
    // Every account keeps its versions and prompt choices; only the folder name
    // belongs to storage-server accounts. Only the boxes and the name the user changed are
    // written: the client changes the restore prompt too, what this pane loaded may be old,
    // and a damaged folder setting waits for "Choose Again".
    const Changes changes = std::exchange(mChanges, Changes());
    const bool userChanges = !mUserName.isEmpty() && (changes.enableVersion || changes.promptRestoreDestination);
    QString error;
    // With nothing for the preference file, update is not called and written is true, so the
    // folder name can still be saved.
    const bool written = (!changes.showHiddenFiles && !userChanges) ||
                         PreferenceFile::update(
                             [&](MonitorPreferences &preferences) {
                                 if (changes.showHiddenFiles)
                                     preferences.setShowHiddenFiles(*changes.showHiddenFiles);
                                 // Without a user name or a user change, only the shared
                                 // hidden-files flag is written.
                                 if (!userChanges)
                                     return;
                                 UserPreferences user = preferences.user(mUserName);
                                 if (changes.enableVersion)
                                     user.setEnableVersion(*changes.enableVersion);
                                 if (changes.promptRestoreDestination)
                                     user.setPromptRestoreDestinationPanel(*changes.promptRestoreDestination);
                                 preferences.setUser(mUserName, user);
                             },
                             &error);
    if (!written) {
        mChanges = changes;  // still the user's choice: the next save tries again
        emit saveFailed(error);
        return false;
    }
    // The folder name goes to its own file only after the preference file was written. The save
    // succeeds when there is no folder change, the account keeps no folder name, there is no user,
    // or the store works.
    if (!changes.folderName || !mIsRuvoUser || mUserName.isEmpty() || saveMultipleMacState())
        return true;
    // Only the folder name stays pending: the other changes are already in the preference file.
    mChanges.folderName = changes.folderName;
    return false;
}

bool GeneralPreferences::saveMultipleMacState()
{
    // An empty name falls back to the cleaned computer name, since cleaning an empty string gives
    // "".
    if (mFolderName.isEmpty())
        useTypedFolderName({});
    QString error;
    if (MultipleComputerFile::storeFolderName(mUserName, mFolderName, &error))
        return true;
    emit saveFailed(error);
    return false;
}

void GeneralPreferences::setShowHiddenFiles(bool show)
{
    // The member changes even when the save fails; the value then stays pending in mChanges for
    // the next save.
    mShowHiddenFiles = show;
    mChanges.showHiddenFiles = show;
    savePreferences();
}

void GeneralPreferences::setEnableVersion(bool enable)
{
    mEnableVersion = enable;
    mChanges.enableVersion = enable;
    savePreferences();
}

bool GeneralPreferences::versionsAvailable() const
{
    return !mUserName.isEmpty() && BackupModeFile::isAppInBackupMode(mUserName);
}

void GeneralPreferences::selectRestoreDestinationPath(bool prompt)
{
    mPromptRestoreDestination = prompt;
    mChanges.promptRestoreDestination = prompt;
    // The client is told before the save, whether or not the save succeeds.
    if (mSendToClient)
        mSendToClient(prompt ? QStringLiteral("1") : QStringLiteral("0"), IPCMessageType::HelloAnswer);
    savePreferences();
}

void GeneralPreferences::useTypedFolderName(const QString &typed)
{
    // The typed text is cut to kFolderNameLength characters before cleaning, so removals can leave
    // fewer.
    mFolderName = getRemoteFolderName(typed.left(kFolderNameLength));
    if (mFolderName.isEmpty())
        mFolderName = getRemoteFolderName(QLUtility::machineName());
}

void GeneralPreferences::multipleMacOptionsBtnSelected(const QString &typed)
{
    useTypedFolderName(typed);
    mChanges.folderName = mFolderName;
    savePreferences();
    // Emitted after the save, so the display shows the cleaned name even when the save failed.
    emit preferencesChanged();
}

bool GeneralPreferences::chooseFolderAgain(const QString &typed)
{
    QString error;
    bool stored = false;
    if (mIsRuvoUser) {
        useTypedFolderName(typed);
        // Storage-server accounts store the cleaned typed name; other accounts only go back to
        // their own folder, and typed is ignored.
        stored = MultipleComputerFile::chooseFolderAgain(mUserName, mFolderName, &error);
    } else {
        stored = MultipleComputerFile::chooseOwnFolderAgain(mUserName, &error);
    }
    // The damage message clears only on success, so backups stay refused after a failed attempt.
    if (stored)
        mFolderSettingDamage.clear();
    else
        emit saveFailed(error);
    emit preferencesChanged();
    return stored;
}

QString GeneralPreferences::timeMachineListPath() const
{
    // Each backup mode has its own list, so a row checked in one mode leaves the other mode's list
    // unchanged.
    return BackupSetFiles::timeMachineListPath(mUserName, BackupModeFile::isAppInBackupMode(mUserName));
}

void GeneralPreferences::loadTimeMachineBackupSet()
{
    // Cleared first, so without a user name the pane shows no rows and no damage.
    mTimeMachineVolumes.clear();
    mTimeMachineListDamage.clear();
    if (mUserName.isEmpty())
        return;
    // A missing list leaves every row unchecked; a damaged one too, with the reason shown.
    const QStringList checked =
        BackupSetFiles::readList(timeMachineListPath(), &mTimeMachineListDamage).value_or(QStringList());
    const LocalVolumeLayout layout = LocalVolumeLayout::current();
    for (const QString &folder : QLUtility::timeMachineFolders()) {
        // The stored form is both the row's Path and what is compared with the list's entries, so
        // a row is checked only on an exact string match.
        const QString stored = layout.storedForm(layout.treePathOfDiskPath(folder));
        mTimeMachineVolumes.push_back({stored, checked.contains(stored)});
    }
}

void GeneralPreferences::toggleCheckBoxSate(int row)
{
    // An out-of-range row is ignored and emits nothing.
    if (row < 0 || size_t(row) >= mTimeMachineVolumes.size())
        return;
    if (!mTimeMachineListDamage.isEmpty()) {
        emit saveFailed(mTimeMachineListDamage);
        emit preferencesChanged();  // the row shows its state again
        return;
    }
    TimeMachineNode &node = mTimeMachineVolumes[size_t(row)];
    node.checkState = !node.checkState;
    const QString object = node.checkState ? Notices::kAdd : Notices::kRemove;
    // The object names the notice and is also the userInfo key, e.g. {kAdd: path}. It is posted
    // before the save, even when the save then fails.
    mNotifications.postNotificationName(Notices::kTimeMachineFromMonitor, object, {{object, node.Path}});
    // Only this row's entry changes: the client may have changed others since the list was loaded.
    const QString path = node.Path;
    const bool checked = node.checkState;
    QString error;
    const bool saved = BackupSetFiles::updateList(
        timeMachineListPath(),
        [&path, checked](QStringList &entries) {
            // Removing every copy before appending keeps the path in the list at most once,
            // whatever the client wrote meanwhile.
            entries.removeAll(path);
            if (checked)
                entries.append(path);
            return true;
        },
        &error);
    if (!saved)
        emit saveFailed(error);
    emit preferencesChanged();
}

QString GeneralPreferences::timeMachineRowTitle(int row) const
{
    if (row == 0)
        return QStringLiteral("Time Machine backup");
    // The drive is the name of the folder above Path: "/Volumes/Disk/Backups.backupdb" gives
    // "Disk". row must be a valid index.
    const QString volume = QFileInfo(QFileInfo(mTimeMachineVolumes.at(size_t(row)).Path).path()).fileName();
    return QStringLiteral("Time Machine backup - %1").arg(volume);
}
