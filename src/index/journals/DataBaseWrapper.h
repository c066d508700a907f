#pragma once

#include "index/IndexTimings.h"
#include "index/journals/MergeOutcome.h"
#include "index/journals/MergeableJournal.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// Folds the finished journals of an index folder into the user's main index.
// Merges of one user's index never overlap, whichever wrapper, thread or
// process (the client, the backup daemon) starts them.
class DataBaseWrapper
{
public:
    using JournalFactory = std::function<std::unique_ptr<MergeableJournal>()>;

    // Failed merges of one journal before it is set aside.
    static constexpr int kMaxMergeAttempts = 3;
    // Added to the name of a journal that is set aside; it is kept, never merged.
    static constexpr const char *kSetAsideSuffix = ".failed";

    // While another merge holds the folder, the pass tries again every
    // lockRetry, sleeping with the sleeper.
    explicit DataBaseWrapper(JournalFactory makeJournal,
                             std::chrono::milliseconds lockRetry = IndexTimings{}.mergeLockRetry,
                             IndexSleeper sleeper = IndexSleep::sleepFor);

    // Waits, on the caller's thread, until no other merge of the user's index
    // runs (in any process), then lists the journals afresh, so that one another
    // merge took is never tried again. A lock file that cannot be used ends
    // the pass with a message; the journals wait. Then
    // merges the finished journals of the folder, oldest first (none newer
    // than one another running process is still writing), and deletes each
    // once its merge was committed; a journal without its table (its writer
    // was killed before the first commit) is empty and deleted at once, and
    // the pass goes on. A journal whose merge fails is kept, and so
    // are those written after it, so that no change is applied out of order;
    // the next call tries again. After kMaxMergeAttempts failures of the
    // journal itself in this process it is noted as files the index may lack
    // (IndexHealth::unlistedFilesFound, so that the index is rebuilt from the drive),
    // then renamed with kSetAsideSuffix and the later ones go on (where the note
    // cannot be kept, it waits); a failing main index only ends the pass, and a damaged
    // one is noted (IndexHealth) and traced in the program's log once. True
    // when at least one journal was merged.
    // After stopMerging, a pass gives up waiting and ends before its next journal (each journal's merge is one
    // transaction, so the index stays whole); the journals left wait for the next start.
    // pass: how this pass left the journals it found (nothing left out when it found none).
    bool updateMasterDataBase(const QString &folder, const QString &user, MergeOutcome *pass = nullptr);
    // For the program's end: merges stop at the next safe point, for good.
    void stopMerging() { mStopped = true; }
    // From now on a pass that finds another merge holding the folder leaves the journals to it
    // (it merges every journal it finds) instead of waiting: nothing failed.
    void yieldToOtherMerges() { mYieldsWhenBusy = true; }
    // Why the last pass left journals unmerged (the index refused them or was damaged, or a journal
    // was set aside; empty when it merged every journal it found, or none ran), and whether it left them
    // to another merge that held the folder (see yieldToOtherMerges).
    MergeOutcome outcome() const;
    // Whether a pass waits now for another merge (of any process) that holds the folder.
    bool waitsForOtherMerge() const { return mWaitsForOtherMerge; }

private:
    // A merge that cannot go on for a reason outside the journals: said in the program's log, once.
    static void refused(const QString &reason);
    void setOutcome(const MergeOutcome &outcome, MergeOutcome *pass);
    MergeableJournal::Outcome mergeJournal(const QString &folder, const QString &name, const QString &user,
                                           QString *error);

    JournalFactory mMakeJournal;
    std::chrono::milliseconds mLockRetry;
    IndexSleeper mSleeper;
    std::atomic<bool> mStopped{false};
    std::atomic<bool> mYieldsWhenBusy{false};
    std::atomic<bool> mWaitsForOtherMerge{false};
    mutable std::mutex mOutcomeLock;
    MergeOutcome mOutcome;  // guarded by mOutcomeLock
};
