/*
 * Drives a backup or restore session. prepareSession checks the destination, the drive's index
 * folder and the operation folder; resetSession then clears all state the previous session left
 * and marks the control files as running. startBackup walks the selection on a session thread,
 * while the engine slots, retries and the dealer live on the main thread. Work from other threads
 * reaches the main thread through postToSession, which drops it once a newer session has begun, or
 * through notify, which drops it when no delegate is set.
 */
#include "session/manager/RuvoBackupManager.h"

#include "common/account/BackupModeFile.h"
#include "common/files/ApplicationFile.h"
#include "common/files/TXSupportFileManager.h"
#include "common/logging/QLBackupProgressLogger.h"
#include "common/proxy/ProxySettingFile.h"
#include "common/utility/QLUtility.h"
#include "engine/command/TarnixProcessLib.h"
#include "index/IndexFiles.h"
#include "index/IndexSchema.h"
#include "index/journals/JournalMergeLock.h"
#include "platform/MainThread.h"
#include "platform/PathRoots.h"
#include "session/enumeration/FileSizeTally.h"
#include "session/enumeration/FolderEnumerator.h"
#include "session/manager/RuvoBackupRestoreHandlerProtocol.h"

#include <QFileInfo>

namespace {

// A data root on a drive ("<volume>/TarnixVidezud/<user>/<computer>") is never this short.
constexpr qsizetype kShortestDestination = 13;
// The throttle file holds "100" while running and "-1" while paused; pause() puts back whatever
// value stood before.
const QString kRunningThrottle = QStringLiteral("100");
const QString kPausedThrottle = QStringLiteral("-1");

}  // namespace

void RuvoBackupManager::trace(const QString &line, bool flush)
{
    QLBackupProgressLogger::progressLogger().logInteractiveTrace(line, flush);
}

RuvoBackupManager::RuvoBackupManager(SessionTimings timings, QObject *parent)
    : QObject(parent)
    , mTimings(timings)
    , mEngines{EngineSlot(1, this, timings.engine), EngineSlot(2, this, timings.engine)}
    , mRetries(timings.retryDelay, timings.retryWhileOtherRetries)
{
    // Each slot's single-shot retry timer calls retryEngine for that same slot.
    for (EngineSlot &slot : mEngines)
        connect(slot.retryTimer.get(), &QTimer::timeout, this, [this, &slot] { retryEngine(slot); });
    connect(&backupRestoreElapsedTimer, &QTimer::timeout, this, &RuvoBackupManager::updateBackupRestoreScreenTime);
    mIndexRowsTimer.setSingleShot(true);
    connect(&mIndexRowsTimer, &QTimer::timeout, this, &RuvoBackupManager::indexRowsLook);
}

RuvoBackupManager::~RuvoBackupManager()
{
    // Cancel is set first so that a worker inside waitOnWorker returns when joinWorker wakes it,
    // before the threads are joined.
    mIsBackupCancel = true;
    joinWorker();
    joinStoredItemsLook();
    mRestoreSelection.reset();
    for (EngineSlot &slot : mEngines)
        slot.process->stopProcess();
}

SessionDriver::Factory RuvoBackupManager::factory(SessionTimings timings)
{
    // Each call makes a fresh manager for a relative backup of the root "/" into
    // setup.destinationPath, owned by the caller.
    return [timings](const Setup &setup, RuvoBackupRestoreHandlerProtocol &events) -> std::unique_ptr<SessionDriver> {
        auto manager = std::make_unique<RuvoBackupManager>(timings);
        manager->setDelegate(&events);
        manager->setRelativeOperation(true);
        manager->setMBackupMode(setup.backupMode);
        manager->setApplicationSupportFolder(setup.applicationSupportFolder);
        manager->setBackupSourceFolder(QStringLiteral("/"));
        manager->setDestinationPath(setup.destinationPath);
        manager->setForOB(true);
        manager->setRestore(false);
        // Backup Now has just found the drive; its data root may not be there yet.
        manager->mMakesDestination = true;
        return manager;
    };
}

void RuvoBackupManager::setuserInfo(const User &user)
{
    mUserObject.copyEngineFieldsFrom(user, QLUtility::portParam());
    // A storage-server account's engines go through the user's proxy settings.
    if (user.isRuvoUser())
        setProxyObjectWithSettingsFile(ProxySettingFile::path());
}

void RuvoBackupManager::setProxyObjectWithSettingsFile(const QString &path) { mProxyObject = ProxyController(path); }

void RuvoBackupManager::setDestinationPath(const QString &path)
{
    // A path shorter than kShortestDestination is cleared, which prepareSession refuses as having
    // no destination. Example: "/Volumes/X", 10 characters, is cleared.
    mDestinationPath = path.size() < kShortestDestination ? QString() : path;
}

// --- The operation folder and control files ---

bool RuvoBackupManager::createTempFilePaths()
{
    // The location depends on isRestore, so it must be set before this call, as prepareSession
    // does.
    mOperationFolder.setLocation(mApplicationSupportFolderPath, isRestore);
    if (!mOperationFolder.create())
        return false;
    // A new folder starts with cancel "0" and the running throttle; resetSession then writes "1"
    // through startRSyncOperation.
    setCancel(false);
    setBandwidthThrottleValue(kRunningThrottle);
    return true;
}

void RuvoBackupManager::setCancel(bool cancel)
{
    OperationFolder::writePrivateText(mOperationFolder.cancelFile(),
                                      cancel ? QStringLiteral("3") : QStringLiteral("0"));
}

void RuvoBackupManager::startRSyncOperation()
{
    OperationFolder::writePrivateText(mOperationFolder.cancelFile(), QStringLiteral("1"));
}

void RuvoBackupManager::stopRSyncOperation()
{
    setCancel(true);
    // Restores also stop their engines here; for a backup, only the cancel file is written.
    if (isRestore)
        stopAll();
}

void RuvoBackupManager::setBandwidthThrottleValue(const QString &value)
{
    OperationFolder::writePrivateText(mOperationFolder.throttleFile(), value);
}

QString RuvoBackupManager::bandWidthThrottleValue() const
{
    // A missing or unreadable file reads as empty, which pause() takes as the running value.
    return OperationFolder::readText(mOperationFolder.throttleFile()).value_or(QString());
}

void RuvoBackupManager::pause(bool paused)
{
    // A stored previous value means paused, so a second pause or a second resume does nothing.
    if (paused == mPreviousThrottleValue.has_value())
        return;
    if (paused) {
        const QString current = bandWidthThrottleValue();
        // Example: the file holds "50", "50" is kept and "-1" is written; on resume "50" is
        // written back.
        mPreviousThrottleValue = current.isEmpty() ? kRunningThrottle : current;
        setBandwidthThrottleValue(kPausedThrottle);
    } else {
        setBandwidthThrottleValue(*std::exchange(mPreviousThrottleValue, std::nullopt));
    }
}

void RuvoBackupManager::clearPause()
{
    // Resumes this manager's own pause, or, when the file says paused with no stored value, writes
    // the running value.
    if (mPreviousThrottleValue)
        setBandwidthThrottleValue(*std::exchange(mPreviousThrottleValue, std::nullopt));
    else if (bandWidthThrottleValue() == kPausedThrottle)
        setBandwidthThrottleValue(kRunningThrottle);
}

// --- Session start ---

bool RuvoBackupManager::prepareSession(bool restore, const QString &destinationRefusal)
{
    if (mIsRunning)
        return false;
    isRestore = restore;
    // Noted before the engines start; restores read the drive and need no such check.
    mDataRootAtStart = restore ? std::nullopt : DriveFolders::identityOf(mDestinationPath);
    // Checks run in order and only the first refusal is reported; the operation folder is made
    // only when every earlier check passed.
    QString refusal;
    if (mDestinationPath.isEmpty())
        refusal = QStringLiteral("no destination folder on the backup drive.");
    else if (!QFileInfo(mApplicationSupportFolderPath).isAbsolute())
        refusal = QStringLiteral("no folder for the session's files.");
    else if (!destinationRefusal.isEmpty())
        refusal = destinationRefusal + u'.';
    else if (!restore && (!mDataRootAtStart || !DriveFolders::isStillFolder(mDestinationPath, *mDataRootAtStart)))
        refusal = dataRootLostAtStart();
    else if (const QString index = restore ? QString() : indexFolderRefusal(); !index.isEmpty())
        refusal = index + u'.';
    // The operation folder is made afresh as the session starts, not when the driver is made: a driver
    // made while another session of this user runs (the Restore page's, say) leaves its files alone.
    else if (!createTempFilePaths())
        refusal = QStringLiteral("the folder %1 cannot be made.").arg(mOperationFolder.path());
    if (refusal.isEmpty()) {
        resetSession();
        return true;
    }
    trace(QStringLiteral("The session is not started: ") + refusal, true);
    // The message reaches the delegate through notify, and only if a delegate is set when it runs.
    notify([this, refusal](RuvoBackupRestoreHandlerProtocol &d) {
        d.operationDidFailWithError(QStringLiteral("Unable to continue the operation. Reason: ") + refusal, this);
    });
    return false;
}

QString RuvoBackupManager::dataRootLostAtStart() const
{
    // Put away by another user the moment it was checked, it is told so, as at the session's end.
    const QString moved =
        mDataRootAtStart ? DriveFolders::movedByAnotherUser(mDestinationPath, *mDataRootAtStart) : QString();
    if (!moved.isEmpty())
        return QStringLiteral("the backup folder %1.").arg(moved);
    return QStringLiteral("the backup drive is not connected (%1).").arg(mDestinationPath);
}

QString RuvoBackupManager::indexFolderRefusal()
{
    // What the backup stores is recorded in the drive's index; an index folder another user holds
    // would take none of it, while the backup reported its files stored.
    const TXSupportFileManager &files = TXSupportFileManager::txFileManager();
    // No destination drive or no index folder path: nothing to check, so there is no refusal.
    if (files.destinationDrive().isEmpty())
        return {};
    const QString folder = files.pathForApplicationFile(ApplicationFile::LDBFolder);
    if (folder.isEmpty())
        return {};
    // The index of the user the folder is named for, and its side files and merge lock.
    const QString account = files.TarnixUserName();
    // In backup mode the account's own name names the index files; otherwise the sync user's name
    // does.
    const QString user = BackupModeFile::isAppInBackupMode(account) ? account : files.syncUserName();
    QString reason;
    // The three steps stop at the first failure, whose reason is returned.
    if (IndexFiles::ensureIndexFolder(folder, &reason) &&
        IndexFiles::claimDatabaseFile(IndexSchema::mainIndexPath(folder, user), false, &reason) &&
        IndexFiles::claimPrivateFile(JournalMergeLock::pathFor(folder, user), &reason))
        return {};
    return reason;
}

void RuvoBackupManager::resetSession()
{
    // The previous session's threads are joined before its state is cleared, so none of them
    // writes into the new session's fields.
    joinWorker();
    joinStoredItemsLook();
    mIndexRowsTimer.stop();
    mRestoreSelection.reset();
    // A new session number makes postToSession drop work still queued from the previous session.
    ++mSessionNumber;
    mBackupMode = BackupModeFile::isAppInBackupMode(mUserObject.filesUserName());
    mProxyObject = ProxyController(ProxySettingFile::path());
    mIsBackupCancel = false;
    mFilesEnumerationDone = false;
    mTotalBytes = 0;
    mFilesConsideredforOp = 0;
    mExcludedFilesCount = 0;
    mFixedWaits.clear();
    mSelectedFilePaths.clear();
    mBackupsetCountOnTheFly = -1;
    mVerificationFailedCount = 0;
    mEnd.reset();
    mNoticesLogged.clear();
    mCleanupCalledOnce = false;
    mEndScheduled = false;
    mStoredItems.reset(mDestinationPath, mBackupMode);
    mProgress.reset(isRestore, mBackupMode);
    mRetries.reset();
    backupRestoreElapsedTimer.stop();
    timeElapsedSeconds = 0;
    for (EngineSlot &slot : mEngines)
        slot.startSession(slot.number == 1 ? mOperationFolder.sourceA() : mOperationFolder.sourceB());
    mDealer.reset(
        &mOperationFolder, blockForm(), [this](long blockNumber) { blockWritten(blockNumber); },
        [this] { settleAfterFirstLaunch(); });
    // A pause never outlives its session: the engines of this one start moving.
    clearPause();
    // With no delegate, the session log path keeps the previous session's value.
    if (delegate_)
        mSessionLogFile = isRestore ? delegate_->mRestoreSessionFilePath() : delegate_->mBackupSessionFilePath();
    startRSyncOperation();
    setRunningState(true);
}

void RuvoBackupManager::startBackup(const BackupRequest &request)
{
    trace(QStringLiteral("In ExecuteBackup"), false);
    // Checked before anything is set, so a call during a run changes nothing.
    if (mIsRunning)
        return;
    setDestinationPath(request.destinationPath);
    mChosenComputerFolder = request.chosenComputerFolder;
    mShouldBackupVersions = request.keepVersions;
    // Without a queue in the request, stored files go to the main controller's index manager.
    mBackedUpFileQueue = request.index ? request.index : &mMainControllerIndexQueue;
    // This run's end tells what befell its own rows; an earlier failure stays noted beside the index.
    mBackedUpFileQueue->takeRowsFailure();
    mRowsHandedToIndex = false;
    mRowsMergeWaitEnds.reset();
    // Only below the drive's own folder: a drive that is not there gets no folder on the system disk.
    QString destinationRefusal;
    // The data root is made only when this manager makes its destination, as the factory's
    // managers do. Its refusal reaches prepareSession, which reports it unless an earlier check
    // refuses first.
    if (mMakesDestination && !mDestinationPath.isEmpty())
        DriveFolders::makeDataRoot(mDestinationPath, &destinationRefusal);
    if (!prepareSession(false, destinationRefusal))
        return;
    notify([this](RuvoBackupRestoreHandlerProtocol &d) { d.operationDidStart(this); });

    fileListFetcher = std::make_unique<FolderEnumerator>(mTimings.walk);
    fileListFetcher->setDelegate(this);
    fileListFetcher->shouldEnumerateFolder(true);
    fileListFetcher->setMBackupMode(mBackupMode);
    fileListFetcher->setMIsBackupOrRestore(!mBackupMode);
    // Files are measured beside the walk, only those kept for the backup.
    fileListFetcher->setMeasuresFiles(false);
    // The walk's pauses are fixed waits like the others: the ledger counts them while no engine runs.
    fileListFetcher->setPauseListener([this](auto from, auto to) { mFixedWaits.addWait(from, to); });
    // The tally adds into mTotalBytes; joinWorker drops it once the walk thread has ended.
    mSizeTally = std::make_unique<FileSizeTally>(mTotalBytes);
    // The walk never enters pseudo file systems, other drives, or the data it backs up into.
    fileListFetcher->setSkippedFolders(FolderEnumerator::systemFoldersToSkip()
                                       << PathRoots::volumesRoot() << mDestinationPath);
    // The destination and everything below it are left out: with destination "/Volumes/Disk1",
    // "/Volumes/Disk1/a" is dropped and "/Volumes/Disk10" stays.
    QStringList selection;
    for (const QString &path : request.paths)
        if (path != mDestinationPath && !path.startsWith(mDestinationPath + u'/'))
            selection << path;
    // The selection is copied into the thread; the walk runs there and reports back through this
    // manager as the enumerator's delegate.
    mSessionThread = std::thread([this, selection] { ExecuteBackup(selection); });
}

void RuvoBackupManager::ExecuteBackup(const QStringList &selection)
{
    fileListFetcher->getFolderSize(selection);
    trace(QStringLiteral("Exit of ExecuteBackup"), false);
}

void RuvoBackupManager::joinWorker()
{
    // The walk is told to stop and any waiter is woken before the join. A waiter returns early
    // only if mIsBackupCancel is set; otherwise it waits out its time.
    if (fileListFetcher)
        fileListFetcher->stopEnumeration();
    mWorkerWake.notify_all();
    if (mSessionThread.joinable())
        mSessionThread.join();
    mSizeTally.reset();
}

void RuvoBackupManager::waitOnWorker(std::chrono::milliseconds wait)
{
    std::unique_lock lock(mWorkerWaitLock);
    // The predicate is checked on every wake, so a notify with cancel unset leaves the wait
    // running.
    mWorkerWake.wait_for(lock, wait, [this] { return mIsBackupCancel.load(); });
}

void RuvoBackupManager::countFixedWait(std::chrono::milliseconds wait)
{
    const auto now = std::chrono::steady_clock::now();
    // The wait is recorded at its full length from now.
    mFixedWaits.addWait(now, now + wait);
}

void RuvoBackupManager::postToSession(std::function<void()> work)
{
    // The session number is read when the work is posted, so the work runs only if no new session
    // has begun by the time it reaches the main thread.
    const int session = mSessionNumber;
    MainThread::runInThreadOf(this, [this, session, work = std::move(work)] {
        if (session == mSessionNumber)
            work();
    });
}

void RuvoBackupManager::notify(std::function<void(RuvoBackupRestoreHandlerProtocol &)> call)
{
    MainThread::runInThreadOf(this, [this, call = std::move(call)] {
        // The delegate is read when the call runs on the main thread, not when it was posted.
        if (delegate_)
            call(*delegate_);
    });
}

// --- The elapsed-time clock ---

void RuvoBackupManager::startElapsedClock()
{
    timeElapsedSeconds = 0;
    backupRestoreElapsedTimer.start(mTimings.elapsedTick);
}

void RuvoBackupManager::updateBackupRestoreScreenTime()
{
    timeElapsedSeconds += std::chrono::duration<double>(mTimings.elapsedTick).count();
    // Each tick adds its length in seconds. Example: 3725 seconds show as 1 hour, 2 minutes and 5
    // seconds.
    const long seconds = long(timeElapsedSeconds);
    const QString text =
        QLUtility::timeDisplayFormatHour(int(seconds / 3600), int(seconds % 3600 / 60), int(seconds % 60));
    notify([text](RuvoBackupRestoreHandlerProtocol &d) { d.operationElapsedTimeString(text); });
    // The clock stops itself on the first tick after the session stops running, once that tick's
    // time is sent.
    if (!mIsRunning)
        backupRestoreElapsedTimer.stop();
}

long RuvoBackupManager::succesFileCount() const
{
    if (mEnd.has(SessionEndCauses::Cause::DriveLost))
        return 0;
    // Verification failures are taken from the successes, never going below zero: 10 successes and
    // 3 failures give 7.
    return std::max(0L, mProgress.successCount() - mVerificationFailedCount);
}

long RuvoBackupManager::incSuccessFileCount() const
{
    if (mEnd.has(SessionEndCauses::Cause::DriveLost))
        return 0;
    // Unlike succesFileCount, this count is not lowered by verification failures.
    return std::max(0L, mProgress.incSuccessCount());
}
