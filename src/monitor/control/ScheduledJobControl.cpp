/*
 * Turns the monitor's menu requests into writes to the daemon's control files: the scheduler
 * status, progress, preferences, pause and state files, via the schedule store. backupNow runs its
 * refusal checks in a fixed order and calls the given item maker only once all of them pass. State
 * that lives across calls is the throttle value replaced by a pause and the last cut-off check,
 * error and firing, so pauseResume and triggerCutOffBackup depend on being called on the same
 * object.
 */
#include "monitor/control/ScheduledJobControl.h"

#include "common/files/ApplicationStatusFile.h"
#include "common/files/TextFile.h"
#include "common/login/StoredLoginDetails.h"
#include "common/login/UserFiles.h"
#include "common/messaging/DistributedNotificationNames.h"
#include "common/scheduler/SchedulerPauseFiles.h"
#include "common/scheduler/SchedulerPreferences.h"
#include "common/scheduler/SchedulerStateFile.h"
#include "common/scheduler/SchedulerStatusFile.h"
#include "common/schedules/ScheduledBackupStatus.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "monitor/logs/MonitorLogger.h"
#include "platform/DistributedNotificationCenter.h"

#include <QFileInfo>
#include <QTimeZone>

ScheduledJobControl::Paths ScheduledJobControl::Paths::fromTexts()
{
    // The progress file's path is itself a localized text.
    return {SchedulerStatusFile::path(), QLLocalizedString(QStringLiteral("SchedulerProgress")),
            SchedulerPreferences::path()};
}

ScheduledJobControl::ScheduledJobControl(TarnixSchedulerController &store, DistributedNotificationCenter *notifications,
                                         Paths paths)
    : mStore(store)
    , mNotifications(notifications)
    , mPaths(std::move(paths))
{}

QString ScheduledJobControl::currentUser() const
{
    // The name the client and the daemon give the account's files and status entries.
    return StoredLoginDetails::lastUserName();
}

bool ScheduledJobControl::isRuvoUser(const QString &userName) const
{
    // Decided only by whether that user's file exists.
    return QFileInfo::exists(UserFiles::path(FileKeys::kRuvoUserDetails, userName));
}

ScheduledJobControl::Answer ScheduledJobControl::backupNow(const MakeImmediateItem &makeItem)
{
    QString message;
    if (!shouldExecuteBackup(&message))
        return {BackupNow::InteractiveRunning, message};
    // With no readable records a left-over state file is removed, so a stale request cannot count
    // as "already scheduled" in the check below; unreadable schedules are treated as empty here.
    if (mStore.tarnixSchedulerDetailsForAllUsers().value_or(QList<TarnixScheduleItem>()).isEmpty())
        SchedulerStateFile::remove(mStore.paths().schedulerState);
    // A one-off job of the user that still waits is the request already: one is enough, however often
    // Backup now is pressed while no daemon runs to take it.
    if (SchedulerStateFile::requestOf(mStore.schedulerState()) != SchedulerStateFile::Request::None ||
        hasWaitingOneOff(currentUser()))
        return {BackupNow::AlreadyScheduled,
                (QLLocalizedString(
                     QStringLiteral("Immediate schedule has already been scheduled. Please try after it completes.")) +
                 u' ' + mStore.daemonStoppedText().value_or(QString()))
                    .trimmed()};
    // The maker runs only after every refusal above; no item with a refusal means the set could
    // not be read, no item without one means no backup set is configured.
    const StoredItem stored = makeItem();
    if (!stored.item && !stored.refusal.isEmpty())
        return {BackupNow::SetUnreadable, stored.refusal};
    if (!stored.item)
        return {BackupNow::NoBackupSet,
                QLLocalizedString(QStringLiteral("Please login to the Tarnix and configure a backup set"))};
    // What the user asked for is a backup: told as not started, and why.
    if (stored.saved.result == TarnixSchedulerController::Saved::HeldBack)
        return {BackupNow::NotSaved, QLLocalizedString(kJobRunsText)};
    // A schedules file that cannot be read is told with what makes it usable again.
    if (!stored.saved.saved())
        return {BackupNow::NotSaved,
                QStringLiteral("The backup was not started: %1")
                    .arg(mStore.archiveError().isEmpty() ? stored.saved.message
                                                         : mStore.archiveErrorText(mStore.archiveError()))};
    // The immediate request is written only after the record was saved; the Scheduled answer
    // carries the left-out text as its message.
    mStore.writeSchedulerState(TarnixSchedulerController::kStateImmediate);
    return {BackupNow::Scheduled, stored.leftOut};
}

bool ScheduledJobControl::hasWaitingOneOff(const QString &userName) const
{
    // Only an Immediate record of this user with no status yet counts; one already in progress
    // does not, and unreadable schedules give false.
    for (const TarnixScheduleItem &record :
         mStore.tarnixSchedulerDetailsForAllUsers().value_or(QList<TarnixScheduleItem>()))
        if (record.frequency() == TarnixScheduleItem::Immediate && record.tarnixUserName() == userName &&
            record.status() == TarnixScheduleItem::NoStatus)
            return true;
    return false;
}

bool ScheduledJobControl::shouldExecuteBackup(QString *message) const
{
    // The status file is created first so the running check has a file to read.
    ApplicationStatusFile::makeIfMissing();
    if (!ScheduledBackupStatus::isBackupNowRunning(currentUser()))
        return true;
    // The message pointer may be null when only the answer is needed.
    if (message)
        *message = QLLocalizedString(
            QStringLiteral("Backup is in progress. Wait till it is complete to begin the backup on this machine."));
    return false;
}

bool ScheduledJobControl::isBackupInProgress() const
{
    // A job of a user with a record runs while the daemon holds its lock, asked as the index gate asks it: the
    // status file, which a set-aside or a kill may have emptied, speaks only where that lock cannot (see
    // ScheduledBackupStatus::isRunningFor), and a killed daemon's entry holds nothing.
    QStringList users;
    // Each user with a record is listed once before the lock check.
    for (const TarnixScheduleItem &record :
         mStore.tarnixSchedulerDetailsForAllUsers().value_or(QList<TarnixScheduleItem>()))
        if (!users.contains(record.tarnixUserName()))
            users.append(record.tarnixUserName());
    return ScheduledBackupStatus::isRunningForAny(users) || ScheduledBackupStatus::isBackupNowRunning(currentUser());
}

QString ScheduledJobControl::showProgress(bool isRestoreProgress) const
{
    // A restore in progress skips the backup check and still posts the progress request.
    if (!isBackupInProgress() && !isRestoreProgress)
        return QLLocalizedString(QStringLiteral("No backup operation is in progress"));
    MonitorLogger::logMonitorTrace(QStringLiteral("Start of showProgress: In MonitorController"));
    // The notification center is optional; without it only the progress file is written, with "1".
    if (mNotifications)
        mNotifications->postNotificationName(DistributedNotificationNames::kShowInteractiveBackupProgress);
    TextFile::write(mPaths.schedulerProgress, QStringLiteral("1"));
    MonitorLogger::logMonitorTrace(QStringLiteral("Exit of showProgress: In MonitorController"));
    return {};
}

void ScheduledJobControl::pauseResume(bool pause)
{
    const SchedulerPauseFiles::Files files = SchedulerPauseFiles::forUser(currentUser());
    // Only a pause that returns a replaced throttle value overwrites the stored one, so pausing
    // twice keeps the first value.
    if (pause) {
        if (std::optional<QString> replaced = SchedulerPauseFiles::pause(files))
            mCurrentThrottleValue = std::move(replaced);
        return;
    }
    // The stored value is passed back, possibly empty, and then forgotten; it lives only in this
    // object, so after a restart resume gets none.
    SchedulerPauseFiles::resume(files, mCurrentThrottleValue);
    mCurrentThrottleValue.reset();
}

bool ScheduledJobControl::isPaused() const
{
    return SchedulerPauseFiles::isPauseRequested(SchedulerPauseFiles::forUser(currentUser()));
}

void ScheduledJobControl::removeAllSchedules(bool disable) const
{
    SchedulerStatusFile::write(disable, mPaths.schedulerStatus);
}

bool ScheduledJobControl::areAllSchedulesDisabled() const
{
    return SchedulerStatusFile::areAllSchedulesDisabled(mPaths.schedulerStatus);
}

std::optional<QString> ScheduledJobControl::usernameOfJobInProgress() const
{
    // Returns the user of the first running record; unreadable schedules count as none running.
    for (const TarnixScheduleItem &record :
         mStore.tarnixSchedulerDetailsForAllUsers().value_or(QList<TarnixScheduleItem>()))
        if (mStore.isRunning(record))
            return record.tarnixUserName();
    return std::nullopt;
}

bool ScheduledJobControl::triggerCutOffBackup(const QDateTime &now)
{
    // The last check time is updated at every call, even when no job runs, so a crossing is always
    // measured from the previous tick.
    const std::optional<QDateTime> lastCheck = std::exchange(mLastCutOffCheck, now);
    const auto user = usernameOfJobInProgress();
    if (!user)
        return false;
    QString error;
    const std::optional<SchedulerPreferences::Settings> settings =
        SchedulerPreferences(mPaths.schedulerPreferences).read(*user, &error);
    if (!settings) {
        // Told once per reason, not at every tick.
        if (std::exchange(mCutOffError, error) != error)
            MonitorLogger::logMonitorTrace(
                QStringLiteral("The cut-off time cannot be read, so no cut-off stops the job: %1").arg(error));
        return false;
    }
    mCutOffError.clear();
    // The stored cut-off is moved into now's time zone before its hour and minute are taken; an
    // invalid time or a switched-off cut-off never fires.
    const QDateTime stored = settings->cutoff.toTimeZone(now.timeZone());
    if (!settings->cutoffOn || !stored.isValid())
        return false;
    // Only the hour and minute count, today.
    const QDateTime cutOff(now.date(), QTime(stored.time().hour(), stored.time().minute()), now.timeZone());
    // With cut-off 18:30 and ticks at 18:29:10 and 18:31:20, the second tick is past the minute
    // but crossed it, so it fires once; a tick at 18:33 neither lies in the minute nor crosses,
    // and mCutOffFired would stop it anyway.
    const bool inItsMinute = cutOff <= now && now < cutOff.addSecs(60);
    const bool crossedSinceLastCheck = lastCheck && *lastCheck < cutOff && cutOff <= now;
    if (mCutOffFired == cutOff || !(inItsMinute || crossedSinceLastCheck))
        return false;
    // Recorded before the write, so a failed write is not retried for the same cut-off; the result
    // is the write's success.
    mCutOffFired = cutOff;
    return mStore.writeSchedulerState(TarnixSchedulerController::kStateCutOff);
}
