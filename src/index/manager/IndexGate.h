#pragma once

#include <QString>

class TarnixDBManager;

// The one gate every operation on stored items passes at the moment it acts, after
// every question it asks: restore (from either page, a version too), folder size,
// delete and rename. It knows every writer of the drive's index and answers go, or
// held with what to tell the user.
//
// - A rebuild replaces the whole index: nothing acts on it meanwhile.
// - A scheduled backup of the account that runs keeps what it stored in its own
//   memory until its next hand-over, and the rows the client queued or the journals
//   of the drive (this program's or another's) are still to be merged: the index
//   holds part of a folder then, and a folder read through it (restore, size) would
//   act on that part.
// - A delete or a rename changes the index; a journal older than the change, merged
//   after it, would bring the old rows back (a rename rewrites the index's rows at
//   once). So they go only when no writer has rows waiting, for a file as for a folder.
class IndexGate
{
public:
    enum class Use
    {
        Read,   // restore, version restore, folder size
        Change  // delete, rename
    };

    // Who writes the index now.
    struct Writers
    {
        bool rebuilding = false;
        bool scheduledBackup = false;  // a scheduled backup of the account runs
        bool catchingUp = false;       // rows queued, journals of the drive not yet merged, a merge under way
    };

    struct Answer
    {
        bool go = true;
        QString message;  // why it is held
    };

    static inline const QString kRebuildingText =
        QStringLiteral("Unable to proceed as database re-indexing is underway.");
    static inline const QString kScheduledBackupText =
        QStringLiteral("A scheduled backup is running; try again when it ends.");
    static inline const QString kCatchingUpText = QStringLiteral(
        "The list is still being updated with the latest changes on the drive. Folders can be restored and sized, "
        "and items renamed and deleted, once it is up to date; try again in a moment.");

    static Answer answer(const Writers &writers, Use use, bool folderAmongItems);

    // The writers as they stand: the manager's queues and the drive's journals (none when
    // there is no manager), the status plist's "Schedule" entry for the account, the rebuild.
    static Writers now(TarnixDBManager *manager, const QString &account, bool rebuilding);
};
