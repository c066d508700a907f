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
    // One answer. Without a manager, the ledger of the index's writers alone: the account's runs by their locks.
    // With one, the manager's look: its queues first, then the ledger (the runs, then the drive's journals, then
    // the dead writers' leavings, noted before their note is read), each place after the one a batch leaves it
    // for. A run lets its lock go only once its rows lie in finished journals, so a run that ends between the
    // looks is met by the journals; the other order could miss it.
    if (!manager) {
        const IndexWriters::Runs runs = IndexWriters::look(account, std::nullopt).runs;
        writers.scheduledBackup = runs.scheduledBackup;
        writers.backupNow = runs.backupNow;
        return writers;
    }
    const TarnixDBManager::Look look = manager->look(account);
    writers.scheduledBackup = look.runs.scheduledBackup;
    writers.backupNow = look.runs.backupNow;
    writers.catchingUp = look.catchingUp;
    writers.longCatchingUp = look.longCatchingUp;
    writers.unlistedFiles = look.unlistedFilesReason.has_value();
    return writers;
}
