#pragma once

#include <QString>

// Folder creation wherever the client prepares a folder.
namespace Directiry_Creation {

// Creates the folder and every missing parent. True when the folder exists
// afterwards (an existing folder is no error).
bool createDirectoryHierarchyAtPath(const QString &path);

// The same for a folder of the user's own files: each folder it makes in the
// user's home is closed to other users (0700), as the XDG folders are; folders
// that exist, and machine-wide ones, are left as they are.
bool createPrivateDirectoryHierarchyAtPath(const QString &path);

// The application's folder of the user's own files ("~/.local/share/TarnixVidezud"), its
// settings folder ("~/.config/TarnixVidezud") and the folders in them (one per account, the logs)
// name the user's accounts, drives, backups and schedules: no other local user may list them. Made
// 0700 when missing, and each of them (this user's, not a link) narrowed to 0700 when found wider;
// every program calls it at its start. False when either folder cannot be made.
bool keepApplicationFoldersPrivate();

}  // namespace Directiry_Creation
