#pragma once

#include <QString>

// The destination drive a user chose (key "DestinationDrivePath"): the mount path of
// the backup volume. Writer: the client, at a first login on a drive and when the
// user changes drive. Readers: the client (its start, Backup Now's check that a
// choice is stored) and the backup daemon (the drive of a scheduled job), all
// through here.
//
// Rule: the text, spaces and line ends aside; an empty file or one that cannot be
// read stores no drive. Lock: none; one writer, and the file is replaced whole, so a
// reader never sees a part of it. A choice that cannot be stored is told with the
// reason, and traced.
namespace DestinationDriveFile {

// The user's file; empty for no user, so that nothing is read from or written to a shared place.
QString path(const QString &userName);

// Whether a choice is stored (a file is there, whatever it holds).
bool isStored(const QString &userName);
// The stored volume path; empty when none is stored.
QString read(const QString &userName);

bool write(const QString &userName, const QString &volumePath, QString *error = nullptr);

}  // namespace DestinationDriveFile
