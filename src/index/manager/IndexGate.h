#pragma once

#include <QString>

class TarnixDBManager;

// The one gate every operation on stored items passes at the moment it acts, after
// every question it asks: restore (from either page, a version too), folder size,
// delete and rename. It knows every writer of the drive's index and answers go, or
// held with what to tell the user.
//
// - A rebuild replaces the whole index: nothing acts on it meanwhile.
// - A scheduled backup of the account that runs, or a Backup Now of it in any window,
//   keeps what it stored in its own memory until its next hand-over, and the rows the client queued or the journals
//   of the drive (this program's or another's) are still to be merged: the index
//   holds part of a folder then, and a folder read through it (restore, size) would
//   act on that part.
// - A writer that died (a journal it left unfinished, a scheduled backup whose daemon
//   was killed) may have stored files the index never took in: until a rebuild from
//   the drive, a folder read or changed through the index would miss them.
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
        bool catchingUp = false;       // rows queued or being written, journals of the drive not yet merged
        bool longCatchingUp = false;   // catching up, without a break, for minutes
        bool unlistedFiles = false;    // a writer died: the index may lack files the drive holds until a rebuild
        bool backupNow = false;        // a Backup Now of the account runs, in this window or another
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
    static inline const QString kBackupNowText = QStringLiteral(
        "A backup of this account is running; folders can be restored and sized, and items renamed and deleted, "
        "once it has ended.");
    static inline const QString kCatchingUpText = QStringLiteral(
        "The list is still being updated with the latest changes on the drive. Folders can be restored and sized, "
        "and items renamed and deleted, once it is up to date; try again in a moment.");

    static inline const QString kLongCatchingUpText = QStringLiteral(
        "The list of your backup drive has been waiting for minutes for changes still being written to the drive, "
        "by a scheduled backup or by this program. Folders can be restored and sized, and items renamed and deleted, "
        "once it is up to date: try again when the scheduled backup has ended. If this message stays, choose "
        "Re-index from the Restore page's menu.");
    static inline const QString kUnlistedFilesText = QStringLiteral(
        "A backup ended unexpectedly, so the list of your backup drive may lack files it stored. The list is rebuilt "
        "from the drive as soon as the Restore page is shown; until then folders cannot be restored or sized, and "
        "items cannot be renamed or deleted. If this message stays, choose Re-index from the Restore page's menu.");

    static Answer answer(const Writers &writers, Use use, bool folderAmongItems);

    // The writers as they stand, in one answer of the ledger of the index's writers (IndexWriters), through the
    // manager's look where there is a manager: the account's scheduled job and Backup Now by their locks; the
    // manager's queues, the drive's journals and the note of a writer that died (none when there is no
    // manager); the rebuild.
    static Writers now(TarnixDBManager *manager, const QString &account, bool rebuilding);
};
