#pragma once

#include "common/transfer/BackedUpFile.h"
#include "index/IndexPause.h"
#include "index/journals/MergeOutcome.h"
#include "index/manager/IndexJournalWriter.h"
#include "index/manager/IndexManagerTimings.h"
#include "index/manager/IndexWriters.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class DataBaseWrapper;
class QLApplicationDelegate;

// Keeps the index of the destination drive up to date while the client works.
// Backups report each file they stored and deletes each index path they
// removed; the manager queues them and, on a thread of its own, every tick
// (and at once when the queue reaches its bound or a delete asks) hands what gathered to two
// writers, one journal of INSERT rows and one of DELETE rows. A writer lets
// its rows go once its journal is committed, then asks for a merge of the
// index folder's finished journals into the main index: one merge runs at a
// time, and asks made meanwhile are served by one more pass. So what waits
// for the (paced) merge is on the drive, not in memory; and while writers
// hold enough files (IndexManagerLimits), a tick's files wait in a private
// local file, in order, until a writer is done and takes them. Callers only
// take a lock and add to a queue.
//
// The main controller makes one per login (and per drive change) and hands
// itself over with setMainController, which writes the index details file and
// starts the thread; the thread first merges the journals earlier runs left.
// Once stopped, the manager no longer asks the main controller: what is left
// to write and merge goes by what the controller said at the stop, so a stopped
// manager may finish after its controller has gone.
class TarnixDBManager
{
public:
    // How many writers have been started, by kind.
    struct WriterCounts
    {
        int backedUpFiles = 0;
        int deletions = 0;
        int spilled = 0;  // of the backed-up files' batches, those that waited on disk
    };

    explicit TarnixDBManager(const IndexManagerTimings &timings = {}, const IndexManagerLimits &limits = {});
    // Stops (see stopDBOperation) and waits until the last writer has merged.
    ~TarnixDBManager();
    TarnixDBManager(const TarnixDBManager &) = delete;
    TarnixDBManager &operator=(const TarnixDBManager &) = delete;

    // Not owned; must outlive the manager. Set once. Its account, mode
    // and data root are asked for on the manager's own thread at each tick;
    // each backed-up file brings the computer folder its session read.
    void setMainController(QLApplicationDelegate *mainController);

    // A later record for the same path replaces the earlier one; in sync
    // mode the file is indexed under its relative path. Any thread.
    void addBackedUpFile(const BackedUpFile &file);
    // A file added before that is not on the drive after all: taken out of the
    // queue if it waits there, and its row deleted; a folder's path ends in "/"
    // and takes its rows and all below. Any thread.
    void withdrawBackedUpFile(const BackedUpFile &file);
    // An index path whose rows are to go (a folder's ends in "/"). Any thread.
    void addFileToDelete(const QString &indexPath);
    // A tick now rather than at the interval: the removals of a delete the user
    // made go to the index at once, so that listings do not bring them back.
    void handOverNow();
    // Whether the index is still behind what was stored or removed: records
    // queued or being written, or journals of its folder (this program's or
    // another's) still to merge. Any thread.
    bool isCatchingUp();
    // Why the index may lack files the drive holds (a writer died; see
    // IndexHealth::unlistedFilesFound), until a rebuild from the drive; none when it does not.
    std::optional<QString> unlistedFilesReason() const;

    // What the gate asks of the index, answered in one look.
    struct Look
    {
        IndexWriters::Runs runs;      // the account's scheduled job and Backup Now, by their locks
        bool catchingUp = false;      // as isCatchingUp
        bool longCatchingUp = false;  // catching up, as the ticks and the looks found it, without a break for
                                      // longCatchUp or more
        std::optional<QString> unlistedFilesReason;  // as unlistedFilesReason
    };
    // One context, and one answer of the ledger of the index's writers (IndexWriters::look) for the
    // account, answer every question. The places a row waits in are looked at in the order a batch moves
    // through them (held here: the queues, the hand-over, the batches no finished journal holds yet; then
    // the ledger: the runs of the account, the folder's journals, which a merge removes only once their
    // rows are committed), so a batch that moves on meanwhile is met at a later place, and "caught up"
    // holds until a new row comes. The ledger finishes the journals of writers that ended and notes any writer that
    // died now rather than at the next tick, before the note of one is read.
    Look look(const QString &account);
    // Notes beside the index the files are listed in that the account's Backup Now, whose lock this
    // program holds, begins to store (IndexWriters::noteBackupNowStarts): the index's path, whose note goes once
    // the run's rows lie in journals ("" when there is no index to list them); none, with the reason,
    // when the note cannot be made. The index folder is readied, and the drive's folders above it checked,
    // every time; a run that goes on under its claim keeps the notes it made (`notedBefore`, those indexes' paths).
    std::optional<QString> noteBackupNowStarts(const QString &account, const QStringList &notedBefore = {},
                                               QString *error = nullptr);
    // Why the drive cannot keep this index (its driver does not keep files, or it does not give back
    // what is written to it: IndexDriveReadBack), asked of the drive before a backup stores
    // anything; none when it can, or when there is no index to ask for. Past the driver's check,
    // makes the index folder, as the first journal would.
    std::optional<QString> driveRefusal();

    // Ends the thread after one last tick, so that nothing queued so far is
    // lost; what is queued later is not written. Writers still running finish
    // and merge. Does not wait.
    void stopDBOperation();
    // For the program's end, while rows may still come (a session that is being cut short): a merge under
    // way ends at its next statement, or before it opens the main index, and no merge starts any more; the
    // journals are written without the writers' pauses and the wait before their open.
    void endMergesForProgramEnd();
    // For the program's end (also after stopDBOperation): as stopDBOperation,
    // but the journals are written without the writers' pauses and the wait before
    // their open (one under way ends at once), and a merge under way rolls its journal back at
    // its next statement (each journal's merge is whole); no merge starts any
    // more, and what is left is merged at the next start. The destruction then
    // waits only for the journals being written.
    void stopAtSafePoint();
    // After a stop: blocks until the thread and every writer have ended.
    void waitUntilStopped();
    // A session's end waits for its rows: what is queued is handed over at once, and the journals are
    // written without the writers' pauses from then on. Any thread.
    void writeQueuedRowsNow();
    // Rows handed to writers that reached no finished journal of the drive.
    struct WriteFailure
    {
        QString reason;      // the journal could not be made, a row or the commit failed
        bool noted = false;  // the index's lack is noted where the next program finds it (see below)
    };
    // Why rows handed to writers since the last call did not all reach a finished journal of the drive;
    // none when they did. Each such failure is also noted as files the index may lack
    // (IndexHealth::unlistedFilesFound: beside the index, or in the user's own folder where the index's
    // refuses it, else by this program alone), so that it is rebuilt from the drive. Any thread.
    std::optional<WriteFailure> takeWriteFailure();
    // Once no row taken in so far is held in this process only (holdsRowsOnlyHere): how the first merge
    // that began after the last of them lay in a finished journal left the journals (or a later merge,
    // which took them along); left to another merge while one holds the index (it, or this one after it,
    // takes them); none while rows are held here or that merge runs. The rows' own merge, as a Backup
    // Now's end waits for it. Any thread; it does not wait.
    std::optional<MergeOutcome> rowsMergeOutcome();
    // After a stop: blocks until everything queued before it lies in a finished journal file of
    // the drive, where every process sees that rows wait for the merge; the journals are written
    // without the writers' pauses from then on, as the caller waits. Sooner than waitUntilStopped,
    // which also waits for the merge.
    void waitUntilWritten();
    // Stops (stopAtSafePoint when the program ends, else stopDBOperation) and waits until written.
    void stopAndWaitUntilWritten(bool programEnds);
    // Whether rows taken in so far are still in this process only: queued, being handed over, or in a
    // batch that lies in no finished journal of the drive yet (where every process would see them
    // wait). Any thread; it does not wait.
    bool holdsRowsOnlyHere();
    // Calls `handedOver` once, as soon as no row taken in so far is held in this process only (see
    // holdsRowsOnlyHere): at once when none is, else on the thread that wrote the last of them. A run
    // that others must count as a writer until its rows are seen ends then. Rows the manager never
    // writes (taken in after its stop) are not waited for past its end: `handedOver` is then called
    // with false. Any thread.
    void whenRowsHandedOver(std::function<void(bool handedOver)> handedOver);

    // The index entries of the archive cleanup: for an index path that stands
    // for a folder on this machine, every file and folder the index holds
    // below it; for a file, the path itself when the index holds it. None when
    // the index cannot be read, so that no caller takes a failure for "not
    // indexed". computerFolder: the one the index path begins with, as the caller read it
    // ("" for none). On the caller's thread.
    std::optional<QStringList> getAllEntriesFromMainDBWithPathLike(const QString &indexPath,
                                                                   const QString &computerFolder);

    // One tick: finishes the journals of writers that ended, noting those that died (IndexWriters::look),
    // snapshots the queues and starts the writers that have work.
    // With nothing new, journals a merge had to keep (the main index was busy)
    // are merged again, at growing gaps while they stay kept.
    // The thread calls it every tickInterval; tests call it directly.
    void updaterTimer();
    // Blocks until every writer started so far has merged.
    void waitForWriters();
    // Merges from now on leave the journals to another merge that holds the folder instead of
    // waiting for it (DataBaseWrapper::yieldToOtherMerges).
    void yieldToOtherMerges();
    // How the last merge left the journals (DataBaseWrapper::outcome).
    MergeOutcome mergeOutcome() const;
    WriterCounts writersStarted() const;

private:
    // Whether the context's data root is there, made as a run makes it where it is not.
    static bool hasDataRoot(const IndexContext &context);
    // What the main controller says now, or said at the stop; none before it is set.
    std::optional<IndexContext> currentContext() const;
    void updaterThread();
    // Notes whether the index is behind now; answers whether it has been, without a break, for longCatchUp or more.
    bool noteBehind(bool behind);
    // Whether backed-up files or deletions wait in the queues.
    bool queuesHoldRows();
    void setLDBDetailsPList();
    // Under mBLock / mDLock: takes what is queued, counted as handed over (mHandingOver) from the moment it
    // leaves its queue when there is any, so that a tick with nothing to take counts nothing.
    BackedUpFiles takeBackedUpFiles(bool backupMode);
    QStringList takeFilesToDelete();
    // Merges the finished journals; a call while a merge runs is served by that merge's next pass.
    void mergeJournals(const IndexContext &context);
    // Writes the files' journal (they are counted as held until written).
    void writeCounted(const IndexContext &context, BackedUpFiles files);
    IndexJournalWriter batchWriter(const IndexContext &context);
    // A batch of rows taken from the queues, until it lies in a finished journal.
    void batchTaken();
    // The batch lies in a finished journal, or failed to (why: noted as files the index may lack, kept for
    // takeWriteFailure).
    void batchWritten(const IndexContext &context, const std::optional<QString> &failure);
    // Under mWrittenLock: as holdsRowsOnlyHere.
    bool holdsRowsOnlyHereLocked();
    // Calls those waiting for the rows to be handed over once none is held here (whenRowsHandedOver).
    void tellRowsHandedOver();
    // Writes the batches waiting on disk, oldest first, while writers hold less than the bound.
    void writeSpilled(const IndexContext &context);
    // Under mStateLock: hands the tick's files to a writer, through a spill file when writers hold enough.
    void startBackedUpFilesWriter(const IndexContext &context, BackedUpFiles files);
    // Runs the work (a journal's writing, a merge) on a writer thread, which waitForWriters and the stop wait for.
    void startWriter(std::function<void()> work);
    // Under mStateLock, at a tick without new rows: a merge of the journals left waiting, when one is due.
    void retryKeptJournals(const IndexContext &context);

    const IndexManagerTimings mTimings;
    const IndexManagerLimits mLimits;
    mutable std::mutex mContextLock;
    std::atomic<QLApplicationDelegate *> mMainController{nullptr};  // set under mContextLock; null once stopped
    std::optional<IndexContext> mContextAtStop;                     // guarded by mContextLock
    std::atomic<bool> mEnding{false};  // the program ends: a merge stops at its next statement
    IndexPause mWriterPacing;          // lifted once someone waits for the journals
    IndexPause mProgramEndPauses;      // before a journal's open, and the merges': lifted at the program's end
    std::unique_ptr<DataBaseWrapper> mCommonDatabaseHandler;

    std::mutex mBLock;
    QHash<QString, StoredFileRecord> mRuvoInfo;  // local path -> what its last record says
    QHash<QString, QString> mLDBFilePaths;       // sync mode: local path -> path below the sync root
    std::mutex mDLock;
    QSet<QString> mFilesToDelete;

    mutable std::mutex mStateLock;
    std::condition_variable mWake;
    bool mStopRequested = false;  // guarded by mStateLock
    bool mTickNow = false;        // guarded by mStateLock: the queue reached its bound, or a delete asked
    // Guarded by mStateLock: ticks to pass before kept journals are merged again, and the gap after that.
    int mTicksBeforeRetry = 0;
    int mRetryGapTicks = 1;
    static constexpr int kLongestRetryGapTicks = 8;
    std::atomic<int> mHandingOver{0};  // batches between leaving their queue and being counted unwritten
    WriterCounts mWriterCounts;        // guarded by mStateLock
    std::atomic<qsizetype> mRecordsWithWriters{0};
    std::mutex mWrittenLock;
    std::condition_variable mWritten;
    int mBatchesUnwritten = 0;  // guarded by mWrittenLock: taken from the queues, in no finished journal yet
    std::optional<WriteFailure> mWriteFailure;  // guarded by mWrittenLock: the first since takeWriteFailure
    std::vector<std::function<void(bool)>> mHandOverWaiters;  // guarded by mWrittenLock: see whenRowsHandedOver
    std::mutex mSpillLock;
    std::deque<QString> mSpilled;  // guarded by mSpillLock: batches waiting on disk, oldest first
    std::mutex mMergeStateLock;
    bool mMerging = false;     // guarded by mMergeStateLock
    bool mMergeAgain = false;  // guarded by mMergeStateLock
    // Guarded by mMergeStateLock: the merges begun and the last ended, counted from 1; the first that began
    // after the last batch lay in a finished journal; how the last ended left the journals.
    std::uint64_t mMergesBegun = 0;
    std::uint64_t mMergeEnded = 0;
    std::uint64_t mMergeOfWrittenRows = 0;
    MergeOutcome mLastMerge;
    std::mutex mBehindLock;
    std::optional<std::chrono::steady_clock::time_point> mBehindSince;  // guarded by mBehindLock
    std::thread mDBThread;
    QThreadPool mWriters;
};
