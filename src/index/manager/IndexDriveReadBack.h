#pragma once

#include <QString>

#include <optional>

// Whether the drive that holds an index folder keeps what the index writes to it, asked of the
// drive itself before a backup stores anything. A driver known to lose what is written (FAT
// through fusefat, at every cluster size: FileSystemKind::keepsFilesWritten) is refused as a
// whole, by its kind in the mount table. Any other drive is tried the way the index's database
// uses a file: written, closed, opened again and grown page by page, a middle page rewritten and
// every page read back after another reopen; a driver that loses a page there would leave an
// index that lists nothing stored.
namespace IndexDriveReadBack {

// Why backups cannot be kept on the drive of the index folder (or, where it is not made yet, of the
// nearest folder above it): its driver does not keep what is written; none for any other driver.
// Asked before anything is made there.
std::optional<QString> driverRefusal(const QString &indexFolder);

// Tries the index folder (this user's, made by IndexFiles::ensureIndexFolder) with a file of its
// own, written as above and synced at each step; the file is removed after. None when every read
// gave back what was written; otherwise why, and what to do. A folder that cannot be looked at
// answers none: the journals then fail on their own, with their own reason.
std::optional<QString> refusal(const QString &indexFolder);

}  // namespace IndexDriveReadBack
