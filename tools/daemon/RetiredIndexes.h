#pragma once

#include <QThreadPool>

#include <list>
#include <memory>
#include <mutex>

class TarnixDBManager;

// The index managers of ended jobs, finishing their paced writing and merging
// on threads of their own, so that the daemon's loop never waits for them.
class RetiredIndexes
{
public:
    RetiredIndexes() = default;
    // As finishNow.
    ~RetiredIndexes();
    RetiredIndexes(const RetiredIndexes &) = delete;
    RetiredIndexes &operator=(const RetiredIndexes &) = delete;

    // A manager that was stopped; it finishes and is destroyed away from the caller.
    void add(std::unique_ptr<TarnixDBManager> manager);
    // For the program's end: every manager writes what it holds without pauses
    // and leaves its merge to the next start; returns once they have ended.
    void finishNow();

private:
    std::mutex mLock;
    std::list<std::shared_ptr<TarnixDBManager>> mManagers;  // guarded by mLock
    QThreadPool mThreads;
};
