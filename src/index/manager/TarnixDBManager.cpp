#include "index/manager/TarnixDBManager.h"

#include "common/delegate/QLApplicationDelegate.h"
#include "common/files/TXSupportFileManager.h"
#include "common/logging/QLBackupProgressLogger.h"
#include "common/utility/QLUtility.h"
#include "common/volumes/DriveFolders.h"
#include "index/IndexFiles.h"
#include "index/IndexHealth.h"
#include "index/RenameIntent.h"
#include "index/TXDatabaseWrapper.h"
#include "index/journals/DataBaseWrapper.h"
#include "index/journals/FinishedJournals.h"
#include "index/journals/JournalFiles.h"
#include "index/manager/IndexDetailsFile.h"
#include "index/manager/IndexDriveReadBack.h"
#include "index/manager/IndexPathRule.h"
#include "index/manager/IndexSpillFile.h"

#include <QFileInfo>

#include <algorithm>

namespace {

const QString kPrivateFolder = QStringLiteral("/private/");

}  // namespace

TarnixDBManager::TarnixDBManager(const IndexManagerTimings &timings, const IndexManagerLimits &limits)
    : mTimings(timings)
    , mLimits(limits)
    , mCommonDatabaseHandler(std::make_unique<DataBaseWrapper>(
          [this, index = timings.index] {
              auto journal = std::make_unique<TXDatabaseWrapper>(index);
              journal->setMergeStop(&mEnding);
              journal->setSleeper(mProgramEndPauses.sleeper());
              return journal;
          },
          timings.index.mergeLockRetry, mProgramEndPauses.sleeper()))
{
    // The index folder is made by the first journal, below the drive's data: a
    // drive that is not attached now must not get a folder on the system disk.
}

TarnixDBManager::~TarnixDBManager()
{
    stopDBOperation();
    waitUntilStopped();
    tellRowsHandedOver();
    // What is left was taken in after the stop: it is never written.
    std::vector<std::function<void(bool)>> waiting;
    {
        std::lock_guard lock(mWrittenLock);
        waiting.swap(mHandOverWaiters);
    }
    for (const auto &handedOver : waiting)
        handedOver(false);
}

void TarnixDBManager::setMainController(QLApplicationDelegate *mainController)
{
    {
        std::lock_guard lock(mContextLock);
        if (!mainController || mMainController.load() || mContextAtStop)
            return;
        mMainController = mainController;
    }
    setLDBDetailsPList();
    // Only now: the start-up merge needs the account and the mode.
    mDBThread = std::thread(&TarnixDBManager::updaterThread, this);
}

void TarnixDBManager::addBackedUpFile(const BackedUpFile &file)
{
    const QString &path = file.filename;
    if (path.isEmpty() || path.startsWith(kPrivateFolder))
        return;
    QLApplicationDelegate *mainController = mMainController.load();
    const bool syncMode = mainController && !mainController->isAppInBackupMode();
    bool full = false;
    {
        std::lock_guard lock(mBLock);
        // A queue is handed over at its bound: room for it at once spares growing it step by step.
        if (mRuvoInfo.isEmpty())
            mRuvoInfo.reserve(mLimits.queueBound);
        mRuvoInfo.insert(path, StoredFileRecord::of(file));
        if (syncMode && !file.relativePath.isNull())
            mLDBFilePaths.insert(path, file.relativePath);
        full = mRuvoInfo.size() >= mLimits.queueBound;
    }
    if (full)
        handOverNow();
}

void TarnixDBManager::withdrawBackedUpFile(const BackedUpFile &file)
{
    {
        std::lock_guard lock(mBLock);
        mRuvoInfo.remove(file.filename);
        mLDBFilePaths.remove(file.filename);
    }
    // A row an earlier backup gave it goes too.
    const std::optional<IndexContext> context = currentContext();
    if (!context)
        return;
    const QString &path = !context->backupMode && !file.relativePath.isNull() ? file.relativePath : file.filename;
    addFileToDelete(IndexPathRule::indexPath(path, true, file.chosenComputerFolder, context->backupMode));
}

void TarnixDBManager::addFileToDelete(const QString &indexPath)
{
    if (indexPath.isNull())
        return;
    std::lock_guard lock(mDLock);
    mFilesToDelete.insert(indexPath);
}

void TarnixDBManager::startWriter(std::function<void()> work) { mWriters.start(std::move(work)); }

void TarnixDBManager::handOverNow()
{
    {
        std::lock_guard lock(mStateLock);
        mTickNow = true;
    }
    mWake.notify_all();
}

bool TarnixDBManager::isCatchingUp()
{
    bool behind = holdsRowsOnlyHere();
    if (!behind) {
        // Journals being written count too while their writer, here or in another process, runs: it has
        // rows to add. One left by a writer that ended is finished at the next tick.
        const std::optional<IndexContext> context = currentContext();
        behind = context && context->isUsable() && !JournalFiles::waitingNames(context->indexFolder).isEmpty();
    }
    noteBehind(behind);
    return behind;
}

TarnixDBManager::Look TarnixDBManager::look(const QString &account)
{
    const std::optional<IndexContext> context = currentContext();
    Look look;
    // A row taken in is in one place at every moment: held here (queued, handed over, in a batch no finished
    // journal holds yet), then in a journal of the drive until the merge that committed it removes the journal,
    // then in the main index (or noted as lacking there). Held here is looked at first, so a batch that reaches
    // the drive meanwhile is met there. A writer or a merge at work with no such row says nothing: counted, an
    // empty tick or a merge pass that finds the journals gone would say "catching up" after "caught up".
    const bool heldHere = holdsRowsOnlyHere();
    // Asked even when rows are known to wait: a writer that died is found before anything is told to go.
    const IndexWriters::Answer writers = IndexWriters::look(account, context);
    look.runs = writers.runs;
    look.catchingUp = heldHere || !writers.waiting.isEmpty();
    look.longCatchingUp = noteBehind(look.catchingUp);
    look.unlistedFilesReason = writers.unlistedFilesReason;
    return look;
}

bool TarnixDBManager::noteBehind(bool behind)
{
    std::lock_guard lock(mBehindLock);
    if (!behind) {
        mBehindSince.reset();
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!mBehindSince)
        mBehindSince = now;
    return now - *mBehindSince >= mTimings.longCatchUp;
}

std::optional<QString> TarnixDBManager::unlistedFilesReason() const
{
    const std::optional<IndexContext> context = currentContext();
    if (!context || !context->isUsable())
        return std::nullopt;
    return IndexHealth::unlistedFilesReason(context->mainIndexPath());
}

std::optional<MergeOutcome> TarnixDBManager::rowsMergeOutcome()
{
    // Rows that lie in no finished journal yet have no merge of theirs; a batch names its merge before it
    // counts as written.
    if (holdsRowsOnlyHere())
        return std::nullopt;
    std::lock_guard lock(mMergeStateLock);
    if (mMergeEnded >= mMergeOfWrittenRows)
        return mLastMerge;
    // Another merge holds the index, for as long as it takes (another program's long merge): it, or this
    // one after it, takes the rows in; nothing failed.
    if (mCommonDatabaseHandler->waitsForOtherMerge())
        return MergeOutcome{{}, false, true};
    return std::nullopt;
}

bool TarnixDBManager::hasDataRoot(const IndexContext &context)
{
    // A first backup to the drive finds no folder for its index yet: the run's data root is made as
    // the run would make it. Where it cannot be, the run stores nothing either, and tells why.
    return context.backupPath.isEmpty() || QFileInfo(context.backupPath).isDir() ||
           DriveFolders::makeDataRoot(context.backupPath);
}

std::optional<QString> TarnixDBManager::noteBackupNowStarts(const QString &account, const QStringList &notedBefore,
                                                            QString *error)
{
    const std::optional<IndexContext> context = currentContext();
    if (!context || !context->isUsable() || !hasDataRoot(*context))
        return QString();
    if (!IndexFiles::ensureIndexFolder(context->indexFolder, error))
        return std::nullopt;
    const QString indexPath = context->mainIndexPath();
    // Noted again, the run's own note would be taken for a dead client's.
    if (!notedBefore.contains(indexPath) && !IndexWriters::noteBackupNowStarts(indexPath, account, error))
        return std::nullopt;
    return indexPath;
}

std::optional<QString> TarnixDBManager::driveRefusal()
{
    const std::optional<IndexContext> context = currentContext();
    if (!context || !context->isUsable())
        return std::nullopt;
    // A driver that cannot keep files is refused before anything is made on its drive.
    if (std::optional<QString> refused = IndexDriveReadBack::driverRefusal(context->indexFolder))
        return refused;
    // Where the folder cannot be made, the journals fail with their own reason, told at the end.
    if (!hasDataRoot(*context) || !IndexFiles::ensureIndexFolder(context->indexFolder, nullptr))
        return std::nullopt;
    return IndexDriveReadBack::refusal(context->indexFolder);
}

void TarnixDBManager::stopDBOperation()
{
    {
        std::lock_guard lock(mContextLock);
        if (QLApplicationDelegate *mainController = mMainController.exchange(nullptr))
            mContextAtStop = IndexContext::of(*mainController);
    }
    {
        std::lock_guard lock(mStateLock);
        mStopRequested = true;
    }
    mWake.notify_all();
}

void TarnixDBManager::endMergesForProgramEnd()
{
    // Lifted after the merges were told to stop: a merge's pause that ends now finds the stop.
    mEnding = true;
    mCommonDatabaseHandler->stopMerging();
    mProgramEndPauses.lift();
    mWriterPacing.lift();
}

void TarnixDBManager::stopAtSafePoint()
{
    // Before the thread's last tick starts its writer.
    endMergesForProgramEnd();
    stopDBOperation();
}

void TarnixDBManager::waitUntilStopped()
{
    if (mDBThread.joinable())
        mDBThread.join();
    mWriters.waitForDone();
}

void TarnixDBManager::waitUntilWritten()
{
    mWriterPacing.lift();
    // The thread's last tick has taken the queues; its batches are counted from then on.
    if (mDBThread.joinable())
        mDBThread.join();
    std::unique_lock lock(mWrittenLock);
    mWritten.wait(lock, [this] { return mBatchesUnwritten == 0; });
}

bool TarnixDBManager::queuesHoldRows()
{
    {
        std::lock_guard lock(mBLock);
        if (!mRuvoInfo.isEmpty())
            return true;
    }
    std::lock_guard lock(mDLock);
    return !mFilesToDelete.isEmpty();
}

void TarnixDBManager::stopAndWaitUntilWritten(bool programEnds)
{
    if (programEnds)
        stopAtSafePoint();
    else
        stopDBOperation();
    waitUntilWritten();
}

bool TarnixDBManager::holdsRowsOnlyHere()
{
    std::lock_guard lock(mWrittenLock);
    return holdsRowsOnlyHereLocked();
}

bool TarnixDBManager::holdsRowsOnlyHereLocked()
{
    // In the order a batch moves (the queues, the hand-over, the unwritten batches), so that none
    // moving meanwhile is missed; a batch is counted unwritten under this lock before its hand-over ends.
    return queuesHoldRows() || mHandingOver > 0 || mBatchesUnwritten > 0;
}

void TarnixDBManager::whenRowsHandedOver(std::function<void(bool handedOver)> handedOver)
{
    {
        std::lock_guard lock(mWrittenLock);
        if (holdsRowsOnlyHereLocked()) {
            mHandOverWaiters.push_back(std::move(handedOver));
            return;
        }
    }
    handedOver(true);
}

void TarnixDBManager::tellRowsHandedOver()
{
    std::vector<std::function<void(bool)>> waiting;
    {
        std::lock_guard lock(mWrittenLock);
        if (mHandOverWaiters.empty() || holdsRowsOnlyHereLocked())
            return;
        waiting.swap(mHandOverWaiters);
    }
    for (const auto &handedOver : waiting)
        handedOver(true);
}

void TarnixDBManager::batchTaken()
{
    std::lock_guard lock(mWrittenLock);
    ++mBatchesUnwritten;
}

void TarnixDBManager::batchWritten(const IndexContext &context, const std::optional<QString> &failure)
{
    // Noted before the batch counts as written: whoever waits for it finds the note made.
    const bool noted = failure && context.isUsable() &&
                       IndexHealth::unlistedFilesFound(
                           context.mainIndexPath(),
                           QStringLiteral("the index could not take the rows of stored files: %1").arg(*failure));
    if (context.isUsable()) {
        // A merge under way may have listed the journals before this one was finished: the next takes it in.
        std::lock_guard lock(mMergeStateLock);
        mMergeOfWrittenRows = mMergesBegun + 1;
    }
    {
        std::lock_guard lock(mWrittenLock);
        --mBatchesUnwritten;
        if (failure && !mWriteFailure)
            mWriteFailure = WriteFailure{*failure, noted};
    }
    mWritten.notify_all();
    tellRowsHandedOver();
}

void TarnixDBManager::writeQueuedRowsNow()
{
    mWriterPacing.lift();
    bool stopped = false;
    {
        std::lock_guard lock(mStateLock);
        stopped = mStopRequested;
    }
    // A stopped manager's thread takes no more rows: these are handed over here, or they would wait for good.
    if (stopped)
        updaterTimer();
    else
        handOverNow();
}

std::optional<TarnixDBManager::WriteFailure> TarnixDBManager::takeWriteFailure()
{
    std::lock_guard lock(mWrittenLock);
    return std::exchange(mWriteFailure, std::nullopt);
}

IndexJournalWriter TarnixDBManager::batchWriter(const IndexContext &context)
{
    return IndexJournalWriter(context, mTimings, mWriterPacing, mProgramEndPauses);
}

std::optional<IndexContext> TarnixDBManager::currentContext() const
{
    std::lock_guard lock(mContextLock);
    if (QLApplicationDelegate *mainController = mMainController.load())
        return IndexContext::of(*mainController);
    return mContextAtStop;
}

void TarnixDBManager::updaterThread()
{
    if (const std::optional<IndexContext> context = currentContext(); context && context->isUsable()) {
        IndexWriters::look(context->account, context);
        RenameIntent::completePending(context->indexFolder, context->userName, mTimings.index);
        mergeJournals(*context);
    }

    std::unique_lock lock(mStateLock);
    while (!mStopRequested) {
        mWake.wait_for(lock, mTimings.tickInterval, [this] { return mStopRequested || mTickNow; });
        if (mStopRequested)
            break;
        mTickNow = false;
        lock.unlock();
        updaterTimer();
        lock.lock();
    }
    lock.unlock();
    // What was queued before the stop still goes into the index.
    updaterTimer();
}

BackedUpFiles TarnixDBManager::takeBackedUpFiles(bool backupMode)
{
    std::lock_guard lock(mBLock);
    BackedUpFiles files;
    if (mRuvoInfo.isEmpty())
        return files;
    ++mHandingOver;
    files.records.swap(mRuvoInfo);
    if (!backupMode)
        files.relativePaths.swap(mLDBFilePaths);
    return files;
}

QStringList TarnixDBManager::takeFilesToDelete()
{
    std::lock_guard lock(mDLock);
    if (mFilesToDelete.isEmpty())
        return {};
    ++mHandingOver;
    const QStringList paths(mFilesToDelete.cbegin(), mFilesToDelete.cend());
    mFilesToDelete.clear();
    return paths;
}

void TarnixDBManager::updaterTimer()
{
    const std::optional<IndexContext> found = currentContext();
    if (!found)
        return;
    const IndexContext &context = *found;
    // A writer that ended since the last tick: its journal is merged, and its death noted.
    IndexWriters::look(context.account, context);
    BackedUpFiles files = takeBackedUpFiles(context.backupMode);
    QStringList deletions = takeFilesToDelete();

    std::lock_guard lock(mStateLock);
    const int batches = int(!files.records.isEmpty()) + int(!deletions.isEmpty());
    const bool newRows = batches > 0;
    if (!files.records.isEmpty()) {
        ++mWriterCounts.backedUpFiles;
        startBackedUpFilesWriter(context, std::move(files));
    }
    if (!deletions.isEmpty()) {
        ++mWriterCounts.deletions;
        batchTaken();
        startWriter([this, context, deletions = std::move(deletions)]() mutable {
            batchWritten(context, batchWriter(context).writeDeletions(std::exchange(deletions, {})));
            mergeJournals(context);
        });
    }
    mHandingOver -= batches;
    tellRowsHandedOver();  // rows that left the queues without a batch (withdrawn) end the wait for them too
    if (newRows) {
        // Their merge takes the kept journals along.
        mTicksBeforeRetry = 0;
        mRetryGapTicks = 1;
    } else {
        retryKeptJournals(context);
    }
    isCatchingUp();  // how long the index has been behind counts from the first tick that finds it so
}

void TarnixDBManager::retryKeptJournals(const IndexContext &context)
{
    if (!context.isUsable() || FinishedJournals::mergeableOldestFirst(context.indexFolder).isEmpty()) {
        mTicksBeforeRetry = 0;
        mRetryGapTicks = 1;
        return;
    }
    if (mTicksBeforeRetry-- > 0)
        return;
    // A main index busy for long (another program's long transaction) is not asked at every tick.
    mTicksBeforeRetry = mRetryGapTicks - 1;
    mRetryGapTicks = std::min(mRetryGapTicks * 2, kLongestRetryGapTicks);
    startWriter([this, context] { mergeJournals(context); });
}

void TarnixDBManager::startBackedUpFilesWriter(const IndexContext &context, BackedUpFiles files)
{
    // In memory or on the local disk, the batch is in no journal of the drive yet.
    batchTaken();
    bool spill = false;
    {
        std::lock_guard lock(mSpillLock);
        spill = !mSpilled.empty() || mRecordsWithWriters + files.records.size() > mLimits.recordsInMemoryBound;
    }
    if (spill) {
        const QString folder =
            TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::LDBTempFolderPath);
        if (const std::optional<QString> path = IndexSpillFile::write(folder, files)) {
            {
                std::lock_guard lock(mSpillLock);
                mSpilled.push_back(*path);
            }
            ++mWriterCounts.spilled;
            startWriter([this, context] {
                writeSpilled(context);
                mergeJournals(context);
            });
            return;
        }
    }
    mRecordsWithWriters += files.records.size();
    startWriter([this, context, files = std::move(files)]() mutable {
        writeCounted(context, std::exchange(files, {}));
        writeSpilled(context);
        mergeJournals(context);
    });
}

void TarnixDBManager::writeCounted(const IndexContext &context, BackedUpFiles files)
{
    const qsizetype count = files.records.size();
    const std::optional<QString> failure = batchWriter(context).writeBackedUpFiles(std::move(files));
    mRecordsWithWriters -= count;
    batchWritten(context, failure);
}

void TarnixDBManager::writeSpilled(const IndexContext &context)
{
    for (;;) {
        QString path;
        {
            std::lock_guard lock(mSpillLock);
            if (mSpilled.empty() || mRecordsWithWriters >= mLimits.recordsInMemoryBound)
                return;
            path = mSpilled.front();
            mSpilled.pop_front();
        }
        std::optional<BackedUpFiles> files = IndexSpillFile::take(path);
        if (!files) {
            const QString failure = QStringLiteral("the list of stored files waiting at %1 cannot be read").arg(path);
            QLBackupProgressLogger::progressLogger().logInteractiveTrace(failure, false);
            batchWritten(context, failure);  // nothing of it waits any more
            continue;
        }
        mRecordsWithWriters += files->records.size();
        writeCounted(context, std::move(*files));
    }
}

void TarnixDBManager::mergeJournals(const IndexContext &context)
{
    if (!context.isUsable())
        return;
    std::uint64_t merge = 0;
    {
        std::lock_guard lock(mMergeStateLock);
        if (mMerging) {
            mMergeAgain = true;
            return;
        }
        mMerging = true;
        merge = ++mMergesBegun;
    }
    for (;;) {
        // Also folds in journals that earlier writers and runs left.
        MergeOutcome outcome;
        mCommonDatabaseHandler->updateMasterDataBase(context.indexFolder, context.userName, &outcome);
        std::lock_guard lock(mMergeStateLock);
        mMergeEnded = merge;
        mLastMerge = std::move(outcome);
        if (!std::exchange(mMergeAgain, false)) {
            mMerging = false;
            return;
        }
        merge = ++mMergesBegun;
    }
}

void TarnixDBManager::waitForWriters() { mWriters.waitForDone(); }

void TarnixDBManager::yieldToOtherMerges() { mCommonDatabaseHandler->yieldToOtherMerges(); }

MergeOutcome TarnixDBManager::mergeOutcome() const { return mCommonDatabaseHandler->outcome(); }

TarnixDBManager::WriterCounts TarnixDBManager::writersStarted() const
{
    std::lock_guard lock(mStateLock);
    return mWriterCounts;
}

std::optional<QStringList> TarnixDBManager::getAllEntriesFromMainDBWithPathLike(const QString &indexPath,
                                                                                const QString &computerFolder)
{
    QLApplicationDelegate *mainController = mMainController.load();
    if (!mainController)
        return std::nullopt;
    const IndexContext context = IndexContext::of(*mainController);
    if (!context.isUsable())
        return std::nullopt;
    TXDatabaseWrapper index(mTimings.index);
    if (!index.initializeDatabaseAtPath(context.indexFolder, context.userName, 1))
        return std::nullopt;
    if (QLUtility::isDirectory(IndexPathRule::localPath(indexPath, computerFolder)))
        return index.getAllFilesInside(indexPath);
    const std::optional<bool> exists = index.doesFileExistOnPortable(indexPath);
    if (!exists)
        return std::nullopt;
    return *exists ? QStringList{indexPath} : QStringList();
}

void TarnixDBManager::setLDBDetailsPList()
{
    const QString path =
        TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::LDBDetailsFilePath);
    if (!path.isEmpty())
        IndexDetailsFile::write(path, mMainController.load()->userObject());
}
