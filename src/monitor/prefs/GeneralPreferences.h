#pragma once

#include "common/messaging/IPCMessageType.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DistributedNotificationCenter;
class VolumeWatcher;

// One row of the Time Machine list: a "Backups.backupdb" folder and whether
// it is part of the backup set.
struct TimeMachineNode
{
    QString Path;
    bool checkState = false;
};

// The General pane without its display: hidden files, versions, the restore
// prompt, the computer's folder name for several computers on one drive and
// the Time Machine list, kept in the files the client reads. Main thread only.
class GeneralPreferences : public QObject
{
    Q_OBJECT
public:
    // Sends a message to the client: payload and type.
    using ClientMessageSender = std::function<void(const QString &payload, IPCMessageType type)>;
    static constexpr int kFolderNameLength = 50;

    // Follows the client's notifications and the drives being attached or detached.
    GeneralPreferences(DistributedNotificationCenter &notifications, ClientMessageSender sendToClient);
    ~GeneralPreferences() override;

    // The account whose preferences the pane shows; storage-server accounts
    // also keep a folder name of this computer.
    void setUser(const QString &userName, bool isRuvoUser);
    const QString &userName() const { return mUserName; }

    // Reads every setting; the preference file is not written (a missing key shows its default).
    void loadPrefrences();
    // Writes the boxes and the folder name changed since the last save, and nothing else; false when a file could
    // not be written, and saveFailed tells why.
    bool savePreferences();

    bool showHiddenFiles() const { return mShowHiddenFiles; }
    void setShowHiddenFiles(bool show);
    bool enableVersion() const { return mEnableVersion; }
    void setEnableVersion(bool enable);
    // Versions are kept in backup mode only.
    bool versionsAvailable() const;
    bool promptRestoreDestination() const { return mPromptRestoreDestination; }
    // Tells the client first ("1" or "0", IPCMessageType::HelloAnswer), then saves.
    void selectRestoreDestinationPath(bool prompt);

    bool isRuvoUser() const { return mIsRuvoUser; }
    const QString &folderName() const { return mFolderName; }
    // The typed name, cleaned; an empty result falls back to the computer's name.
    void multipleMacOptionsBtnSelected(const QString &typed);
    // Why the computer folder setting cannot be read ("" while it can): backups are refused
    // until the user chooses the folder again.
    const QString &folderSettingDamage() const { return mFolderSettingDamage; }
    // Stores the typed name (cleaned as above) as this computer's folder, setting a damaged
    // file aside; an account that keeps no folder name goes back to this computer's own
    // folder. False, after saveFailed, when it could not be written.
    bool chooseFolderAgain(const QString &typed);

    const std::vector<TimeMachineNode> &timeMachineVolumes() const { return mTimeMachineVolumes; }
    void loadTimeMachineBackupSet();
    // Why the Time Machine list cannot be read ("" while it can): the rows then show unchecked
    // and no row can be changed.
    const QString &timeMachineListDamage() const { return mTimeMachineListDamage; }
    // Flips the row, tells the client and saves the list of the current mode; while the list
    // cannot be read, saveFailed tells why and nothing changes.
    void toggleCheckBoxSate(int row);
    // "Time Machine backup" for the first row, "Time Machine backup - <drive>" for the others.
    QString timeMachineRowTitle(int row) const;

    // The folder name a computer name gives: a trailing "(n)" word dropped,
    // the characters "$%^`~!#&*()[]?;<>’ '" removed, the ends trimmed of
    // anything but letters and digits. "Jane’s MacBook Pro (2)" gives
    // "JanesMacBookPro", "-Studio-" gives "Studio", "(&)" gives "".
    static QString getRemoteFolderName(const QString &computerName);

signals:
    void preferencesChanged();
    // The preference file was damaged or could not be written: the change is not kept.
    void saveFailed(const QString &reason);

private:
    QString timeMachineListPath() const;
    bool saveMultipleMacState();
    // The typed name cleaned; the computer's own name when nothing is left.
    void useTypedFolderName(const QString &typed);

    DistributedNotificationCenter &mNotifications;
    ClientMessageSender mSendToClient;
    QString mUserName;
    bool mIsRuvoUser = false;
    bool mShowHiddenFiles = true;
    bool mEnableVersion = false;
    bool mPromptRestoreDestination = false;
    // The boxes and the folder name the user changed and the files do not hold yet.
    struct Changes
    {
        std::optional<QString> folderName;
        std::optional<bool> showHiddenFiles;
        std::optional<bool> enableVersion;
        std::optional<bool> promptRestoreDestination;
    };
    Changes mChanges;
    QString mFolderName;
    QString mFolderSettingDamage;
    std::vector<TimeMachineNode> mTimeMachineVolumes;
    QString mTimeMachineListDamage;
    std::unique_ptr<VolumeWatcher> mVolumeWatcher;
};
