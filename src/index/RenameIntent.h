#pragma once

#include "index/IndexTimings.h"

#include <QString>

// A rename of stored items takes two steps: the drive moves the item, then the
// index follows. Its intent is written beside the index before the drive moves
// and removed once the index has followed; an intent that a program ending
// between the two left behind is completed at the next start, so that drive
// and index never stay apart.
namespace RenameIntent {

struct Rename
{
    QString originalPath;  // the item's index paths ("OriginalPath", "RenamedPath")
    QString renamedPath;
    QString driveSource;  // the item on the drive, by its stored names
    QString driveDestination;
};

// Records the rename in the index folder of the user's main index; the
// record's path, or "" when it cannot be written (the drive must then not move).
QString write(const QString &indexFolder, const QString &user, const Rename &rename);
void remove(const QString &recordPath);

// Whether the drive has made the rename: its source gone, its destination there.
bool driveMoved(const Rename &rename);

// For each recorded rename of the user's index, oldest first: where the drive
// made it the index follows (the record stays when the index cannot be
// updated, for the next start); where it did not, the record is dropped.
void completePending(const QString &indexFolder, const QString &user, const IndexTimings &timings);

}  // namespace RenameIntent
