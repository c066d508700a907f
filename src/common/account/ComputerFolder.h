#pragma once

#include <QString>

#include <optional>

// The computer folder of a user's backups, named by one rule for every
// program that writes to the drive or its index (the client and the backup
// daemon), so that one file is never indexed under two paths. The user may
// choose a folder for this computer in the multiple-computer state file; the
// drive then keeps this computer's backups in that folder, and the index puts
// it in front of every path. With none chosen, the drive keeps them in a
// folder named after the computer, and the index keeps paths as they are.
namespace ComputerFolder {

// "/" and the folder the user chose for this computer, "" when none is
// chosen. Nothing, with the reason for the user, while the state file cannot
// be read: a damaged choice is no choice of the computer's own folder, so
// nothing may be stored until the user chooses again. Reads the state file:
// an operation reads it once and passes the folder down.
std::optional<QString> chosen(const QString &userName, QString *error = nullptr);

// The computer's folder on the drive for a chosen one ("" for none): the
// chosen folder, else "/" and this computer's own name, so that a backup
// never lands in the account's root.
QString onDrive(const QString &chosenFolder);

// The folder the index puts in front of every path for a chosen one: that folder in
// backup mode; none in sync mode, whose index keeps paths as they are.
QString inIndex(const QString &chosenFolder, bool backupMode);

}  // namespace ComputerFolder
