#include "common/context/ProgramContext.h"

#include "support/SandboxFixture.h"

#include <QThread>

#include <atomic>
#include <thread>

namespace {

using ProgramContextTest = SandboxFixture;

// An index query runs on a thread of its own that may outlive the window that asked for it: the
// program's context, and the objects it shares, end only once that thread lets its hold go.
TEST_F(ProgramContextTest, TheContextEndsOnlyAfterTheThreadsThatHoldIt)
{
    auto *context = new ProgramContext;
    std::atomic<bool> letGo{false};
    std::atomic<bool> usedAfterTheEndBegan{false};
    std::thread query([hold = context->hold(), context, &letGo, &usedAfterTheEndBegan]() mutable {
        while (!letGo.load())
            QThread::msleep(5);
        // The end has begun on the other thread: what the context shares is still whole.
        context->sharedObject<std::atomic<int>>().store(1);
        usedAfterTheEndBegan = true;
        hold.reset();
    });
    std::atomic<bool> ended{false};
    std::thread ending([context, &ended] {
        delete context;
        ended = true;
    });
    QThread::msleep(50);
    EXPECT_FALSE(ended.load()) << "the context ended while a thread held it";
    letGo = true;
    query.join();
    ending.join();
    EXPECT_TRUE(usedAfterTheEndBegan.load());
    EXPECT_TRUE(ended.load());
}

}  // namespace
