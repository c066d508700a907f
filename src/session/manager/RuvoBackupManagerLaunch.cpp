// Handing list blocks to the two engines and launching them, on the main thread.

#include "session/manager/RuvoBackupManager.h"

#include "common/account/SyncDetailsFile.h"
#include "common/account/SyncDetailsKeys.h"
#include "common/categories/RemoveTrailingCharacter.h"
#include "common/logging/QLBackupProgressLogger.h"
#include "engine/command/EngineStartFailure.h"
#include "engine/command/TarnixProcessLib.h"
#include "session/vectors/SessionEngineVectors.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

// Restore takes precedence over mBackupMode; otherwise the backup or sync form decides how the
// dealer copies a block into the engine's list file.
ListBlockDealer::Form RuvoBackupManager::blockForm() const
{
    if (isRestore)
        return ListBlockDealer::Form::Restore;
    return mBackupMode ? ListBlockDealer::Form::Backup : ListBlockDealer::Form::Sync;
}

// Any pointer that is not slot 1's process, null included, maps to slot 0.
EngineSlot &RuvoBackupManager::slotOf(TarnixProcessLib *engine)
{
    return engine == mEngines[1].process.get() ? mEngines[1] : mEngines[0];
}

// Every idle engine gets the next written block, in number order.
void RuvoBackupManager::dispatchBlocks()
{
    // The loop ends at the first idle slot that gets no block: with no written block left, a later
    // slot would get none either.
    if (!mIsRunning || sessionMustStop())
        return;
    for (EngineSlot &slot : mEngines)
        if (!slot.busy() && !slot.retryFlag && !launchOnNextBlock(slot))
            return;
}

bool RuvoBackupManager::launchOnNextBlock(EngineSlot &slot)
{
    if (!continueBackupOrRestoreForEngine(slot))
        return false;
    launchEngine(slot);
    return true;
}

bool RuvoBackupManager::continueBackupOrRestoreForEngine(EngineSlot &slot)
{
    // The counter holds the last block number handed out. With the counter at 1 and 3 blocks
    // written, 2 < 3 and block 2 is handed over. At 2, 3 < 3 fails and the engine gets nothing
    // until the dealer writes more.
    while (mBackupsetCountOnTheFly + 1 < mDealer.blocksWritten()) {
        const long next = ++mBackupsetCountOnTheFly;
        const std::optional<QString> baseFolder =
            ListBlockDealer::setSourceFileContents(mOperationFolder.blockPath(next), slot.listFile, blockForm());
        // The loop goes on to the next written block, so one unreadable block does not leave the
        // engine idle.
        if (!baseFolder) {
            // A block that cannot be read is not run; the end state says files are missing.
            mEnd.note(SessionEndCauses::Cause::BlocksLost);
            continue;
        }
        slot.blockNumber = next;
        slot.baseFolder = *baseFolder;
        // Progress learns of the handover before the engine is launched on it.
        mProgress.blockHandedOver(slot.index());
        return true;
    }
    return false;
}

void RuvoBackupManager::launchEngine(EngineSlot &slot)
{
    TarnixProcessLib &engine = *slot.process;
    // This flag chooses the log prefix and the environment below, and it goes into the vector.
    const bool firstLaunch = !slot.launchedThisSession;
    const bool syncAccount = !mBackupMode;
    const QVariantMap syncDetails =
        syncAccount ? SyncDetailsFile::readOrEmpty(mUserObject.filesUserName()) : QVariantMap();

    SessionEngineVectors::Inputs in;
    in.mode = isRestore ? SessionEngineVectors::Mode::Restore
                        : (mBackupMode ? SessionEngineVectors::Mode::Backup : SessionEngineVectors::Mode::Sync);
    in.firstLaunch = firstLaunch;
    in.executable = mQuellonExecutorPath;
    in.outputFile = mOperationFolder.outputFile(slot.blockNumber);
    in.errorFile = mOperationFolder.errorFile(slot.blockNumber);
    in.bandwidthFile = mOperationFolder.throttleFile();
    in.proxyArgument = mProxyObject.proxyArgument();
    in.portArgument = mUserObject.Port();
    in.encodedKey = mUserObject.mEncodedKey();
    // For a sync account the password and server come from the sync details map. A missing key
    // gives an empty string, which the refusal check below catches as a missing value.
    in.password = syncAccount ? syncDetails.value(SyncDetailsKeys::kSyncEncodedPassword).toString()
                              : mUserObject.mEncodedPassword();
    in.cancelFile = mOperationFolder.cancelFile();
    in.tempFolder = mOperationFolder.path();
    in.listFile = slot.listFile;
    in.dataRoot = mDestinationPath;
    in.remoteUser =
        (syncAccount ? SyncDetailsFile::syncUserName(mUserObject.filesUserName()) : mUserObject.UserName()).toLower();
    in.remoteServer =
        syncAccount ? syncDetails.value(SyncDetailsKeys::kRuvoServerIP).toString() : mUserObject.RuvoServerIP();
    in.baseFolder = slot.baseFolder;
    in.backupSourceFolder = mBackupSourceFolder;
    in.relativeOperation = mPerformRelativeOperation;
    in.keepVersions = mShouldBackupVersions;

    // A relaunch (next block or retry) first drops the previous run's error output.
    QFile::remove(in.errorFile);
    // The engine reads this block's own output and error files, the same error file that
    // parseErrorFileforEngine reads after the run.
    engine.setOutDataText(in.outputFile);
    engine.setErrorDataText(in.errorFile);
    // Only sync runs set the parent folder, without its trailing character. reportLine passes it
    // back to progress with each line.
    if (in.mode == SessionEngineVectors::Mode::Sync)
        engine.setMParentFoldePath(removeTrailingCharacter::removeTrailingCharacter(slot.baseFolder));
    mProgress.engineLaunched(slot.index(), firstLaunch);
    // Engine 2 gets the system environment with SHELL set to /bin/sh on its first launch only; its
    // relaunches keep what was set then. Engine 1 gets an empty environment on every launch.
    if (slot.number == 2 && firstLaunch) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("SHELL"), QStringLiteral("/bin/sh"));
        engine.setEnvironment(environment);
    } else if (slot.number == 1) {
        engine.setEnvironment(QProcessEnvironment());
    }

    EngineArguments vector = SessionEngineVectors::build(in);
    // A vector that lacks a value, or an engine that is not there, will not get
    // better by retrying: the session ends on it at once.
    QString refusal = EngineStartFailure::refusal(vector);
    // The executable is checked only when the vector itself raised no refusal, so the first
    // refusal found is the one reported.
    if (refusal.isEmpty() && !QFileInfo(in.executable).isExecutable())
        refusal = EngineStartFailure::launchFailure(in.executable, QStringLiteral("not an executable file"));
    if (!refusal.isEmpty()) {
        mEnd.note(SessionEndCauses::Cause::Critical, refusal);
        stopAll();
        // No engine may be running whose finish would end the session, so finishIfIdle is called
        // here.
        finishIfIdle();
        return;
    }
    // The log line is built before the vector is moved into the engine.
    QLBackupProgressLogger::progressLogger().logInteractiveTrace(
        (firstLaunch ? QStringLiteral("In RuvofireBackupProcessForEngine ")
                     : QStringLiteral("In processloadsharing ")) +
            SessionEngineVectors::loggedCopy(vector.arguments).join(u' '),
        true);
    engine.setArguments(std::move(vector));
    // The run state and the fixed-wait clock start before the process, so that a finish arriving
    // at once finds them set.
    slot.startRun();
    mFixedWaits.engineStarted(slot.number - 1, std::chrono::steady_clock::now());
    engine.startProcess();
    // The elapsed clock starts on the first launch that finds it stopped; relaunches leave it
    // running.
    if (!backupRestoreElapsedTimer.isActive())
        startElapsedClock();
}
