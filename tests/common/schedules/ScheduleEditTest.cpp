// A user's save as the change it makes to the record the file holds when it is saved.

#include "common/schedules/ScheduleEdit.h"

#include "support/QtPrinters.h"

#include <functional>

#include <gtest/gtest.h>

namespace schedule_edit_test {

using Item = TarnixScheduleItem;

// 2026-01-05 is a Monday.
QDateTime local(int d, int h, int mi) { return QDateTime(QDate(2026, 1, d), QTime(h, mi)); }

Item job(int frequency, const QDateTime &time)
{
    Item record;
    record.setFrequency(frequency);
    record.setScheduleTime(time);
    // Hourly jobs carry no chosen time; the others take the time of day of their stored time.
    record.setChosenRun(frequency == Item::Hourly ? QTime() : time.time());
    record.setUsername("ann");
    record.setTarnixUserName("ann");
    return record;
}

// What the daemon did between the window's read and the save: ran the job and moved it on.
Item ranAndMovedOn(Item record, const QDateTime &next)
{
    // These are the fields the daemon owns; a save must keep them unless the user changed the
    // choice.
    record.setStatus(Item::Completed);
    record.setScheduleTime(next);
    return record;
}

TEST(ScheduleEditTest, OnlyWhatTheUserChangedGoesOntoTheFilesRecord)
{
    // A fixed now, Monday 10:05, is what appliedTo measures passed starts against.
    const QDateTime now = local(5, 10, 5);
    struct Case
    {
        const char *name;
        Item shown;
        std::function<void(Item &)> edit;
        QDateTime current;  // the file's time when the save comes
        QDateTime saved;    // its time after the save
    };
    // An edit that leaves the choice as it was keeps the daemon's moved-on time. A new time
    // replaces it. A passed hourly start steps forward by whole hours past now, so 9:30 becomes
    // 10:30. Hourly starting exactly now gives now plus an hour.
    const Case cases[] = {
        {"daily, an address added after the run", job(Item::Daily, local(5, 10, 0)),
         [](Item &r) { r.setEmailids("ann@example.com"); }, local(6, 10, 0), local(6, 10, 0)},
        {"daily, the time recomputed for the same choice", job(Item::Daily, local(5, 10, 0)),
         [](Item &r) { r.setScheduleTime(local(5, 10, 0)); }, local(6, 10, 0), local(6, 10, 0)},
        {"daily, a new time chosen", job(Item::Daily, local(5, 10, 0)),
         [](Item &r) {
             r.setChosenRun(QTime(18, 0));
             r.setScheduleTime(local(5, 18, 0));
         },
         local(6, 10, 0), local(5, 18, 0)},
        {"hourly, the picker left at the passed start, days of another weekday", job(Item::Hourly, local(5, 10, 0)),
         [](Item &r) { r.setSelectedDaysForSchedule({2}); }, local(5, 11, 0), local(5, 11, 0)},
        {"hourly, a start picked that has passed", job(Item::Hourly, local(5, 10, 0)),
         [](Item &r) { r.setScheduleTime(local(5, 9, 30)); }, local(5, 11, 0), local(5, 10, 30)},
        {"hourly chosen for a daily job, starting now", job(Item::Daily, local(5, 10, 0)),
         [&now](Item &r) {
             r.setFrequency(Item::Hourly);
             r.setChosenRun(QTime());
             r.setScheduleTime(now);
         },
         local(6, 10, 0), now.addSecs(3600)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Item edited = c.shown;
        // Every case also changes the email field, so each one checks that a plain field change
        // reaches the saved record.
        edited.setEmailids("ann@example.com");
        c.edit(edited);
        // The current record starts as a copy of the shown one, so it has the same identifier,
        // with Completed status and the time the case gives.
        const Item current = ranAndMovedOn(c.shown, c.current);
        // The difference from shown to edited is applied onto the record the file holds now, not
        // onto edited.
        const Item saved = ScheduleEdit(c.shown, edited).appliedTo(current, now);
        EXPECT_EQ(saved.scheduleTime(), c.saved);
        EXPECT_EQ(saved.emailids(), "ann@example.com");
        EXPECT_EQ(saved.status(), Item::Completed) << "the daemon's status stays";
        EXPECT_EQ(saved.scheduleIdentifier(), current.scheduleIdentifier());
    }
}

TEST(ScheduleEditTest, FieldsTheUserLeftAloneKeepWhatTheFileHolds)
{
    Item shown = job(Item::Daily, local(5, 10, 0));
    Item edited = shown;
    // Only the notification flag is changed by the user.
    edited.setDisplayDesktopNotification(true);
    Item current = shown;
    // Meanwhile the file took other values for email and destination; the save keeps them, since
    // the user did not touch those fields.
    current.setEmailids("kept@example.com");  // another save of the monitor meanwhile
    current.setDestination("Elsewhere");
    const Item saved = ScheduleEdit(shown, edited).appliedTo(current, local(5, 9, 0));
    EXPECT_TRUE(saved.displayDesktopNotification());
    EXPECT_EQ(saved.emailids(), "kept@example.com");
    EXPECT_EQ(saved.destination(), "Elsewhere");
    // With frequency and time untouched the choice counts as unchanged.
    EXPECT_FALSE(ScheduleEdit(shown, edited).choiceChanged());
}

// The status is the daemon's; only a timed job turned into a one-off one starts afresh, as a request to run.
TEST(ScheduleEditTest, ATimedJobTurnedOneOffWaitsToRunUnlessItRunsNow)
{
    struct Case
    {
        const char *name;
        int frequency;  // before the edit
        int status;     // the file's, when saved
        int becomes;
        int saved;
    };
    // Only a timed job made one-off starts over as NoStatus with the failure flag cleared, and
    // only when it is not running. Other changes, and a one-off saved again, keep the file's
    // status.
    const Case cases[] = {
        {"a daily job that ran, made one-off", Item::Daily, Item::Completed, Item::Immediate, Item::NoStatus},
        {"a daily job that failed, made one-off", Item::Daily, Item::Canceled, Item::Immediate, Item::NoStatus},
        {"a daily job running, made one-off", Item::Daily, Item::InProgress, Item::Immediate, Item::InProgress},
        {"a daily job that ran, made monthly", Item::Daily, Item::Completed, Item::Monthly, Item::Completed},
        {"a one-off job that ran, saved again", Item::Immediate, Item::Completed, Item::Immediate, Item::Completed},
    };
    for (const Case &c : cases) {
        const Item shown = job(c.frequency, local(5, 10, 0));
        Item edited = shown;
        edited.setFrequency(c.becomes);
        edited.setScheduleTime(local(5, 12, 0));
        Item current = shown;
        current.setStatus(c.status);
        // A failure is Canceled plus the flag, so the expectation below ties the flag to Canceled.
        current.setLastRunFailed(c.status == Item::Canceled);
        const Item saved = ScheduleEdit(shown, edited).appliedTo(current, local(5, 11, 0));
        EXPECT_EQ(saved.frequency(), c.becomes) << c.name;
        EXPECT_EQ(saved.status(), c.saved) << c.name;
        EXPECT_EQ(saved.lastRunFailed(), c.saved == Item::Canceled) << c.name;
    }
}

}  // namespace schedule_edit_test
