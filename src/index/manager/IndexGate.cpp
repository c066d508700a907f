#include "index/manager/IndexGate.h"

#include "common/schedules/ScheduledBackupStatus.h"
#include "index/manager/TarnixDBManager.h"

IndexGate::Answer IndexGate::answer(const Writers &writers, Use use, bool folderAmongItems)
{
    if (writers.rebuilding)
        return {false, kRebuildingText};
    // A file read goes: its one row is whole, whatever waits.
    if (use == Use::Read && !folderAmongItems)
        return {};
    if (writers.scheduledBackup)
        return {false, kScheduledBackupText};
    if (writers.backupNow)
        return {false, kBackupNowText};
    if (writers.unlistedFiles)
        return {false, kUnlistedFilesText};
    if (writers.catchingUp)
        return {false, writers.longCatchingUp ? kLongCatchingUpText : kCatchingUpText};
    return {};
}

IndexGate::Writers IndexGate::now(TarnixDBManager *manager, const QString &account, bool rebuilding)
{
    // A writer that died since the last tick is found before anything is told to go.
    if (manager)
        manager->findEndedWriters();
    Writers writers;
    writers.rebuilding = rebuilding;
    // The daemon's entry and the clients' before the journals: each goes only once its run's journals are
    // finished, so a run that ends between the two looks is seen by one of them.
    writers.scheduledBackup = ScheduledBackupStatus::isRunningFor(account);
    writers.backupNow = ScheduledBackupStatus::isBackupNowRunning(account);
    writers.catchingUp = manager && manager->isCatchingUp();
    writers.longCatchingUp = writers.catchingUp && manager->isLongBehind();
    writers.unlistedFiles = manager && manager->unlistedFilesReason().has_value();
    return writers;
}
