#pragma once

#include "common/account/User.h"
#include "common/proxy/ProxyController.h"
#include "common/volumes/DriveFolders.h"
#include "engine/command/TarnixProcessLibController.h"
#include "session/blocks/ListBlockDealer.h"
#include "session/enumeration/folderEnumeratorDelegateProtocol.h"
#include "session/errors/RetryPolicy.h"
#include "session/errors/SessionEndCauses.h"
#include "session/manager/EngineSlot.h"
#include "session/manager/FixedWaitLedger.h"
#include "session/manager/MainControllerIndexQueue.h"
#include "session/manager/RestoreSelection.h"
#include "session/manager/SessionDriver.h"
#include "session/manager/SessionTimings.h"
#include "session/manager/StoredItemsOnDrive.h"
#include "session/operation/OperationFolder.h"
#include "session/progress/ProgressAccounting.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

struct EngineErrorReading;
class FileSizeTally;
class FolderByFolderStat;
class FolderEnumerator;
class RestoreSelection;
class RuvoBackupRestoreHandlerProtocol;
class TarnixProcessLib;

// One backup (backup mode or sync mode) or restore session against the
// destination drive. It walks and filters the selection (a backup) or asks the
// index for it (a restore), deals the paths into numbered list blocks in its
// operation folder, runs the engine on the blocks with two engine processes,
// turns their output into progress reports, retries network errors and ends
// with exactly one end state, all told to its delegate on the main thread.
// The engine slots, the restore's selection, the progress accounting, the retry
// policy and the causes that may end the session (each noted where it is met)
// are classes of their own; this class holds the session together.
//
// Lives on the main thread. The walk runs on a worker thread of its own; the
// engines' callbacks, the hand-over of blocks and the end run on the main thread.
class RuvoBackupManager : public QObject,
                          public SessionDriver,
                          public TarnixProcessLibController,
                          private folderEnumeratorDelegateProtocol
{
    Q_OBJECT

public:
    explicit RuvoBackupManager(SessionTimings timings = {}, QObject *parent = nullptr);
    ~RuvoBackupManager() override;

    // Drivers for the client's pages: each set up as a fresh Backup tab's
    // (relative paths from "/", the whole selection, a new operation folder)
    // and telling the page what happens.
    static Factory factory(SessionTimings timings = {});

    // --- Set-up, by the session's creator ---

    void setDelegate(RuvoBackupRestoreHandlerProtocol *delegate) { delegate_ = delegate; }
    User &userInfo() { return mUserObject; }
    void setuserInfo(const User &user) override;
    void setProxyObjectWithSettingsFile(const QString &path);
    const ProxyController &proxyObject() const { return mProxyObject; }
    void setExecutorPath(const QString &path) override { mQuellonExecutorPath = path; }
    void setApplicationSupportFolder(const QString &path) { mApplicationSupportFolderPath = path; }
    // Backup: the root relative paths hang from. Restore: the local folder that receives the items.
    void setBackupSourceFolder(const QString &path) { mBackupSourceFolder = path; }
    QString backupSourceFolder() const { return mBackupSourceFolder; }
    // The data root on the drive. A path too short to be one is not kept: the
    // session then refuses to start rather than write to a folder of its own choosing.
    void setDestinationPath(const QString &path);
    QString DestinationPath() const override { return mDestinationPath; }
    void setRestore(bool restore) { isRestore = restore; }
    void setRelativeOperation(bool relative) { mPerformRelativeOperation = relative; }
    void setForOB(bool whole) { forOB = whole; }
    void setMBackupMode(bool backupMode) { mBackupMode = backupMode; }
    bool mBackupModeValue() const { return mBackupMode; }
    void setRunningState(bool running) override { mIsRunning = running; }
    bool isRunning() const override { return mIsRunning; }

    // --- The operation folder and its control files ---

    // Makes the operation folder afresh with its control files; each session does so as it starts.
    bool createTempFilePaths();
    void removeTempFilePaths() override { mOperationFolder.remove(); }
    QString operationFolderPath() const { return mOperationFolder.path(); }
    // "3" (cancel) or "0" into the engines' cancel file.
    void setCancel(bool cancel);
    void setBandwidthThrottleValue(const QString &value);
    QString bandWidthThrottleValue() const;
    // Pause writes "-1" into the throttle file, which the engines read; resume
    // puts back what was there before the pause. A pause while paused does
    // nothing. Every session start, cancel and end state clears the pause.
    void pause(bool paused) override;

    // --- Sessions ---

    // A page's driver first makes a missing data root (a first backup to a drive).
    void startBackup(const BackupRequest &request) override;
    // Asks the drive's index for every file of the picked folders and for each
    // picked file, and restores them into the request's local folder.
    void startRestore(const RestoreRequest &request) override;
    // The user's cancel: the engines are told through the cancel file and stopped.
    void CancelBackupProcess() override;
    // The same, for a program that is ending: the engines' runs finish without the waits that
    // serve a program that goes on, so the session ends as soon as its engines are gone.
    void cancelAtProgramEnd();

    // --- Read by the delegate, mostly after the end state ---

    bool isExcludedFromBackupSet() const override { return mExcludedFilesCount > 0; }
    unsigned excludedFilesCount() const override { return mExcludedFilesCount; }
    QStringList notices() const override { return mNoticesLogged; }
    // A run whose drive went away counts nothing as stored: what it stored is not at the data root.
    // Nor does it count an item that left the drive before the end.
    long succesFileCount() const override;
    long incSuccessFileCount() const override;
    long failureFileCount() const override { return mEnd.countOf(SessionEndCauses::Cause::FilesFailed); }
    bool isKeyRefused() const override { return mEnd.refusal() == SessionEndCauses::Cause::KeyRefused; }
    long syncFileCount() const { return mProgress.syncFileCount(); }
    quint64 totalBytes() const { return mTotalBytes; }
    quint64 filesConsideredforOp() const override { return mFilesConsideredforOp; }
    long blocksWritten() const { return mDealer.blocksWritten(); }
    // The wall time this session spent in fixed waits (the walk's pauses, the
    // engines' finish waits, the first launch's settling, retries, the end
    // wait, the index's open wait) while no engine ran: what a benchmark takes off the session's time.
    std::chrono::milliseconds fixedWaitsSpent() const { return mFixedWaits.spent(std::chrono::steady_clock::now()); }

    // --- Engine callbacks (TarnixProcessLibController), main thread ---

    void updateProgress(const QString &lines, TarnixProcessLib *engine) override;
    void getError(const QString &text, TarnixProcessLib *engine) override;
    void processFinishedOfEngine(TarnixProcessLib *engine) override;

    TarnixProcessLib *engineOne() const { return mEngines[0].process.get(); }
    TarnixProcessLib *engineTwo() const { return mEngines[1].process.get(); }

private:
    // A line of the session's trace, written at once unless told otherwise.
    static void trace(const QString &line, bool flush = true);
    // Writes the engine's notices in the text ("txruvo notice: ..." lines, which
    // fail nothing) to the session log, each once a session; answers the rest.
    QString logNotices(const QString &text);
    enum class EndState
    {
        Success,
        Failure,
        OverQuota,
        Cancel
    };

    // Session start (RuvoBackupManager.cpp)
    // Checks what a session needs and resets it; a refusal is the session's one end state.
    bool prepareSession(bool restore, const QString &destinationRefusal = {});
    // Why the drive's index cannot take this backup's records: its folder, the index or a file beside
    // it another user holds; "" when it can (or no drive is known).
    static QString indexFolderRefusal();
    // Why the data root noted as the session starts is no longer there: moved by another user, or the drive gone.
    QString dataRootLostAtStart() const;
    void resetSession();
    void clearPause();
    void startRSyncOperation();
    void stopRSyncOperation();
    void startElapsedClock();
    void updateBackupRestoreScreenTime();
    void ExecuteBackup(const QStringList &selection);
    void postToSession(std::function<void()> work);
    void notify(std::function<void(RuvoBackupRestoreHandlerProtocol &)> call);
    void waitOnWorker(std::chrono::milliseconds wait);
    void joinWorker();
    // A fixed wait that begins now.
    void countFixedWait(std::chrono::milliseconds wait);
    QString sessionLogFile() const { return mSessionLogFile; }

    // Walk callbacks, on the worker (RuvoBackupManagerBlocks.cpp)
    void didFoundFile(const QString &path, quint64 size) override;
    void didEndFolderEnumeration(const FoundFiles &files, const QString &parentFolder) override;
    void didEncounterError(const QString &folder, const QString &description) override;
    void didFindSelectionMissing(const QString &path) override;
    void didSkipMountPoint(const QString &folder, const QString &reason) override;
    void didEndCalculation() override;
    void writeBatch(const QStringList &batch, const QString &parentFolder);
    // An item that cannot be backed up: a failure under its path, told to the delegate.
    void failItem(const QString &path, const QString &reason);
    QStringList getBackupSetAfterFiltration(const QStringList &batch);
    // The queue of found paths: filled path by path, taken a batch at a time.
    void queueSelectedFile(const QString &path);  // with mLockforSelectedFile held
    QStringList takeSelectedFiles();
    void blockWritten(long blockNumber);
    void settleAfterFirstLaunch();
    void listingFinished();

    // The restore's selection from the index (RuvoBackupManagerRestore.cpp).
    RestoreSelection::Hooks restoreHooks();
    // Notes what the selection could not find among the session's causes.
    void restoreListingFinished();
    // A restore succeeds only when every file it listed was run.
    void noteFilesNotRestored();

    // Hand-over and launches, main thread (RuvoBackupManagerLaunch.cpp)
    ListBlockDealer::Form blockForm() const;
    void dispatchBlocks();
    bool continueBackupOrRestoreForEngine(EngineSlot &slot);
    bool launchOnNextBlock(EngineSlot &slot);
    void launchEngine(EngineSlot &slot);
    EngineSlot &slotOf(TarnixProcessLib *engine);

    // Progress (RuvoBackupManagerProgress.cpp)
    // What the lines of one read share.
    struct LinesRead;
    // Reads the line into the read's reports; a stored file it reports goes to the index.
    void reportLine(const QString &line, EngineSlot &slot, LinesRead &read);

    // Errors and retries (RuvoBackupManagerErrors.cpp)
    void classifyError(const QString &text, EngineSlot &slot);
    bool handleCritialErrors(const QString &text, const EngineErrorReading &reading);
    // What the text told of files (their failures, verifications) is kept for the end.
    void recordError(const QString &rawText, const EngineErrorReading &reading, const EngineSlot &slot);
    // An engine that crashed or ended with a status, naming no network trouble: the session ends
    // and says how the engine ended, with its last words when it left any.
    void noteEngineEnd(const EngineSlot &slot, const QString &lastWords);
    // The session ends on what the engine said or how it ended: its one failure, told once.
    void endOnEngine(const QString &reason);
    // Network trouble in the run: the engine is to run its block again (unless the text is empty,
    // the account is under maintenance or a verification is to be updated).
    void markForRetry(EngineSlot &slot, const QString &focus, const QString &rawText, bool verificationUpdate = false);
    void joinStoredItemsLook();
    void withdrawGoneItems(const StoredItemsOnDrive::Gone &gone);
    // A backup ends once the rows of what it stored lie in the index's journals and their merge has ended
    // (or failed to, or outlasted indexMergeWait: it goes on after the end).
    void awaitIndexRows();
    void indexRowsLook();
    // What the end tells, once it is known whether stored items left the drive.
    void endSession();
    void parseErrorFileforEngine(EngineSlot &slot);
    void applyRetryDecision(EngineSlot &slot);
    void clearRetries();
    void retryEngine(EngineSlot &slot);

    // The end (RuvoBackupManagerFinish.cpp)
    bool sessionMustStop() const;
    void stopAll();
    void finishIfIdle();
    void cleanUpSection();
    // A backup's data root that is no longer the one written to: the drive, and what it stored, went.
    void noteDataRootLost();
    // The end state and its text: the deciding cause's, a success when none.
    std::pair<EndState, QString> decideEndState() const;
    void sendEndState(EndState state, const QString &message);

    SessionTimings mTimings;
    RuvoBackupRestoreHandlerProtocol *delegate_ = nullptr;
    MainControllerIndexQueue mMainControllerIndexQueue;
    BackedUpFileQueue *mBackedUpFileQueue = &mMainControllerIndexQueue;  // never null
    QString mChosenComputerFolder;
    User mUserObject;
    ProxyController mProxyObject;
    OperationFolder mOperationFolder;
    ListBlockDealer mDealer;
    std::array<EngineSlot, 2> mEngines;
    ProgressAccounting mProgress;
    RetryPolicy mRetries;

    QString mApplicationSupportFolderPath;
    QString mQuellonExecutorPath;
    QString mBackupSourceFolder;
    QString mDestinationPath;
    QString mSessionLogFile;
    bool isRestore = false;
    bool mPerformRelativeOperation = true;
    bool forOB = true;
    bool mShouldBackupVersions = false;
    bool mBackupMode = true;
    bool mIsRunning = false;
    bool mMakesDestination = false;                 // a page's driver: see startBackup
    std::optional<QString> mPreviousThrottleValue;  // set while paused
    // A backup's data root as it started: the end checks that the drive is still the one written to.
    std::optional<DriveFolders::Identity> mDataRootAtStart;

    // The walk (worker thread) and what it shares with the main thread.
    std::thread mSessionThread;
    std::unique_ptr<FolderEnumerator> fileListFetcher;
    // Found paths are filtered and written this many at a time.
    static constexpr qsizetype kQueueBatch = 10000;
    std::mutex mLockforSelectedFile;  // guards mSelectedFilePaths
    QStringList mSelectedFilePaths;
    std::mutex mWorkerWaitLock;
    std::condition_variable mWorkerWake;
    std::atomic<bool> mIsBackupCancel{false};
    std::atomic<quint64> mTotalBytes{0};
    // When the main thread handed the session's first block over (zero until then).
    std::atomic<std::chrono::steady_clock::time_point> mFirstHandOverAt{};
    std::unique_ptr<FileSizeTally> mSizeTally;  // a backup's files, measured beside the walk into mTotalBytes
    std::atomic<quint64> mFilesConsideredforOp{0};
    std::atomic<unsigned> mExcludedFilesCount{0};
    std::atomic<int> mSessionNumber{0};
    QString mSyncParentFolder;                            // sync mode: worker only
    std::unique_ptr<RestoreSelection> mRestoreSelection;  // a restore's; main thread

    // Main thread only.
    long mBackupsetCountOnTheFly = -1;
    long mVerificationFailedCount = 0;
    // What may end the session, each noted where the session met it: its end tells one of them.
    // (A failed run's cause is the failure's reason then, since the run, not a file, is what the
    // failure count counted.)
    SessionEndCauses mEnd;
    QStringList mNoticesLogged;       // the engines' notices, each logged once a session (main thread)
    StoredItemsOnDrive mStoredItems;  // what the engines stored in this session (main thread)
    std::thread mStoredItemsLook;     // looks for them on the drive at the end
    QTimer mIndexRowsTimer;           // looks again whether the stored rows reached the index
    bool mRowsHandedToIndex = false;  // (main thread) this session handed the index rows of stored files
    // (main thread) once the rows lie in journals: until when the end waits for their merge
    std::optional<std::chrono::steady_clock::time_point> mRowsMergeWaitEnds;
    bool mFilesEnumerationDone = false;  // (main thread) set by listingFinished, after every note posted before
    bool mCleanupCalledOnce = false;
    bool mEndScheduled = false;

    QTimer backupRestoreElapsedTimer;
    double timeElapsedSeconds = 0;
    FixedWaitLedger mFixedWaits;
};
