// The schedule editor's rules without a display: the weekday row, the sheet's
// controls and the inline panel's save.

#include "monitor/editor/ScheduleEditorRules.h"
#include "monitor/editor/DayRowState.h"
#include "monitor/editor/SchedulePanelRules.h"

#include <gtest/gtest.h>

namespace {

using Row = ScheduleEditorState::Row;

// Every jobOf record is due at this Monday 08:00. kMonday0700, an hour earlier, is used as now
// where the job's time must still be ahead.
const QDateTime kMonday0800(QDate(2026, 1, 5), QTime(8, 0));  // a Monday
const QDateTime kMonday0700 = kMonday0800.addSecs(-3600);

// Builds a record of ann with the given frequency and days, due at kMonday0800, with no other
// fields set.
TarnixScheduleItem jobOf(int frequency, const QVariantList &days = {})
{
    TarnixScheduleItem item;
    item.setUsername("ann");
    item.setTarnixUserName("ann");
    item.setFrequency(frequency);
    item.setScheduleTime(kMonday0800);
    item.setSelectedDaysForSchedule(days);
    return item;
}

// toggle flips one day. The summary is none, some or all. Setting kSomeOn keeps the days, kAllOn
// selects indexes 0 to 6, and kNoneOn clears them.
TEST(DayRowStateTest, SelectionAndSummaryState)
{
    DayRowState row;
    EXPECT_EQ(row.dayState(), DayRowState::kNoneOn);
    row.toggle(1);
    row.toggle(3);
    EXPECT_EQ(row.selectedDays(), (QList<int>{1, 3}));
    EXPECT_EQ(row.dayState(), DayRowState::kSomeOn);

    row.setDayState(DayRowState::kSomeOn);  // leaves the days as they are
    EXPECT_EQ(row.selectedDays(), (QList<int>{1, 3}));
    row.setDayState(DayRowState::kAllOn);
    EXPECT_EQ(row.selectedDays(), (QList<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(row.dayState(), DayRowState::kAllOn);
    row.setDayState(DayRowState::kNoneOn);
    EXPECT_TRUE(row.selectedDays().isEmpty());

    row.toggle(1);
    row.setSelectedDays({5, 9, -1});  // adds; out-of-range indexes are skipped
    // 1 stays from the toggle, 5 is added, and 9 and -1 are dropped, giving {1, 5}. Valid indexes
    // are 0 to 6.
    EXPECT_EQ(row.selectedDays(), (QList<int>{1, 5}));
}

// Each frequency opens on its row with a title and the days shown. SelectedDays without days shows
// Monday to Friday, and Weekdays shows the weekday of its time.
TEST(ScheduleEditorRulesTest, OpensEachFrequencyOnItsRow)
{
    struct Case
    {
        int frequency;
        QVariantList days;
        int row;
        QString title;
        QList<int> shownDays;
    };
    // Days may be strings or numbers: "0" and 6 are read as indexes 0 and 6. The value 9 opens
    // with no row checked.
    const QList<Case> cases{
        {TarnixScheduleItem::Daily, {}, Row::DailyRow, "Daily Schedule", {0, 1, 2, 3, 4, 5, 6}},
        {TarnixScheduleItem::SelectedDays, {}, Row::DailyRow, "Week-Day(s)", {1, 2, 3, 4, 5}},
        {TarnixScheduleItem::SelectedDays, {"0", 6}, Row::DailyRow, "Week-Day(s)", {0, 6}},
        {TarnixScheduleItem::Weekdays, {}, Row::DailyRow, "Week-Day(s)", {1}},  // the weekday of its time
        {TarnixScheduleItem::Hourly, {}, Row::HourlyRow, "Daily Schedule", {}},
        {TarnixScheduleItem::Immediate, {}, Row::ImmediateRow, "Daily Schedule", {}},
        {TarnixScheduleItem::Monthly, {}, Row::MonthlyRow, "Daily Schedule", {}},
        {9, {}, Row::NoRow, "Daily Schedule", {}},
    };
    for (const Case &c : cases) {
        TarnixScheduleItem record = jobOf(c.frequency, c.days);
        const ScheduleEditorState state = ScheduleEditorRules::open(record);
        EXPECT_EQ(state.checkedRow, c.row) << c.frequency;
        EXPECT_EQ(ScheduleEditorRules::firstRowTitle(state), c.title) << c.frequency;
        EXPECT_EQ(state.days.selectedDays(), c.shownDays) << c.frequency;
    }
    // open also writes back: a SelectedDays record without days gets Monday to Friday stored in
    // the record itself.
    TarnixScheduleItem noDays = jobOf(TarnixScheduleItem::SelectedDays);
    ScheduleEditorRules::open(noDays);
    EXPECT_EQ(TarnixScheduleItem::dayIndexes(noDays.selectedDaysForSchedule()), (QList<int>{1, 2, 3, 4, 5}));
}

// From an hourly job, each click on the daily row goes all, none, all, and each click sets the
// record to Daily.
TEST(ScheduleEditorRulesTest, DailyRowClickedThriceSelectsAllNoneAll)
{
    TarnixScheduleItem record = jobOf(TarnixScheduleItem::Hourly);
    ScheduleEditorState state = ScheduleEditorRules::open(record);
    const QList<int> all{0, 1, 2, 3, 4, 5, 6};
    for (const QList<int> &expected : {all, QList<int>{}, all}) {
        ScheduleEditorRules::rowClicked(state, Row::DailyRow, record, kMonday0800);
        EXPECT_EQ(state.days.selectedDays(), expected);
        EXPECT_EQ(record.frequency(), TarnixScheduleItem::Daily);
    }
}

// Weekdays toggled on a monthly job move the check to the daily row under the weekday title.
// Adding Sunday and Saturday makes all seven, which brings back the daily title.
TEST(ScheduleEditorRulesTest, WeekdayTogglesRetitleTheFirstRow)
{
    TarnixScheduleItem record = jobOf(TarnixScheduleItem::Monthly);
    ScheduleEditorState state = ScheduleEditorRules::open(record);
    for (int day = 1; day <= 5; ++day)
        state.days.toggle(day);
    ScheduleEditorRules::daysChanged(state);
    EXPECT_EQ(state.checkedRow, Row::DailyRow);
    EXPECT_EQ(ScheduleEditorRules::firstRowTitle(state), "Week-Day(s)");
    EXPECT_EQ(state.days.selectedDays(), (QList<int>{1, 2, 3, 4, 5}));

    state.days.toggle(0);
    state.days.toggle(6);
    ScheduleEditorRules::daysChanged(state);
    EXPECT_EQ(ScheduleEditorRules::firstRowTitle(state), "Daily Schedule");
    EXPECT_EQ(state.checkedRow, Row::DailyRow);
    // All seven were set by the row, so its next click clears them.
    ScheduleEditorRules::rowClicked(state, Row::DailyRow, record, kMonday0800);
    EXPECT_TRUE(state.days.selectedDays().isEmpty());

    state.days.toggle(2);
    ScheduleEditorRules::daysChanged(state);
    // Toggling day 2 on and then off leaves no day selected, so the check moves to NoRow.
    state.days.toggle(2);
    ScheduleEditorRules::daysChanged(state);
    EXPECT_EQ(state.checkedRow, Row::NoRow);
    // With no row checked, the enabled set equals a default-constructed ScheduleEditorEnabled.
    EXPECT_EQ(ScheduleEditorRules::enabled(state), ScheduleEditorEnabled{});
}

// The time picker is off only on the immediate row, and the day-of-month list is on only on the
// monthly row. Log extract and notify radios follow the e-mail box, the cutoff picker follows the
// cutoff box, and the four boxes are on in every row.
TEST(ScheduleEditorRulesTest, EnabledControlsFollowTheRowAndTheBoxes)
{
    struct Case
    {
        int row;
        bool email;
        bool cutoff;
        bool timePicker;
        bool dayOfMonth;
    };
    for (const Case &c : QList<Case>{{Row::DailyRow, false, false, true, false},
                                     {Row::HourlyRow, true, true, true, false},
                                     {Row::ImmediateRow, false, true, false, false},
                                     {Row::MonthlyRow, true, false, true, true}}) {
        ScheduleEditorState state;
        state.checkedRow = c.row;
        state.emailOn = c.email;
        state.cutoffOn = c.cutoff;
        const ScheduleEditorEnabled on = ScheduleEditorRules::enabled(state);
        EXPECT_EQ(on.timePicker, c.timePicker) << c.row;
        EXPECT_EQ(on.dayOfMonth, c.dayOfMonth) << c.row;
        EXPECT_EQ(on.logExtract, c.email) << c.row;
        EXPECT_EQ(on.notifyRadios, c.email) << c.row;
        EXPECT_EQ(on.cutoffPicker, c.cutoff) << c.row;
        EXPECT_TRUE(on.emailBox && on.emailField && on.cutoffBox && on.desktopNotification) << c.row;
    }
    // Immediate, then hourly: the time picker takes input again.
    TarnixScheduleItem record = jobOf(TarnixScheduleItem::Daily);
    // The sheet opens on the daily row. The immediate row then takes input away from the time
    // picker, and the hourly row gives it back.
    ScheduleEditorState state = ScheduleEditorRules::open(record);
    ScheduleEditorRules::rowClicked(state, Row::ImmediateRow, record, kMonday0800);
    EXPECT_FALSE(ScheduleEditorRules::enabled(state).timePicker);
    ScheduleEditorRules::rowClicked(state, Row::HourlyRow, record, kMonday0800);
    EXPECT_TRUE(ScheduleEditorRules::enabled(state).timePicker);
    // Opening the day-of-month list switches to monthly and clears the days.
    ScheduleEditorRules::rowClicked(state, Row::DailyRow, record, kMonday0800);
    // Opening the day-of-month list from the daily row switches to monthly and clears the selected
    // days.
    ScheduleEditorRules::dayListWillOpen(state);
    EXPECT_EQ(state.checkedRow, Row::MonthlyRow);
    EXPECT_TRUE(state.days.selectedDays().isEmpty());
}

TEST(ScheduleEditorRulesTest, SaveGivesFrequencyTimeAndDays)
{
    const QDateTime picked(kMonday0800.date(), QTime(9, 0));
    struct Case
    {
        int row;
        bool weekDays;
        QList<int> days;
        int frequency;
        QDateTime time;
        QList<int> storedDays;
        std::optional<QTime> chosenTime;  // what later runs are computed from
        // The day of the month kept for later monthly runs; it is 0 for every other row.
        int chosenDay;
    };
    // Picked is Monday 09:00. The weekday title with {3, 5} gives the first matching day,
    // Wednesday, two days ahead. The monthly row takes day 20 of the month. Immediate is now plus
    // 30 seconds, and hourly keeps picked with no chosen time.
    const QList<Case> cases{
        {Row::DailyRow, false, {0, 1, 2, 3, 4, 5, 6}, TarnixScheduleItem::Daily, picked, {}, QTime(9, 0), 0},
        {Row::DailyRow, true, {3, 5}, TarnixScheduleItem::SelectedDays, picked.addDays(2), {3, 5}, QTime(9, 0), 0},
        {Row::MonthlyRow,
         false,
         {},
         TarnixScheduleItem::Monthly,
         QDateTime(QDate(2026, 1, 20), QTime(9, 0)),
         {1},
         QTime(9, 0),
         20},
        {Row::ImmediateRow, false, {}, TarnixScheduleItem::Immediate, kMonday0800.addSecs(30), {1}, std::nullopt, 0},
        {Row::HourlyRow, false, {}, TarnixScheduleItem::Hourly, picked, {1}, std::nullopt, 0},
    };
    for (const Case &c : cases) {
        TarnixScheduleItem record = jobOf(TarnixScheduleItem::Daily);
        ScheduleEditorState state;
        state.checkedRow = c.row;
        state.weekDaysTitle = c.weekDays;
        state.days.setSelectedDays(c.days);
        ASSERT_TRUE(ScheduleEditorRules::applyChoice(state, record, picked, 20, kMonday0800)) << c.row;
        EXPECT_EQ(record.frequency(), c.frequency) << c.row;
        EXPECT_EQ(record.scheduleTime(), c.time) << c.row;
        EXPECT_EQ(TarnixScheduleItem::dayIndexes(record.selectedDaysForSchedule()), c.storedDays) << c.row;
        EXPECT_EQ(record.chosenTimeOfDay(), c.chosenTime) << c.row;
        EXPECT_EQ(record.chosenDayOfMonth(), c.chosenDay) << c.row;
        const auto fields = record.toArchivedObject().fields;
        // The chosen time is archived only when it is set, as "09:00:00", and fromArchivedObject
        // reads back the same QTime.
        EXPECT_EQ(fields.contains(TarnixScheduleItem::kChosenTimeOfDay), c.chosenTime.has_value()) << c.row;
        if (c.chosenTime) {
            EXPECT_EQ(fields.value(TarnixScheduleItem::kChosenTimeOfDay), "09:00:00") << c.row;
            EXPECT_EQ(TarnixScheduleItem::fromArchivedObject(record.toArchivedObject())->chosenTimeOfDay(),
                      c.chosenTime)
                << c.row;
        }
    }
    TarnixScheduleItem record = jobOf(TarnixScheduleItem::Daily);
    // A default state has no row checked, so applyChoice refuses and returns false.
    EXPECT_FALSE(ScheduleEditorRules::applyChoice(ScheduleEditorState{}, record, picked, 1, kMonday0800));
}

TEST(ScheduleEditorRulesTest, EmailAddressesAreChecked)
{
    // An empty list asks for an address, one bad entry makes the whole list invalid, and addresses
    // separated by a comma and a space pass.
    const QList<std::pair<QString, QString>> cases{{"", "Enter an email address to receive the email notification"},
                                                   {"a@b.com,nobody", "Provide a valid email address"},
                                                   {"a@b.com, c@d.org", ""}};
    for (const auto &[addresses, problem] : cases) {
        TarnixScheduleItem record = jobOf(TarnixScheduleItem::Daily);
        record.setSendEmailNotification(true);
        record.setEmailids(addresses);
        EXPECT_EQ(ScheduleEditorRules::emailProblem(record).value_or(QString()), problem) << addresses.toStdString();
    }
    TarnixScheduleItem off = jobOf(TarnixScheduleItem::Daily);
    off.setEmailids("nobody");
    // With the e-mail box off, the addresses are not checked at all.
    EXPECT_FALSE(ScheduleEditorRules::emailProblem(off));
}

// Five weekdays with the daily box give SelectedDays, and all seven give Daily. The immediate box
// gives Immediate, and no day or box keeps the record's Monthly. dailyTitle depends only on the
// day count.
TEST(SchedulePanelRulesTest, DaysAndBoxesGiveTheFrequency)
{
    struct Case
    {
        QList<int> days;
        bool daily;
        bool immediate;
        int frequency;
        QString title;
    };
    const QList<Case> cases{
        {{1, 2, 3, 4, 5}, true, false, TarnixScheduleItem::SelectedDays, "Week-Day(s)"},
        {{0, 1, 2, 3, 4, 5, 6}, true, false, TarnixScheduleItem::Daily, "Daily schedule"},
        {{}, false, true, TarnixScheduleItem::Immediate, "Daily schedule"},
        {{}, false, false, TarnixScheduleItem::Monthly, "Daily schedule"},  // the record's own
    };
    for (const Case &c : cases) {
        SchedulePanel panel;
        panel.days.setSelectedDays(c.days);
        panel.dailyOn = c.daily;
        panel.immediateOn = c.immediate;
        panel.kindChosen = true;
        panel.time = QTime(8, 0);
        const auto saved = SchedulePanelRules::applyPanel(jobOf(TarnixScheduleItem::Monthly), panel, kMonday0700);
        EXPECT_EQ(saved.frequency(), c.frequency) << c.days.size();
        EXPECT_EQ(SchedulePanelRules::dailyTitle(c.days.size()), c.title);
    }
    SchedulePanel weekdays;
    weekdays.kindChosen = true;
    weekdays.dailyOn = true;
    weekdays.days.setSelectedDays({1, 2, 3, 4, 5});
    const auto saved = SchedulePanelRules::applyPanel(jobOf(TarnixScheduleItem::Daily), weekdays, kMonday0700);
    // The days are stored as strings, "1" to "5".
    EXPECT_EQ(saved.selectedDaysForSchedule(), (QVariantList{"1", "2", "3", "4", "5"}));
    SchedulePanel noDay;
    noDay.kindChosen = true;
    // Only a panel whose kind was chosen with no day and no box removes all jobs. A default panel
    // has no kind chosen, so it does not.
    EXPECT_TRUE(SchedulePanelRules::removesAllJobs(noDay));
    EXPECT_FALSE(SchedulePanelRules::removesAllJobs(weekdays));
    EXPECT_FALSE(SchedulePanelRules::removesAllJobs(SchedulePanel{})) << "only the days or boxes remove";

    // A change of the time only: an hourly job, which the panel shows as daily, stays hourly.
    const TarnixScheduleItem hourly = jobOf(TarnixScheduleItem::Hourly, {3});
    // The panel shows the hourly job as daily. With only the time changed, the record keeps Hourly
    // and its days, and 08:10 is kMonday0800 plus 600 seconds, still ahead of now.
    SchedulePanel shown = SchedulePanelRules::panelFor(hourly);
    shown.time = QTime(8, 10);
    const auto kept = SchedulePanelRules::applyPanel(hourly, shown, kMonday0700);
    EXPECT_EQ(kept.frequency(), TarnixScheduleItem::Hourly);
    EXPECT_EQ(kept.selectedDaysForSchedule(), hourly.selectedDaysForSchedule());
    EXPECT_EQ(kept.scheduleTime(), kMonday0800.addSecs(600));
}

// From Saturday 05:04: Saturday at 05:07 is today; Monday at 08:00 is two days later; daily at
// 04:00 has already passed, so it moves to Sunday; and the time alone gives today at 05:07.
TEST(SchedulePanelRulesTest, TheTimeAndDaysSaveTheNextMatchingRun)
{
    const QDateTime saturday0504(QDate(2026, 1, 10), QTime(5, 4));  // a Saturday
    struct Case
    {
        const char *name;
        QList<int> days;  // empty: the time alone changes
        QTime time;
        QDateTime expected;
    };
    const Case cases[] = {
        {"today's weekday, a few minutes ahead", {6}, QTime(5, 7), QDateTime(QDate(2026, 1, 10), QTime(5, 7))},
        {"a weekday clicked: its next day at the time", {1}, QTime(8, 0), QDateTime(QDate(2026, 1, 12), QTime(8, 0))},
        {"daily, a time already past today",
         {0, 1, 2, 3, 4, 5, 6},
         QTime(4, 0),
         QDateTime(QDate(2026, 1, 11), QTime(4, 0))},
        {"the time alone, of a daily job", {}, QTime(5, 7), QDateTime(QDate(2026, 1, 10), QTime(5, 7))},
    };
    for (const Case &c : cases) {
        SchedulePanel panel = SchedulePanelRules::panelFor(jobOf(TarnixScheduleItem::Daily));
        // Only cases with days replace the day row. The time-only case keeps the daily job's shown
        // days.
        if (!c.days.isEmpty()) {
            panel.kindChosen = true;
            panel.days = DayRowState();
            panel.days.setSelectedDays(c.days);
        }
        panel.time = c.time;
        const TarnixScheduleItem saved =
            SchedulePanelRules::applyPanel(jobOf(TarnixScheduleItem::Daily), panel, saturday0504);
        EXPECT_EQ(saved.scheduleTime(), c.expected) << c.name;
        // In every case the typed time is kept as the chosen time of day for later runs.
        EXPECT_EQ(saved.chosenTimeOfDay(), c.time) << c.name;
    }
    // A change of e-mail alone leaves a job that is due now where it is.
    SchedulePanel email = SchedulePanelRules::panelFor(jobOf(TarnixScheduleItem::Daily));
    // Now is five minutes past the job's time, yet a change of e-mail alone leaves the time at
    // 08:00.
    email.emails = "ann@example.com";
    EXPECT_EQ(SchedulePanelRules::applyPanel(jobOf(TarnixScheduleItem::Daily), email, kMonday0800.addSecs(300))
                  .scheduleTime(),
              kMonday0800);
}

// The panel's notification box mirrors displayDesktopNotification both ways, and notifyOnFailure
// passes through unchanged.
TEST(SchedulePanelRulesTest, NotificationBoxIsTheJobsDesktopNotificationAndOneOffsKeepTheirKind)
{
    TarnixScheduleItem daily = jobOf(TarnixScheduleItem::Daily);
    daily.setNotifyOnFailure(true);
    daily.setDisplayDesktopNotification(true);
    SchedulePanel shown = SchedulePanelRules::panelFor(daily);
    EXPECT_TRUE(shown.desktopNotification) << "as the edit sheet shows it";
    EXPECT_TRUE(shown.dailyOn);
    const TarnixScheduleItem saved = SchedulePanelRules::applyPanel(daily, shown, kMonday0700);
    EXPECT_TRUE(saved.displayDesktopNotification());  // shown and saved: unchanged
    EXPECT_TRUE(saved.notifyOnFailure()) << "the e-mail choice is not the panel's";
    shown.desktopNotification = false;
    EXPECT_FALSE(SchedulePanelRules::applyPanel(daily, shown, kMonday0700).displayDesktopNotification());

    // A one-off job running or run: days and a time chosen on the panel never make it a timed job.
    SchedulePanel monday = shown;
    // Monday at 09:50 chosen on a one-off that is in progress, completed or canceled keeps its
    // frequency, time, days and status.
    monday.kindChosen = true;
    monday.days = DayRowState();
    monday.days.setSelectedDays({1});
    monday.time = QTime(9, 50);
    for (const int status :
         {int(TarnixScheduleItem::InProgress), int(TarnixScheduleItem::Completed), int(TarnixScheduleItem::Canceled)}) {
        TarnixScheduleItem oneOff = jobOf(TarnixScheduleItem::Immediate);
        oneOff.setStatus(status);
        const TarnixScheduleItem kept = SchedulePanelRules::applyPanel(oneOff, monday, kMonday0700);
        EXPECT_EQ(kept.frequency(), TarnixScheduleItem::Immediate) << status;
        EXPECT_EQ(kept.scheduleTime(), oneOff.scheduleTime()) << status;
        EXPECT_EQ(kept.selectedDaysForSchedule(), oneOff.selectedDaysForSchedule()) << status;
        EXPECT_EQ(kept.status(), status);
    }
    // ... the days make a new timed job beside a one-off that has run.
    TarnixScheduleItem ran = jobOf(TarnixScheduleItem::Immediate);
    // From a completed one-off, timedJobFrom makes a separate SelectedDays record with NoStatus.
    // It is due today at 09:50, because now is 07:00 that Monday.
    ran.setStatus(TarnixScheduleItem::Completed);
    const std::optional<TarnixScheduleItem> timed = SchedulePanelRules::timedJobFrom(ran, monday, kMonday0700);
    ASSERT_TRUE(timed);
    EXPECT_NE(timed->identityKey(), ran.identityKey());
    EXPECT_EQ(timed->frequency(), TarnixScheduleItem::SelectedDays);
    EXPECT_EQ(timed->status(), TarnixScheduleItem::NoStatus);
    EXPECT_EQ(timed->scheduleTime(), QDateTime(kMonday0700.date(), QTime(9, 50)));
    // The shown panel has no kind chosen, so it yields no new timed job.
    EXPECT_FALSE(SchedulePanelRules::timedJobFrom(ran, shown, kMonday0700)) << "no days chosen: no new job";
}

}  // namespace
