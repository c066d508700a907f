#include "index/IndexPause.h"

#include "support/EventLoopWait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Pauses run on a thread of their own. One that never returns is left to its thread, which holds
// what it uses, so that a pause that sleeps on fails the test rather than holding it until the
// time-out.
class PausingThread
{
public:
    PausingThread(std::shared_ptr<IndexPause> pauses, std::function<void(IndexPause &)> run)
        : mState(std::make_shared<State>())
        , mThread([state = mState, pauses = std::move(pauses), run = std::move(run)] {
            state->started = true;
            run(*pauses);
            state->returned = true;
        })
    {}
    ~PausingThread()
    {
        if (mState->returned)
            mThread.join();
        else
            mThread.detach();
    }

    bool waitUntilStarted()
    {
        return waitUntil([this] { return mState->started.load(); }, 60000);
    }
    bool waitUntilReturned()
    {
        return waitUntil([this] { return mState->returned.load(); }, 60000);
    }
    bool returned() const { return mState->returned; }

private:
    struct State
    {
        std::atomic<bool> started{false};
        std::atomic<bool> returned{false};
    };
    std::shared_ptr<State> mState;
    std::thread mThread;
};

}  // namespace

// Pauses far longer than the test: it passes only when lifting ends them.
TEST(IndexPauseTest, APauseUnderWayEndsWhenThePausesAreLiftedAndLaterOnesReturnAtOnce)
{
    constexpr auto kLong = std::chrono::minutes(10);
    const auto pauses = std::make_shared<IndexPause>();
    {
        PausingThread underWay(pauses, [kLong](IndexPause &each) { each.pause(kLong); });
        ASSERT_TRUE(underWay.waitUntilStarted());
        EXPECT_FALSE(underWay.returned());
        pauses->lift();
        EXPECT_TRUE(underWay.waitUntilReturned()) << "the pause under way went on";
    }

    EXPECT_TRUE(pauses->isLifted());
    PausingThread later(pauses, [kLong](IndexPause &each) {
        each.pause(kLong);
        each.sleeper()(kLong);
    });
    EXPECT_TRUE(later.waitUntilReturned()) << "a pause after the lift slept";
}
