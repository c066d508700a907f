#include "common/schedules/ScheduleDateRules.h"

#include <QTimeZone>

namespace ScheduleDateRules {
namespace {

// The day at the wall-clock time in now's zone. A time that the zone skips
// (a daylight-saving gap) is read with the offset in force before the gap,
// which moves it forward by the gap's length.
QDateTime at(const QDate &day, const QTime &time, const QDateTime &now)
{
    const QTime whole(time.hour(), time.minute(), time.second());
    const QDateTime local(day, whole, now.timeZone());
    if (local.isValid()) {
        // A time the change back repeats: the first of the two.
        const int repeated = now.timeZone().offsetFromUtc(local.addDays(-1)) - local.offsetFromUtc();
        const QDateTime first = local.addSecs(-repeated);
        return repeated > 0 && first.toTimeZone(now.timeZone()).time() == whole ? first : local;
    }
    const QDateTime asUtc(day, whole, QTimeZone::utc());
    const int offsetBefore = now.timeZone().offsetFromUtc(asUtc.addDays(-1));
    return asUtc.addSecs(-offsetBefore).toTimeZone(now.timeZone());
}

// The same wall-clock time some days later (or earlier).
QDateTime daysLater(const QDateTime &date, qint64 days, const QDateTime &now)
{
    return at(date.date().addDays(days), date.time(), now);
}

QDateTime inZoneOf(const QDateTime &date, const QDateTime &now) { return date.toTimeZone(now.timeZone()); }

bool isSelected(const TarnixScheduleItem &record, const QDateTime &date)
{
    return TarnixScheduleItem::dayIndexes(record.selectedDaysForSchedule()).contains(weekdayIndex(date));
}

QDateTime dayOfMonth(int year, int month, int day, const QTime &time, const QDateTime &now)
{
    const QDate first(year, month, 1);
    return at(QDate(year, month, qBound(1, day, first.daysInMonth())), time, now);
}

QTime wholeSeconds(const QTime &time) { return QTime(time.hour(), time.minute(), time.second()); }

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

// The chosen day (the month's last in a shorter month) in the first month after the run's that lies later than now.
std::optional<QDateTime> nextMonthlyRun(int chosenDay, const QTime &time, const QDate &runDay, const QDateTime &now)
{
    // The months behind are counted, not stepped through: the run lies in now's month or just after.
    const qint64 monthsBehind =
        std::max<qint64>(0, (qint64(now.date().year()) - runDay.year()) * 12 + now.date().month() - runDay.month());
    const QDate runMonth(runDay.year(), runDay.month(), 1);
    for (qint64 months = std::max<qint64>(1, monthsBehind); months <= monthsBehind + 2; ++months) {
        const QDate month = runMonth.addYears(int(months / 12)).addMonths(int(months % 12));
        const QDateTime run = dayOfMonth(month.year(), month.month(), chosenDay, time, now);
        if (run.isValid() && run > now)
            return run;
    }
    return std::nullopt;
}

}  // namespace

int weekdayIndex(const QDateTime &date) { return date.date().dayOfWeek() % 7; }

qint64 wholeMinutesSince(const QDateTime &from, const QDateTime &now) { return from.secsTo(now) / 60; }

qint64 wholeDaysSince(const QDateTime &from, const QDateTime &now)
{
    const QDateTime start = inZoneOf(from, now);
    qint64 days = start.date().daysTo(now.date());
    if (days > 0 && daysLater(start, days, now) > now)
        --days;
    else if (days < 0 && daysLater(start, days, now) < now)
        ++days;
    return days;
}

QDateTime nextscheduleDateForDailySchedule(const QTime &chosen, const QDateTime &now)
{
    const QDate today = now.date();
    const QDateTime limit = at(today, chosen, now).addSecs(60);
    return at(now < limit ? today : today.addDays(1), chosen, now);
}

QDateTime nextScheduleTransferDate(const TarnixScheduleItem &record, const QTime &chosen, const QDateTime &now)
{
    // Searched from today, not from the record's time: a save never stores today's time when it
    // has just passed, which the search by whole minutes would take as still due.
    const QList<int> weekdays = TarnixScheduleItem::dayIndexes(record.selectedDaysForSchedule());
    if (!weekdays.isEmpty())
        if (const auto run = nextChosenDay(weekdays, chosen, now.date().addDays(-1), now))
            return *run;
    const auto next = nextScheduleDateFromTheSelectedDaysArray(record, now);
    return at(next ? next->date() : now.date().addDays(7), chosen, now);
}

std::optional<QDateTime> nextScheduleDateFromTheSelectedDaysArray(const TarnixScheduleItem &record,
                                                                  const QDateTime &now)
{
    if (!record.scheduleTime().isValid())
        return std::nullopt;
    const QDateTime stored = inZoneOf(record.scheduleTime(), now);
    const QTime time = chosenTime(record);
    const QDateTime todayAtStored = at(now.date(), time, now);
    QDateTime start = wholeMinutesSince(todayAtStored, now) < 0 ? stored : todayAtStored;
    if (wholeDaysSince(start, now) > 0)
        start = todayAtStored;
    else if (wholeMinutesSince(start, now) > 0)
        start = daysLater(start, 1, now);
    for (int offset = 0; offset < 7; ++offset) {
        const QDateTime candidate = at(start.date().addDays(offset), time, now);
        if (isSelected(record, candidate) && wholeMinutesSince(candidate, now) <= 0)
            return candidate;
    }
    return at(start.date().addDays(7), time, now);
}

bool currentDayIndexExsistsInTheSelectedArray(const TarnixScheduleItem &record, const QDateTime &now)
{
    return isSelected(record, now);
}

bool oneMinuteGapWithTheCurrentTime(const QDateTime &picked, const QDateTime &now) { return picked.addSecs(60) > now; }

QDateTime nextscheduleDateForHourlySchedule(const QDateTime &picked, const QDateTime &now)
{
    return now > picked.addSecs(60) ? now.addSecs(3600) : picked;
}

QVariantList hourlyDays(const QDateTime &now) { return {weekdayIndex(now.addSecs(45))}; }

NextRun monthlyRun(int dayOfMonth, const QTime &chosen, const QDateTime &now)
{
    const QDateTime base = now.addSecs(45);
    const QDate month = base.date();
    QDateTime run = ScheduleDateRules::dayOfMonth(month.year(), month.month(), dayOfMonth, chosen, now);
    if (run < now) {
        const QDate next = month.addMonths(1);
        run = ScheduleDateRules::dayOfMonth(next.year(), next.month(), dayOfMonth, chosen, now);
    }
    return {run, {weekdayIndex(base)}};
}

NextRun immediateRun(const QDateTime &now)
{
    const QDateTime run = now.addSecs(30);
    return {run, {weekdayIndex(run)}};
}

QTime chosenTime(const TarnixScheduleItem &record)
{
    return record.chosenTimeOfDay().value_or(wholeSeconds(record.scheduleTime().time()));
}

void scheduleFromChoice(TarnixScheduleItem &record, const QTime &chosen, const QDateTime &now)
{
    switch (record.frequency()) {
    case TarnixScheduleItem::Daily:
        record.setChosenRun(chosen);
        record.setScheduleTime(nextscheduleDateForDailySchedule(chosen, now));
        break;
    case TarnixScheduleItem::Weekdays:
    case TarnixScheduleItem::SelectedDays:
        record.setChosenRun(chosen);
        record.setScheduleTime(nextScheduleTransferDate(record, chosen, now));
        break;
    case TarnixScheduleItem::Monthly: {
        const int day = record.chosenDayOfMonth() > 0 ? record.chosenDayOfMonth()
                                                      : inZoneOf(record.scheduleTime(), now).date().day();
        record.setChosenRun(chosen, day);
        record.setScheduleTime(monthlyRun(day, chosen, now).time);
        break;
    }
    case TarnixScheduleItem::Hourly:
        record.setChosenRun(QTime());
        record.setScheduleTime(nextscheduleDateForHourlySchedule(at(now.date(), chosen, now), now));
        break;
    default:
        record.setChosenRun(QTime());
        record.setScheduleTime(immediateRun(now).time);
        break;
    }
}

std::optional<qsizetype> nextScheduledItem(const QList<TarnixScheduleItem> &records, const QDateTime &now)
{
    std::optional<qsizetype> soonest;
    qint64 fewestMinutes = 0;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (records[i].frequency() == TarnixScheduleItem::Immediate || !records[i].scheduleTime().isValid())
            continue;
        const qint64 minutes = now.secsTo(records[i].scheduleTime()) / 60;
        if (!soonest || minutes < fewestMinutes) {
            soonest = i;
            fewestMinutes = minutes;
        }
    }
    return soonest;
}

std::optional<QDateTime> nextRunAfter(const TarnixScheduleItem &record, const QDateTime &now)
{
    if (!record.scheduleTime().isValid())
        return std::nullopt;
    const QDateTime scheduled = inZoneOf(record.scheduleTime(), now);
    const QTime time = record.chosenTimeOfDay().value_or(wholeSeconds(scheduled.time()));
    const QDate runDay = scheduled.date();
    switch (record.frequency()) {
    case TarnixScheduleItem::Hourly: {
        const qint64 hoursBehind = std::max<qint64>(0, scheduled.secsTo(now) / 3600);
        const QDateTime next = scheduled.addSecs((hoursBehind + 1) * 3600);
        return next > now ? next : next.addSecs(3600);
    }
    case TarnixScheduleItem::Daily:
        return nextChosenDay({0, 1, 2, 3, 4, 5, 6}, time, runDay, now);
    case TarnixScheduleItem::Weekdays:
        return nextChosenDay({1, 2, 3, 4, 5}, time, runDay, now);
    case TarnixScheduleItem::SelectedDays: {
        QList<int> weekdays = TarnixScheduleItem::dayIndexes(record.selectedDaysForSchedule());
        weekdays.removeIf([](int day) { return day < 0 || day > 6; });
        return nextChosenDay(weekdays, time, runDay, now);
    }
    case TarnixScheduleItem::Monthly:
        return nextMonthlyRun(record.chosenDayOfMonth() > 0 ? record.chosenDayOfMonth() : runDay.day(), time, runDay,
                              now);
    default:
        return std::nullopt;
    }
}

std::optional<QDateTime> advance(TarnixScheduleItem &record, const QDateTime &now)
{
    const auto next = nextRunAfter(record, now);
    if (!next)
        return std::nullopt;
    // A record written before the choice was kept beside the time: its time is still the choice.
    if (record.frequency() != TarnixScheduleItem::Hourly) {
        const QDateTime scheduled = inZoneOf(record.scheduleTime(), now);
        const bool monthWithoutDay =
            record.frequency() == TarnixScheduleItem::Monthly && record.chosenDayOfMonth() == 0;
        record.setChosenRun(record.chosenTimeOfDay().value_or(wholeSeconds(scheduled.time())),
                            monthWithoutDay ? scheduled.date().day() : record.chosenDayOfMonth());
    }
    record.setScheduleTime(*next);
    return next;
}

std::optional<QList<TarnixScheduleItem>> checkExistanceOfOnceForSameUser(const QList<TarnixScheduleItem> &records,
                                                                         const TarnixScheduleItem &saved)
{
    if (saved.frequency() != TarnixScheduleItem::Immediate)
        return std::nullopt;
    const auto isUsersOneOff = [&saved](const TarnixScheduleItem &record) {
        return record.tarnixUserName() == saved.tarnixUserName() && record.frequency() == TarnixScheduleItem::Immediate;
    };
    std::optional<TarnixScheduleItem> kept;
    for (const TarnixScheduleItem &record : records) {
        if (!isUsersOneOff(record))
            continue;
        if (record.status() == TarnixScheduleItem::InProgress)
            return std::nullopt;
        if (!kept) {
            kept = record;
        } else if (record.scheduleTime() > kept->scheduleTime()) {
            // The time is a request's together with its state: a request merged into a run that has
            // ended still waits to run, as the daemon runs only a one-off job with no status.
            kept->setScheduleTime(record.scheduleTime());
            kept->setStatus(record.status());
            kept->setLastRunFailed(record.lastRunFailed());
        }
    }
    if (!kept)
        return std::nullopt;
    QList<TarnixScheduleItem> merged;
    for (const TarnixScheduleItem &record : records)
        if (!isUsersOneOff(record))
            merged << record;
    merged << *kept;
    return merged;
}

}  // namespace ScheduleDateRules
