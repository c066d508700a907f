#include "daemon/BackupDaemon.h"

#include "common/schedules/ScheduleArchive.h"
#include "common/schedules/ScheduleDateRules.h"
#include "common/schedules/ScheduledBackupStatus.h"
#include "common/texts/TextKeys.h"

#include "common/account/QuotaStatus.h"
#include "common/backupset/LeftOutList.h"
#include "common/files/ApplicationStatusFile.h"
#include "common/files/RunLocks.h"
#include "common/logging/QLBackupProgressLogger.h"
#include "common/messaging/DesktopNotificationKeys.h"
#include "common/messaging/MessageSendingModule.h"
#include "common/scheduler/SchedulerPauseFiles.h"
#include "common/scheduler/SchedulerStateFile.h"
#include "common/scheduler/SchedulerStatusFile.h"
#include "common/texts/QLLocalizedString.h"
#include "index/IndexHealth.h"
#include "index/manager/IndexWriters.h"
#include "session/errors/BackupEndRules.h"

#include <QSet>

#include <utility>

namespace {

using Request = SchedulerStateFile::Request;

// Every job of the schedules archive; none while it cannot be read.
QList<TarnixScheduleItem> allJobs()
{
    return ScheduleArchive::load(ScheduleArchive::path()).value_or(ScheduleArchive::Contents{}).records;
}

bool isStopOrCutOff(Request request) { return request == Request::Stop || request == Request::CutOff; }

}  // namespace

BackupDaemon::BackupDaemon(Timings timings, Clock clock, MessageSendingModule *messenger, QObject *parent)
    : QObject(parent)
    , mTimings(std::move(timings))
    , mClock(std::move(clock))
    , mMessenger(messenger)
    , mOnceNotices([this](const QString &why, std::function<void(bool)> delivered) {
        send(errorNotice(why), IPCMessageType::DesktopNotification, std::move(delivered));
    })
    , mRetiredIndexes([this](const QString &account, const QString &reason, bool indexDamaged) {
        QMetaObject::invokeMethod(
            this, [this, account, reason, indexDamaged] { tellMergeFailure(account, reason, indexDamaged); },
            Qt::QueuedConnection);
    })
{
    mPoll.setInterval(mTimings.poll);
    connect(&mPoll, &QTimer::timeout, this, &BackupDaemon::tick);
}

BackupDaemon::~BackupDaemon()
{
    if (mRunning)
        mRetiredIndexes.add(mRunning->backup->releaseIndex(), mRunning->userName);
}

void BackupDaemon::start()
{
    trace(QStringLiteral("Daemon started"));
    mWatchingSince = mLastLook = mClock();
    recoverLeftovers();
    resumeIndexMerges();
    mPoll.start();
    tick();
}

void BackupDaemon::stop()
{
    mStopping = true;
    if (!mRunning) {
        finishStopping();
        return;
    }
    if (mRunning->quota) {
        mRunning->quota->abandon(QStringLiteral("the daemon is stopping"));
        return;
    }
    // The scans go on, repeating the cancel, until the job has ended.
    mRunning->cutByProgramEnd = !mRunning->stopAsked;
    mRunning->stopAsked = true;
    mRunning->backup->cancel(ScheduledBackup::Stop::ProgramEnds);
}

void BackupDaemon::recoverLeftovers()
{
    // A daemon killed during a job leaves its "Schedule" entry; one that ended by its own end took it away once
    // the job's rows lay in the drive's journals, leaving only the record In progress, to run again.
    const QString killedInJobOf =
        ApplicationStatusFile::read().value(ApplicationStatusFile::kSchedulerBackupStatusKey).toString();
    QString error;
    const bool done = ScheduleArchive::update(
        ScheduleArchive::path(),
        [this, &killedInJobOf](ScheduleArchive::Contents &contents) {
            bool changed = false;
            for (TarnixScheduleItem &job : contents.records)
                if (job.status() == TarnixScheduleItem::InProgress) {
                    job.setStatus(TarnixScheduleItem::Canceled);  // its daemon ended before it did
                    job.ensureIdentifier();
                    mRerun.insert(job.scheduleIdentifier());
                    if (job.accountName() == killedInJobOf)
                        mKilledInJob.insert(job.accountName());
                    changed = true;
                }
            return changed;
        },
        &error);
    if (!done)
        trace(QStringLiteral("Cannot read the schedules: %1").arg(error));
    // Found before any program clears the entry, so its record is written once, here or by the ledger's look.
    if (!killedInJobOf.isEmpty())
        IndexWriters::scheduledJobInterrupted(killedInJobOf);
    clearScheduleEntry();
}

void BackupDaemon::look(const QDateTime &now)
{
    // A scan late by less than a minute is a busy machine, not a sleep.
    const qint64 longestGap = std::max<qint64>(mTimings.missedAfter.count(), 60) +
                              std::chrono::duration_cast<std::chrono::seconds>(mTimings.poll).count();
    // While a job runs the daemon is watching, however long the job takes.
    // What was missed is said job by job as it is skipped (claimDueJob): a job still in its time runs.
    if (!mRunning && mLastLook.isValid() && mLastLook.secsTo(now) > longestGap) {
        trace(QStringLiteral("No scan since %1: the machine slept or its clock moved")
                  .arg(mLastLook.toString(Qt::ISODate)));
        mWatchingSince = now;
    }
    mLastLook = now;
}

void BackupDaemon::resumeIndexMerges()
{
    QSet<QString> accounts;
    for (const TarnixScheduleItem &job : allJobs())
        accounts.insert(job.accountName());
    for (const QString &account : accounts)
        mRetiredIndexes.add(ScheduledBackup::resumeIndex(account, mTimings.index, mKilledInJob.contains(account)),
                            account);
}

void BackupDaemon::finishStopping()
{
    mPoll.stop();
    mRetiredIndexes.finishNow();
    // The job's end told just before must reach the monitor before the program ends.
    if (mMessenger)
        mMessenger->finishSends();
    emit stopped();
}

void BackupDaemon::tick()
{
    look(mClock());
    if (mRunning) {
        followRunningJob();
    } else if (!mStopping) {
        // A note that the index lacks a job's files, which no folder took when the job ended, is written out
        // once one does: the client started next rebuilds the index by it.
        IndexHealth::writeOutHeldNotes();
        resumeMergesLeft();
        startDueJob();
    }
}

void BackupDaemon::resumeMergesLeft()
{
    // Each merge waits on a thread of its own until the program that held the index lets it go, so
    // that an index on a drive the client never opens again still takes the rows.
    for (const QString &account : std::exchange(mMergesLeft, {}))
        mRetiredIndexes.add(ScheduledBackup::resumeIndex(account, mTimings.index), account);
}

void BackupDaemon::followRunningJob()
{
    if (mRunning->quota)
        return;  // the backup has ended: nothing left to stop or pause
    if (mRunning->stopAsked) {
        mRunning->backup->cancel();  // again at every scan until it ends: an engine started meanwhile stops too
        return;
    }
    const Request request = SchedulerStateFile::request();
    if (isStopOrCutOff(request)) {
        trace(QStringLiteral("%1 for the job of %2")
                  .arg(request == Request::Stop ? "Stop requested" : "Cut-off time reached", mRunning->userName));
        mRunning->stopAsked = true;
        SchedulerStateFile::write(SchedulerStateFile::kIdle);  // the request is taken
        mRunning->backup->cancel();
        return;
    }
    mRunning->backup->pause(SchedulerPauseFiles::holdsTheJob(SchedulerPauseFiles::forUser(mRunning->userName)));
}

void BackupDaemon::startDueJob()
{
    const Request request = SchedulerStateFile::request();
    JobSchedule::Scan scan;
    scan.now = mClock();
    // A request that found its job held by a change of stored items is still asked for.
    scan.immediateRequested = request == Request::Immediate || mImmediateHeld;
    scan.schedulesEnabled = !SchedulerStatusFile::areAllSchedulesDisabled();
    scan.missedAfter = mTimings.missedAfter;
    scan.watchingSince = mWatchingSince;
    scan.rerun = mRerun;
    // A damaged status file may hide the user's own backup: no job starts until it is sound.
    if (!readStatus(scan.now))
        return;
    // Taken before any job shows In progress: the monitor writes a stop once it sees one, and
    // an immediate request cleared after the claim could wipe that stop out. A stale stop
    // (nothing runs) must not end the next job either.
    if (scan.immediateRequested || isStopOrCutOff(request))
        SchedulerStateFile::write(SchedulerStateFile::kIdle);

    DueClaim due;
    QString error;
    bool unread = false;
    const bool read = ScheduleArchive::update(
        ScheduleArchive::path(),
        [&](ScheduleArchive::Contents &contents) { return claimDueJob(contents.records, scan, due); }, &error, &unread);
    // Told once for each refusal, not at every scan while it lasts: no job runs until it is mended.
    if (!read) {
        if (error != mArchiveRefusal)
            trace(QStringLiteral("Cannot use the schedules: %1").arg(error));
        mOnceNotices.give(kSchedulesCause,
                          unread ? ScheduleArchive::unreadableText(ScheduleArchive::path(), error)
                                 : QStringLiteral("Scheduled backups do not run: the schedules file cannot be "
                                                  "written (%1).")
                                       .arg(error));
    } else {
        mOnceNotices.forget(kSchedulesCause);
    }
    mArchiveRefusal = read ? QString() : error;
    if (!due.claimError.isEmpty() && due.claimError != mClaimRefusal)
        trace(QStringLiteral("No job starts: the status file cannot name it: %1").arg(due.claimError));
    mClaimRefusal = due.claimError;
    noteHeldByChange(due.heldByChange);
    noteJobLocksHeld(due.lockHeldElsewhere);
    std::optional<TarnixScheduleItem> &claimed = due.job;
    mImmediateHeld = !claimed && scan.immediateRequested && !due.heldByChange.isEmpty();
    // A job named in the status plist whose record could not be marked In progress does not run.
    if (claimed && !read) {
        endJob(*due.run, nullptr);
        claimed.reset();
    }
    if (!claimed)
        return;

    mRunning = std::make_unique<RunningJob>();
    mRunning->identity = claimed->scheduleIdentifier();
    mRunning->userName = claimed->accountName();
    mRunning->notify = due.notify;
    mRunning->oneOff = claimed->frequency() == TarnixScheduleItem::Immediate;
    mRunning->run = std::move(due.run);
    trace(QStringLiteral("Starting the scheduled backup of %1").arg(mRunning->userName));
    QLBackupProgressLogger::progressLogger().logDaemonSession(
        QStringLiteral("Scheduled backup of %1 started").arg(mRunning->userName), true);
    due.startLock.reset();  // a change that begins now finds the job named
    send(IPCMessage::kRunStart, IPCMessageType::ClientRunState);
    send(QLLocalizedString(TextKeys::kScheduledBackupInProgress), IPCMessageType::ToolTip);
    mRunning->backup = std::make_unique<ScheduledBackup>(
        ScheduledBackup::Job{mRunning->userName, claimed->scheduleType()}, *mRunning->run, mTimings.session,
        mTimings.index, [this](const ScheduledBackup::Result &result) { jobEnded(result); });
    mPoll.setInterval(std::min(mTimings.poll, mTimings.runningPoll));
    mRunning->backup->start();
}

bool BackupDaemon::claimDueJob(QList<TarnixScheduleItem> &records, JobSchedule::Scan &scan, DueClaim &due)
{
    bool changed = false;
    while (const auto pick = JobSchedule::pickNext(records, scan)) {
        TarnixScheduleItem &job = records[pick->index];
        if (pick->kind == JobSchedule::Pick::SkipMissed) {
            const QDateTime missed = job.scheduleTime();
            const auto next = ScheduleDateRules::advance(job, scan.now);
            trace(QStringLiteral("Missed the job of %1 at %2; next run %3")
                      .arg(job.username(), missed.toString(Qt::ISODate),
                           next ? next->toString(Qt::ISODate) : QStringLiteral("none")));
            if (!next)
                return changed;  // not a repeating job: nothing to move on
            changed = true;
            continue;
        }
        // A change of the account's stored items, the user's own backup or a job of the account in another
        // daemon holds it.
        auto run = std::make_unique<IndexWriterRun>(IndexWriterRun::Writer::ScheduledJob);
        IndexWriterRun::Claim claim = run->claim(job.accountName());
        if (claim.heldByChange) {
            due.heldByChange.insert(job.accountName(), claim.error);
            scan.busyUsers.insert(job.accountName());
            continue;
        }
        if (!claim.claimed) {
            due.claimError = claim.error;
            if (!claim.heldBy.isEmpty())
                scan.busyUsers.insert(job.accountName());
            if (claim.lockHeldElsewhere)
                due.lockHeldElsewhere.insert(job.accountName());
            if (due.claimError.isEmpty())
                continue;
            return changed;  // the status plist cannot be written: no job starts at this scan
        }
        if (!claim.cleared.isEmpty())
            trace(QStringLiteral("The status file named %1; the entry is cleared").arg(claim.cleared));
        due.startLock = std::move(claim.changeHold);
        due.run = std::move(run);
        job.ensureIdentifier();
        job.setStatus(TarnixScheduleItem::InProgress);
        mRerun.remove(job.scheduleIdentifier());
        due.job = job;
        due.notify = coverJobsDueWith(records, *due.job, scan) || due.job->displayDesktopNotification();
        // A one-off job runs once, whenever it was asked for: its time becomes the moment its run starts, so
        // that the Scheduler's list tells when it ran, not when it was asked for.
        if (job.frequency() == TarnixScheduleItem::Immediate)
            job.setScheduleTime(scan.now);
        return true;
    }
    return changed;
}

bool BackupDaemon::coverJobsDueWith(QList<TarnixScheduleItem> &records, const TarnixScheduleItem &started,
                                    const JobSchedule::Scan &scan)
{
    // One backup of the account's set serves every timed job of it due at the same moment: each would
    // store the same files again, one after the other.
    bool notify = false;
    for (const qsizetype other : JobSchedule::dueWith(records, started, scan)) {
        TarnixScheduleItem &job = records[other];
        notify = notify || job.displayDesktopNotification();
        const QDateTime due = job.scheduleTime();
        const auto next = ScheduleDateRules::advance(job, scan.now);
        trace(QStringLiteral("The job of %1 due at %2 is served by the backup starting now; next run %3")
                  .arg(job.username(), due.toString(Qt::ISODate),
                       next ? next->toString(Qt::ISODate) : QStringLiteral("none")));
    }
    return notify;
}

std::optional<QVariantMap> BackupDaemon::readStatus(const QDateTime &now)
{
    QString damage;
    std::optional<QVariantMap> status = ApplicationStatusFile::entries(&damage);
    if (status) {
        mStatusHeldSince = QDateTime();
        mOnceNotices.forget(kStatusCause);
        mOnceNotices.forget(kStatusAsideCause);
        return status;
    }
    // A status file that cannot be read may hide the user's own Backup Now: no job starts at this
    // scan. Its next writer (Backup Now, this daemon's own entry) starts it anew; when none has by
    // the next poll, the daemon sets it aside itself, so the jobs are not held for good. Either names
    // again every account whose Backup Now lock a client holds. Whatever stands there is moved aside,
    // never opened; only a move the folder refuses leaves it, and that is told with what clears it.
    const QString held =
        QStringLiteral("Scheduled backups are held: the backup status file cannot be read (%1). Unless a backup "
                       "rewrites it first, the scheduler moves it aside at its next check, naming every backup still "
                       "running; should that fail, you are told what clears it.")
            .arg(damage);
    mOnceNotices.give(kStatusCause, held);
    if (!mStatusHeldSince.isValid()) {
        mStatusHeldSince = now;
        trace(held);
        return std::nullopt;
    }
    if (mStatusHeldSince.msecsTo(now) < mTimings.poll.count())
        return std::nullopt;
    QString error;
    if (!ApplicationStatusFile::setAsideIfDamaged(&error)) {
        const QString stays =
            QStringLiteral("Scheduled backups stay held: the backup status file cannot be set aside: %1").arg(error);
        if (!mStatusMendFailed)
            trace(stays);
        mOnceNotices.give(kStatusAsideCause, stays);
        mStatusMendFailed = true;
        return std::nullopt;
    }
    trace(QStringLiteral("The damaged status file was kept as \"<file>.damaged\" and started anew"));
    mStatusHeldSince = QDateTime();
    mStatusMendFailed = false;
    return ApplicationStatusFile::entries();
}

void BackupDaemon::noteHeldByChange(const QMap<QString, QString> &held)
{
    for (auto it = held.begin(); it != held.end(); ++it)
        if (!mHeldByChange.contains(it.key()) || mHeldByChange.value(it.key()) != it.value())
            trace(it.value().isEmpty()
                      ? QStringLiteral("The job of %1 waits while its stored items are changed").arg(it.key())
                      : QStringLiteral("The job of %1 waits: whether its stored items are changed cannot be "
                                       "told (%2)")
                            .arg(it.key(), it.value()));
    mHeldByChange = held;
}

void BackupDaemon::noteJobLocksHeld(const QSet<QString> &held)
{
    for (const QString &account : held - mJobLocksHeld)
        trace(ScheduledBackupStatus::jobLockHeldElsewhereText(account));
    // Told once while the hold lasts: a scan at which no job of the account was due (a Backup now asked
    // for before its time) does not end it, only the lock let go does.
    const RunLocks jobLocks = RunLocks::scheduledJobs(ApplicationStatusFile::path());
    QSet<QString> stillHeld = mJobLocksHeld;
    stillHeld.removeIf([&](const QString &account) {
        return !held.contains(account) && jobLocks.holder(account) != RunLocks::Holder::Running;
    });
    stillHeld.unite(held);
    for (const QString &account : stillHeld)
        mOnceNotices.give(kJobLockCause + account, ScheduledBackupStatus::jobLockHeldElsewhereText(account));
    for (const QString &account : mJobLocksHeld - stillHeld)
        mOnceNotices.forget(kJobLockCause + account);
    mJobLocksHeld = stillHeld;
}

void BackupDaemon::jobEnded(const ScheduledBackup::Result &result)
{
    const QDateTime now = mClock();
    mLastLook = now;
    // The archive knows no failed status: a failed run is Canceled, marked as failed for the list.
    const int status = result.end == ScheduledBackup::Result::End::Completed ? TarnixScheduleItem::Completed
                                                                             : TarnixScheduleItem::Canceled;
    const QString identity = mRunning->identity;
    // The job runs until its rows are in finished journals of the drive: an operation on stored items
    // that the client lets through once the entry is gone finds them waiting, never only in this
    // memory, and never in a journal being renamed as the client looks (a second sign beside the name).
    // When the daemon is ending they are written at once, and merged at its next start.
    endJob(*mRunning->run, mRunning->backup->index());  // before the record's end: whoever sees it finds no job
    // A job the daemon's own end cut short stays In progress, as a killed daemon's does: the next start runs it
    // again, and the monitor tells it interrupted meanwhile.
    const bool runsAgain = mRunning->cutByProgramEnd && result.end == ScheduledBackup::Result::End::Canceled;
    QString error;
    if (!runsAgain && !ScheduleArchive::update(
                          ScheduleArchive::path(),
                          [&](ScheduleArchive::Contents &contents) {
                              for (TarnixScheduleItem &job : contents.records)
                                  if (job.scheduleIdentifier() == identity) {
                                      job.setStatus(status);
                                      job.setLastRunFailed(result.end == ScheduledBackup::Result::End::Failed);
                                      ScheduleDateRules::advance(job, now);
                                      return true;
                                  }
                              return false;  // deleted meanwhile
                          },
                          &error))
        trace(QStringLiteral("Cannot record the end of the job of %1: %2").arg(mRunning->userName, error));

    static const char *const endWords[] = {"completed", "cancelled", "failed"};
    const QString summary =
        QStringLiteral("Scheduled backup of %1 %2: %3 backed up, %4 failed%5")
            .arg(mRunning->userName, QLatin1String(endWords[int(result.end)]))
            .arg(result.successCount)
            .arg(result.failureCount)
            .arg(result.message.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(result.message));
    trace(summary);
    QLBackupProgressLogger::progressLogger().logDaemonSession(summary, true);

    // Left to another program's merge, which may end without taking them: merged again at the next idle poll.
    if (result.mergeLeftToOthers)
        mMergesLeft.insert(mRunning->userName);
    // The session is still on the stack that told its end: it goes once that has unwound.
    QTimer::singleShot(0, this, [this, result] {
        // Its merge goes on away from the loop.
        mRetiredIndexes.add(mRunning->backup->releaseIndex(), mRunning->userName,
                            result.mergeTold ? RetiredIndexes::Failure::Told : RetiredIndexes::Failure::ToTell);
        refreshQuota(result);
    });
}

void BackupDaemon::tellMergeFailure(const QString &account, const QString &reason, bool indexDamaged)
{
    const QString why = QStringLiteral("The index of the backup drive of %1 was not brought up to date: %2.")
                            .arg(account, BackupEndRules::mergeRefusalText(reason, indexDamaged));
    tell(why);
}

void BackupDaemon::refreshQuota(const ScheduledBackup::Result &result)
{
    mRunning->quota = std::make_unique<QuotaRefresh>(
        mRunning->userName, [this, result](const QuotaRefresh::Outcome &quota) { tellEnd(result, quota); });
    if (mStopping)
        mRunning->quota->abandon(QStringLiteral("the daemon is stopping"));
    else
        mRunning->quota->start(mTimings.quotaAnswer);
}

void BackupDaemon::tellEnd(const ScheduledBackup::Result &result, const QuotaRefresh::Outcome &quota)
{
    if (!quota.failure.isEmpty())
        trace(QStringLiteral("The quota of %1 was not measured after the job (%2): the notification shows the "
                             "stored figures")
                  .arg(mRunning->userName, quota.failure));
    send(notification(result, quota.quota), IPCMessageType::DesktopNotification);
    send(IPCMessage::kRunTerminate, IPCMessageType::ClientRunState);

    // The quota run is still on the stack that told its end.
    QTimer::singleShot(0, this, [this] {
        mRunning.reset();
        mPoll.setInterval(mTimings.poll);
        emit jobFinished();
        if (mStopping)
            finishStopping();
    });
}

QString BackupDaemon::failureText(const ScheduledBackup::Result &result, bool oneOff)
{
    const QString reason = BackupEndRules::failureReason(result.failureCount, result.message);
    const QString failed = oneOff ? QStringLiteral("The backup failed") : QStringLiteral("The scheduled backup failed");
    return reason.isEmpty() ? failed + u'.' : QStringLiteral("%1: %2").arg(failed, reason);
}

QVariantMap BackupDaemon::notification(const ScheduledBackup::Result &result,
                                       const std::optional<QuotaStatus::Quota> &quota) const
{
    const QString user = mRunning->userName;
    QVariantMap payload = QuotaStatus::constructDetailsforDesktopNotificationWindowForUser(
        user, quota, QuotaStatus::getPlanForUser(user));
    payload.insert(DesktopNotificationKeys::kSuccessCount, QString::number(result.successCount));
    payload.insert(DesktopNotificationKeys::kSyncFileCount, QString::number(result.syncFileCount));
    payload.insert(DesktopNotificationKeys::kFailureCount, QString::number(result.failureCount));
    payload.insert(DesktopNotificationKeys::kTotalCount, QString::number(result.totalCount));
    payload.insert(DesktopNotificationKeys::kSessionLogPath, result.sessionLogPath);
    if (result.end == ScheduledBackup::Result::End::Canceled)
        payload.insert(DesktopNotificationKeys::kErrorMessage,
                       mRunning->cutByProgramEnd ? kCutByProgramEndText
                                                 : QStringLiteral("The scheduled backup was stopped."));
    else if (result.end == ScheduledBackup::Result::End::Failed)
        payload.insert(DesktopNotificationKeys::kErrorMessage, failureText(result, mRunning->oneOff));
    // What the selection left out, and what the engines noticed about the user's backups, is told at every
    // end: beside the error, else in place of the next job.
    const QString &key = payload.contains(DesktopNotificationKeys::kErrorMessage)
                             ? DesktopNotificationKeys::kErrorMessage
                             : DesktopNotificationKeys::kStatusMessage;
    if (!result.leftOut.isEmpty())
        payload.insert(key, LeftOutList::withLeftOut(payload.value(key).toString(), result.leftOut));
    if (!result.notices.isEmpty()) {
        const QString told = payload.value(key).toString();
        payload.insert(key, (told.isEmpty() ? QString() : told + QStringLiteral("\n\n")) + result.notices.join(u'\n'));
    }
    if (!mRunning->notify)
        payload.insert(DesktopNotificationKeys::kShouldForceHide, QStringLiteral("YES"));

    const QList<TarnixScheduleItem> jobs = allJobs();
    const auto next = ScheduleDateRules::nextScheduledItem(jobs, mClock());
    payload.insert(DesktopNotificationKeys::kNextScheduledItem, next ? jobs[*next].scheduleTimeString() : QString());
    return payload;
}

void BackupDaemon::clearScheduleEntry()
{
    if (!ApplicationStatusFile::setEntry(ApplicationStatusFile::kSchedulerBackupStatusKey, QString()))
        trace(QStringLiteral("Cannot write the status file"));
}

void BackupDaemon::endJob(IndexWriterRun &run, TarnixDBManager *index)
{
    QString error;
    if (!run.endWhenWritten(index, mStopping, &error))
        trace(QStringLiteral("Cannot write the status file: %1").arg(error));
}

void BackupDaemon::send(const QVariant &payload, IPCMessageType type, std::function<void(bool delivered)> delivered)
{
    if (mMessenger)
        mMessenger->sendIPCMessage(payload, type, false, std::move(delivered));
}

void BackupDaemon::trace(const QString &line) const
{
    QLBackupProgressLogger::progressLogger().logDaemonTrace(line, true);
}

void BackupDaemon::tell(const QString &why)
{
    trace(why);
    send(errorNotice(why), IPCMessageType::DesktopNotification);
}

QVariantMap BackupDaemon::errorNotice(const QString &why) { return {{DesktopNotificationKeys::kErrorMessage, why}}; }
