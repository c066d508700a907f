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
    if (writers.catchingUp)
        return {false, kCatchingUpText};
    return {};
}

IndexGate::Writers IndexGate::now(TarnixDBManager *manager, const QString &account, bool rebuilding)
{
    Writers writers;
    writers.rebuilding = rebuilding;
    writers.scheduledBackup = ScheduledBackupStatus::isRunningFor(account);
    writers.catchingUp = manager && manager->isCatchingUp();
    return writers;
}
