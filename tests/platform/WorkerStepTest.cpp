/*
 * Tests a WorkerStep that runs work off the owner's thread and then calls back on that thread.
 * HeldWork hands out functions that spin until released, so a test can check that the owner's
 * event loop keeps running in the meantime. The first test starts two steps in a row and expects
 * only the second one's answer, on the test's own thread. The second expects no answer after
 * cancel(), or after the step is destroyed, which waits for its work.
 */
#include "platform/WorkerStep.h"

#include "support/EventLoopWait.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// Work that holds its worker until the test lets it go.
struct HeldWork
{
    // The functions capture these shared pointers by copy, so the flag and the counter outlive
    // this HeldWork even while a worker still runs; both are atomic because the worker thread
    // reads and writes them.
    std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int>> ended = std::make_shared<std::atomic<int>>(0);

    std::function<int()> returning(int value) const
    {
        // Every function made by one HeldWork shares its release flag and its end count, so after
        // both steps' work returns, ended reads 2.
        return [released = released, ended = ended, value] {
            // Held on the owner's thread, it would never be let go: it gives up instead.
            QDeadlineTimer deadline(timeBound(10000));
            while (!*released && !deadline.hasExpired())
                QThread::msleep(1);
            ++*ended;
            return value;
        };
    }
    void release() const { *released = true; }
};

TEST(WorkerStepTest, TheOwnersThreadIsServedWhileTheWorkRunsAndOnlyTheLastStepAnswers)
{
    WorkerStep step;
    HeldWork work;
    QList<int> answers;
    QThread *answeredOn = nullptr;
    step.start<int>(work.returning(1), [&](int value) { answers << value; });
    // Starting again before the first step answered replaces it: the first work still runs, but
    // only this callback may answer.
    step.start<int>(work.returning(2), [&](int value) {
        answers << value;
        answeredOn = QThread::currentThread();
    });
    EXPECT_TRUE(step.isWaiting());

    bool served = false;
    // A zero-delay timer fires only when the event loop runs, so its firing shows the owner's
    // thread is served while both works are still held.
    QTimer::singleShot(0, [&served] { served = true; });
    ASSERT_TRUE(waitUntil([&served] { return served; }));
    EXPECT_TRUE(answers.isEmpty());

    work.release();
    ASSERT_TRUE(waitUntil([&answers] { return !answers.isEmpty(); }));
    EXPECT_EQ(*work.ended, 2);  // the first step's work ran to its end, its answer dropped
    ASSERT_TRUE(queuedCallsDelivered());
    EXPECT_EQ(answers, QList<int>{2});
    EXPECT_EQ(answeredOn, QThread::currentThread());
    EXPECT_FALSE(step.isWaiting());
}

TEST(WorkerStepTest, ACanceledStepOrOneWhoseOwnerEndedNeverAnswers)
{
    HeldWork work;
    int answers = 0;
    {
        WorkerStep canceled;
        canceled.start<int>(work.returning(1), [&answers](int) { ++answers; });
        canceled.cancel();
        EXPECT_FALSE(canceled.isWaiting());
        work.release();
        // Waiting for ended to reach 1 shows the canceled work still ran to its end; only its
        // callback is kept from running.
        ASSERT_TRUE(waitUntil([&work] { return *work.ended == 1; }));
        ASSERT_TRUE(queuedCallsDelivered());
    }
    {
        auto ended = std::make_unique<WorkerStep>();
        ended->start<int>(work.returning(2), [&answers](int) { ++answers; });
        ended.reset();  // waits for the work
        EXPECT_EQ(*work.ended, 2);
        ASSERT_TRUE(queuedCallsDelivered());
    }
    // One counter serves both steps, so zero means neither the canceled step nor the destroyed one
    // called back.
    EXPECT_EQ(answers, 0);
}

}  // namespace
