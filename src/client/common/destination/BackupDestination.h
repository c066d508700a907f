#pragma once

#include "common/texts/FileKeys.h"

#include <QString>

class User;

// Where a backup goes and a restore comes from, and with which engine: the destination
// drive's path, the data root on it by brand and mode, the engine executable
// by mode and account, and the files beside the set that Backup Now reads.
namespace BackupDestination {

// The drive's path under the volumes root; "" for no name.
QString volumePath(const QString &volumeName);

// The account's folder on the drive, above its computer folders:
//   <volume>/<brand folder>/<user> (the sync user in the first brand's sync mode);
// "" when a name it needs is missing.
QString accountFolder(const QString &volumePath, const User &account, bool backupMode);

// The data root on the drive:
//   first brand, backup mode:  <volume>/TarnixVidezud/<user>/<computer folder>
//   first brand, sync mode:    <volume>/TarnixVidezud/<sync user>
//   second brand, either mode: <volume>/QuellonVidezud/<user>/<computer folder>
// "" when a name it needs is missing.
QString destinationFolder(const QString &volumePath, const User &account, const QString &computerFolder,
                          bool backupMode);

// Whether a backup can write its data root: the folder itself when it is there, else the
// nearest folder above it that is (the session makes the rest).
bool isWritableDestination(const QString &destinationFolder);

// The text key of the engine executable of the mode and account.
using FileKeys::executorKey;

}  // namespace BackupDestination
