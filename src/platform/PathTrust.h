#pragma once

#include <QString>

// Whether anyone but root and this process's user could change a file or what
// it names: files that steer what a root process deletes must be beyond the
// reach of other users.
namespace PathTrust {

// The first of the folders from "/" down to the path (by its real location),
// and the path itself, that a user other than root and this process's user
// could change: owned by such a user, or writable by its group or by others
// (a sticky folder protects the entries of root and of this user). "" when
// there is none; the path itself when it cannot be examined.
QString writableByOthers(const QString &path);

}  // namespace PathTrust
