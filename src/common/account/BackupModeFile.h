#pragma once

#include <QString>

#include <optional>

// The backup-mode file of a user (key "BackupModePath"): "1" backup mode, "0"
// sync mode. The client writes it when the user switches the mode, and "1" at a
// first login; the client, the session, rename, delete, index naming, the
// support-file manager and the monitor read it, all through here.
//
// Parse rule: only "0" (spaces and line ends aside) is sync mode; any other
// text is backup mode, which is also what a missing file means. The product
// writes only "0" and "1"; an empty or garbled file (a torn write, a hand edit)
// keeps the default mode rather than switching the user's sets, and is traced.
// Lock: none; there is one writer, and the file is replaced whole.
namespace BackupModeFile {

QString path(const QString &userName);

// The parse rule, on the file's text.
bool isBackupMode(const QString &text);

// The mode the file holds; none when it is missing or cannot be read.
std::optional<bool> read(const QString &userName);
// The mode the file holds, backup mode without one.
bool isAppInBackupMode(const QString &userName);

// Replaces the file with "1" or "0"; false, with the reason (also traced), when it could not be written.
bool write(const QString &userName, bool backupMode, QString *error = nullptr);

}  // namespace BackupModeFile
