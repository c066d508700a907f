#pragma once

#include "txruvo/drive/DurableBatch.h"
#include "txruvo/drive/FileCopier.h"
#include "txruvo/drive/SharedSync.h"
#include "txruvo/lines/ListFile.h"
#include "txruvo/lines/ProgressLine.h"
#include "txruvo/lines/RunReport.h"
#include "txruvo/run/CommandLine.h"
#include "txruvo/run/ControlFiles.h"
#include "txruvo/run/EngineTimings.h"
#include "txruvo/run/Scenario.h"

#include "platform/UniqueFd.h"

#include <QElapsedTimer>
#include <QMutex>

#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// What backup and restore runs share: the checks before the run (vector,
// drive, credentials, list), the report, the control files, the scenario's
// hooks and the loop over the list, on one or several threads. Its members
// may be called from several worker threads at once.
class SessionRun
{
public:
    // The run ended early; its exit status.
    struct Stop
    {
        int exitStatus;
    };

    SessionRun(const CommandLine &commandLine, const Scenario &scenario, const EngineTimings &timings = {},
               DurableBatch::FileSystemSync sync = ::syncfs);

    // Whether the run stores on the drive of its data root (a backup), or only reads there.
    enum class DriveUse
    {
        Reads,
        Stores
    };
    // Opens the files, checks the vector, the drive and the credentials and
    // reads the list. On failure the reason is written and the exit status returned.
    // A run that stores is refused, before it writes anything there, on a drive
    // whose driver does not keep files (FileSystemKind::keepsFilesWritten).
    std::optional<Stop> prepare(DriveUse use);

    const CommandLine &commandLine() const { return mCommandLine; }
    const QString &dataRoot() const { return mDataRoot; }
    const EngineTimings &timings() const { return mTimings; }
    // How copies wait for their sync. A scenario run makes each copy durable
    // and reports it before the next entry, so its pacing and early ends act
    // file by file.
    DurableBatch::Rules batchRules()
    {
        return {mTimings.syncHold, mScenario.active ? SyncBatchLimits{1, 0} : SyncBatchLimits{},
                [this](int fileSystemFd) { return mSync->sync(fileSystemFd); }, [this] { return cancelRequested(); },
                [this] { return dataRootInPlace(); }};
    }
    // The same for copies that each hold a file open until they are named:
    // the batches of `threads` threads together stay within the number of
    // files the process may hold open.
    DurableBatch::Rules openCopyBatchRules(int threads);
    DriveBudget &driveBudget() { return mDriveBudget; }

    // What handles the list entries on one thread.
    class Worker
    {
    public:
        virtual ~Worker() = default;
        virtual std::optional<Stop> handle(const ListEntry &entry) = 0;
        // Completes the work held back (pending copies) after its last entry,
        // or before the scenario ends the run; dropped on cancel or failure.
        virtual std::optional<Stop> finish() { return std::nullopt; }
    };
    using WorkerFactory = std::function<std::unique_ptr<Worker>()>;
    // How many threads copy: one a processor, up to eight. Creating files is
    // mostly the kernel's work and waiting on the file system, which several
    // threads share; an unchanged file is two status calls.
    static int copyThreads();
    // Handles every list entry, on up to `workers` threads, each with a
    // worker of its own, which takes the list's pieces (ListPieces) as it
    // becomes free: one item never meets two threads, and a folder up to a
    // piece's size meets one; a single worker, or any worker of a scenario
    // run, goes through the list in order on this thread, so its effects
    // follow the list. Answers the exit status.
    int forEachEntry(int workers, const WorkerFactory &makeWorker);

    // The scenario's per-file failure for this entry, written as one when set.
    bool failedByScenario(const QString &entry);
    // Copies are written and not yet durable: the scenario's hold there.
    void copiesWritten() const { mScenario.copiesWritten(); }
    // A new copy's name is claimed and the copy not yet named: the scenario's hold there.
    void claimedName() const { mScenario.claimedName(); }
    // A stored file's marker is emptied and the copy not yet written into the file: the scenario's hold there.

    RunReport &report() { return mReport; }
    // The credentials' notice, once prepared: the drive keeps no account record (Credentials::notice).
    const std::optional<QString> &credentialsNotice() const { return mCredentialsNotice; }
    // A run-ending error; returns the status to exit with.
    Stop fatal(const QString &message);
    // The drive (or the restore target) has no room left: ends the run.
    Stop driveFull();
    // The data root is still linked (not removed with its drive) and its path still leads to it (not moved).
    bool dataRootInPlace() const;
    // The drive went away: ends the run.
    Stop deviceNotConnected();
    // Syncs, commits and reports the batch's copies; a failed sync ends the
    // run, and so does a commit that stopped it (with commitStop).
    std::optional<Stop> flush(DurableBatch &batch, std::optional<Stop> commitStop);
    // A failed copy: a per-file error, or the end of the run.
    std::optional<Stop> copyFailed(const QString &entry, const FileCopier &copier);

    // What a copy calls after each chunk: counts the bytes, writes an
    // in-progress line now and then (from `file`, a line of this file) and
    // answers whether to go on.
    FileCopier::ChunkCallback chunkReporter(const ProgressLine &file, ProgressLine::Kind kind);

private:
    std::optional<Stop> checkCredentials();
    // The refusal of a drive whose driver does not keep what is written, for a run that stores there.
    std::optional<Stop> checkDriver();
    // Before each list entry: the scenario's early end, or the user's cancel.
    std::optional<Stop> beforeEntry(int index, Worker &worker);
    // Takes the next piece of the list not yet taken by any thread, until none is left.
    void handlePieces(const QList<QList<qsizetype>> &pieces, std::atomic<qsizetype> &nextPiece, Worker &worker);
    // Status of a run that went through its whole list.
    int finish(Worker &worker);
    bool cancelRequested();

    const CommandLine &mCommandLine;
    const Scenario &mScenario;
    EngineTimings mTimings;
    std::unique_ptr<SharedSync> mSync;  // the threads' batches share their syncs
    RunReport mReport;
    ControlFiles mControl;
    QString mDataRoot;
    UniqueFd mDataRootFd;  // held for the whole run, to tell when the drive goes away
    ListFile mList;
    std::optional<QString> mCredentialsNotice;
    DriveBudget mDriveBudget;

    QMutex mStopLock;
    std::optional<Stop> mStop;  // the first early end of any worker
    std::atomic_bool mStopping = false;
};
