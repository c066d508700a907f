#pragma once

#include <QString>

#include <optional>

// Whether the drive that holds an index folder gives back what the index writes to it. Some FAT
// drivers lose a page smaller than the drive's cluster: read back through the descriptor that
// wrote it, it comes back as zeros, or an overwrite of it is gone once the file is opened again.
// The index's database reads its first page back that way, so on such a drive no journal is ever
// made and nothing stored there could be listed or restored through the window. Asked of the
// drive itself, before a backup stores anything.
namespace IndexDriveReadBack {

// Writes a page of the index's size into a file of its own in the folder (this user's, made by
// IndexFiles::ensureIndexFolder), syncs it and reads it back through the same descriptor, then
// overwrites it and reads it again once the file is opened anew; the file is removed after. None
// when every read gave back what was written; otherwise why, and what to do. A folder that cannot
// be looked at answers none: the journals then fail on their own, with their own reason.
std::optional<QString> refusal(const QString &indexFolder);

}  // namespace IndexDriveReadBack
