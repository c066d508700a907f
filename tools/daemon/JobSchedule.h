#pragma once

#include "daemon/JobArchive.h"

#include <QDateTime>
#include <QList>
#include <QSet>

#include <chrono>
#include <optional>

// Which job runs next, and when a repeating job runs after that.
namespace JobSchedule {

enum Frequency
{
    Immediate = 0,
    Hourly = 1,
    Daily = 2,
    Weekdays = 3,
    Monthly = 4,
    SelectedDays = 5
};
enum Status
{
    NoStatus = 0,
    InProgress = 1,
    Canceled = 2,
    Completed = 3
};

// The time after `now` at which a repeating job runs again, by the rules the
// monitor uses to set a job's first run, from the wall-clock time and the day
// of the month the user chose (the record's time where it names no choice):
// hourly, the job's time plus whole hours; daily, the chosen time on a day
// after the day of the run just made; weekdays and selected days, that time on
// the next such weekday (a week on when no day is selected); monthly, the
// chosen day (the month's last day in a shorter month) in a month after the
// run's. A time a daylight-saving gap skips moves forward by the gap on that
// day only. A missed run is not made up: the next time is the first one after
// `now`. None for a one-off job.
std::optional<QDateTime> nextRunAfter(const ArchivedJob &job, const QDateTime &now);

// Moves a repeating job to its next run after `now` and answers that time; none
// (the job unchanged) for a one-off job. A record without the chosen time and
// day keeps them from its time first, so that a run the calendar moves (a
// daylight-saving gap, a short month) does not move the ones after it.
std::optional<QDateTime> advance(ArchivedJob &job, const QDateTime &now);

// The repeating job that runs soonest (the one overdue the longest, first on a
// tie), by whole minutes from now; none without one.
std::optional<qsizetype> soonestRepeatingJob(const QList<ArchivedJob> &jobs, const QDateTime &now);

struct Scan
{
    QDateTime now;
    bool immediateRequested = false;  // the state file reads "2"
    bool schedulesEnabled = true;     // the status file does not read "0"
    // A timed job whose time is further behind than this, and came before the
    // daemon began watching, was missed (the daemon was not running, or the
    // machine slept): it runs only when it asks to start missed backups.
    std::chrono::seconds missedAfter{120};
    // Since when the daemon has watched without a break; a job that came due
    // since then (while another job ran, say) was not missed. Invalid: always.
    QDateTime watchingSince;
    // Jobs a daemon that was killed left running: they run again, however late.
    QSet<QString> rerun;
    QString busyUser;  // an interactive backup runs for this user: none of their jobs starts
};

struct Pick
{
    enum Kind
    {
        Run,
        SkipMissed
    };
    Kind kind = Run;
    qsizetype index = -1;
};

// The next thing to do, in archive order: with an immediate request the first
// one-off job not yet run; otherwise the first due job (a job to run again; a
// one-off job not yet run whose time has come; a repeating job whose time has
// come, while schedules are enabled). A job already In progress is never picked.
std::optional<Pick> pickNext(const QList<ArchivedJob> &jobs, const Scan &scan);

}  // namespace JobSchedule
