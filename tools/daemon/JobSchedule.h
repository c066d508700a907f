#pragma once

#include "common/schedules/TarnixScheduleItem.h"

#include <QDateTime>
#include <QList>
#include <QSet>

#include <chrono>
#include <optional>

// Which job the daemon starts next (when a repeating job runs again is the
// schedules archive's rule, ScheduleDateRules).
namespace JobSchedule {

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
    // Users none of whose jobs starts: their interactive backup runs, or the client changes their
    // stored items.
    QSet<QString> busyUsers;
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
std::optional<Pick> pickNext(const QList<TarnixScheduleItem> &jobs, const Scan &scan);

// The other timed jobs of the started job's account due at the same moment as it (enabled, not In
// progress): the one backup of the account's set that starts serves them. Only backups serve each other:
// a restore-type record (which this daemon does not run) neither serves nor is served. One due at another
// time (while it runs, say) runs after it.
QList<qsizetype> dueWith(const QList<TarnixScheduleItem> &jobs, const TarnixScheduleItem &started, const Scan &scan);

}  // namespace JobSchedule
