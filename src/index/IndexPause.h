#pragma once

#include "index/IndexTimings.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// Pauses that serve a program that goes on: the wait before a journal is opened, a writer's
// pacing, a merge's pauses. Each sleeps its time until the pauses are lifted (the program
// ends, or the caller waits for what they hold up); one under way then ends at once, and
// every later one returns at once. Any thread.
class IndexPause
{
public:
    void pause(std::chrono::milliseconds duration);
    // For good.
    void lift();
    bool isLifted() const { return mLifted; }
    // This pause as a wrapper's sleeper; the pause must outlive the wrapper.
    IndexSleeper sleeper()
    {
        return [this](std::chrono::milliseconds duration) { pause(duration); };
    }

private:
    std::atomic<bool> mLifted{false};
    std::mutex mLock;
    std::condition_variable mWake;
};
