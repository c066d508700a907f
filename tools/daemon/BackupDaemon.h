#pragma once

#include "daemon/JobSchedule.h"
#include "daemon/OnceNotices.h"
#include "daemon/QuotaRefresh.h"
#include "daemon/RetiredIndexes.h"
#include "daemon/ScheduledBackup.h"

#include "platform/SidecarLock.h"

#include "common/messaging/IPCMessageType.h"
#include "index/manager/IndexManagerTimings.h"
#include "index/manager/IndexWriterRun.h"
#include "session/manager/SessionTimings.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class MessageSendingModule;

// The backup daemon of one user: it scans the schedules archive and the
// control files every poll, starts the job that is due (one at a time), hands
// on stop and pause requests to it, and when it ends sets the record's status,
// advances a repeating job's time, measures the account's quota and tells the monitor.
class BackupDaemon : public QObject
{
    Q_OBJECT

public:
    struct Timings
    {
        std::chrono::milliseconds poll{5000};
        // While a job runs, the time between two looks at the stop and pause requests
        // (at most the poll): a stop the user asked for acts at once.
        std::chrono::milliseconds runningPoll{500};
        std::chrono::seconds missedAfter{120};
        // How long the quota query after a job may take (the engine's own limit is 30 s).
        std::chrono::milliseconds quotaAnswer{60000};
        SessionTimings session;
        IndexManagerTimings index;
    };
    using Clock = std::function<QDateTime()>;

    // The messenger may be null (no monitor to tell); it is not owned.
    BackupDaemon(Timings timings, Clock clock, MessageSendingModule *messenger, QObject *parent = nullptr);
    ~BackupDaemon() override;

    // Marks records left In progress by a daemon that died as cancelled, resumes the
    // merges of the records' indexes that earlier runs left, then scans every poll.
    void start();
    // Stops scanning and cancels the running job; `stopped` follows once nothing runs
    // and the indexes have written what they hold (their merges wait for the next start).
    // A job cut short so stays In progress and runs again at the next start.
    void stop();
    // One scan; the poll timer calls it.
    void tick();
    bool isRunningJob() const { return bool(mRunning); }

    // What the notification of a job cut short by the daemon's end says.
    static inline const QString kCutByProgramEndText =
        QStringLiteral("The scheduled backup was interrupted because the backup scheduler stopped (a logout or a "
                       "shutdown). It runs again when the scheduler next starts.");

signals:
    void jobFinished();
    void stopped();

private:
    struct RunningJob
    {
        QString identity;
        QString userName;  // the account's login name, the name of its files
        bool notify = false;
        bool stopAsked = false;
        bool cutByProgramEnd = false;         // stopped by the daemon's own end (SIGTERM, a logout), not by a request
        bool oneOff = false;                  // a job that runs once (Backup now), not on a schedule
        std::unique_ptr<IndexWriterRun> run;  // the "Schedule" entry and the job's lock, until the job's end
        std::unique_ptr<ScheduledBackup> backup;
        std::unique_ptr<QuotaRefresh> quota;  // once the backup has ended
    };

    void recoverLeftovers();
    // Notes the moment of a scan; a gap far longer than a poll means the
    // machine slept (or the daemon was held, or the clock moved): what came due in it is missed.
    void look(const QDateTime &now);
    void resumeIndexMerges();
    // At an idle poll: the merges of the accounts whose job left its rows to another program's merge.
    void resumeMergesLeft();
    void finishStopping();
    void followRunningJob();
    void startDueJob();
    // What a scan's claim found, under the schedules archive's lock.
    struct DueClaim
    {
        std::optional<TarnixScheduleItem> job;  // the job claimed: In progress and named in the status plist
        std::unique_ptr<IndexWriterRun> run;    // its entry and lock, when claimed
        std::optional<SidecarLock> startLock;   // held until the job is named in the status plist
        QMap<QString, QString> heldByChange;    // by account: why its jobs wait ("" while a change runs)
        QSet<QString> lockHeldElsewhere;        // accounts whose job lock another program holds
        QString claimError;                     // why the status plist could not name the job
        bool notify = false;                    // the job, or one it serves, asks for a desktop notification
    };
    // Picks the due job and claims it, skipping missed ones and those a change or the user's own backup
    // holds; answers whether the records changed.
    bool claimDueJob(QList<TarnixScheduleItem> &records, JobSchedule::Scan &scan, DueClaim &due);
    // Moves on the account's other timed jobs due at the same moment as the one that starts: it serves them.
    // Answers whether one of them asks for a desktop notification, which the run then gives.
    bool coverJobsDueWith(QList<TarnixScheduleItem> &records, const TarnixScheduleItem &started,
                          const JobSchedule::Scan &scan);
    // The status file's entries; none while it cannot be read (this scan starts no job).
    std::optional<QVariantMap> readStatus(const QDateTime &now);
    // Traces each account whose jobs a change of its stored items newly holds (by account: why, "" for a change).
    void noteHeldByChange(const QMap<QString, QString> &held);
    // Tells each account whose due job waits for the job lock another program holds, once while it lasts.
    void noteJobLocksHeld(const QSet<QString> &held);
    void jobEnded(const ScheduledBackup::Result &result);
    // A merge after a job's end (or of journals earlier runs left) that left rows out of the account's
    // index: traced and told in the monitor, as a job's own merge that failed is.
    void tellMergeFailure(const QString &account, const QString &reason, bool indexDamaged);
    void refreshQuota(const ScheduledBackup::Result &result);
    void tellEnd(const ScheduledBackup::Result &result, const QuotaRefresh::Outcome &quota);
    // At the start: the entry a daemon killed during a job left.
    void clearScheduleEntry();
    // A job's end (or a claim whose record could not be marked, without an index): once what the job stored
    // lies in finished journals of the drive, its entry removed, then its lock let go. When the daemon is
    // ending, they are written at once, and merged at its next start.
    void endJob(IndexWriterRun &run, TarnixDBManager *index);
    QVariantMap notification(const ScheduledBackup::Result &result,
                             const std::optional<QuotaStatus::Quota> &quota) const;
    // A failed job's notice: why it failed, as Backup Now tells it. A one-off job (the tray's Backup now)
    // is told as a backup, a timed one as a scheduled backup.
    static QString failureText(const ScheduledBackup::Result &result, bool oneOff);
    void send(const QVariant &payload, IPCMessageType type, std::function<void(bool delivered)> delivered = {});
    void trace(const QString &line) const;
    // Traced, and told the monitor as an error notice.
    void tell(const QString &why);
    // The error notice's payload.
    static QVariantMap errorNotice(const QString &why);

    Timings mTimings;
    Clock mClock;
    MessageSendingModule *mMessenger;
    QTimer mPoll;
    // What is told once while it lasts, by cause: the schedules file's refusal, the status file's (held, and
    // not set aside) and each account's job lock held elsewhere.
    OnceNotices mOnceNotices;
    static inline const QString kSchedulesCause = QStringLiteral("schedules");
    static inline const QString kStatusCause = QStringLiteral("status");
    static inline const QString kStatusAsideCause = QStringLiteral("status set aside");
    static inline const QString kJobLockCause = QStringLiteral("job lock of ");
    RetiredIndexes mRetiredIndexes;  // ended jobs' indexes finishing their merges; outlives mRunning
    std::unique_ptr<RunningJob> mRunning;
    QDateTime mWatchingSince;
    QDateTime mStatusHeldSince;      // the scan that first found the status file damaged
    bool mStatusMendFailed = false;  // traced once while the damaged status file cannot be set aside
    QString mArchiveRefusal;         // the schedules archive's refusal, traced once while it lasts
    QString mClaimRefusal;           // why the status file could not name a job, traced once while it lasts
    QDateTime mLastLook;
    QSet<QString> mRerun;
    QSet<QString> mKilledInJob;            // accounts whose job an earlier daemon left In progress
    QSet<QString> mMergesLeft;             // accounts whose job left its rows to another program's merge
    QMap<QString, QString> mHeldByChange;  // as the last scan found them
    QSet<QString> mJobLocksHeld;           // as the last scan found them
    bool mImmediateHeld = false;           // an immediate request whose job a change held
    bool mStopping = false;
};
