// The walk's callbacks on the worker thread: found paths are queued, filtered
// per batch and dealt into list blocks; each block written wakes the main
// thread, which hands it to an idle engine.

#include "session/manager/RuvoBackupManager.h"

#include "common/logging/QLBackupProgressLogger.h"
#include "common/logging/QLLogger.h"
#include "platform/PathRoots.h"
#include "session/enumeration/FileSizeTally.h"
#include "session/filtering/ExclusionFilter.h"
#include "session/manager/RuvoBackupRestoreHandlerProtocol.h"

#include <algorithm>

// The size of a found file is measured later, only for the files kept.
void RuvoBackupManager::didFoundFile(const QString &path, quint64)
{
    QStringList batch;
    {
        std::lock_guard lock(mLockforSelectedFile);
        queueSelectedFile(path);
        if (mSelectedFilePaths.size() < kQueueBatch)
            return;
        batch = std::exchange(mSelectedFilePaths, {});
    }
    writeBatch(batch, QString());
}

void RuvoBackupManager::queueSelectedFile(const QString &path)
{
    // Room for a whole batch at once: growing the queue path by path would copy it over and over.
    if (mSelectedFilePaths.isEmpty())
        mSelectedFilePaths.reserve(kQueueBatch);
    mSelectedFilePaths.append(path);
}

QStringList RuvoBackupManager::takeSelectedFiles()
{
    std::lock_guard lock(mLockforSelectedFile);
    return std::exchange(mSelectedFilePaths, {});
}

void RuvoBackupManager::didEndFolderEnumeration(const FoundFiles &files, const QString &parentFolder)
{
    if (mIsBackupCancel)
        return;
    QStringList paths;
    paths.reserve(files.size());
    for (const FoundFile &file : files)
        paths << file.path;
    writeBatch(paths, parentFolder);
}

// A folder the walk cannot read is left out: it fails like an unreadable file, under its path.
void RuvoBackupManager::didEncounterError(const QString &folder, const QString &description)
{
    if (isRestore)
        return;
    QLBackupProgressLogger::progressLogger().writeSessionLog(
        QStringLiteral("Unable to read the folder %1: %2\n").arg(folder, description), sessionLogFile(), true);
    failItem(folder, description);
}

// A selected item that is gone fails under its own name, and the session's end names it.
void RuvoBackupManager::didFindSelectionMissing(const QString &path)
{
    if (isRestore)
        return;
    QLBackupProgressLogger::progressLogger().writeSessionLog(
        QStringLiteral("The selected item %1 no longer exists\n").arg(path), sessionLogFile(), true);
    postToSession([this, path] { mEnd.name(SessionEndCauses::Cause::SelectionMissing, path); });
    failItem(path, QStringLiteral("it no longer exists"));
}

// A mount below the selection that is not walked: named in the session log, told to the delegate, and
// named by the session's end, which it keeps from being a success.
void RuvoBackupManager::didSkipMountPoint(const QString &folder, const QString &reason)
{
    const QString message = QStringLiteral("Skipped: %1 Reason: %2, not backed up").arg(folder, reason);
    QLBackupProgressLogger::progressLogger().writeSessionLog(message + u'\n', sessionLogFile(), true);
    postToSession([this, message, folder, reason] {
        mEnd.name(SessionEndCauses::Cause::MountsSkipped, QStringLiteral("%1 (%2)").arg(folder, reason));
        notify([this, message, folder](RuvoBackupRestoreHandlerProtocol &d) {
            d.operationDidReceiveErrors(message, folder, this);
        });
    });
}

void RuvoBackupManager::failItem(const QString &path, const QString &reason)
{
    postToSession([this, path, reason] {
        // Counted among all items as well as the failed ones: "6 backed up, 1 failed, 7 in all".
        ++mFilesConsideredforOp;
        mEnd.count(SessionEndCauses::Cause::FilesFailed, 1);
        const QString message = QStringLiteral("Error: %1 Reason: %2").arg(path, reason);
        notify([this, message, path](RuvoBackupRestoreHandlerProtocol &d) {
            d.operationDidReceiveErrors(message, path, this);
        });
    });
}

void RuvoBackupManager::didEndCalculation()
{
    const QStringList remainder = takeSelectedFiles();
    if (!mIsBackupCancel)
        writeBatch(remainder, QString());
    // The size calculation is over once the last files kept are measured too.
    mSizeTally->waitUntilCounted();
    // Listing is done only now, and only on the main thread once it has taken every note the walk
    // posted before this one (a selection gone, an item failed): an engine that ends meanwhile
    // cannot end the session without them. The end also waits for every block written before this.
    postToSession([this] { listingFinished(); });
}

void RuvoBackupManager::writeBatch(const QStringList &batch, const QString &parentFolder)
{
    const QStringList accepted = getBackupSetAfterFiltration(batch);
    if (accepted.isEmpty())
        return;
    if (mBackupMode)
        mDealer.writeRestoreSetToOperationFiles(accepted);
    else
        mDealer.writeSyncSetToOperationsFiles(accepted, parentFolder);
}

QStringList RuvoBackupManager::getBackupSetAfterFiltration(const QStringList &batch)
{
    const ExclusionFilter filter(ExclusionFilter::read(mUserObject.filesUserName()), PathRoots::volumesRoot(),
                                 PathRoots::homeFolder());
    const ExclusionFilter::Result result = filter.getBackupSetAfterFiltration(batch);
    if (!result.skipped.isEmpty()) {
        QLLogger::logQuellonSession(
            QStringLiteral("Excluded files set form Backup:\n%1\n").arg(result.skipped.join(u'\n')));
        mExcludedFilesCount += unsigned(result.skipped.size());
    }
    // Not the user's exclusion: an item the engine cannot be given fails, with its reason.
    for (const QString &path : result.unfit)
        failItem(path, ExclusionFilter::kLineBreakReason);
    // The session's total counts what will be backed up, so that the percentage can reach 100.
    mSizeTally->add(result.accepted);
    mFilesConsideredforOp += quint64(result.accepted.size());
    return result.accepted;
}

void RuvoBackupManager::blockWritten(long blockNumber)
{
    if (blockNumber != 0) {
        postToSession([this] { dispatchBlocks(); });
        return;
    }
    using Clock = std::chrono::steady_clock;
    mFirstHandOverAt = Clock::time_point();
    postToSession([this] {
        dispatchBlocks();
        mFirstHandOverAt = Clock::now();
    });
}

// Gives the first engine time to start before more blocks appear (it copies
// meanwhile). The blocks dealt with the first are written already, so that the
// second engine starts on the next of them beside the first, not a settling
// later. The wait counts as a fixed one only from the hand-over of block 0:
// until then the session is still at work, getting its engine going.
void RuvoBackupManager::settleAfterFirstLaunch()
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    waitOnWorker(mTimings.firstLaunchSettle);
    const Clock::time_point end = Clock::now();
    const Clock::time_point handOver = mFirstHandOverAt;
    mFixedWaits.addWait(handOver == Clock::time_point() ? start : std::clamp(handOver, start, end), end);
}

void RuvoBackupManager::listingFinished()
{
    mFilesEnumerationDone = true;
    if (!isRestore)
        notify([](RuvoBackupRestoreHandlerProtocol &d) { d.backupsetSizeCalculationDidFinishSuccessfully(); });
    dispatchBlocks();
    finishIfIdle();
}
