/*
 * Runs the common part of a backup or restore session: prepare checks the command line, opens the
 * report, holds the data root open and reads the list, and forEachEntry then feeds each list entry
 * to Worker objects, on this thread or on several. Workers call back into flush, copyFailed and
 * chunkReporter, which turn sync, copy and progress events into report lines or a Stop. A scenario
 * run always goes through the list in order on one thread so its early ends fall between entries.
 * In the threaded loop the first Stop any worker hits is kept under mStopLock and mStopping makes
 * the others quit.
 */
#include "txruvo/operations/SessionRun.h"

#include "txruvo/account/Credentials.h"
#include "txruvo/drive/AccountFolders.h"
#include "txruvo/lines/ListPieces.h"
#include "txruvo/run/ExitStatus.h"
#include "txruvo/run/Posix.h"

#include "platform/FileSystemKind.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Descriptors kept for everything but the copies waiting for their sync.
constexpr qsizetype kReservedFiles = 64;

}  // namespace

SessionRun::SessionRun(const CommandLine &commandLine, const Scenario &scenario, const EngineTimings &timings,
                       DurableBatch::FileSystemSync sync)
    : mCommandLine(commandLine)
    , mScenario(scenario)
    , mTimings(timings)
    , mSync(std::make_unique<SharedSync>(std::move(sync)))
    , mReport(scenario, timings)
    , mControl(commandLine.value(QStringLiteral("--chk-cancel")), commandLine.value(QStringLiteral("--bw-file")),
               timings)
    , mDataRoot(commandLine.value(QStringLiteral("--portable-dest")))
    , mDriveBudget(scenario.driveCapacity)
{}

// Example: hardware_concurrency() answering 0 (unknown) gives 1 thread; 4 gives 4; 16 is capped to
// 8.
int SessionRun::copyThreads()
{
    constexpr int kMaxThreads = 8;
    return std::min(kMaxThreads, std::max(1, int(std::thread::hardware_concurrency())));
}

DurableBatch::Rules SessionRun::openCopyBatchRules(int threads)
{
    DurableBatch::Rules rules = batchRules();
    // Splits the descriptors left after the reserve between the threads; e.g. a limit of 1024 with
    // 8 threads gives (1024 - 64) / 8 = 120 per batch. A limit below the reserve makes the share
    // negative, which the clamp raises to 1; it never exceeds the plain batch limit.
    const qsizetype share = (Posix::openFileLimit() - kReservedFiles) / std::max(threads, 1);
    rules.limits.files = std::clamp<qsizetype>(share, 1, rules.limits.files);
    return rules;
}

std::optional<SessionRun::Stop> SessionRun::prepare(DriveUse use)
{
    // Until the report files are open there is nowhere to write an error but stderr, so these two
    // checks come before anything that calls fatal.
    if (!mCommandLine.has(CommandLine::kOutputFile) || !mCommandLine.has(CommandLine::kErrorFile)) {
        std::fprintf(stderr, "txruvo error: invalid path (a session needs --o= and --e= files)\n");
        return Stop{ExitStatus::kMalformed};
    }
    QString error;
    if (!mReport.open(mCommandLine.value(CommandLine::kOutputFile), mCommandLine.value(CommandLine::kErrorFile),
                      &error)) {
        std::fprintf(stderr, "txruvo error: invalid path (%s)\n", qPrintable(error));
        return Stop{ExitStatus::kMalformed};
    }
    if (!mScenario.errorText.isEmpty())
        mReport.error(mScenario.errorText);

    if (mDataRoot.isEmpty())
        return fatal(QStringLiteral("txruvo error: invalid path (no --portable-dest= data root given)"));
    struct stat status
    {};
    // The descriptor is opened before the stat so that dataRootInPlace can later compare it with
    // what the path names.
    mDataRootFd.reset(::open(Posix::native(mDataRoot).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!mDataRootFd.isValid() || !Posix::statPath(mDataRoot, &status) || !S_ISDIR(status.st_mode))
        return deviceNotConnected();
    // Only a run that stores asks about the driver; a run that only reads there skips the check.
    if (use == DriveUse::Stores) {
        if (std::optional<Stop> refused = checkDriver())
            return refused;
    }
    if (std::optional<Stop> refused = checkCredentials())
        return refused;
    // Positionals that do not parse as a remote are skipped; each remote's user gets its account
    // folder noted, and the first trouble ends the run.
    for (const QString &positional : mCommandLine.positionals()) {
        const std::optional<RemoteSpec> remote = RemoteSpec::parse(positional);
        if (!remote)
            continue;
        if (const std::optional<QString> trouble = AccountFolders::note(mDataRoot, remote->user))
            return fatal(QStringLiteral("txruvo error: %1").arg(*trouble));
    }

    // The list is read last, so a missing or unreadable list is reported only after the drive and
    // credentials passed.
    const QString listPath = mCommandLine.value(QStringLiteral("--files-from"));
    if (listPath.isEmpty())
        return fatal(QStringLiteral("txruvo error: invalid source path for operation (no --files-from= list given)"));
    std::optional<ListFile> list = ListFile::read(listPath, &error);
    if (!list)
        return fatal(QStringLiteral("txruvo error: invalid source path for operation (%1: %2)").arg(listPath, error));
    mList = std::move(*list);
    return std::nullopt;
}

std::optional<SessionRun::Stop> SessionRun::checkDriver()
{
    if (FileSystemKind::ofDescriptor(mDataRootFd.get()).keepsFilesWritten())
        return std::nullopt;
    return fatal(QStringLiteral("txruvo error: this drive cannot keep backups (%1: FAT mounted through fusefat, a "
                                "FUSE driver that loses what is written to a file opened again): back up to another "
                                "drive, or have this drive mounted by the system's own FAT driver (vfat), as the "
                                "README says")
                     .arg(mDataRoot));
}

std::optional<SessionRun::Stop> SessionRun::checkCredentials()
{
    Credentials credentials(mCommandLine, mScenario);
    if (const std::optional<QString> refusal = credentials.refusal())
        return fatal(*refusal);
    mCredentialsNotice = credentials.notice();
    return std::nullopt;
}

int SessionRun::forEachEntry(int workers, const WorkerFactory &makeWorker)
{
    // Workers end up between 1 and the entry count; e.g. 3 entries with 8 workers asked gives 3,
    // and an empty list still gives 1.
    workers = std::clamp(workers, 1, int(std::max<qsizetype>(mList.entries().size(), 1)));
    // Here one worker handles each entry in list order, and beforeEntry runs before each one so a
    // scenario stop or a cancel falls between entries.
    if (mScenario.active || workers == 1) {
        const std::unique_ptr<Worker> worker = makeWorker();
        for (int i = 0; i < mList.entries().size(); ++i) {
            std::optional<Stop> stop = beforeEntry(i, *worker);
            if (!stop)
                stop = worker->handle(mList.entries().at(i));
            if (stop)
                return stop->exitStatus;
        }
        return finish(*worker);
    }
    // Folders, and the pieces of large ones, go to the threads as they become
    // free, largest first: a thread slowed by its folders (a busy part of the
    // drive) does not hold up the run while the others have nothing left to
    // do, and a list of a few large folders keeps every thread busy. One
    // thread runs on this one; a list of fewer pieces starts fewer threads.
    const QList<QList<qsizetype>> pieces = ListPieces::deal(mList.entries(), workers);
    // Shared counter the threads bump to claim pieces; each value is taken by exactly one thread.
    std::atomic<qsizetype> nextPiece = 0;
    const auto handleWithOwnWorker = [this, &makeWorker, &pieces, &nextPiece] {
        const std::unique_ptr<Worker> worker = makeWorker();
        handlePieces(pieces, nextPiece, *worker);
    };
    std::vector<std::thread> threads;
    // Starts min(workers, pieces) - 1 extra threads, since the calling thread also works through
    // pieces below.
    for (qsizetype i = 1; i < std::min<qsizetype>(workers, pieces.size()); ++i)
        threads.emplace_back(handleWithOwnWorker);
    handleWithOwnWorker();
    for (std::thread &thread : threads)
        thread.join();
    // Each worker finished its pieces; a scenario (its early end) never runs here.
    if (mStop)
        return mStop->exitStatus;
    // With no stop recorded, a cancel still ends with 0; otherwise the scenario's exit code or 0.
    return cancelRequested() ? 0 : mScenario.exitCode.value_or(0);
}

void SessionRun::handlePieces(const QList<QList<qsizetype>> &pieces, std::atomic<qsizetype> &nextPiece, Worker &worker)
{
    std::optional<Stop> stop;
    // Keeps claiming pieces until they run out or this worker stops; the post-increment makes the
    // claim and the advance one atomic step.
    for (qsizetype piece = nextPiece++; piece < pieces.size() && !stop; piece = nextPiece++) {
        for (const qsizetype index : pieces.at(piece)) {
            // Another thread's stop ends this worker at once, without its finish, so its held work
            // is dropped.
            if (mStopping)
                return;
            stop = cancelRequested() ? std::optional(Stop{0}) : worker.handle(mList.entries().at(index));
            if (stop)
                break;
        }
    }
    // Held-back work is completed only when this worker ended without a stop of its own.
    if (!stop)
        stop = worker.finish();
    if (stop) {
        QMutexLocker locker(&mStopLock);
        // Only the first stop of any thread is kept; later ones only set mStopping.
        if (!mStop)
            mStop = stop;
        mStopping = true;
    }
}

std::optional<SessionRun::Stop> SessionRun::beforeEntry(int index, Worker &worker)
{
    // At the scenario's stop point the worker first completes its held copies and the report is
    // flushed, so entries before the point count as done; a stopAfter with no status lets the run
    // go on.
    if (mScenario.stopMode != Scenario::StopMode::None && index == mScenario.stopAfterFiles) {
        // The entries handled so far count as done, reported before the end.
        if (std::optional<Stop> stop = worker.finish())
            return stop;
        mReport.flush();
        if (const std::optional<int> status = mScenario.stopAfter(index))
            return Stop{*status};
    }
    if (cancelRequested())
        return Stop{0};
    return std::nullopt;
}

bool SessionRun::cancelRequested() { return mControl.cancelRequested(); }

bool SessionRun::failedByScenario(const QString &entry)
{
    const auto failure = mScenario.failFiles.constFind(entry);
    if (failure == mScenario.failFiles.cend())
        return false;
    mReport.fileError(entry, failure.value());
    return true;
}

int SessionRun::finish(Worker &worker)
{
    // Calling beforeEntry with the list size lets a scenario stop placed just after the last entry
    // still fire, and checks for a cancel once more.
    if (std::optional<Stop> stop = beforeEntry(int(mList.entries().size()), worker))
        return stop->exitStatus;
    if (std::optional<Stop> stop = worker.finish())
        return stop->exitStatus;
    return mScenario.exitCode.value_or(0);
}

SessionRun::Stop SessionRun::fatal(const QString &message)
{
    mReport.error(message);
    return Stop{ExitStatus::kFailed};
}

bool SessionRun::dataRootInPlace() const
{
    struct stat held
    {};
    struct stat named
    {};
    // st_nlink of 0 means the held folder was removed; a different device or inode behind the path
    // means it was moved or replaced.
    return ::fstat(mDataRootFd.get(), &held) == 0 && held.st_nlink > 0 && Posix::statPath(mDataRoot, &named) &&
           named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

SessionRun::Stop SessionRun::deviceNotConnected()
{
    return fatal(QStringLiteral("txruvo error: device is not connected (%1)").arg(mDataRoot));
}

SessionRun::Stop SessionRun::driveFull()
{
    return fatal(QStringLiteral("txruvo error: error in file write (No space left on device)"));
}

std::optional<SessionRun::Stop> SessionRun::flush(DurableBatch &batch, std::optional<Stop> commitStop)
{
    DurableBatch::Cut cut = DurableBatch::Cut::None;
    // ENOSPC and ENODEV get the same endings as the copy path's drive-full and device-gone; any
    // other sync error ends the run with its text.
    if (const std::optional<DurableBatch::SyncFailure> failure = batch.flush(&cut)) {
        if (failure->error == ENOSPC)
            return driveFull();
        if (failure->error == ENODEV)
            return deviceNotConnected();
        return fatal(QStringLiteral("txruvo error: copies could not be made durable (%1)")
                         .arg(Posix::errorText(failure->error)));
    }
    switch (cut) {
    case DurableBatch::Cut::Cancelled:
        return Stop{0};
    case DurableBatch::Cut::Stopped:
        // A commit that stopped the run ends it with the caller's stop, which may itself be none.
        return commitStop;
    case DurableBatch::Cut::None:
        break;
    }
    return std::nullopt;
}

std::optional<SessionRun::Stop> SessionRun::copyFailed(const QString &entry, const FileCopier &copier)
{
    // A drive that went away fails every copy: one end of the run, not a failure per file.
    if (!dataRootInPlace())
        return deviceNotConnected();
    switch (copier.failure()) {
    case FileCopier::Failure::DriveFull:
        return driveFull();
    case FileCopier::Failure::Cancelled:
        return Stop{0};
    case FileCopier::Failure::Changed:
        // Never reported as stored: the next backup copies it again.
        mReport.fileError(entry, QStringLiteral("File changed while it was copied (txruvo error in file IO)"));
        break;
    case FileCopier::Failure::Source:
    case FileCopier::Failure::Destination:
    case FileCopier::Failure::None:
        mReport.fileError(entry, copier.error());
        break;
    }
    return std::nullopt;
}

FileCopier::ChunkCallback SessionRun::chunkReporter(const ProgressLine &file, ProgressLine::Kind kind)
{
    // Held through shared pointers so every copy of the callback shares one byte count and one
    // timer.
    auto reported = std::make_shared<quint64>(0);
    auto sinceProgress = std::make_shared<QElapsedTimer>();
    sinceProgress->start();
    return [this, file, kind, reported, sinceProgress](quint64 done) {
        std::optional<ProgressLine> partial;
        // A partial line goes out only after progressInterval has passed and never for the last
        // chunk; done < size also keeps the division off a zero size. Example: 524288 of 1048576
        // bytes gives percent 50.
        if (std::chrono::milliseconds(sinceProgress->elapsed()) >= mTimings.progressInterval && done < file.size) {
            sinceProgress->restart();
            partial = file;
            partial->offset = done;
            partial->percent = int(done * 100 / file.size);
        }
        // Reports only the bytes since the last call, so the running total counts each byte once.
        mReport.copied(done - *reported, partial ? &*partial : nullptr, kind);
        *reported = done;
        mReport.flushIfDue();  // lines held while a long copy runs
        // Answering false once a cancel is requested tells the copier to stop.
        return !cancelRequested();
    };
}
