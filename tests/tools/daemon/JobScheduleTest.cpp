// Which job the daemon runs next and when a repeating job runs again.

#include "daemon/JobSchedule.h"

#include "monitor/schedules/ScheduleDateRules.h"
#include "monitor/schedules/TarnixScheduleItem.h"
#include "support/QtPrinters.h"

#include <QTimeZone>

#include <limits>

#include <gtest/gtest.h>

namespace {

using namespace JobSchedule;

// 2026-01-05 is a Monday.
QDateTime local(int d, int h, int mi, int s = 0, int mo = 1) { return QDateTime(QDate(2026, mo, d), QTime(h, mi, s)); }

TarnixScheduleItem item(int frequency, const QDateTime &time, int status = NoStatus, const QVariantList &days = {},
                        bool startMissed = false, const QString &user = "ann")
{
    TarnixScheduleItem record;
    record.setFrequency(frequency);
    record.setScheduleTime(time);
    record.setStatus(status);
    record.setSelectedDaysForSchedule(days);
    record.setShouldStartMissedScheduleBackup(startMissed);
    record.setUsername(user);
    record.setTarnixUserName(user);
    return record;
}

ArchivedJob archived(const TarnixScheduleItem &record)
{
    return ArchivedJob(QVariant::fromValue(record.toArchivedObject()));
}

ArchivedJob job(int frequency, const QDateTime &time, int status = NoStatus, const QVariantList &days = {},
                bool startMissed = false, const QString &user = "ann")
{
    return archived(item(frequency, time, status, days, startMissed, user));
}

TEST(JobScheduleTest, RepeatingJobsAdvanceByTheirFrequency)
{
    struct Case
    {
        const char *name;
        ArchivedJob job;
        QDateTime now;
        std::optional<QDateTime> next;
    };
    const Case cases[] = {
        {"hourly", job(Hourly, local(5, 10, 0)), local(5, 10, 0, 20), local(5, 11, 0)},
        {"hourly, hours behind", job(Hourly, local(5, 10, 0)), local(5, 13, 30), local(5, 14, 0)},
        {"daily", job(Daily, local(5, 10, 0)), local(5, 10, 0, 20), local(6, 10, 0)},
        {"daily, days behind", job(Daily, local(5, 10, 0)), local(7, 9, 0), local(7, 10, 0)},
        {"weekdays from a Friday", job(Weekdays, local(9, 10, 0)), local(9, 10, 0, 20), local(12, 10, 0)},
        {"selected days", job(SelectedDays, local(5, 10, 0), 0, {1, QStringLiteral("3")}), local(5, 10, 5),
         local(7, 10, 0)},
        {"monthly", job(Monthly, local(5, 10, 0)), local(5, 10, 0, 20), local(5, 10, 0, 0, 2)},
        {"one-off", job(Immediate, local(5, 10, 0)), local(5, 10, 0, 20), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nextRunAfter(c.job, c.now), c.next) << c.name;
}

// A record ages back is counted forward at once, and one at the end of the calendar has no next run:
// neither steps through the days in between, nor forever.
TEST(JobScheduleTest, RecordsFarBackOrAtTheCalendarsEndGetTheirNextRunOrNone)
{
    const QDateTime firstYear(QDate(1, 1, 1), QTime(10, 0));  // a Monday, as 2026-01-05
    const QDateTime calendarEnd = QDateTime::fromMSecsSinceEpoch(std::numeric_limits<qint64>::max() - 3600000LL);
    ASSERT_TRUE(job(Daily, calendarEnd).scheduleTime().isValid());
    const QDateTime now = local(5, 12, 0);
    struct Case
    {
        const char *name;
        ArchivedJob job;
        std::optional<QDateTime> next;
    };
    const Case cases[] = {
        {"daily from the first year", job(Daily, firstYear), local(6, 10, 0)},
        {"no day selected, from the first year", job(SelectedDays, firstYear), local(12, 10, 0)},
        {"monthly from the first year", job(Monthly, firstYear), local(1, 10, 0, 0, 2)},
        {"daily at the calendar's end", job(Daily, calendarEnd), std::nullopt},
        {"no day selected, at the calendar's end", job(SelectedDays, calendarEnd), std::nullopt},
        {"monthly at the calendar's end", job(Monthly, calendarEnd), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nextRunAfter(c.job, now), c.next) << c.name;
}

TEST(JobScheduleTest, PicksTheDueJobInArchiveOrder)
{
    const QDateTime now = local(5, 12, 0);
    const auto pick = [&now](const QList<ArchivedJob> &jobs, bool immediate = false, bool enabled = true,
                             const QString &busy = {}, const QDateTime &watchingSince = {},
                             const QSet<QString> &rerun = {}) -> std::optional<std::pair<Pick::Kind, qsizetype>> {
        Scan scan;
        scan.now = now;
        scan.watchingSince = watchingSince.isValid() ? watchingSince : now;  // the daemon started just now
        scan.rerun = rerun;
        scan.immediateRequested = immediate;
        scan.schedulesEnabled = enabled;
        scan.busyUser = busy;
        const auto found = pickNext(jobs, scan);
        if (!found)
            return std::nullopt;
        return std::pair{found->kind, found->index};
    };
    const auto run = [](qsizetype i) { return std::pair{Pick::Run, i}; };

    const ArchivedJob aheadOnce = job(Immediate, now.addSecs(45));
    const ArchivedJob dueDaily = job(Daily, now.addSecs(-30));
    EXPECT_EQ(pick({aheadOnce, dueDaily}, true), run(0)) << "an immediate request takes the pending one-off job";
    EXPECT_EQ(pick({aheadOnce, dueDaily}), run(1)) << "without one, the one-off job waits for its time";
    EXPECT_EQ(pick({job(Immediate, now.addSecs(-5), Completed), job(Immediate, now.addSecs(-5), InProgress)}, true),
              std::nullopt)
        << "run or running one-off jobs stay";
    EXPECT_EQ(pick({dueDaily}, false, false), std::nullopt) << "all schedules disabled";
    EXPECT_EQ(pick({dueDaily, job(Immediate, now.addSecs(-5))}, false, false), run(1))
        << "a one-off request still runs";
    EXPECT_EQ(pick({job(Daily, now.addSecs(-600))}), std::pair(Pick::SkipMissed, qsizetype(0))) << "missed";
    EXPECT_EQ(pick({job(Daily, now.addSecs(-600), Completed, {}, true)}), run(0)) << "missed, started late on request";
    EXPECT_EQ(pick({job(Daily, now.addSecs(-30), InProgress), dueDaily}), run(1));
    EXPECT_EQ(pick({dueDaily}, false, true, "ann"), std::nullopt) << "the user's interactive backup runs";
    EXPECT_EQ(pick({job(Daily, now.addSecs(30))}), std::nullopt);
    EXPECT_EQ(pick({job(9, now.addSecs(-600)), dueDaily}), run(1)) << "a frequency it does not know never runs";

    // Late, but it came due while the daemon watched (another job ran): not missed.
    EXPECT_EQ(pick({job(Daily, now.addSecs(-600))}, false, true, {}, now.addSecs(-601)), run(0));
    EXPECT_EQ(pick({job(Daily, now.addSecs(-600))}, false, true, {}, now.addSecs(-479)),
              std::pair(Pick::SkipMissed, qsizetype(0)))
        << "further behind than the limit when the daemon began watching";
    // Due just before the daemon began watching, behind a job that took ten minutes: on time then, it waits its turn.
    EXPECT_EQ(pick({job(Daily, now.addSecs(-602))}, false, true, {}, now.addSecs(-600)), run(0));
    // A job a killed daemon left running runs again, however late, whatever its status now.
    TarnixScheduleItem interrupted = item(Daily, now.addSecs(-86000), Canceled);
    interrupted.setScheduleIdentifier("killed");
    TarnixScheduleItem interruptedOnce = item(Immediate, now.addSecs(-86000), Canceled);
    interruptedOnce.setScheduleIdentifier("killed once");
    EXPECT_EQ(pick({archived(interrupted)}, false, true, {}, {}, {"killed"}), run(0));
    EXPECT_EQ(pick({archived(interruptedOnce)}, false, true, {}, {}, {"killed once"}), run(0));
    EXPECT_EQ(pick({archived(interruptedOnce)}), std::nullopt) << "an ended one-off job otherwise stays";
}

// The day of each month from January 2025 to January 2026 that a monthly job
// chosen for the 29th, 30th or 31st runs on, by hand.
const QList<int> kMonthlyDays29 = {29, 28, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29, 29};
const QList<int> kMonthlyDays30 = {30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30};
const QList<int> kMonthlyDays31 = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31, 31};

// The run after one that was just made, ten minutes after it.
std::optional<QDateTime> advance(TarnixScheduleItem record, const QDateTime &ran)
{
    record.setScheduleTime(ran);
    return nextRunAfter(archived(record), ran.addSecs(600).toTimeZone(ran.timeZone()));
}

TEST(JobScheduleTest, TheChosenWallClockAndDayHoldAcrossDaylightSavingAndMonthEnds)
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
    const auto chosen = [](TarnixScheduleItem record, const QTime &time) {
        record.setChosenRun(time);
        return record;
    };
    const TarnixScheduleItem daily0230 = chosen(item(Daily, {}), QTime(2, 30));
    const TarnixScheduleItem daily0130 = chosen(item(Daily, {}), QTime(1, 30));
    const TarnixScheduleItem sundays0230 = chosen(item(SelectedDays, {}, NoStatus, {0}), QTime(2, 30));
    struct Case
    {
        const char *name;
        TarnixScheduleItem record;
        QDateTime ran;
        QDateTime nextUtc;
    };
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
        {"a record without a choice keeps its time's wall clock", item(Daily, {}), in(berlin, 3, 29, 9, 0),
         utc(3, 30, 7, 0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(advance(c.record, c.ran), c.nextUtc) << c.name;

    const std::pair<int, QList<int>> monthly[] = {{29, kMonthlyDays29}, {30, kMonthlyDays30}, {31, kMonthlyDays31}};
    for (const auto &[day, expected] : monthly) {
        TarnixScheduleItem record = item(Monthly, {});
        record.setChosenRun(QTime(9, 0), day);
        QDateTime ran(QDate(2025, 1, day), QTime(9, 0), berlin);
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
TEST(JobScheduleTest, ARecordWithoutTheChosenKeysKeepsItsHourAndDayFromItsFirstAdvance)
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
    const Case cases[] = {
        {"daily across the gap",
         item(Daily, in(3, 29, 2, 30)),
         std::nullopt,
         {in(3, 30, 3, 30), in(3, 31, 2, 30), in(4, 1, 2, 30)},
         QTime(2, 30),
         std::nullopt},
        {"Sundays across the gap",
         item(SelectedDays, in(3, 23, 2, 30), NoStatus, {0}),
         std::nullopt,
         {in(3, 30, 3, 30), in(4, 6, 2, 30)},
         QTime(2, 30),
         std::nullopt},
        {"monthly on the 31st across February",
         item(Monthly, in(1, 31, 9, 0)),
         std::nullopt,
         {in(2, 28, 9, 0), in(3, 31, 9, 0), in(4, 30, 9, 0), in(5, 31, 9, 0)},
         QTime(9, 0),
         31},
        {"daily, saved by the monitor before the gap",
         item(Daily, in(3, 1, 2, 30)),
         in(3, 29, 12, 0),
         {in(3, 30, 3, 30), in(3, 31, 2, 30)},
         QTime(2, 30),
         std::nullopt},
        {"monthly, saved by the monitor in February",
         item(Monthly, in(1, 31, 9, 0)),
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
            ScheduleDateRules::scheduleFromChoice(record, ScheduleDateRules::chosenTime(record), *c.monitorSavesAt);
            EXPECT_EQ(record.scheduleTime(), c.runs[0]);
            first = 1;
        }
        ArchivedJob stored = archived(record);
        for (qsizetype i = first; i < c.runs.size(); ++i) {
            const QDateTime ranAt = stored.scheduleTime().addSecs(600).toTimeZone(berlin);
            EXPECT_EQ(JobSchedule::advance(stored, ranAt), c.runs[i]) << "advance " << i;
            EXPECT_EQ(stored.scheduleTime(), c.runs[i]) << "advance " << i;
            EXPECT_EQ(stored.chosenTimeOfDay(), c.chosenTime);
            EXPECT_EQ(stored.chosenDayOfMonth(), c.chosenDay);
        }
        // The monitor reads the kept choice back from the archive.
        const auto reread =
            TarnixScheduleItem::fromArchivedObject(stored.entry().value<KeyedArchive::ArchivedObject>());
        ASSERT_TRUE(reread.has_value());
        EXPECT_EQ(reread->chosenTimeOfDay(), c.chosenTime);
        EXPECT_EQ(reread->chosenDayOfMonth(), c.chosenDay.value_or(0));
    }
    ArchivedJob hourly = job(Hourly, in(3, 30, 1, 30));
    EXPECT_EQ(JobSchedule::advance(hourly, in(3, 30, 1, 40)), in(3, 30, 3, 30)) << "an hour on, across the gap";
    EXPECT_FALSE(hourly.chosenTimeOfDay().has_value()) << "an hourly job has no chosen time";
    ArchivedJob once = job(Immediate, in(3, 30, 1, 30));
    EXPECT_EQ(JobSchedule::advance(once, in(3, 30, 1, 40)), std::nullopt);
    EXPECT_EQ(once.scheduleTime(), in(3, 30, 1, 30)) << "a one-off job keeps its time";
}

}  // namespace
