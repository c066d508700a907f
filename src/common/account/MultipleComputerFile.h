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
// Damage rule, one for the readers and the writer, each account judged by its own entry:
// - the file's: a file that cannot be read as a dictionary, or a link in the file's place
//   (pointing anywhere or nowhere). Every reader gets no entry but the reason, which the caller
//   tells the user, and a change is refused, the file left byte for byte;
// - an entry's: the user's entry that is not a dictionary, or either key holding anything but
//   a string. Only that user's reading and change are refused; the others read and change theirs.
// Only the user's choosing the folder again writes over damage: a damaged entry is replaced and
// every other entry kept; a damaged file is set aside and started anew with a note saying so,
// since the others' entries stay in the damaged copy: an account without an entry in a file
// started anew is refused until it chooses again, never taken as having chosen no folder.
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

// The file as it is; empty when missing; none, with the reason, when the file is damaged.
std::optional<QVariantMap> read(const QString &file = path(), QString *error = nullptr);
// The user's entry (an empty one for none); none, with the reason, while the file or the user's
// entry is damaged, or the file was started anew without it.
std::optional<Entry> entryOf(const QString &userName, QString *error = nullptr, const QString &file = path());
std::optional<Entry> entryOf(const QVariantMap &entries, const QString &userName, QString *error = nullptr);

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
// empty user name, a damaged file or user's entry, or a file that could not be written.
bool storeFolderName(const QString &userName, const QString &folderName, QString *error = nullptr,
                     const QString &file = path());
// As storeFolderName, over damage too: a damaged entry of the user's is replaced; a damaged
// file's bytes are kept as "<file>.damaged" and a new file, noted as started anew, holds the
// user's entry alone.
bool chooseFolderAgain(const QString &userName, const QString &folderName, QString *error = nullptr,
                       const QString &file = path());
// The same for an account that keeps no folder name (not a storage-server account): its backups go to
// this computer's own folder again, the user's two keys removed (in a file started anew, the
// user's emptied entry stays as the choice).
bool chooseOwnFolderAgain(const QString &userName, QString *error = nullptr, const QString &file = path());

}  // namespace MultipleComputerFile
