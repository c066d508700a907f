#pragma once

#include "index/IndexTimings.h"

#include <QList>
#include <QString>

// A rename of stored items takes two steps: the drive moves the item, then the
// index follows. Its intent is written beside the index before the drive moves
// and removed once the index has followed; an intent that a program ending
// between the two left behind is completed at the next start, so that drive
// and index never stay apart.
namespace RenameIntent {

// One file the drive keeps beside a stored file (a marker, a version, a thumbnail), and its place after the rename.
struct Move
{
    QString from;
    QString to;
};

struct Rename
{
    QString originalPath;  // the item's index paths ("OriginalPath", "RenamedPath")
    QString renamedPath;
    QString driveSource;  // the item on the drive, by its stored names
    QString driveDestination;
    QList<Move> companions;  // they follow the item
};

// Records the rename in the index folder of the user's main index; the
// record's path, or "" when it cannot be written (the drive must then not move).
QString write(const QString &indexFolder, const QString &user, const Rename &rename);
void remove(const QString &recordPath);

// Whether the drive has made the rename: its source gone, its destination there.
bool driveMoved(const Rename &rename);
// Moves each companion still at its old place, never over a file that is there;
// one that cannot move stays where it is.
void moveCompanions(const Rename &rename);

// For each recorded rename of the user's index, oldest first: where the drive
// made it its companions and the index follow (the record stays when the index cannot be
// updated, for the next start); where it did not, the record is dropped.
void completePending(const QString &indexFolder, const QString &user, const IndexTimings &timings);

}  // namespace RenameIntent
