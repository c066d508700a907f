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
    Writers writers;
    writers.rebuilding = rebuilding;
    // The daemon's entry and the clients' before the journals: each goes only once its run's journals
    // are finished, so a run that ends between the two looks is seen by one of them. An entry a daemon that died left
    // is cleared, and the death noted, by the manager's look.
    writers.scheduledBackup = ScheduledBackupStatus::isRunningFor(account);
    writers.backupNow = ScheduledBackupStatus::isBackupNowRunning(account);
    if (!manager)
        return writers;
    const TarnixDBManager::Look look = manager->look();
    writers.catchingUp = look.catchingUp;
    writers.longCatchingUp = look.longCatchingUp;
    writers.unlistedFiles = look.unlistedFilesReason.has_value();
    return writers;
}
