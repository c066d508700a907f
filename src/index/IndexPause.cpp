#include "index/IndexPause.h"

void IndexPause::pause(std::chrono::milliseconds duration)
{
    if (duration.count() <= 0 || mLifted)
        return;
    std::unique_lock lock(mLock);
    mWake.wait_for(lock, duration, [this] { return mLifted.load(); });
}

void IndexPause::lift()
{
    {
        // Under the lock: a pause between its look and its wait would miss the wake.
        std::lock_guard lock(mLock);
        mLifted = true;
    }
    mWake.notify_all();
}
