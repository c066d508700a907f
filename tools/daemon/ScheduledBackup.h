#pragma once

#include "common/account/User.h"
#include "common/delegate/QLApplicationDelegate.h"
#include "session/errors/BackupEndRules.h"
#include "session/manager/IndexManagerQueue.h"
#include "session/manager/RuvoBackupManager.h"
#include "session/manager/RuvoBackupRestoreHandlerProtocol.h"

#include "index/manager/IndexManagerTimings.h"

#include <QDateTime>
#include <QFileInfo>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

class IndexWriterRun;
class PrivateKeyCheck;
class TarnixDBManager;

// One scheduled backup of one account, run through the session layer exactly
// as the client's Backup Now runs it: the account's stored login, its backup
// set, its drive and computer folder, the engine of its account kind; every
// stored file goes to the drive's index, whose journals are merged when the
// run ends. It keeps the run's session log and tells its end once.
class ScheduledBackup : public QObject, private RuvoBackupRestoreHandlerProtocol, private QLApplicationDelegate
{
    Q_OBJECT

public:
    struct Job
    {
        // The account ("username" of the record); its backup set is read through its owner,
        // never from a path the record holds.
        QString userName;
        int scheduleType = 0;  // 0 backup; a restore is not run here
    };

    struct Result
    {
        enum class End
        {
            Completed,
            Canceled,
            Failed
        };
        End end = End::Failed;
        QString message;      // why it failed
        QString leftOut;      // why the selection left a Time Machine list out ("" when it did not)
        QStringList notices;  // the engines' notices about the user's backups, each once
        long successCount = 0;
        long failureCount = 0;
        long syncFileCount = 0;
        long totalCount = 0;
        QString sessionLogPath;
        bool mergeTold = false;          // the end waited for the run's merge, and a failure of it is its own
        bool indexDamaged = false;       // that merge failed as the index is damaged
        bool mergeLeftToOthers = false;  // another program's merge held the index and was left the rows
    };
    using Finished = std::function<void(const Result &)>;

    // The run is the job's as a writer of the account's index, claimed: it checks the drive before the
    // session starts, and ends once the job is over (not owned).
    ScheduledBackup(Job job, IndexWriterRun &run, SessionTimings sessionTimings, IndexManagerTimings indexTimings,
                    Finished finished);
    ~ScheduledBackup() override;

    // Starts the session; a job that cannot start ends at once (Failed, with the reason).
    void start();
    enum class Stop
    {
        Requested,    // "3" or the cut-off "5"
        ProgramEnds,  // the session ends as soon as its engines are gone; its index merges no more
    };
    // The session is cancelled; once it has ended, the daemon's end still stops the merge of its rows,
    // which then wait in journals for the next start, and the job ends cancelled. Asking again is harmless.
    void cancel(Stop stop = Stop::Requested);
    void pause(bool paused);
    bool isPaused() const { return mPaused; }

    // The index manager the run stores into (none when it could not start), for the end of the job's
    // run as a writer of the index (IndexWriterRun::endWhenWritten).
    TarnixDBManager *index() { return mIndex.get(); }
    // The run's index manager, stopped once its end was told: it writes what the run
    // stored and merges it without the run, which may go first. None when the run had none.
    std::unique_ptr<TarnixDBManager> releaseIndex();
    // The index manager of the account's drive, started to merge the journals earlier
    // runs left and stopped at once: it ends when they are merged. None when the
    // account's drive is not attached or holds no index folder of the account.
    // killedInJob: a daemon was killed during a job of the account, so what the job
    // stored may be missing from the index; it is noted beside the index, for the
    // client to rebuild it from the drive.
    static std::unique_ptr<TarnixDBManager> resumeIndex(const QString &userName, IndexManagerTimings timings,
                                                        bool killedInJob = false);

private:
    // Whether the account's drive is attached.
    static bool isAttached(const QString &volume) { return !volume.isEmpty() && QFileInfo(volume).isDir(); }
    // Points the process's file table at the account's index on the drive.
    static void useIndexOn(const QString &userName, const QString &volume);
    // Set-up from the account's stored files; the reason when something is missing.
    std::optional<QString> prepare(QStringList &selection);
    // The session's end, once: a run that stored all it was given first waits for the merge of its rows.
    void finish(Result::End end, const QString &message);
    // The run's rows handed over and merged on a thread of its own, so that the event loop goes on
    // hearing a stop; another program's merge or rebuild that holds the index takes them instead (never
    // waited for: it may hold the index for long). endMergeAwaited follows on the event loop.
    void awaitEndMerge(const QString &message);
    // Why the merge left the rows out of the index tells the end (none when they are in it, or another
    // program takes them); a merge the daemon's end stopped ends the job cancelled.
    void endMergeAwaited(const MergeOutcome &merge, const QString &message);
    // The daemon goes while the end merge is awaited: it stops at its next statement, and its rows wait
    // in journals for the next start.
    void abandonEndMerge();
    // The end as decided: a key the engine refused is first judged by the account service (judgedRefusedKey).
    void conclude(Result::End end, const QString &message, const std::optional<BackupEndRules::IndexRefusal> &refusal);
    // The end's message once a key the engine refused was judged: set aside when the account
    // service refuses it too, kept (and the drive's record told) when the service confirms it.
    QString judgedRefusedKey(const QString &message, bool confirmed);
    // Logs the end and tells it to the session-log list and the job's owner.
    void tellEnd(const QString &message);
    void log(const QString &line, bool flush = false);

    // RuvoBackupRestoreHandlerProtocol
    void operationDidReceiveErrors(const QString &message, const QString &file, SessionDriver *) override;
    void operationStartedRetrying(SessionDriver *) override { log(QStringLiteral("Retrying")); }
    void operationDidFinishSuccessfully(SessionDriver *) override { finish(Result::End::Completed, {}); }
    void operationDidFailWithError(const QString &message, SessionDriver *) override
    {
        finish(Result::End::Failed, message);
    }
    void operationDidFailWithOverQuota(const QString &message) override { finish(Result::End::Failed, message); }
    void operationDidCancel(SessionDriver *) override { finish(Result::End::Canceled, {}); }
    QString mBackupSessionFilePath() const override { return mResult.sessionLogPath; }
    QString mRestoreSessionFilePath() const override { return {}; }

    // QLApplicationDelegate: what the drive's index asks of the account.
    User &userObject() override { return mAccount; }
    bool isAppInBackupMode() const override { return true; }
    QString currentBackupPath() const override { return mDataRoot; }
    void sendSessionLogInformation(const QString &operation, int totalFileCount, int syncFileCount,
                                   const QString &sessionLogFilePath, const QString &duration) override;

    // Hands each stored file to the index manager.
    class IndexQueue : public IndexManagerQueue
    {
    public:
        explicit IndexQueue(ScheduledBackup &owner)
            : mOwner(owner)
        {}

        // The session's end does not wait for the merge: the job's end does (awaitEndMerge), leaving the rows to
        // another program's merge that holds the index, and tells what it finds by the same rule.
        RowsMerge rowsMerge() override { return {}; }

    protected:
        TarnixDBManager *indexManager() override { return mOwner.mIndex.get(); }

    private:
        ScheduledBackup &mOwner;
    };

    Job mJob;
    IndexWriterRun &mRun;
    IndexManagerTimings mIndexTimings;
    Finished mFinished;
    User mAccount;
    QString mComputerFolder;
    QString mDataRoot;
    QString mStartStamp;
    IndexQueue mIndexQueue;
    std::unique_ptr<TarnixDBManager> mIndex;
    std::unique_ptr<RuvoBackupManager> mManager;
    std::unique_ptr<PrivateKeyCheck> mKeyCheck;  // while the service judges a key the engine refused
    std::thread mEndMerge;                       // while the run's end waits for the merge of its rows
    Result mResult;
    bool mEnded = false;
    bool mPaused = false;
    bool mCancelAsked = false;
    bool mProgramEnds = false;  // the daemon ends: the run's rows are merged at its next start
};
