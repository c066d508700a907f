#include "index/manager/IndexGate.h"

#include "index/manager/IndexWriters.h"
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
    // Two looks, in this order, and no more. The runs first, both at one instant (their locks, tried under the
    // status plist's lock): a run lets its lock go only once its rows lie in finished journals of the drive,
    // so one that ends after this look left journals that the index's look below finds waiting. The index's
    // look then answers the queues, the journals and every dead writer from one listing, noting the dead ones
    // before it reads the note they leave. The other order could miss a run that ends between the two.
    const IndexWriters::Runs runs = IndexWriters::runningFor(account);
    writers.scheduledBackup = runs.scheduledBackup;
    writers.backupNow = runs.backupNow;
    if (!manager)
        return writers;
    const TarnixDBManager::Look look = manager->look();
    writers.catchingUp = look.catchingUp;
    writers.longCatchingUp = look.longCatchingUp;
    writers.unlistedFiles = look.unlistedFilesReason.has_value();
    return writers;
}
