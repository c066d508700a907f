#include "daemon/JobSchedule.h"

#include <QTimeZone>

namespace JobSchedule {
namespace {

// The day at the wall-clock time in now's zone; a time a daylight-saving gap
// skips is read with the offset before the gap (it moves forward by the gap),
// and one that the change back repeats is the first of the two.
QDateTime at(const QDate &day, const QTime &time, const QDateTime &now)
{
    const QDateTime local(day, time, now.timeZone());
    if (local.isValid()) {
        const int repeated = now.timeZone().offsetFromUtc(local.addDays(-1)) - local.offsetFromUtc();
        const QDateTime first = local.addSecs(-repeated);
        return repeated > 0 && first.toTimeZone(now.timeZone()).time() == time ? first : local;
    }
    const QDateTime asUtc(day, time, QTimeZone::utc());
    return asUtc.addSecs(-now.timeZone().offsetFromUtc(asUtc.addDays(-1))).toTimeZone(now.timeZone());
}

// The first day after the run's day, not before today, whose weekday (0
// Sunday) is chosen, at the time, later than now; whole weeks on when none is
// chosen. None when that lies beyond the dates a time can have.
std::optional<QDateTime> nextChosenDay(const QList<int> &weekdays, const QTime &time, const QDate &runDay,
                                       const QDateTime &now)
{
    if (weekdays.isEmpty()) {
        // The weeks behind are counted, not stepped through: a record may lie ages back.
        const qint64 weeksBehind = std::max<qint64>(0, runDay.daysTo(now.date()) / 7);
        for (qint64 weeks = std::max<qint64>(1, weeksBehind); weeks <= weeksBehind + 2; ++weeks)
            if (const QDateTime run = at(runDay.addDays(7 * weeks), time, now); run.isValid() && run > now)
                return run;
        return std::nullopt;
    }
    // Within eight days of the first candidate a chosen weekday lies later than now.
    const QDate first = std::max(runDay.addDays(1), now.date());
    for (int offset = 0; offset <= 7; ++offset) {
        const QDate day = first.addDays(offset);
        const QDateTime run = at(day, time, now);
        if (weekdays.contains(day.dayOfWeek() % 7) && run.isValid() && run > now)
            return run;
    }
    return std::nullopt;
}

bool isRepeating(const ArchivedJob &job) { return job.frequency() >= Hourly && job.frequency() <= SelectedDays; }

bool isPendingOneOff(const ArchivedJob &job) { return job.frequency() == Immediate && job.status() == NoStatus; }

}  // namespace

std::optional<QDateTime> nextRunAfter(const ArchivedJob &job, const QDateTime &now)
{
    if (!job.scheduleTime().isValid())
        return std::nullopt;
    const QDateTime scheduled = job.scheduleTime().toTimeZone(now.timeZone());
    const QTime time = job.chosenTimeOfDay().value_or(
        QTime(scheduled.time().hour(), scheduled.time().minute(), scheduled.time().second()));
    const QDate runDay = scheduled.date();
    switch (job.frequency()) {
    case Hourly: {
        const qint64 hoursBehind = std::max<qint64>(0, scheduled.secsTo(now) / 3600);
        const QDateTime next = scheduled.addSecs((hoursBehind + 1) * 3600);
        return next > now ? next : next.addSecs(3600);
    }
    case Daily:
        return nextChosenDay({0, 1, 2, 3, 4, 5, 6}, time, runDay, now);
    case Weekdays:
        return nextChosenDay({1, 2, 3, 4, 5}, time, runDay, now);
    case SelectedDays: {
        QList<int> weekdays;
        for (const QVariant &day : job.selectedDays())
            if (const int index = day.toInt(); index >= 0 && index <= 6)
                weekdays << index;
        return nextChosenDay(weekdays, time, runDay, now);
    }
    case Monthly: {
        const int chosenDay = job.chosenDayOfMonth().value_or(runDay.day());
        // The months behind are counted, not stepped through: the run lies in now's month or just after.
        const qint64 monthsBehind =
            std::max<qint64>(0, (qint64(now.date().year()) - runDay.year()) * 12 + now.date().month() - runDay.month());
        const QDate runMonth(runDay.year(), runDay.month(), 1);
        for (qint64 months = std::max<qint64>(1, monthsBehind); months <= monthsBehind + 2; ++months) {
            const QDate month = runMonth.addYears(int(months / 12)).addMonths(int(months % 12));
            const QDateTime run =
                at(QDate(month.year(), month.month(), std::min(chosenDay, month.daysInMonth())), time, now);
            if (run.isValid() && run > now)
                return run;
        }
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QDateTime> advance(ArchivedJob &job, const QDateTime &now)
{
    const auto next = nextRunAfter(job, now);
    if (!next)
        return std::nullopt;
    // A record written before the choice was kept beside the time: its time is still the choice.
    const QDateTime scheduled = job.scheduleTime().toTimeZone(now.timeZone());
    const bool atAChosenTime = job.frequency() != Hourly;
    if (atAChosenTime && !job.chosenTimeOfDay())
        job.setChosenTimeOfDay(QTime(scheduled.time().hour(), scheduled.time().minute(), scheduled.time().second()));
    if (job.frequency() == Monthly && !job.chosenDayOfMonth())
        job.setChosenDayOfMonth(scheduled.date().day());
    job.setScheduleTime(*next);
    return next;
}

std::optional<qsizetype> soonestRepeatingJob(const QList<ArchivedJob> &jobs, const QDateTime &now)
{
    std::optional<qsizetype> soonest;
    qint64 fewestMinutes = 0;
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        if (!jobs[i].isSchedule() || jobs[i].frequency() == Immediate || !jobs[i].scheduleTime().isValid())
            continue;
        const qint64 minutes = now.secsTo(jobs[i].scheduleTime()) / 60;
        if (!soonest || minutes < fewestMinutes) {
            soonest = i;
            fewestMinutes = minutes;
        }
    }
    return soonest;
}

std::optional<Pick> pickNext(const QList<ArchivedJob> &jobs, const Scan &scan)
{
    const auto startsNow = [&scan](const ArchivedJob &job) {
        const bool userBusy = !scan.busyUser.isEmpty() && job.accountName() == scan.busyUser;
        return job.isSchedule() && job.status() != InProgress && !userBusy;
    };
    if (scan.immediateRequested)
        for (qsizetype i = 0; i < jobs.size(); ++i)
            if (startsNow(jobs[i]) && isPendingOneOff(jobs[i]))
                return Pick{Pick::Run, i};
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        const ArchivedJob &job = jobs[i];
        if (!startsNow(job))
            continue;
        const bool enabled = !isRepeating(job) || scan.schedulesEnabled;
        if (!job.identity().isEmpty() && scan.rerun.contains(job.identity()) && enabled)
            return Pick{Pick::Run, i};  // its run was cut short by a kill
        const QDateTime time = job.scheduleTime();
        if (!time.isValid() || time > scan.now)
            continue;
        if (isPendingOneOff(job))
            return Pick{Pick::Run, i};  // the user's own request: late or not, it runs
        if (!isRepeating(job) || !enabled)
            continue;
        // Lateness counts until the daemon began watching: a job on time then waits its turn
        // behind the ones before it, however long they take.
        const bool missed = time < scan.watchingSince && time.secsTo(scan.watchingSince) > scan.missedAfter.count();
        return Pick{missed && !job.shouldStartMissedScheduleBackup() ? Pick::SkipMissed : Pick::Run, i};
    }
    return std::nullopt;
}

}  // namespace JobSchedule
