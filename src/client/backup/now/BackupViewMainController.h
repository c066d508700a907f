#pragma once

#include "client/common/pages/PageHost.h"

#include <QString>

#include <optional>

class BackedUpFileQueue;

// What the Backup tab asks of the program beyond what every page asks (PageHost): the
// queue of stored files for the drive's index and the sidebar's mini progress. The
// main controller and the sidebar implement it; tests use a fake.
class BackupViewMainController : public PageHost
{
public:
    // Where the session records each stored file for the drive's index; null: nowhere.
    virtual BackedUpFileQueue *backedUpFileQueue() = 0;

    // The sidebar's mini progress of a backup running behind another page.
    virtual void setBackupMiniProgressHidden(bool hidden) = 0;
    virtual void setBackupMiniPercentage(const QString &text) = 0;

    // The stored files queued for the drive's index go to it now rather than at its next
    // tick (a session has ended), so that the space used measured next counts them.
    virtual void indexQueuedFilesNow() {}
    // Whether rows queued for the drive's index are still in this process only, in no journal of the
    // drive that another window would see (TarnixDBManager::holdsRowsOnlyHere).
    virtual bool indexHoldsRowsOnlyHere() { return false; }
    // For the program's end: blocks until the rows queued for the drive's index lie in journals of the
    // drive, written without the index's pauses; the index takes nothing more in.
    virtual void writeIndexRowsForProgramEnd() {}
    // Notes beside the drive's index that this window's Backup Now of the account stores files
    // (TarnixDBManager::noteBackupNowStarts): the index's path, "" for no index; none, with the reason,
    // when the note cannot be made.
    virtual std::optional<QString> noteBackupNowStarts(const QString &, QString *) { return QString(); }
    // Why the drive's index cannot be kept on the backup drive (TarnixDBManager::driveRefusal), asked
    // before a Backup Now stores anything; none when it can.
    virtual std::optional<QString> indexDriveRefusal() { return std::nullopt; }
};
