#pragma once

#include <QString>
#include <QStringList>

// Earlier versions kept a user's index, its side files, notes and journals in
// the shared index folder, where every user may make names. At the next open
// they move into the user's private folder below it: only this user's own
// regular files of one name, each judged on a descriptor opened without
// following a link and moved by a rename within the drive that never replaces
// a file. A side file moves only with its database file. What another user
// made there is never read and stays. The move is tried once a program run,
// at the first open of the private folder: what stays then stays until the
// next start, and is told with its reason.
namespace EarlierIndexMove {

struct Outcome
{
    QStringList moved;   // the names moved
    QStringList stayed;  // the user's own files that stayed: "<name> (<reason>)"
};

// Whether the move from this shared folder is still to be tried in this program run; it
// counts as tried from now on.
bool firstTry(const QString &sharedFolder);

// Moves them from the shared folder into the private folder open at
// privateFd, the caller holding that folder's lock.
Outcome moveInto(const QString &sharedFolder, int privateFd);

}  // namespace EarlierIndexMove
