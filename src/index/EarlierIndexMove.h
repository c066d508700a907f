#pragma once

#include <QString>
#include <QStringList>

// Earlier versions kept a user's index, its side files, notes and journals in
// the shared index folder, where every user may make names. At the next open
// they move into the user's private folder below it: only this user's own
// regular files of one name, each judged on a descriptor opened without
// following a link and moved by a rename within the drive that never replaces
// a file. A side file moves only with its database file. What another user
// made there is never read and stays.
namespace EarlierIndexMove {

// Moves them from the shared folder into the private folder open at
// privateFd; the names moved.
QStringList moveInto(const QString &sharedFolder, int privateFd);

}  // namespace EarlierIndexMove
