#pragma once

#include <QString>

#include <optional>

// Which user folder of a brand folder ("<volume>/TarnixVidezud" or
// "<volume>/QuellonVidezud") holds a remote user's data when the client names
// the folder otherwise: an ordinary account's folder carries its login name,
// while its runs carry its mapped user name. A session run notes the folder in
// "<brand folder>/.txruvo-folder-<user>" (the user's name in lower case,
// percent-encoded), so that the quota counts what that user stored.
namespace UserFolderOwner {

// Notes the user folder of a data root below a brand folder for the user; nothing when the
// folder carries the user's own name or the data root lies outside a brand folder.
void note(const QString &dataRoot, const QString &user);
// The name of the user folder noted for the user in the brand folder; none without a note.
std::optional<QString> noted(const QString &brandFolder, const QString &user);

}  // namespace UserFolderOwner
