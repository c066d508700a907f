/*
 * Computes the next run time of each kind of schedule record in the zone of the `now` the caller
 * passes in, and picks or merges records by those times. Every wall-clock time goes through at(),
 * which drops milliseconds and settles daylight-saving gaps and repeats, so comparisons against
 * now see one instant. Weekdays are numbered 0 for Sunday through 6 for Saturday and matched
 * against the record's selected-day indexes. scheduleFromChoice dispatches on the record's
 * frequency and stores both the chosen run and the computed schedule time into the record.
 */
#include "monitor/schedules/ScheduleDateRules.h"

#include <QTimeZone>

namespace ScheduleDateRules {
namespace {

// The day at the wall-clock time in now's zone. A time that the zone skips
// (a daylight-saving gap) is read with the offset in force before the gap,
// which moves it forward by the gap's length.
QDateTime at(const QDate &day, const QTime &time, const QDateTime &now)
{
    // Milliseconds are dropped so that two calls with the same choice give equal instants.
    const QTime wholeSeconds(time.hour(), time.minute(), time.second());
    const QDateTime local(day, wholeSeconds, now.timeZone());
    if (local.isValid()) {
        // A time the change back repeats: the first of the two.
        const int repeated = now.timeZone().offsetFromUtc(local.addDays(-1)) - local.offsetFromUtc();
        const QDateTime first = local.addSecs(-repeated);
        // If stepping back by that difference lands on the same wall time, the time occurs twice
        // and that earlier instant is returned; otherwise the constructed value stands.
        return repeated > 0 && first.toTimeZone(now.timeZone()).time() == wholeSeconds ? first : local;
    }
    // An invalid value is treated as a skipped time: the wall time is read as UTC and shifted by
    // the earlier offset. Example: in a +1 to +2 change, 02:30 becomes 01:30 UTC, shown as 03:30
    // local.
    const QDateTime asUtc(day, wholeSeconds, QTimeZone::utc());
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
    // True when the record's selected days hold date's weekday as weekdayIndex numbers it.
    return TarnixScheduleItem::dayIndexes(record.selectedDaysForSchedule()).contains(weekdayIndex(date));
}

QDateTime dayOfMonth(int year, int month, int day, const QTime &time, const QDateTime &now)
{
    const QDate first(year, month, 1);
    // The day is clamped to the month: 31 in a 28-day February gives the 28th, and 0 or less gives
    // the 1st.
    return at(QDate(year, month, qBound(1, day, first.daysInMonth())), time, now);
}

}  // namespace

// Qt numbers Monday 1 to Sunday 7; the modulo maps Sunday to 0 and leaves Monday to Saturday as 1
// to 6.
int weekdayIndex(const QDateTime &date) { return date.date().dayOfWeek() % 7; }

// Integer division truncates toward zero, so anything under a minute either way is 0: 90 s past
// gives 1, 30 s ahead gives 0, 90 s ahead gives -1.
qint64 wholeMinutesSince(const QDateTime &from, const QDateTime &now) { return from.secsTo(now) / 60; }

qint64 wholeDaysSince(const QDateTime &from, const QDateTime &now)
{
    const QDateTime start = inZoneOf(from, now);
    qint64 days = start.date().daysTo(now.date());
    // The calendar difference is one too many when the start's wall time has not come round on the
    // last day: Monday 10:00 to Wednesday 09:00 gives 2, then 1 because Wednesday 10:00 is after
    // now. The negative branch mirrors this.
    if (days > 0 && daysLater(start, days, now) > now)
        --days;
    else if (days < 0 && daysLater(start, days, now) < now)
        ++days;
    return days;
}

QDateTime nextscheduleDateForDailySchedule(const QTime &chosen, const QDateTime &now)
{
    const QDate today = now.date();
    // Today's time still counts for a minute after it passes: chosen 09:00 with now 09:00:45 stays
    // today; with now 09:01 it moves to tomorrow.
    const QDateTime limit = at(today, chosen, now).addSecs(60);
    return at(now < limit ? today : today.addDays(1), chosen, now);
}

QDateTime nextScheduleTransferDate(const TarnixScheduleItem &record, const QTime &chosen, const QDateTime &now)
{
    const QDateTime todayAtChosen = at(now.date(), chosen, now);
    // Today is used only when it is a selected day and the chosen time has not passed; otherwise
    // the search over the selected days decides the date.
    if (isSelected(record, now) && now <= todayAtChosen)
        return todayAtChosen;
    const auto next = nextScheduleDateFromTheSelectedDaysArray(record, now);
    // Only the found run's date is kept and the chosen time is set on it; a record without a valid
    // schedule time falls back to a week from today.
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
    // The search starts from the stored run when today's run is at least a whole minute ahead, and
    // from today's run otherwise.
    QDateTime start = wholeMinutesSince(todayAtStored, now) < 0 ? stored : todayAtStored;
    // A start a whole day or more behind becomes today's run; one at least a minute behind moves
    // to the next day. Example: time 09:00, now Wednesday 10:00 gives start Thursday 09:00.
    if (wholeDaysSince(start, now) > 0)
        start = todayAtStored;
    else if (wholeMinutesSince(start, now) > 0)
        start = daysLater(start, 1, now);
    // The first of seven days from start that is selected and not a whole minute past is returned.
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
    // An hourly pick more than a minute past is replaced by one hour from now; otherwise the pick
    // stands.
    return now > picked.addSecs(60) ? now.addSecs(3600) : picked;
}

// The weekday 45 seconds ahead, so a call just before midnight already names the next day.
QVariantList hourlyDays(const QDateTime &now) { return {weekdayIndex(now.addSecs(45))}; }

NextRun monthlyRun(int dayOfMonth, const QTime &chosen, const QDateTime &now)
{
    // The month comes from 45 seconds ahead, so a call in a month's last seconds plans in the
    // next; the day list holds that moment's weekday.
    const QDateTime base = now.addSecs(45);
    const QDate month = base.date();
    QDateTime run = ScheduleDateRules::dayOfMonth(month.year(), month.month(), dayOfMonth, chosen, now);
    // A run already past moves to the same day of the next month, clamped again. Example: day 31
    // in a 28-day February, after the chosen time, gives 31 March.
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
    const QTime scheduled = record.scheduleTime().time();
    // The record's chosen time wins; otherwise the stored run's time of day, read in the stored
    // value's own zone, without milliseconds.
    return record.chosenTimeOfDay().value_or(QTime(scheduled.hour(), scheduled.minute(), scheduled.second()));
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
        // The day comes from an earlier monthly choice when one is stored, else from the stored
        // run's day in now's zone.
        const int day = record.chosenDayOfMonth() > 0 ? record.chosenDayOfMonth()
                                                      : inZoneOf(record.scheduleTime(), now).date().day();
        record.setChosenRun(chosen, day);
        record.setScheduleTime(monthlyRun(day, chosen, now).time);
        break;
    }
    case TarnixScheduleItem::Hourly:
        // Hourly records keep no chosen time; today at the chosen time serves only as the pick.
        record.setChosenRun(QTime());
        record.setScheduleTime(nextscheduleDateForHourlySchedule(at(now.date(), chosen, now), now));
        break;
    // Any other frequency runs 30 seconds from now, as an immediate job does.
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
        if (records[i].frequency() == TarnixScheduleItem::Immediate)
            continue;
        // Past times give negative minutes and so count as soonest; equal minutes keep the earlier
        // index, and truncation makes times within the same minute tie.
        const qint64 minutes = now.secsTo(records[i].scheduleTime()) / 60;
        if (!soonest || minutes < fewestMinutes) {
            soonest = i;
            fewestMinutes = minutes;
        }
    }
    return soonest;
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
        // A running one-off of this user blocks the merge, leaving the list untouched.
        if (record.status() == TarnixScheduleItem::InProgress)
            return std::nullopt;
        // The first one-off found is kept with its own fields and takes the latest schedule time
        // of them all.
        if (!kept)
            kept = record;
        else if (record.scheduleTime() > kept->scheduleTime())
            kept->setScheduleTime(record.scheduleTime());
    }
    if (!kept)
        return std::nullopt;
    // Other records keep their order and the merged one-off goes last; with a single one-off this
    // only moves it to the end.
    QList<TarnixScheduleItem> merged;
    for (const TarnixScheduleItem &record : records)
        if (!isUsersOneOff(record))
            merged << record;
    merged << *kept;
    return merged;
}

}  // namespace ScheduleDateRules
