#pragma once

#include <QString>
#include <QThreadPool>

#include <functional>
#include <list>
#include <memory>
#include <mutex>

class TarnixDBManager;

// The index managers of ended jobs, finishing their paced writing and merging
// on threads of their own, so that the daemon's loop never waits for them.
class RetiredIndexes
{
public:
    // Called on a manager's thread when its last merge left journals out of the account's index, with why
    // and whether the index is damaged.
    using MergeFailed = std::function<void(const QString &account, const QString &reason, bool indexDamaged)>;
    // Whether a manager's merge failure is still to be told (its job's end did not tell it).
    enum class Failure
    {
        ToTell,
        Told
    };

    explicit RetiredIndexes(MergeFailed mergeFailed = {})
        : mMergeFailed(std::move(mergeFailed))
    {}
    // As finishNow.
    ~RetiredIndexes();
    RetiredIndexes(const RetiredIndexes &) = delete;
    RetiredIndexes &operator=(const RetiredIndexes &) = delete;

    // A manager that was stopped; it finishes and is destroyed away from the caller. A merge
    // failure still to tell goes to the MergeFailed call once it has finished.
    void add(std::unique_ptr<TarnixDBManager> manager, const QString &account, Failure failure = Failure::ToTell);
    // For the program's end: every manager writes what it holds without pauses
    // and leaves its merge to the next start; returns once they have ended.
    void finishNow();

private:
    const MergeFailed mMergeFailed;
    std::mutex mLock;
    std::list<std::shared_ptr<TarnixDBManager>> mManagers;  // guarded by mLock
    QThreadPool mThreads;
};
