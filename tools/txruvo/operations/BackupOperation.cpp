/*
 * Runs a backup by opening the drive's storage first, then passing the list to forEachEntry with a
 * factory that makes BackupWorkers sharing one context.
 */
#include "txruvo/operations/BackupOperation.h"

#include "txruvo/operations/BackupWorker.h"

#include <memory>

BackupOperation::BackupOperation(SessionRun &run, Kind kind)
    : mContext(run, kind)
{}

int BackupOperation::run()
{
    // If storage cannot be opened, its exit status ends the run before any worker is made or any
    // line is handled.
    if (const std::optional<int> failed = mContext.openStorage())
        return *failed;
    return mContext.session().forEachEntry(mContext.workers(),
                                           [this] { return std::make_unique<BackupWorker>(mContext); });
}
