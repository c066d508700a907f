/*
 * Runs one step at a time on a one-thread pool and posts each result back through mReceiver; a
 * step counter drops results that are no longer current.
 */
#include "platform/WorkerStep.h"

#include "platform/MainThread.h"

WorkerStep::WorkerStep() { mWorker.setMaxThreadCount(1); }

WorkerStep::~WorkerStep()
{
    cancel();
    mWorker.waitForDone();
}

void WorkerStep::start(std::function<void()> work, std::function<void()> then)
{
    const quint64 step = ++mStep;
    mWaiting = true;
    mWorker.start([this, step, work = std::move(work), then = std::move(then)] {
        work();
        MainThread::runInThreadOf(&mReceiver, [this, step, then] {
            // A later start or cancel has moved mStep on, so this result is stale and dropped.
            if (step != mStep)
                return;
            mWaiting = false;
            then();
        });
    });
}

void WorkerStep::cancel()
{
    ++mStep;
    mWaiting = false;
}
