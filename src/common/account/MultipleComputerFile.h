#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The only door to the multiple-computer state file (key "MultiplePCStateFilePath"):
// under each user name a dictionary with "EnableMultipleMacBackupKey" (the monitor
// writes "1") and "MultipleMacFolderName", the folder this computer's backups go to.
// Writer: the monitor's General pane. Readers: the client and the backup daemon (the
// computer folder, ComputerFolder), the monitor's schedules (their destination).
//
// Concurrency rule: a change is a read-modify-write under the exclusive sidecar lock
// (LockedPlistFile), applying only the user's two keys; other users and unknown keys stay.
// Damage rule, one for the readers and the writer: a file that is not a dictionary, a
// link in the file's place (pointing anywhere or nowhere), a user entry that is not a
// dictionary, or either key holding anything but a string in any user's entry. Such a
// file is left byte for byte and the change refused with the reason; a reader gets no
// entry but the reason, which the caller tells the user. Only the user's choosing the
// folder again sets the damaged file aside.
// Reading never writes.
namespace MultipleComputerFile {

inline const QString kEnableMultipleMacBackupKey = QStringLiteral("EnableMultipleMacBackupKey");
inline const QString kMultipleMacFolderName = QStringLiteral("MultipleMacFolderName");
// The switch's value while several computers back up into one account.
inline const QString kEnabled = QStringLiteral("1");

// Where the file is, from the table of application files.
QString path();

// One user's entry as the file holds it (nothing for a user without a dictionary).
struct Entry
{
    std::optional<QString> switchWord;  // "EnableMultipleMacBackupKey"
    std::optional<QString> folderName;  // "MultipleMacFolderName"
};

// The file as it is; empty when missing; none, with the reason, when damaged.
std::optional<QVariantMap> read(const QString &file = path(), QString *error = nullptr);
// The user's entry; none, with the reason, while the file is damaged.
std::optional<Entry> entryOf(const QString &userName, QString *error = nullptr, const QString &file = path());
Entry entryOf(const QVariantMap &entries, const QString &userName);

// The readings of an entry, one for each reader.
// The client's and the daemon's computer folder: the folder name whatever the switch says; "" for none.
QString chosenFolderName(const Entry &entry);
// The General pane's: the folder name only while the switch is "1"; "" otherwise.
QString enabledFolderName(const Entry &entry);
// A schedule's destination at each reload; none leaves it as it is (a running job's).
std::optional<QString> reloadDestination(const Entry &entry, bool running, const QString &defaultLabel);
// The destination of Backup now's record; none leaves the record's own.
std::optional<QString> backupNowDestination(const Entry &entry, const QString &defaultLabel);

// Turns the switch on ("1") with the folder name for the user, under the lock; nothing is
// written when the file holds both already. False, with the reason (also traced), for an
// empty user name, a damaged file, or a file that could not be written.
bool storeFolderName(const QString &userName, const QString &folderName, QString *error = nullptr,
                     const QString &file = path());
// As storeFolderName, over a damaged file too: its bytes are kept as "<file>.damaged" and a new
// file holds the user's entry alone.
bool chooseFolderAgain(const QString &userName, const QString &folderName, QString *error = nullptr,
                       const QString &file = path());
// The same for an account that keeps no folder name (not a storage-server account): its backups go to
// this computer's own folder again, the user's two keys removed from a sound or a new file.
bool chooseOwnFolderAgain(const QString &userName, QString *error = nullptr, const QString &file = path());

}  // namespace MultipleComputerFile
