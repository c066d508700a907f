#pragma once

#include "monitor/schedules/TarnixSchedulerController.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class DistributedNotificationCenter;

// What the status menu writes to steer the backup daemon: Backup now, pause
// and resume of the running job, disabling all jobs, the progress request and
// the cut-off time. Each operation answers the message the menu shows, if any;
// the files it writes are small UTF-8 texts and plists, replaced whole.
class ScheduledJobControl
{
public:
    struct Paths
    {
        QString schedulerStatus;       // SchedulerStatusFile::path(): "0" all disabled, "1" enabled
        QString schedulerProgress;     // "SchedulerProgress": "1" when the user asks to see progress
        QString schedulerPreferences;  // SchedulerPreferences::path(): per user, the cut-off settings

        static Paths fromTexts();
    };

    // What Backup now tells while a scheduled job runs: its record is not stored meanwhile.
    static inline const QString kJobRunsText = QStringLiteral(
        "The backup was not started: a scheduled backup is in progress. Choose Backup now again when it has finished.");

    // Backup now's ends.
    enum class BackupNow
    {
        Scheduled,
        AlreadyScheduled,
        NoBackupSet,
        SetUnreadable,
        NotSaved,
        InteractiveRunning
    };
    struct Answer
    {
        BackupNow result;
        QString message;  // shown to the user; empty for none (when scheduled, what the selection left out)
    };
    // Makes and stores the immediate record (the schedule store's Backup now):
    // none without a backup set, or with the refusal when the set cannot be read;
    // the store's outcome tells whether it was saved.
    struct StoredItem
    {
        std::optional<TarnixScheduleItem> item;
        TarnixSchedulerController::SaveOutcome saved;
        QString refusal;
        QString leftOut;  // what the selection left out, with the reason
    };
    using MakeImmediateItem = std::function<StoredItem()>;

    ScheduledJobControl(TarnixSchedulerController &store, DistributedNotificationCenter *notifications,
                        Paths paths = Paths::fromTexts());

    // The logged-in user of the last-user login plist ("TarnixUsername"; the second brand's "Username").
    QString currentUser() const;
    bool isRuvoUser(const QString &userName) const;

    Answer backupNow(const MakeImmediateItem &makeItem);
    // Creates the status plist when missing; false, with the modal message, while the user's interactive backup runs.
    bool shouldExecuteBackup(QString *message = nullptr) const;
    bool isBackupInProgress() const;
    // The progress request: "1" to the progress file and the notification; the message when nothing runs.
    QString showProgress(bool isRestoreProgress) const;

    // Pause: "-1" to both throttle files (the value they held kept, also on
    // disk, for the resume) and "1" to pause.txt. Resume: the kept value back
    // (both throttle files removed when there was none: no limit) and "0".
    void pauseResume(bool pause);
    // The current user's pause.txt reads "1".
    bool isPaused() const;
    // "0" (disable) or "1" to the status file.
    void removeAllSchedules(bool disable) const;
    bool areAllSchedulesDisabled() const;
    // The pause and stop items are enabled exactly while a scheduled job runs.
    bool enableDisableManageSubMenus() const { return mStore.isScheduleBackupInProgress(); }

    // The user of the running scheduled job; none when none runs.
    std::optional<QString> usernameOfJobInProgress() const;
    // Writes the cut-off request "5" once when the running job's user has a
    // cut-off time and it has come: during its minute, or since the last check
    // when a check was missed. A job started later that day runs on.
    bool triggerCutOffBackup(const QDateTime &now);

private:
    // Whether a one-off job of the user waits to run: it has not begun yet.
    bool hasWaitingOneOff(const QString &userName) const;

    TarnixSchedulerController &mStore;
    DistributedNotificationCenter *mNotifications;
    Paths mPaths;
    std::optional<QString> mCurrentThrottleValue;
    std::optional<QDateTime> mLastCutOffCheck;
    QDateTime mCutOffFired;  // the cut-off moment last acted on
    QString mCutOffError;    // why the cut-off time could not be read, as last traced
};
