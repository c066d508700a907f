#pragma once

#include "common/scheduler/SchedulerStateFile.h"
#include "common/schedules/ScheduleArchive.h"
#include "common/schedules/ScheduleEdit.h"
#include "common/schedules/TarnixScheduleItem.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The monitor's keeper of schedules: a working list of every user's records,
// read from the schedules archive, and the scheduler state file through which
// the monitor asks the backup daemon to run immediate jobs or stop the running
// one. The daemon rewrites the same archive, so every change is made under the
// archive's shared lock on a fresh read of the file, and the file is replaced
// atomically: a change the daemon made is never written over. While any record
// is In progress nothing is saved, and the caller hears so.
class TarnixSchedulerController
{
public:
    struct Paths
    {
        QString archive;             // "SchedulerSettingsFile"
        QString schedulerState;      // SchedulerStateFile::path()
        QString multipleComputers;   // "MultiplePCStateFilePath"
        QString defaultDestination;  // "MyTarnix" / "MyQuellon"

        static Paths fromTexts();  // the running brand's files
    };

    enum class Saved
    {
        Yes,
        HeldBack,
        Failed
    };
    struct SaveOutcome
    {
        Saved result = Saved::Yes;
        QString message;  // why nothing was saved
        bool saved() const { return result == Saved::Yes; }
    };

    // State file values (SchedulerStateFile).
    static inline const QString &kStateIdle = SchedulerStateFile::kIdle;
    static inline const QString &kStateImmediate = SchedulerStateFile::kImmediate;
    static inline const QString &kStateStop = SchedulerStateFile::kStop;
    static inline const QString &kStateCutOff = SchedulerStateFile::kCutOff;

    static inline const QString kHeldBackMessage =
        QStringLiteral("The change was not saved: a scheduled job is in progress. Try again when it has finished.");
    // The key of what the user is told while no backup daemon runs (the brands' texts say how to start it).
    static inline const QString kDaemonStoppedKey =
        QStringLiteral("Scheduled backups are stopped because the backup daemon is not running.");
    // ... in a sandbox of scripts/run (its folder in TX_RUN_SANDBOX): the brand's command, run from a terminal,
    // would start a daemon of the user's real home, so the sandbox's own start is named (%@: its folder).
    static inline const QString kSandboxDaemonStoppedKey = QStringLiteral(
        "Scheduled backups are stopped because the backup daemon of the sandbox %@ is not running. Start it again "
        "with \"scripts/run %@\" in the project's folder, which starts whatever of the sandbox is missing: your "
        "scheduled jobs are kept, and a job it left unfinished runs again.");
    static inline const QString kImmediateScheduledKey =
        QStringLiteral("The immediate backup has been scheduled, it will commence in a few seconds");
    // The status shown for a record left In progress by a daemon that is gone.
    static inline const QString kInterruptedStatus = QStringLiteral("Interrupted");
    // ... for a record whose last run failed (stored as Canceled).
    static inline const QString kLastRunFailedStatus = QStringLiteral("Last run failed");

    explicit TarnixSchedulerController(Paths paths = Paths::fromTexts());

    const Paths &paths() const { return mPaths; }

    // --- The working list ---

    // Replaces the working list with the archive's records (none when it is missing or damaged).
    void tarnixInitializeSchedulerSettings();
    const QList<TarnixScheduleItem> &configuredSchedules() const { return mConfiguredSchedules; }
    // Why the last read found no usable archive although the file exists; empty otherwise.
    QString archiveError() const { return mArchiveError; }
    // What the user is told while the archive cannot be read, for the reason archiveError gives.
    QString archiveErrorText(const QString &archiveError) const;
    // The working records of one user.
    QList<TarnixScheduleItem> tarnixSchedulerDetailsForUser(const QString &userName) const;
    // The archive's records of all users; none, with the reason, when it cannot be read.
    std::optional<QList<TarnixScheduleItem>> tarnixSchedulerDetailsForAllUsers(QString *error = nullptr) const;
    // Whether a job of the archive file (not the working list) runs now (isRunning).
    bool isScheduleBackupInProgress() const;
    // Whether this user's backup daemon runs: it holds the lock "<archive>.daemon.lock"
    // for its whole life, so a free lock means that none runs (one that was killed
    // leaves its job's entries behind until it restarts).
    bool isDaemonRunning() const;
    // Whether the record's job runs now: it is In progress and the daemon, which alone runs
    // jobs, holds its lock. A record a killed daemon left In progress is interrupted: nothing
    // runs it, and it neither locks the editor nor holds a save back. Its status stays in the
    // file for the daemon, which runs it again when it starts.
    bool isRunning(const TarnixScheduleItem &record) const;
    // Whether the record was left In progress by a daemon that is gone.
    bool isInterrupted(const TarnixScheduleItem &record) const;
    // The record's status as the user is told it: "Interrupted" for one In progress without a daemon, "Last run
    // failed" for one whose run failed.
    QString statusString(const TarnixScheduleItem &record) const;
    // What the user is told while no daemon runs the archive's jobs (none while a daemon runs,
    // and while the archive holds no job): why scheduled backups are stopped and what to do.
    std::optional<QString> daemonStoppedText() const;
    // The notice of an immediate backup just stored: it starts in a few seconds, or, while no
    // daemon runs, once one runs again.
    QString immediateScheduledText() const;
    // Reloads, then recomputes the destinations (saved once, and only on a change).
    void ReloadSchedules();

    // --- Changes, each saved under the save rule ---
    // A record that fails its checks (TarnixScheduleItem::validationError) is refused before anything is read or
    // written.

    SaveOutcome tarnixaddSchedulerDetails(const TarnixScheduleItem &record);
    // Removes the records of these identities (TarnixScheduleItem::identityKey).
    SaveOutcome tarnixDeleteSchedulerDeatils(const QStringList &identities);
    // Replaces the first record that the edited copy stood for (same user; for a
    // one-off copy also equal to it; in either case of the copy's status) with
    // `replacement`; saves also when none was replaced.
    SaveOutcome tarnixUpdateSchedule(const TarnixScheduleItem &editedCopy, const TarnixScheduleItem &replacement);
    // Applies each edit to the archived record it is for (ScheduleEdit::identity)
    // as the file holds it now: the daemon's status and next run stay unless the
    // user changed the choice. A record no longer archived is not brought back.
    SaveOutcome tarnixApplyEdits(const QList<ScheduleEdit> &edits, const QDateTime &now);
    // Recomputes each record's destination from the multiple-computer state.
    SaveOutcome updateMultipleMacStateOfScheduledItem();
    // Writes the working list as it stands.
    SaveOutcome saveSchedulerDetails();
    // After a one-off job was stored: the user's one-off jobs become one, at the
    // latest of their times, last in the list (ScheduleDateRules); nothing is
    // written when there is nothing to merge or one of them runs.
    SaveOutcome checkExistanceOfOnceForSameUser(const TarnixScheduleItem &saved);

    // The list window's delete: refused for a running record; after a saved
    // delete the state file is reset to "0" unless it reads "0".
    SaveOutcome deleteSchedules(const QStringList &identities);

    // --- The scheduler state file ---

    // Its word (SchedulerStateFile's rule); none when it is missing or unreadable.
    std::optional<QString> schedulerState() const;
    bool writeSchedulerState(const QString &value) const;
    // "3", only while a job is In progress: a stale stop would end the next job.
    bool requestStopOfRunningJob() const;

private:
    // Applies the change to a fresh read of the archive under the lock and
    // saves it by the save rule; the working list becomes what the file holds.
    SaveOutcome change(const QString &operation, const std::function<bool(QList<TarnixScheduleItem> &)> &edit);

    Paths mPaths;
    QList<TarnixScheduleItem> mConfiguredSchedules;
    QVariantList mOtherEntries;
    QString mArchiveError;
};
