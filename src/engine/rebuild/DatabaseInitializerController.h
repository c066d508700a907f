#pragma once

#include "common/account/User.h"
#include "engine/command/TarnixProcessLib.h"
#include "engine/command/TarnixProcessLibController.h"
#include "index/IndexTimings.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <memory>

class DatabaseInitializerControllerDelegateProtocol;

// The waits of a rebuild: the engine run's and the index's.
struct DatabaseInitializerTimings
{
    TarnixProcessLibTimings engine;
    IndexTimings index;
};
class ReindexWorker;

// Rebuilds the index of one user from what is really stored on the drive:
// the engine lists every stored item ("--expressdb-recreate"), the listed
// files go into a fresh re-index database folder by folder, and when the
// engine has ended with a complete listing the rebuilt index replaces the
// main one. A rebuild whose engine reported errors or died, whose listing
// held lines that could not be read, or that could not be written, leaves
// the main index as it was. Started once. Lives on the main thread and tells
// its delegate there; the database work runs on a thread of its own
// (ReindexWorker), so the window goes on drawing and answering meanwhile.
// Destroyed before its end, the rebuild is dropped and the main index kept.
class DatabaseInitializerController : public QObject, public TarnixProcessLibController
{
    Q_OBJECT

public:
    explicit DatabaseInitializerController(DatabaseInitializerTimings timings = {});
    ~DatabaseInitializerController() override;

    void setUser(const User &user) { mUserObject = user; }
    User &userInfo() { return mUserObject; }
    // The user's data root on the drive: "<volume>/TarnixVidezud/<user>".
    void setDestinationDrive(const QString &dataRoot) { mDestinationDrive = dataRoot; }
    const QString &rootPath() const { return mDestinationDrive; }
    // The computer folder; the listing names each item's own, so the rebuild does not read it.
    void setMpcName(const QString &computerFolder) { mMpcName = computerFolder; }
    void setMExecutorPath(const QString &path) { mExecutorPath = path; }
    void setMBackupMode(bool backupMode) { mBackupMode = backupMode; }
    // Not owned.
    void setDelegate(DatabaseInitializerControllerDelegateProtocol *delegate) { mDelegateObj = delegate; }

    void startIndexing();
    // After the finish: whether the rebuilt index is now the main index.
    bool indexWasReplaced() const { return mIndexReplaced; }

    // The engine wrapper's callbacks.
    void updateProgress(const QString &lines, TarnixProcessLib *engine) override;
    void getError(const QString &text, TarnixProcessLib *engine) override;
    void processFinishedOfEngine(TarnixProcessLib *engine) override;
    // No more of the listing is read while the worker has this many blocks still to write.
    bool takesMoreOutput() const override { return mBlocksQueued < kMostBlocksQueued; }

    static constexpr int kMostBlocksQueued = 16;

private:
    // The account's name in backup mode, the sync user's in sync mode; empty when unknown.
    QString userNameForDB() const;
    // Starts the worker's thread and has it open the re-index database.
    void startWorker();
    // Why the engine's listing may be incomplete; empty when it is not.
    QString reasonToDistrustTheListing(const TarnixProcessLib &engine) const;
    void blockRead();
    void workerFinished(bool replaced, const QString &reasonKept);
    void fail(const QString &reason);

    User mUserObject;
    DatabaseInitializerControllerDelegateProtocol *mDelegateObj = nullptr;
    QString mDestinationDrive;
    QString mMpcName;
    QString mExecutorPath;
    bool mBackupMode = true;

    const IndexTimings mIndexTimings;
    TarnixProcessLib mEngine;
    std::unique_ptr<QTemporaryDir> mEngineFiles;
    QThread mWorkerThread;
    // Made at the start; lives on mWorkerThread and is deleted there when the thread ends, after
    // which nothing is handed to it any more.
    ReindexWorker *mWorker = nullptr;
    std::atomic<bool> mStopping{false};
    int mBlocksQueued = 0;  // handed to the worker and not yet read
    int mEngineErrors = 0;
    bool mIndexReplaced = false;
};
