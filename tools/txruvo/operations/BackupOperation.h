#pragma once

#include "txruvo/operations/BackupContext.h"

// A backup or sync run: every list line is a path below the source root
// (the positional before the remote, "/" in backup mode, the block's base
// folder in sync mode), stored under the same path below the computer
// folder ("--portable-dest="). New files are copied ("FULL"), changed ones
// replace the stored copy ("INCREMENTAL") after it was put among the
// versions (backup mode without "--no-versions"), unchanged ones (same size
// and modification time) are only reported ("FILE IN SYNC"). The lines are
// handled by a few BackupWorkers, which share a BackupContext.
// Two uploads run the same way: thumbnails ("--thumbnail"), whose lines name
// "<image>_THINT" and the like and are stored beside their image, and
// session logs ("--backup-log"), stored in the log folder of the computer
// folder (DriveLayout). Neither keeps versions.
// A session's backup (the runs the client can cancel, "--chk-cancel=")
// records in each stored folder's marker the mode and modification time of
// the source folder it stands for; the uploader's runs copy from a work
// folder of their own, whose folders are not the user's, and record none.
class BackupOperation
{
public:
    using Kind = BackupContext::Kind;

    BackupOperation(SessionRun &run, Kind kind);
    int run();

private:
    BackupContext mContext;
};
