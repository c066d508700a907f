/*
 * Each added manager goes into a shared list and is waited on by its own pool task, which drops it
 * when done; finishNow stops every listed manager and waits for all tasks.
 */
#include "daemon/RetiredIndexes.h"

#include "index/manager/TarnixDBManager.h"

#include <algorithm>

RetiredIndexes::~RetiredIndexes() { finishNow(); }

void RetiredIndexes::add(std::unique_ptr<TarnixDBManager> manager, const QString &account, Failure failure)
{
    if (!manager)
        return;
    // Shared so that the list and the task each hold it; whichever lets go last destroys it.
    std::shared_ptr<TarnixDBManager> retired = std::move(manager);
    int count = 0;
    {
        std::lock_guard lock(mLock);
        mManagers.push_back(retired);
        count = int(mManagers.size());
    }
    // Every retired manager has a thread of its own: a long merge holds up no other.
    mThreads.setMaxThreadCount(std::max(mThreads.maxThreadCount(), count));
    mThreads.start([this, retired, account, failure]() mutable {
        retired->waitUntilStopped();
        if (const MergeOutcome merge = retired->mergeOutcome();
            failure == Failure::ToTell && !merge.failure.isEmpty() && mMergeFailed)
            mMergeFailed(account, merge.failure, merge.indexDamaged);
        std::lock_guard lock(mLock);
        // The manager is removed under the lock, so this never races with finishNow's walk of the
        // list.
        mManagers.remove(retired);
    });
}

void RetiredIndexes::finishNow()
{
    {
        std::lock_guard lock(mLock);
        for (const std::shared_ptr<TarnixDBManager> &manager : mManagers)
            manager->stopAtSafePoint();
    }
    mThreads.waitForDone();
}
