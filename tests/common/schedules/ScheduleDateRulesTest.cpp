// Next-run dates: each frequency, month ends, leap years and daylight-saving changes.

#include "common/schedules/ScheduleDateRules.h"

#include "support/QtPrinters.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using namespace ScheduleDateRules;

// Helpers default to UTC, so most expectations are exact instants untouched by daylight saving;
// the zone cases pass their own zone.
const QTimeZone kUtc = QTimeZone::utc();

// 2026-01-05 is a Monday.
QDateTime at(int y, int mo, int d, int h, int mi, int s = 0, const QTimeZone &zone = kUtc)
{
    // The seconds default to zero; the zone decides which instant the wall-clock time names.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), zone);
}

// The time given becomes the record's stored schedule time, from which the day search starts.
TarnixScheduleItem daysRecord(const QVariantList &days, const QDateTime &time)
{
    TarnixScheduleItem record;
    record.setFrequency(TarnixScheduleItem::SelectedDays);
    record.setSelectedDaysForSchedule(days);
    record.setScheduleTime(time);
    return record;
}

// The frequency is the raw enum value; the tests' own messages treat 0 as the one-off frequency,
// and status 0 is the default.
TarnixScheduleItem job(int frequency, const QDateTime &time, const QString &user = "ann", int status = 0)
{
    TarnixScheduleItem record;
    record.setFrequency(frequency);
    record.setScheduleTime(time);
    record.setTarnixUserName(user);
    record.setStatus(status);
    return record;
}

TEST(ScheduleDateRulesTest, DailyRunsTodayUntilAMinuteAfterTheChosenTime)
{
    struct Case
    {
        QDateTime now;
        QDateTime expected;
    };
    // Today's 10:00 stays the answer until a full minute after it: 10:00:40 still gives today,
    // while 10:01:00 moves to tomorrow, and the last day of the year rolls into the next year.
    const Case cases[] = {
        {at(2026, 1, 5, 9, 59, 30), at(2026, 1, 5, 10, 0)},
        {at(2026, 1, 5, 10, 0, 40), at(2026, 1, 5, 10, 0)},
        {at(2026, 1, 5, 10, 1, 0), at(2026, 1, 6, 10, 0)},
        {at(2026, 12, 31, 23, 0), at(2027, 1, 1, 10, 0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nextscheduleDateForDailySchedule(QTime(10, 0), c.now), c.expected) << c.now.toString().toStdString();
    // The one-minute window adds a minute to the chosen time, so 23:59 must carry into the next
    // hour instead of becoming minute 60; at 00:00:20 the run is later the same day.
    EXPECT_EQ(nextscheduleDateForDailySchedule(QTime(23, 59, 30), at(2026, 1, 6, 0, 0, 20)), at(2026, 1, 6, 23, 59, 30))
        << "minute 59 plus one is the next hour";
}

TEST(ScheduleDateRulesTest, SelectedDaysFindTheNextChosenWeekday)
{
    // Weekdays count from Sunday as 0, so {1, 3, 5} is Monday, Wednesday and Friday.
    const TarnixScheduleItem record = daysRecord({1, 3, 5}, at(2026, 1, 5, 9, 0));
    struct Case
    {
        QDateTime now;
        QDateTime expected;
    };
    // Unlike the daily rule, selected days drop today as soon as the time has passed, even by one
    // second.
    const Case cases[] = {
        {at(2026, 1, 5, 8, 0), at(2026, 1, 5, 9, 0)},     // Monday before the time: today
        {at(2026, 1, 5, 10, 0), at(2026, 1, 7, 9, 0)},    // Monday after it: Wednesday
        {at(2026, 1, 5, 9, 0, 1), at(2026, 1, 7, 9, 0)},  // a second after it: never a time past
        {at(2026, 1, 10, 12, 0), at(2026, 1, 12, 9, 0)},  // Saturday: Monday
    };
    for (const Case &c : cases)
        EXPECT_EQ(nextScheduleTransferDate(record, QTime(9, 0), c.now), c.expected) << c.now.toString().toStdString();

    // An empty selection still yields a date instead of none.
    EXPECT_EQ(nextScheduleDateFromTheSelectedDaysArray(daysRecord({}, at(2026, 1, 5, 9, 0)), at(2026, 1, 5, 10, 0)),
              at(2026, 1, 13, 9, 0))
        << "no day selected: the start plus seven days";
    // When the stored time lies after now, it is returned as it is rather than searched past.
    EXPECT_EQ(nextScheduleDateFromTheSelectedDaysArray(daysRecord({1}, at(2026, 1, 12, 15, 0)), at(2026, 1, 5, 10, 0)),
              at(2026, 1, 12, 15, 0))
        << "a stored time a week ahead starts the search";
    TarnixScheduleItem noTime = daysRecord({1}, QDateTime());
    // An invalid stored time gives no result at all.
    EXPECT_FALSE(nextScheduleDateFromTheSelectedDaysArray(noTime, at(2026, 1, 5, 10, 0)));
    // A day stored as the string "1" still matches Monday, so selections mixing strings and
    // integers work.
    EXPECT_TRUE(currentDayIndexExsistsInTheSelectedArray(daysRecord({QStringLiteral("1")}, {}), at(2026, 1, 5, 10, 0)));
}

TEST(ScheduleDateRulesTest, MonthlyClampsToTheMonthsLastDay)
{
    struct Case
    {
        int day;
        QDateTime now;
        QDateTime expected;
    };
    // A chosen day past the month's end clamps to its last day: 31 in April gives the 30th, 30 in
    // February gives the 28th, and 29 gives the 29th only in a leap year; a day still ahead this
    // month stays in this month.
    const Case cases[] = {
        {5, at(2026, 1, 20, 12, 0), at(2026, 2, 5, 8, 0)},   {5, at(2026, 1, 3, 12, 0), at(2026, 1, 5, 8, 0)},
        {31, at(2026, 4, 10, 12, 0), at(2026, 4, 30, 8, 0)}, {30, at(2026, 1, 31, 12, 0), at(2026, 2, 28, 8, 0)},
        {29, at(2028, 2, 10, 12, 0), at(2028, 2, 29, 8, 0)},  // leap year
        {29, at(2027, 2, 10, 12, 0), at(2027, 2, 28, 8, 0)}, {31, at(2026, 12, 31, 9, 0), at(2027, 1, 31, 8, 0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(monthlyRun(c.day, QTime(8, 0), c.now).time, c.expected)
            << c.day << " " << c.now.toString().toStdString();
    // The days list is the weekday of now plus 45 seconds: Saturday 23:59:30 becomes Sunday
    // 00:00:15, so {0}.
    EXPECT_EQ(monthlyRun(5, QTime(8, 0), at(2026, 1, 10, 23, 59, 30)).days, QVariantList{0}) << "weekday of now + 45 s";
}

TEST(ScheduleDateRulesTest, HourlyImmediateAndTheOneMinuteGap)
{
    EXPECT_EQ(hourlyDays(at(2026, 1, 10, 23, 59, 30)), QVariantList{0}) << "Saturday 23:59:30 + 45 s is Sunday";
    // Within a minute of the start the start itself is kept; at 9:01:01 the next run is now plus
    // an hour, 10:01:01, not the start plus an hour.
    EXPECT_EQ(nextscheduleDateForHourlySchedule(at(2026, 1, 5, 9, 0), at(2026, 1, 5, 9, 0, 59)), at(2026, 1, 5, 9, 0));
    EXPECT_EQ(nextscheduleDateForHourlySchedule(at(2026, 1, 5, 9, 0), at(2026, 1, 5, 9, 1, 1)),
              at(2026, 1, 5, 10, 1, 1));
    // The gap is strictly under a minute: 59 seconds counts, exactly 60 does not.
    EXPECT_TRUE(oneMinuteGapWithTheCurrentTime(at(2026, 1, 5, 9, 0), at(2026, 1, 5, 9, 0, 59)));
    EXPECT_FALSE(oneMinuteGapWithTheCurrentTime(at(2026, 1, 5, 9, 0), at(2026, 1, 5, 9, 1)));
    // A one-off run is now plus 30 seconds, unlike the 45 used for the days lists: 23:59:40
    // becomes 00:00:10, a Sunday.
    const NextRun once = immediateRun(at(2026, 1, 10, 23, 59, 40));
    EXPECT_EQ(once.time, at(2026, 1, 11, 0, 0, 10));
    EXPECT_EQ(once.days, QVariantList{0});
}

TEST(ScheduleDateRulesTest, DaylightSavingChangesKeepTheWallClock)
{
    const QTimeZone berlin("Europe/Berlin");
    // Without the zone in the system database the expectations mean nothing, so the test stops.
    ASSERT_TRUE(berlin.isValid());
    // Clocks jump from 02:00 to 03:00 on 2026-03-29 and fall back from 03:00 to 02:00 on 2026-10-25.
    EXPECT_EQ(nextscheduleDateForDailySchedule(QTime(9, 0), at(2026, 3, 28, 10, 0, 0, berlin)).toUTC(),
              at(2026, 3, 29, 7, 0))
        << "09:00 summer time";
    // A time inside the spring gap moves on by the gap's hour, to 03:30 summer time, which is
    // 01:30 UTC.
    EXPECT_EQ(nextscheduleDateForDailySchedule(QTime(2, 30), at(2026, 3, 28, 12, 0, 0, berlin)).toUTC(),
              at(2026, 3, 29, 1, 30))
        << "02:30 does not exist: 03:30 summer time";
    // After the fall back, 09:00 winter time is 08:00 UTC, so the wall clock is kept rather than
    // the UTC offset.
    EXPECT_EQ(nextscheduleDateForDailySchedule(QTime(9, 0), at(2026, 10, 24, 10, 0, 0, berlin)).toUTC(),
              at(2026, 10, 25, 8, 0))
        << "09:00 winter time";
    const TarnixScheduleItem sundays = daysRecord({0}, at(2026, 3, 22, 9, 0, 0, berlin));
    // A week on lands at 07:00 UTC, not the 08:00 that adding a fixed 168 hours across the spring
    // change would give.
    EXPECT_EQ(nextScheduleDateFromTheSelectedDaysArray(sundays, at(2026, 3, 22, 10, 0, 0, berlin))->toUTC(),
              at(2026, 3, 29, 7, 0))
        << "a week on is still 09:00 local";
    // Days are counted by calendar date, so the 23-hour day of the spring change counts as one.
    EXPECT_EQ(wholeDaysSince(at(2026, 3, 28, 12, 0, 0, berlin), at(2026, 3, 29, 12, 0, 0, berlin)), 1)
        << "a day of 23 hours is a whole day";
}

// The day of each month from January 2025 to January 2026 that a monthly job
// chosen for the 29th, 30th or 31st runs on, by hand.
const QList<int> kMonthlyDays29 = {29, 28, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29};
const QList<int> kMonthlyDays30 = {30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30};
// The year in these tables is not a leap year, so February caps all three lists at 28, and only
// the 31st list also follows the 30-day months.
const QList<int> kMonthlyDays31 = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 31};

TEST(ScheduleDateRulesTest, AChoiceKeepsItsWallClockAndDayAcrossDaylightSavingAndMonthEnds)
{
    const QTimeZone berlin("Europe/Berlin");      // 2025-03-30 02:00 -> 03:00, 2025-10-26 03:00 -> 02:00
    const QTimeZone newYork("America/New_York");  // 2025-03-09 02:00 -> 03:00, 2025-11-02 02:00 -> 01:00
    ASSERT_TRUE(berlin.isValid() && newYork.isValid());
    struct Case
    {
        const char *name;
        TarnixScheduleItem record;
        QTime chosen;
        QDateTime now;
        QDateTime expectedUtc;
    };
    TarnixScheduleItem afterGap = daysRecord({0}, at(2025, 3, 30, 3, 30, 0, berlin));
    // The stored time was pushed to 03:30 by the gap, but the kept choice of 02:30 is what the
    // next Sunday must return to.
    afterGap.setChosenRun(QTime(2, 30));
    // In each repeated-hour case now is built in UTC and converted, so it names the second pass of
    // that hour; the chosen time already ran in the first pass, so the run moves to the next day
    // and is not repeated. Before the repeated hour, the first pass is taken.
    const Case cases[] = {
        {"Berlin, the gap day", job(2, at(2025, 3, 1, 2, 30, 0, berlin)), QTime(2, 30),
         at(2025, 3, 29, 12, 0, 0, berlin), at(2025, 3, 30, 1, 30)},
        {"Berlin, the day after the gap", job(2, at(2025, 3, 30, 3, 30, 0, berlin)), QTime(2, 30),
         at(2025, 3, 30, 4, 0, 0, berlin), at(2025, 3, 31, 0, 30)},
        {"Berlin, before the repeated hour", job(2, at(2025, 10, 1, 2, 30, 0, berlin)), QTime(2, 30),
         at(2025, 10, 26, 1, 0, 0, berlin), at(2025, 10, 26, 0, 30)},
        {"Berlin, in the repeated hour's second pass", job(2, at(2025, 10, 1, 2, 30, 0, berlin)), QTime(2, 30),
         at(2025, 10, 26, 1, 40).toTimeZone(berlin), at(2025, 10, 27, 1, 30)},
        {"New York, the gap day", job(2, at(2025, 3, 1, 2, 30, 0, newYork)), QTime(2, 30),
         at(2025, 3, 8, 12, 0, 0, newYork), at(2025, 3, 9, 7, 30)},
        {"New York, the day after the gap", job(2, at(2025, 3, 9, 3, 30, 0, newYork)), QTime(2, 30),
         at(2025, 3, 9, 4, 0, 0, newYork), at(2025, 3, 10, 6, 30)},
        {"New York, before the repeated hour", job(2, at(2025, 10, 1, 1, 30, 0, newYork)), QTime(1, 30),
         at(2025, 11, 2, 0, 30, 0, newYork), at(2025, 11, 2, 5, 30)},
        {"New York, in the repeated hour's second pass", job(2, at(2025, 10, 1, 1, 30, 0, newYork)), QTime(1, 30),
         at(2025, 11, 2, 6, 40).toTimeZone(newYork), at(2025, 11, 3, 6, 30)},
        {"Sundays, the gap day", daysRecord({0}, at(2025, 3, 23, 2, 30, 0, berlin)), QTime(2, 30),
         at(2025, 3, 29, 12, 0, 0, berlin), at(2025, 3, 30, 1, 30)},
        {"Sundays, a week after the gap", afterGap, QTime(2, 30), at(2025, 3, 30, 4, 0, 0, berlin),
         at(2025, 4, 6, 0, 30)},
    };
    // Cases are taken by copy because scheduleFromChoice rewrites the record in place while the
    // array is const.
    for (Case c : cases) {
        scheduleFromChoice(c.record, c.chosen, c.now);
        EXPECT_EQ(c.record.scheduleTime().toUTC(), c.expectedUtc) << c.name;
        // The chosen time is kept even when the stored time had to move off it, as on the gap day.
        EXPECT_EQ(c.record.chosenTimeOfDay(), c.chosen) << c.name;
    }

    const std::pair<int, QList<int>> monthly[] = {{29, kMonthlyDays29}, {30, kMonthlyDays30}, {31, kMonthlyDays31}};
    for (const auto &[day, expected] : monthly)
        for (int month = 0; month < 13; ++month) {
            const QDate first = QDate(2025, 1, 1).addMonths(month);
            // The stored time lies in an earlier month, so only the chosen day and time decide the
            // result.
            TarnixScheduleItem record = job(TarnixScheduleItem::Monthly, at(2024, 12, 2, 9, 0, 0, berlin));
            record.setChosenRun(QTime(9, 0), day);
            // Asking at 10:00 on the first of each month always precedes the chosen day, so the
            // run falls in that same month.
            scheduleFromChoice(record, QTime(9, 0), QDateTime(first, QTime(10, 0), berlin));
            EXPECT_EQ(record.scheduleTime().toTimeZone(berlin),
                      QDateTime(QDate(first.year(), first.month(), expected[month]), QTime(9, 0), berlin))
                << "day " << day << " in " << first.toString("yyyy-MM").toStdString();
            // The chosen day survives a clamp to the 28th, so a later month can return to the
            // 29th, 30th or 31st.
            EXPECT_EQ(record.chosenDayOfMonth(), day);
        }
}

TEST(ScheduleDateRulesTest, SoonestJobIsTheOneOverdueTheLongest)
{
    const QDateTime now = at(2026, 1, 5, 12, 0);
    // The result is an index: the job overdue by five minutes beats the one ten minutes ahead.
    EXPECT_EQ(nextScheduledItem({job(2, now.addSecs(600)), job(2, now.addSecs(-300))}, now), 1);
    // Index 0 is a one-off and is skipped however overdue; 12:01:10 and 12:01:40 share a minute,
    // so the earlier index, 1, wins.
    EXPECT_EQ(nextScheduledItem({job(0, now.addSecs(-900)), job(2, now.addSecs(70)), job(4, now.addSecs(100))}, now), 1)
        << "same minute: the first; one-off jobs do not count";
    // With no timed job, including an empty list, there is no result.
    EXPECT_FALSE(nextScheduledItem({job(0, now)}, now));
    EXPECT_FALSE(nextScheduledItem({}, now));
}

TEST(ScheduleDateRulesTest, OneOffJobsOfAUserMergeIntoTheFirstAtTheLatestTime)
{
    const QList<TarnixScheduleItem> records{job(0, at(2026, 1, 5, 10, 0)), job(2, at(2026, 1, 5, 8, 0)),
                                            job(0, at(2026, 1, 5, 10, 5)), job(0, at(2026, 1, 5, 9, 0), "bob"),
                                            job(0, at(2026, 1, 5, 10, 2))};
    // Index 4 is the new request; the user's one-offs at 10:00, 10:05 and 10:02 collapse into one.
    const auto merged = checkExistanceOfOnceForSameUser(records, records[4]);
    ASSERT_TRUE(merged);
    // Five records become three: the timed job, the other user's one-off, and the kept one-off.
    ASSERT_EQ(merged->size(), 3);
    EXPECT_TRUE(merged->at(0).isSameRecord(records[1]));
    EXPECT_TRUE(merged->at(1).isSameRecord(records[3])) << "another user's one-off job stays";
    EXPECT_TRUE(merged->at(2).isSameRecord(records[0])) << "the first, moved to the end";
    // The kept record takes the latest of the merged times, 10:05, not the request's 10:02.
    EXPECT_EQ(merged->at(2).scheduleTime(), at(2026, 1, 5, 10, 5));

    QList<TarnixScheduleItem> running = records;
    running[2].setStatus(TarnixScheduleItem::InProgress);
    // While any one-off of the user is in progress nothing is merged and no list is returned.
    EXPECT_FALSE(checkExistanceOfOnceForSameUser(running, records[4]));
    // A request that is not a one-off gives no list either.
    EXPECT_FALSE(checkExistanceOfOnceForSameUser(records, records[1])) << "not a one-off job";
}

// A one-off job that has run stays as the user's record of it; a new request merged into it must still
// run: the kept record takes the state of the request whose time it takes, never the end of the run before.
TEST(ScheduleDateRulesTest, AMergedOneOffTakesTheStateOfTheRequestWhoseTimeItTakes)
{
    using Item = TarnixScheduleItem;
    const QDateTime ran = at(2026, 1, 5, 9, 0);
    // The request comes after the earlier run, so the kept record takes the request's time and
    // with it the request's state.
    const QDateTime asked = at(2026, 1, 5, 10, 0, 30);
    struct Case
    {
        const char *name;
        int status;  // of the one-off job already in the archive, first of the user's
        bool failed;
        std::optional<int> merged;  // the kept record's status; none: the archive is not changed
    };
    // A failed run is stored as Canceled with lastRunFailed set; every finished or pending state
    // resets to NoStatus, while one in progress blocks the merge.
    const Case cases[] = {
        {"pending + new", Item::NoStatus, false, Item::NoStatus},
        {"completed + new", Item::Completed, false, Item::NoStatus},
        {"canceled + new", Item::Canceled, false, Item::NoStatus},
        {"failed + new", Item::Canceled, true, Item::NoStatus},
        {"in progress + new", Item::InProgress, false, std::nullopt},
    };
    for (const Case &c : cases) {
        Item earlier = job(0, ran, "ann", c.status);
        earlier.setLastRunFailed(c.failed);
        const Item request = job(0, asked);
        // The list holds the earlier one-off, a timed job and the request; the two one-offs merge,
        // leaving two records with the kept one at the end.
        const auto merged = checkExistanceOfOnceForSameUser({earlier, job(2, ran), request}, request);
        ASSERT_EQ(merged.has_value(), c.merged.has_value()) << c.name;
        if (!merged)
            continue;
        ASSERT_EQ(merged->size(), 2) << c.name;
        const Item &kept = merged->at(1);
        EXPECT_TRUE(kept.isSameRecord(earlier)) << c.name << ": the first is kept";
        EXPECT_EQ(kept.scheduleTime(), asked) << c.name;
        EXPECT_EQ(kept.status(), *c.merged) << c.name;
        EXPECT_FALSE(kept.lastRunFailed()) << c.name << ": the request has not run";
    }

    // None: the request alone is kept as it was saved.
    const Item alone = job(0, asked);
    // Even with nothing to merge a list is returned, ending with the request unchanged.
    const auto merged = checkExistanceOfOnceForSameUser({job(2, ran), alone}, alone);
    ASSERT_TRUE(merged);
    EXPECT_TRUE(merged->at(1).isSameRecord(alone));
    EXPECT_EQ(merged->at(1).status(), Item::NoStatus);
}

}  // namespace
