// The end of an engine run and of the session: the next block, a retry, or the one end state.

#include "session/manager/RuvoBackupManager.h"

#include "common/logging/QLBackupProgressLogger.h"
#include "engine/command/TarnixProcessLib.h"
#include "session/enumeration/FolderEnumerator.h"
#include "session/manager/BackedUpFileQueue.h"
#include "session/manager/RuvoBackupRestoreHandlerProtocol.h"

#include <QTimer>

using Cause = SessionEndCauses::Cause;

namespace {

const QString kDriveDisconnected = QStringLiteral("The backup drive was disconnected.");

QString storedItemsGoneText(const StoredItemsOnDrive::Gone &gone)
{
    if (gone.total() == 1)
        return QStringLiteral("The backed up file %1 is no longer on the backup drive.")
            .arg(gone.files.first().filename);
    return QStringLiteral("%1 of the %2 backed up files are no longer on the backup drive.")
        .arg(gone.total())
        .arg(gone.looked);
}

}  // namespace

void RuvoBackupManager::processFinishedOfEngine(TarnixProcessLib *engine)
{
    EngineSlot &slot = slotOf(engine);
    slot.awaitingFinish = false;
    mFixedWaits.engineFinished(slot.number - 1, std::chrono::steady_clock::now(),
                               mTimings.engine.finishGrace + mTimings.engine.finishNotice);
    if (!mIsRunning)
        return;
    if (!sessionMustStop())
        parseErrorFileforEngine(slot);
    // An engine that crashed, or ended with a status but named no file, did not finish its block.
    // After network trouble in the run another run may get through; otherwise a retry would meet
    // the same end: the session ends and names it.
    const int status = engine->terminationStatus();
    const bool endedBadly = engine->crashed() || (status != 0 && slot.failuresThisRun == 0);
    if (endedBadly && !slot.stopRequested && !slot.retryFlag && !sessionMustStop()) {
        const QString end = QStringLiteral("the engine stopped with status %1").arg(status);
        if (slot.networkTroubleThisRun)
            markForRetry(slot, end, end);
        else
            noteEngineEnd(slot, QString());
    }
    if (sessionMustStop()) {
        stopAll();
        finishIfIdle();
        return;
    }
    if (slot.retryFlag && mRetries.mayRetry(slot.index())) {
        applyRetryDecision(slot);
        if (slot.busy())
            return;
    }
    if (!slot.retryFlag && launchOnNextBlock(slot))
        return;
    finishIfIdle();
}

bool RuvoBackupManager::sessionMustStop() const { return mIsBackupCancel || mEnd.stopsSession() || mEndScheduled; }

// Stops both engines and the listing: the session is over.
void RuvoBackupManager::stopAll()
{
    if (fileListFetcher)
        fileListFetcher->stopEnumeration();
    mWorkerWake.notify_all();
    for (int i = 1; i >= 0; --i)
        mEngines[i].stop();
}

// The session ends once listing is over and no engine runs or waits for a retry.
void RuvoBackupManager::finishIfIdle()
{
    if (!mIsRunning || mCleanupCalledOnce || !mFilesEnumerationDone)
        return;
    for (const EngineSlot &slot : mEngines)
        if (slot.busy())
            return;
    if (!sessionMustStop() && mBackupsetCountOnTheFly + 1 < mDealer.blocksWritten())
        return;
    trace(QStringLiteral("Entered running condition..."));
    if (isRestore || mRetries.bothUsedUp()) {
        mEndScheduled = true;
        countFixedWait(mTimings.endWait);
        QTimer::singleShot(mTimings.endWait, this, [this] { cleanUpSection(); });
        return;
    }
    cleanUpSection();
}

void RuvoBackupManager::cleanUpSection()
{
    if (mCleanupCalledOnce) {
        trace(QStringLiteral("cleanUpSection---- already Called"));
        return;
    }
    mCleanupCalledOnce = true;
    // Before anything is told: a drive pulled or moved during the run took what was stored with it.
    noteDataRootLost();
    if (mDealer.blocksLost() > 0)
        mEnd.note(Cause::BlocksLost);
    if (isRestore || mEnd.has(Cause::DriveLost)) {
        endSession();
        return;
    }
    if (mStoredItems.isEmpty()) {
        awaitIndexRows();
        return;
    }
    // A folder of the drive emptied while the engines wrote (its contents removed, the folder
    // itself left) took stored items with it. One read of each stored folder, thousands at
    // times: they are made on a thread of their own, and the session ends once they are.
    joinStoredItemsLook();
    mStoredItemsLook = std::thread([this, items = std::exchange(mStoredItems, {})]() mutable {
        StoredItemsOnDrive::Gone gone = items.findGone();
        postToSession([this, gone = std::move(gone)] {
            withdrawGoneItems(gone);
            awaitIndexRows();
        });
    });
}

void RuvoBackupManager::noteDataRootLost()
{
    if (isRestore || !mDataRootAtStart || DriveFolders::isStillFolder(mDestinationPath, *mDataRootAtStart))
        return;
    QString moved = DriveFolders::movedByAnotherUser(mDestinationPath, *mDataRootAtStart);
    // The drive stayed, its backup folder did not: said as it happened, not as a drive pulled.
    if (moved.isEmpty())
        moved = DriveFolders::goneFromConnectedDrive(mDestinationPath);
    mEnd.note(Cause::DriveLost,
              moved.isEmpty() ? kDriveDisconnected : QStringLiteral("The backup folder %1.").arg(moved));
}

void RuvoBackupManager::joinStoredItemsLook()
{
    if (mStoredItemsLook.joinable())
        mStoredItemsLook.join();
}

void RuvoBackupManager::awaitIndexRows()
{
    mBackedUpFileQueue->writeQueuedRowsNow();
    indexRowsLook();
}

void RuvoBackupManager::indexRowsLook()
{
    if (mBackedUpFileQueue->rowsOnTheirWay()) {
        mIndexRowsTimer.start(mTimings.indexRowsLook);
        return;
    }
    // What the drive keeps but the index cannot list, the window could neither show nor restore: rows that
    // reached no journal wait for a rebuild, rows a merge left out for the next merge or (a damaged index)
    // a re-index. A cancelled session tells its cancel whatever befell them.
    if (const std::optional<BackupEndRules::IndexRefusal> failure = mBackedUpFileQueue->takeRowsFailure()) {
        mEnd.note(Cause::IndexRowsRefused, BackupEndRules::indexRefusalText(*failure));
    } else if (mRowsHandedToIndex && !mIsBackupCancel) {
        const auto now = std::chrono::steady_clock::now();
        if (!mRowsMergeWaitEnds)
            mRowsMergeWaitEnds = now + mTimings.indexMergeWait;
        const BackedUpFileQueue::RowsMerge merge = mBackedUpFileQueue->rowsMerge();
        if (!merge.ended && now < *mRowsMergeWaitEnds) {
            mIndexRowsTimer.start(mTimings.indexRowsLook);
            return;
        }
        if (!merge.ended)
            trace(QStringLiteral("The merge of the stored rows into the index goes on after the end"));
        if (merge.refusal)
            mEnd.note(Cause::IndexRowsRefused, BackupEndRules::indexRefusalText(*merge.refusal));
    }
    endSession();
}

void RuvoBackupManager::endSession()
{
    if (mRetries.anyUsedUp())
        mEnd.note(Cause::NetworkAfterRetries);
    const QMap<QString, QString> &fileErrors = mEnd.fileErrors();
    for (auto it = fileErrors.cbegin(); it != fileErrors.cend(); ++it) {
        const QString message = QStringLiteral("Error: %1 %2").arg(it.key(), it.value());
        const QString file = it.key();
        notify([this, message, file](RuvoBackupRestoreHandlerProtocol &d) {
            d.operationDidReceiveErrors(message, file, this);
        });
    }
    if (isRestore)
        noteFilesNotRestored();
    const auto [state, message] = decideEndState();
    clearRetries();
    setRunningState(false);
    backupRestoreElapsedTimer.stop();
    sendEndState(state, message);
}

// Stored items no longer on the drive count as stored no more, and the index forgets them.
void RuvoBackupManager::withdrawGoneItems(const StoredItemsOnDrive::Gone &gone)
{
    if (gone.total() == 0)
        return;
    mEnd.note(Cause::StoredItemsGone, storedItemsGoneText(gone));
    mProgress.withdrawStored(gone.copied, gone.inSync);
    trace(QStringLiteral("%1 stored items are no longer on the drive").arg(gone.total()));
    for (const BackedUpFile &file : gone.files)
        mBackedUpFileQueue->withdrawBackedUpFile(file);
    for (const BackedUpFile &folder : gone.folders)
        mBackedUpFileQueue->withdrawBackedUpFile(folder);
}

std::pair<RuvoBackupManager::EndState, QString> RuvoBackupManager::decideEndState() const
{
    const std::optional<Cause> cause = mEnd.deciding(isRestore);
    if (!cause)
        return {EndState::Success, {}};
    const QString text = mEnd.text(*cause, mUserObject.hasKeyToType(), isRestore);
    if (*cause == Cause::Cancel)
        return {EndState::Cancel, text};
    if (*cause == Cause::QuotaExceeded && !isRestore)
        return {EndState::OverQuota, text};
    return {EndState::Failure, text};
}

void RuvoBackupManager::sendEndState(EndState state, const QString &message)
{
    clearPause();
    switch (state) {
    case EndState::Success:
        trace(QStringLiteral("Successfully operationDidFinishSuccessfully"));
        notify([this](RuvoBackupRestoreHandlerProtocol &d) { d.operationDidFinishSuccessfully(this); });
        break;
    case EndState::Failure:
        trace(QStringLiteral("Session failed: ") + message);
        notify([this, message](RuvoBackupRestoreHandlerProtocol &d) { d.operationDidFailWithError(message, this); });
        break;
    case EndState::OverQuota:
        notify([message](RuvoBackupRestoreHandlerProtocol &d) { d.operationDidFailWithOverQuota(message); });
        break;
    case EndState::Cancel:
        notify([this](RuvoBackupRestoreHandlerProtocol &d) { d.operationDidCancel(this); });
        break;
    }
}

void RuvoBackupManager::cancelAtProgramEnd()
{
    for (EngineSlot &slot : mEngines)
        slot.process->finishRunsWithoutWaits();
    CancelBackupProcess();
}

void RuvoBackupManager::CancelBackupProcess()
{
    trace(QStringLiteral("Start of CancelBackupProcess:  "));
    if (!mIsRunning)
        return;
    mIsBackupCancel = true;
    mEnd.note(Cause::Cancel);
    clearPause();
    stopRSyncOperation();
    if (fileListFetcher)
        fileListFetcher->stopEnumeration();
    if (mRestoreSelection)
        mRestoreSelection->cancel();
    mWorkerWake.notify_all();
    // A cancel is never taken for a connection failure at the end.
    clearRetries();
    stopAll();
    finishIfIdle();
}
