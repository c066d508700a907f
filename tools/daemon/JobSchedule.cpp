/*
 * Chooses the job a scan acts on next and the jobs that a started timed backup covers. pickNext
 * first serves a pending one-off when the scan carries an immediate request. Then it walks the
 * records in order and returns the first that is a killed run to redo, a due one-off or a due
 * repeating job. dueWith lists the same account's other due repeating backups timed at exactly the
 * started job's moment.
 */
#include "daemon/JobSchedule.h"

namespace JobSchedule {
namespace {

using Item = TarnixScheduleItem;

// Repeating means a frequency from Hourly to SelectedDays inclusive; Immediate and anything
// outside that range count as one-off.
bool isRepeating(const Item &job) { return job.frequency() >= Item::Hourly && job.frequency() <= Item::SelectedDays; }

bool isPendingOneOff(const Item &job) { return job.frequency() == Item::Immediate && job.status() == Item::NoStatus; }

}  // namespace

std::optional<Pick> pickNext(const QList<TarnixScheduleItem> &jobs, const Scan &scan)
{
    const auto startsNow = [&scan](const Item &job) {
        // In both passes a job already In progress, or one whose account the scan marks busy, is
        // never picked.
        return job.status() != Item::InProgress && !scan.busyUsers.contains(job.accountName());
    };
    if (scan.immediateRequested)
        for (qsizetype i = 0; i < jobs.size(); ++i)
            if (startsNow(jobs[i]) && isPendingOneOff(jobs[i]))
                return Pick{Pick::Run, i};
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const Item &job = jobs[i];
        if (!startsNow(job))
            continue;
        const bool enabled = !isRepeating(job) || scan.schedulesEnabled;
        // Checked before the time, so a killed run restarts even when its stored time is ahead or
        // invalid.
        if (!job.scheduleIdentifier().isEmpty() && scan.rerun.contains(job.scheduleIdentifier()) && enabled)
            return Pick{Pick::Run, i};  // its run was cut short by a kill
        const QDateTime time = job.scheduleTime();
        if (!time.isValid() || time > scan.now)
            continue;
        if (isPendingOneOff(job))
            return Pick{Pick::Run, i};  // the user's own request: late or not, it runs
        // A one-off that already ran, or any repeating job while schedules are off, is passed
        // over.
        if (!isRepeating(job) || !enabled)
            continue;
        // Lateness counts until the daemon began watching: a job on time then waits its turn
        // behind the ones before it, however long they take.
        const bool missed = time < scan.watchingSince && time.secsTo(scan.watchingSince) > scan.missedAfter.count();
        return Pick{missed && !job.shouldStartMissedScheduleBackup() ? Pick::SkipMissed : Pick::Run, i};
    }
    return std::nullopt;
}

QList<qsizetype> dueWith(const QList<TarnixScheduleItem> &jobs, const TarnixScheduleItem &started, const Scan &scan)
{
    QList<qsizetype> due;
    if (!scan.schedulesEnabled)
        return due;
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const Item &job = jobs[i];
        const QDateTime time = job.scheduleTime();
        // The started job is excluded by its identifier. Both jobs must be backups, and their
        // times must be equal, not merely both due.
        if (job.scheduleIdentifier() != started.scheduleIdentifier() && job.accountName() == started.accountName() &&
            job.scheduleType() == Item::Backup && started.scheduleType() == Item::Backup && isRepeating(job) &&
            job.status() != Item::InProgress && time.isValid() && time <= scan.now && time == started.scheduleTime())
            due << i;
    }
    return due;
}

}  // namespace JobSchedule
