/*
 * Drives one index rebuild. startIndexing has the engine write into files in a private temporary
 * folder and starts a ReindexWorker on its own thread. Each block of listing the engine wrapper
 * reports is queued to the worker, and blockRead resumes reading while fewer than
 * kMostBlocksQueued blocks wait. When the engine ends, the worker learns whether the listing can
 * be trusted. Its finished signal stops the thread, drops the folder and tells the delegate, with
 * a failure message first when the main index was kept.
 */
#include "engine/rebuild/DatabaseInitializerController.h"

#include "common/account/BackupModeFile.h"
#include "common/account/SyncDetailsFile.h"
#include "common/files/TXSupportFileManager.h"
#include "engine/command/EngineCommandLines.h"
#include "engine/rebuild/DatabaseInitializerControllerDelegateProtocol.h"
#include "engine/rebuild/ReindexWorker.h"
#include "platform/PrivateFolder.h"

namespace {

// Every failure that fail() passes on is wrapped in this, so each message says the old index
// stays.
const QString kIndexKept = QStringLiteral("The index was not rebuilt, and the previous index is kept: %1");
const QString kNoPrivateFolder = QStringLiteral("no private folder for the engine's files could be made in %1");

}  // namespace

// The index timings go to the worker and the engine timings to the process wrapper.
DatabaseInitializerController::DatabaseInitializerController(DatabaseInitializerTimings timings)
    : mIndexTimings(timings.index)
    , mEngine(this, nullptr, timings.engine)
{
    mWorkerThread.setObjectName(QStringLiteral("index rebuild"));
}

DatabaseInitializerController::~DatabaseInitializerController()
{
    // A rebuild still running is dropped on its own thread, where the worker is deleted as the
    // thread ends: the main index stays as it was. A wait for the merge lock gives up.
    mStopping = true;
    // The wait keeps mStopping, which the worker holds by reference, alive until the worker has
    // been deleted on its thread.
    mWorkerThread.quit();
    mWorkerThread.wait();
}

QString DatabaseInitializerController::userNameForDB() const
{
    const QString account = mUserObject.filesUserName();
    if (BackupModeFile::isAppInBackupMode(account))
        return account;
    return SyncDetailsFile::syncUserName(account);
}

void DatabaseInitializerController::startIndexing()
{
    // A repeat call while an engine, its folder or a worker remains does nothing, so one
    // controller runs one rebuild.
    if (mEngine.isRunning() || mEngineFiles || mWorker)
        return;
    // The engine's files lie in a folder of our own, so no other user can put a link in their place.
    mEngineFiles = PrivateFolder::makeTemporaryFolder(QStringLiteral("reindex"));
    if (!mEngineFiles) {
        // On this path the delegate hears only the failure: no start is announced and no worker is
        // made.
        fail(kNoPrivateFolder.arg(PrivateFolder::temporaryFolder()));
        return;
    }
    const QString outputFile = mEngineFiles->filePath(QStringLiteral("reindexOutput.txt"));
    const QString errorFile = mEngineFiles->filePath(QStringLiteral("reindexError.txt"));
    const QString account = mUserObject.filesUserName();
    mEngine.setArguments(
        EngineCommandLines::indexRebuild(mExecutorPath, mDestinationDrive, outputFile, errorFile,
                                         mBackupMode ? account : SyncDetailsFile::syncUserName(account)));
    mEngine.setOutDataText(outputFile);
    mEngine.setErrorDataText(errorFile);
    mEngine.startProcess();
    if (mDelegateObj)
        mDelegateObj->databaseInitialisationDidStart(this);
    // The worker's queued start is posted before any block, and queued calls to one receiver run
    // in order, so the database is open before the first read.
    startWorker();
}

void DatabaseInitializerController::startWorker()
{
    mWorker = new ReindexWorker(mIndexTimings, mBackupMode, mMpcName, mStopping);
    mWorker->moveToThread(&mWorkerThread);
    // The worker is deleted on its own thread once that thread's loop ends.
    connect(&mWorkerThread, &QThread::finished, mWorker, &QObject::deleteLater);
    // Nothing can take the listing.
    connect(mWorker, &ReindexWorker::startFailed, this, [this] { mEngine.stopProcess(); });
    connect(mWorker, &ReindexWorker::blockRead, this, &DatabaseInitializerController::blockRead);
    connect(mWorker, &ReindexWorker::finished, this, &DatabaseInitializerController::workerFinished);
    mWorkerThread.start();
    const QString indexFolder =
        TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::LDBFolder);
    // The user name is worked out here on the main thread and is captured by value.
    QMetaObject::invokeMethod(
        mWorker, [worker = mWorker, indexFolder, user = userNameForDB()] { worker->start(indexFolder, user); },
        Qt::QueuedConnection);
}

void DatabaseInitializerController::updateProgress(const QString &lines, TarnixProcessLib *)
{
    // Output that arrives with no worker is dropped.
    if (!mWorker)
        return;
    // Counted before queuing, and blockRead takes it back. At 16 queued, takesMoreOutput is false;
    // one read brings the count to 15 and reading resumes.
    ++mBlocksQueued;
    QMetaObject::invokeMethod(
        mWorker, [worker = mWorker, lines] { worker->read(lines); }, Qt::QueuedConnection);
}

void DatabaseInitializerController::blockRead()
{
    if (--mBlocksQueued < kMostBlocksQueued)
        mEngine.readOn();
}

void DatabaseInitializerController::getError(const QString &text, TarnixProcessLib *)
{
    // A single error is enough for reasonToDistrustTheListing to keep the old index.
    ++mEngineErrors;
    // Each error goes to the delegate as it arrives, apart from the final verdict.
    if (mDelegateObj)
        mDelegateObj->databaseInitialisationDidFailWitherror(text);
}

QString DatabaseInitializerController::reasonToDistrustTheListing(const TarnixProcessLib &engine) const
{
    // Reported errors come first; a nonzero termination status is checked only when no error was
    // reported.
    if (mEngineErrors > 0)
        return QStringLiteral("the engine reported errors, so its listing may be incomplete");
    if (engine.terminationStatus() != 0)
        return QStringLiteral("the engine ended before its listing was complete (status %1)")
            .arg(engine.terminationStatus());
    return {};
}

void DatabaseInitializerController::processFinishedOfEngine(TarnixProcessLib *engine)
{
    // After every block of the listing handed over.
    QMetaObject::invokeMethod(
        mWorker, [worker = mWorker, distrust = reasonToDistrustTheListing(*engine)] { worker->finish(distrust); },
        Qt::QueuedConnection);
}

void DatabaseInitializerController::workerFinished(bool replaced, const QString &reasonKept)
{
    // The thread ends once control is back in its loop, and the worker is then deleted.
    mWorkerThread.quit();
    // Removes the engine's output and error files with their folder.
    mEngineFiles.reset();
    mIndexReplaced = replaced;
    // The worker's reason reaches the delegate wrapped in kIndexKept.
    if (!replaced)
        fail(reasonKept);
    // Finish is announced either way, after any failure message.
    if (mDelegateObj)
        mDelegateObj->databaseInitialisationDidFinish(this);
}

void DatabaseInitializerController::fail(const QString &reason)
{
    if (mDelegateObj)
        mDelegateObj->databaseInitialisationDidFailWitherror(kIndexKept.arg(reason));
}
