#pragma once

#include "txruvo/drive/BrandFolders.h"

#include <QList>
#include <QString>

#include <optional>

// Which user folders of the brand folders ("<volume>/TarnixVidezud" or
// "<volume>/QuellonVidezud") hold a remote user's data: the folder named like
// the user, and those named otherwise (an ordinary account's folder carries its
// login name, while its runs carry its mapped user name). A session run notes
// such a folder in the folder itself, "<user folder>/.txruvo-folder-<user>"
// (the user's name in lower case, percent-encoded), so that the quota counts
// what that user stored. A note counts only when it is this local user's own
// file in its own folder; an older engine's note beside the user folders
// ("<brand folder>/.txruvo-folder-<user>", naming the folder) still counts when
// it is this user's, and is moved into the folder by the next session run.
namespace AccountFolders {

// Notes the user folder of a data root below a brand folder for the user;
// nothing when the folder carries the user's own name, lies outside a brand
// folder or is not this local user's. Why the note cannot be kept when
// something that is not one stands at its name; none when all is well.
std::optional<QString> note(const QString &dataRoot, const QString &user);
// Every user folder of the user on the mounted drives: named like it (whatever
// the case) or noted for it.
QList<BrandFolders::UserFolder> of(const QString &user);

}  // namespace AccountFolders
