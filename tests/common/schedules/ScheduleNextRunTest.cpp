// When a repeating job runs again after a run: each frequency, records ages back, daylight saving, month ends.

#include "common/schedules/ScheduleDateRules.h"
#include "common/schedules/TarnixScheduleItem.h"
#include "support/QtPrinters.h"
#include "support/ScheduleRecords.h"

#include <QTimeZone>

#include <limits>

#include <gtest/gtest.h>

namespace schedule_next_run_test {

using namespace ScheduleDateRules;
using Item = TarnixScheduleItem;

// 2026-01-05 is a Monday.
QDateTime local(int d, int h, int mi, int s = 0, int mo = 1) { return QDateTime(QDate(2026, mo, d), QTime(h, mi, s)); }

using ScheduleRecords::item;

// The record as the archive gives it back.
TarnixScheduleItem archived(const TarnixScheduleItem &record)
{
    // Dereferencing assumes the round trip through the archived form always succeeds for records
    // built here.
    return *TarnixScheduleItem::fromArchivedObject(record.toArchivedObject());
}

TarnixScheduleItem job(int frequency, const QDateTime &time, int status = Item::NoStatus, const QVariantList &days = {},
                       bool startMissed = false, const QString &user = "ann")
{
    // Each case starts from a record as it loads from the archive, not as it was built in memory.
    return archived(item(frequency, time, status, days, startMissed, user));
}

TEST(ScheduleNextRunTest, RepeatingJobsAdvanceByTheirFrequency)
{
    struct Case
    {
        const char *name;
        TarnixScheduleItem job;
        QDateTime now;
        std::optional<QDateTime> next;
    };
    // A job far behind moves to the first step after now: hourly from 10:00 at 13:30 gives 14:00,
    // and daily at 9:00 gives today's 10:00. Weekdays from a Friday skip to Monday. Mixed int and
    // string days from Monday 10:05 give Wednesday. Monthly moves one month, and a one-off has no
    // next run.
    const Case cases[] = {
        {"hourly", job(Item::Hourly, local(5, 10, 0)), local(5, 10, 0, 20), local(5, 11, 0)},
        {"hourly, hours behind", job(Item::Hourly, local(5, 10, 0)), local(5, 13, 30), local(5, 14, 0)},
        {"daily", job(Item::Daily, local(5, 10, 0)), local(5, 10, 0, 20), local(6, 10, 0)},
        {"daily, days behind", job(Item::Daily, local(5, 10, 0)), local(7, 9, 0), local(7, 10, 0)},
        {"weekdays from a Friday", job(Item::Weekdays, local(9, 10, 0)), local(9, 10, 0, 20), local(12, 10, 0)},
        {"selected days", job(Item::SelectedDays, local(5, 10, 0), 0, {1, QStringLiteral("3")}), local(5, 10, 5),
         local(7, 10, 0)},
        {"monthly", job(Item::Monthly, local(5, 10, 0)), local(5, 10, 0, 20), local(5, 10, 0, 0, 2)},
        {"one-off", job(Item::Immediate, local(5, 10, 0)), local(5, 10, 0, 20), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nextRunAfter(c.job, c.now), c.next) << c.name;
}

// A record ages back is counted forward at once, and one at the end of the calendar has no next run:
// neither steps through the days in between, nor forever.
TEST(ScheduleNextRunTest, RecordsFarBackOrAtTheCalendarsEndGetTheirNextRunOrNone)
{
    const QDateTime firstYear(QDate(1, 1, 1), QTime(10, 0));  // a Monday, as 2026-01-05
    // One hour short of the largest millisecond count, so the stored time is still valid (asserted
    // below) while any further step has nothing to land on and yields no run.
    const QDateTime calendarEnd = QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::max() - 3600000LL);
    // The archive round trip must keep this extreme time valid, or the cases below would not test
    // the calendar's end.
    ASSERT_TRUE(job(Item::Daily, calendarEnd).scheduleTime().isValid());
    const QDateTime now = local(5, 12, 0);
    struct Case
    {
        const char *name;
        TarnixScheduleItem job;
        std::optional<QDateTime> next;
    };
    // From the first year, the daily job gives tomorrow's 10:00 because now is 12:00, and the
    // monthly one gives the first of next month.
    const Case cases[] = {
        {"daily from the first year", job(Item::Daily, firstYear), local(6, 10, 0)},
        {"no day selected, from the first year", job(Item::SelectedDays, firstYear), local(12, 10, 0)},
        {"monthly from the first year", job(Item::Monthly, firstYear), local(1, 10, 0, 0, 2)},
        {"daily at the calendar's end", job(Item::Daily, calendarEnd), std::nullopt},
        {"no day selected, at the calendar's end", job(Item::SelectedDays, calendarEnd), std::nullopt},
        {"monthly at the calendar's end", job(Item::Monthly, calendarEnd), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nextRunAfter(c.job, now), c.next) << c.name;
}

// The day of each month from January 2025 to January 2026 that a monthly job
// chosen for the 29th, 30th or 31st runs on, by hand.
const QList<int> kMonthlyDays29 = {29, 28, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29};
const QList<int> kMonthlyDays30 = {30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30};
const QList<int> kMonthlyDays31 = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 31};

// The run after one that was just made, ten minutes after it.
std::optional<QDateTime> advance(TarnixScheduleItem record, const QDateTime &ran)
{
    // The run is recorded as the stored time before asking for the next one.
    record.setScheduleTime(ran);
    // Now is put into the zone of the run so local-wall-clock rules see the same zone as the
    // record.
    return nextRunAfter(archived(record), ran.addSecs(600).toTimeZone(ran.timeZone()));
}

TEST(ScheduleNextRunTest, TheChosenWallClockAndDayHoldAcrossDaylightSavingAndMonthEnds)
{
    const QTimeZone berlin("Europe/Berlin");      // 2025-03-30 02:00 -> 03:00, 2025-10-26 03:00 -> 02:00
    const QTimeZone newYork("America/New_York");  // 2025-03-09 02:00 -> 03:00, 2025-11-02 02:00 -> 01:00
    ASSERT_TRUE(berlin.isValid() && newYork.isValid());
    const auto in = [](const QTimeZone &zone, int mo, int d, int h, int mi) {
        return QDateTime(QDate(2025, mo, d), QTime(h, mi), zone);
    };
    const auto utc = [](int mo, int d, int h, int mi) {
        return QDateTime(QDate(2025, mo, d), QTime(h, mi), QTimeZone::utc());
    };
    // Only the chosen time is set here; the stored time comes from advance.
    const auto chosen = [](TarnixScheduleItem record, const QTime &time) {
        record.setChosenRun(time);
        return record;
    };
    const TarnixScheduleItem daily0230 = chosen(item(Item::Daily, {}), QTime(2, 30));
    const TarnixScheduleItem daily0130 = chosen(item(Item::Daily, {}), QTime(1, 30));
    const TarnixScheduleItem sundays0230 = chosen(item(Item::SelectedDays, {}, Item::NoStatus, {0}), QTime(2, 30));
    struct Case
    {
        const char *name;
        TarnixScheduleItem record;
        QDateTime ran;
        QDateTime nextUtc;
    };
    // Berlin: 02:30 falls in the gap, so it runs at 03:30, 01:30 UTC; the next day is back at
    // 02:30, 00:30 UTC. In autumn the run at the first 02:30, 00:30 UTC, is followed by the next
    // day's 02:30 winter time, 01:30 UTC, never by the second pass an hour later. Without a
    // choice, 09:00 stays 09:00 local.
    const Case cases[] = {
        {"Berlin: into the gap day, moved forward", daily0230, in(berlin, 3, 29, 2, 30), utc(3, 30, 1, 30)},
        {"Berlin: the day after the gap, back at 02:30", daily0230, in(berlin, 3, 30, 3, 30), utc(3, 31, 0, 30)},
        {"Berlin: the first 02:30 of the change back runs once", daily0230, utc(10, 26, 0, 30).toTimeZone(berlin),
         utc(10, 27, 1, 30)},
        {"Berlin: a week of Sundays across the gap", sundays0230, in(berlin, 3, 23, 2, 30), utc(3, 30, 1, 30)},
        {"Berlin: the Sunday after the gap", sundays0230, in(berlin, 3, 30, 3, 30), utc(4, 6, 0, 30)},
        {"New York: into the gap day", daily0230, in(newYork, 3, 8, 2, 30), utc(3, 9, 7, 30)},
        {"New York: the day after the gap", daily0230, in(newYork, 3, 9, 3, 30), utc(3, 10, 6, 30)},
        {"New York: the first 01:30 of the change back runs once", daily0130, utc(11, 2, 5, 30).toTimeZone(newYork),
         utc(11, 3, 6, 30)},
        {"a record without a choice keeps its time's wall clock", item(Item::Daily, {}), in(berlin, 3, 29, 9, 0),
         utc(3, 30, 7, 0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(advance(c.record, c.ran), c.nextUtc) << c.name;

    const std::pair<int, QList<int>> monthly[] = {{29, kMonthlyDays29}, {30, kMonthlyDays30}, {31, kMonthlyDays31}};
    for (const auto &[day, expected] : monthly) {
        TarnixScheduleItem record = item(Item::Monthly, {});
        record.setChosenRun(QTime(9, 0), day);
        // Each run is fed back as the next ran, so a clamp to the 28th must not pull later months
        // to the 28th.
        QDateTime ran(QDate(2025, 1, day), QTime(9, 0), berlin);
        // The loop starts at 1 because ran already stands for the first month.
        for (int month = 1; month < 13; ++month) {
            const QDate first = QDate(2025, 1, 1).addMonths(month);
            const auto next = advance(record, ran);
            ASSERT_TRUE(next) << day;
            EXPECT_EQ(next->toTimeZone(berlin),
                      QDateTime(QDate(first.year(), first.month(), expected[month]), QTime(9, 0), berlin))
                << "day " << day << " after " << ran.toString("yyyy-MM-dd").toStdString();
            ran = next->toTimeZone(berlin);
        }
    }
}

// Records written before the chosen time and day were kept beside the time: the
// first advance (the daemon's after a run, or the monitor's on a save) keeps the
// choice from the stored time, so a gap day or a short month moves one run only.
TEST(ScheduleNextRunTest, ARecordWithoutTheChosenKeysKeepsItsHourAndDayFromItsFirstAdvance)
{
    const QTimeZone berlin("Europe/Berlin");  // 2025-03-30 02:00 -> 03:00
    ASSERT_TRUE(berlin.isValid());
    const auto in = [&berlin](int mo, int d, int h, int mi) {
        return QDateTime(QDate(2025, mo, d), QTime(h, mi), berlin);
    };
    struct Case
    {
        const char *name;
        TarnixScheduleItem record;                // without the keys
        std::optional<QDateTime> monitorSavesAt;  // the monitor's save is the first advance
        QList<QDateTime> runs;                    // the time after each advance
        QTime chosenTime;
        std::optional<int> chosenDay;
    };
    // Each record lacks the chosen keys; the first advance takes the choice from the stored time,
    // so after 03:30 on the gap day runs return to 02:30, and after the 28th in February the
    // monthly job returns to the 31st.
    const Case cases[] = {
        {"daily across the gap",
         item(Item::Daily, in(3, 29, 2, 30)),
         std::nullopt,
         {in(3, 30, 3, 30), in(3, 31, 2, 30), in(4, 1, 2, 30)},
         QTime(2, 30),
         std::nullopt},
        {"Sundays across the gap",
         item(Item::SelectedDays, in(3, 23, 2, 30), Item::NoStatus, {0}),
         std::nullopt,
         {in(3, 30, 3, 30), in(4, 6, 2, 30)},
         QTime(2, 30),
         std::nullopt},
        {"monthly on the 31st across February",
         item(Item::Monthly, in(1, 31, 9, 0)),
         std::nullopt,
         {in(2, 28, 9, 0), in(3, 31, 9, 0), in(4, 30, 9, 0), in(5, 31, 9, 0)},
         QTime(9, 0),
         31},
        {"daily, saved by the monitor before the gap",
         item(Item::Daily, in(3, 1, 2, 30)),
         in(3, 29, 12, 0),
         {in(3, 30, 3, 30), in(3, 31, 2, 30)},
         QTime(2, 30),
         std::nullopt},
        {"monthly, saved by the monitor in February",
         item(Item::Monthly, in(1, 31, 9, 0)),
         in(2, 10, 12, 0),
         {in(2, 28, 9, 0), in(3, 31, 9, 0)},
         QTime(9, 0),
         31},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.record.chosenTimeOfDay().has_value());
        qsizetype first = 0;
        TarnixScheduleItem record = c.record;
        if (c.monitorSavesAt) {
            // The monitor's save is the first advance here: the choice read from the stored time
            // goes through scheduleFromChoice, and the loop below starts at the next run.
            ScheduleDateRules::scheduleFromChoice(record, ScheduleDateRules::chosenTime(record), *c.monitorSavesAt);
            EXPECT_EQ(record.scheduleTime(), c.runs[0]);
            first = 1;
        }
        // Storing through the archive makes the chosen keys written by that first advance survive
        // the round trip before the daemon's advances.
        TarnixScheduleItem stored = archived(record);
        for (qsizetype i = first; i < c.runs.size(); ++i) {
            // Each run is taken to have happened ten minutes after its stored time.
            const QDateTime ranAt = stored.scheduleTime().addSecs(600).toTimeZone(berlin);
            // advance both returns the new time and writes it into the record.
            EXPECT_EQ(ScheduleDateRules::advance(stored, ranAt), c.runs[i]) << "advance " << i;
            EXPECT_EQ(stored.scheduleTime(), c.runs[i]) << "advance " << i;
            EXPECT_EQ(stored.chosenTimeOfDay(), c.chosenTime);
            // Jobs that are not monthly keep 0 as their chosen day.
            EXPECT_EQ(stored.chosenDayOfMonth(), c.chosenDay.value_or(0));
        }
        // The monitor reads the kept choice back from the archive.
        const auto reread = TarnixScheduleItem::fromArchivedObject(stored.toArchivedObject());
        ASSERT_TRUE(reread.has_value());
        EXPECT_EQ(reread->chosenTimeOfDay(), c.chosenTime);
        EXPECT_EQ(reread->chosenDayOfMonth(), c.chosenDay.value_or(0));
    }
    TarnixScheduleItem hourly = job(Item::Hourly, in(3, 30, 1, 30));
    // Hourly steps count elapsed time: 00:30 UTC plus an hour is 01:30 UTC, which Berlin shows as
    // 03:30.
    EXPECT_EQ(ScheduleDateRules::advance(hourly, in(3, 30, 1, 40)), in(3, 30, 3, 30)) << "an hour on, across the gap";
    EXPECT_FALSE(hourly.chosenTimeOfDay().has_value()) << "an hourly job has no chosen time";
    TarnixScheduleItem once = job(Item::Immediate, in(3, 30, 1, 30));
    // A one-off has no next run, and the call leaves its stored time untouched.
    EXPECT_EQ(ScheduleDateRules::advance(once, in(3, 30, 1, 40)), std::nullopt);
    EXPECT_EQ(once.scheduleTime(), in(3, 30, 1, 30)) << "a one-off job keeps its time";
}

}  // namespace schedule_next_run_test
