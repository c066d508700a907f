#include "index/IndexPause.h"

#include "support/EventLoopWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Pauses far longer than the test: it passes only when lifting ends them.
TEST(IndexPauseTest, APauseUnderWayEndsWhenThePausesAreLiftedAndLaterOnesReturnAtOnce)
{
    constexpr auto kLong = std::chrono::minutes(10);
    IndexPause pauses;
    std::atomic<bool> pausing{false};
    std::atomic<bool> returned{false};
    std::thread pausingThread([&] {
        pausing = true;
        pauses.pause(kLong);
        returned = true;
    });
    ASSERT_TRUE(waitUntil([&] { return pausing.load(); }, 60000));
    EXPECT_FALSE(returned);
    pauses.lift();
    EXPECT_TRUE(waitUntil([&] { return returned.load(); }, 60000)) << "the pause under way went on";
    pausingThread.join();

    EXPECT_TRUE(pauses.isLifted());
    pauses.pause(kLong);
    pauses.sleeper()(kLong);
}
