#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include <functional>

// The files that keep a user's selection: the set file (backup set or sync set
// by mode), its history archive, the size file and its flag file, and the Time
// Machine reference list. Every write is atomic: readers (the session, the set
// lists, the monitor) see the old file or the new one, never a part.
//
// The set files ("BackupsetPath", "SyncsetPath") and the Time Machine lists
// ("TimeMachineBackupReferencePath", "TimeMachineSyncReferencePath") are lists of
// paths that the client, the monitor and the backup daemon share; they are named
// and opened here only.
// Writers: the client's set list and local tree, the monitor's General pane (the
// Time Machine lists). Readers: the client, the monitor's Backup now and schedule
// records, the daemon's scheduled backup.
// Lock: LockedPlistFile's rule (reading never writes; a change is a read-modify-write
// under the sidecar lock; atomic replace; the mode kept).
// Damage rule: a file that is not a list is left byte for byte; a read answers none
// with the reason, and every change is refused with it.
class BackupSetFiles
{
public:
    BackupSetFiles(const QString &userName, bool backupMode);

    // The set file and the Time Machine list of a user and mode.
    static QString setFilePath(const QString &userName, bool backupMode);
    static QString timeMachineListPath(const QString &userName, bool backupMode);

    QString pathForDataFile() const;
    // "BackupSetHistory.plist" or "SyncSetHistory.plist" in the user's folder beside the set file.
    QString pathForHistoryFile() const;
    QString sizeFilePath() const;
    QString sizeFlagFilePath() const;
    QString timeMachineListPath() const;

    // The paths of a list file (set file, Time Machine list): empty when the file
    // is missing, none, with the reason in *refusal, when it is there but cannot be
    // read as a list. A list another user could have written (not this user's own
    // regular file of one name, open to others' writes, or in a folder where others may replace
    // it) is none too: its paths would be backed up as ours.
    static std::optional<QStringList> readList(const QString &path, QString *refusal = nullptr);

    // What a backup takes: the set and the Time Machine list together, each path once.
    struct Selection
    {
        QStringList paths;
        QString leftOut;  // why a Time Machine list that is not the user's own was left out ("" when none was)
    };
    // The one reading of the selection for every backup (Backup Now, the tray's Backup now, Run Now, the
    // daemon's job). None, with the reason naming the file at fault, when the set cannot be read or is not the
    // user's own, or when the user's own Time Machine list is damaged; a Time Machine list another user could
    // have written is left out, and the reason traced and handed back.
    static std::optional<Selection> readSelection(const QString &setFile, const QString &timeMachineList,
                                                  QString *refusal = nullptr);
    // The same for the files of a user and mode.
    static std::optional<Selection> readSelectionOf(const QString &userName, bool backupMode,
                                                    QString *refusal = nullptr);
    // Replaces the list whole; false, with the reason (also traced), when the file is
    // damaged or could not be written.
    static bool writeList(const QString &path, const QStringList &paths, QString *error = nullptr);
    // Read-modify-write of the list under its lock, for a change of some entries.
    using ListChange = std::function<bool(QStringList &paths)>;
    static bool updateList(const QString &path, const ListChange &change, QString *error = nullptr);
    // The paths of the history archive: empty when it is missing, none, with the reason, when damaged.
    std::optional<QStringList> readHistory() const { return readHistory(pathForHistoryFile()); }
    static std::optional<QStringList> readHistory(const QString &historyPath, QString *refusal = nullptr);
    bool writeHistory(const QStringList &paths) const { return writeHistory(pathForHistoryFile(), paths); }
    static bool writeHistory(const QString &historyPath, const QStringList &paths);

private:
    QString userPath(const QString &key) const;

    QString mUserName;
    bool mBackupMode;
};
