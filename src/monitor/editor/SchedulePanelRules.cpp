/*
 * Maps a schedule record to the inline panel's state and back again. panelFor builds the panel a
 * record shows, and changes compares a panel against that rebuilt view, so an untouched panel
 * counts as no change. applyPanel writes the notification choices (except for a one-off in
 * progress), and rewrites days, frequency and the next run only when the kind or time moved,
 * leaving the next run to ScheduleDateRules::scheduleFromChoice. timedJobFrom turns a copy of a
 * finished one-off into a timed job and passes it through applyPanel.
 */
#include "monitor/editor/SchedulePanelRules.h"

#include "common/schedules/ScheduleDateRules.h"

namespace SchedulePanelRules {

// Zero days, seven days or any count outside 1..6 give the daily title; e.g. 5 -> "Week-Day(s)", 7
// -> "Daily schedule".
QString dailyTitle(int dayCount) { return dayCount >= 1 && dayCount <= 6 ? kWeekDaysTitle : kDailyTitle; }

SchedulePanel panelFor(const TarnixScheduleItem &record)
{
    SchedulePanel panel;
    // Hourly and daily records show all seven days on; every other kind shows its stored day
    // indexes, which may be none.
    if (record.frequency() == TarnixScheduleItem::Hourly || record.frequency() == TarnixScheduleItem::Daily)
        panel.days.setDayState(DayRowState::kAllOn);
    else
        panel.days.setSelectedDays(TarnixScheduleItem::dayIndexes(record.selectedDaysForSchedule()));
    // An immediate record never has the daily box on, even with stored days, so a one-off shows
    // only the immediate box.
    panel.dailyOn = panel.days.count() > 0 && record.frequency() != TarnixScheduleItem::Immediate;
    panel.immediateOn = record.frequency() == TarnixScheduleItem::Immediate;
    // applyPanel compares against this same derived time to tell whether the time changed.
    panel.time = ScheduleDateRules::chosenTime(record);
    panel.emailOn = record.sendEmailNotification();
    panel.emails = record.emailids();
    panel.desktopNotification = record.displayDesktopNotification();
    panel.startMissed = record.shouldStartMissedScheduleBackup();
    return panel;
}

int frequencyFor(const SchedulePanel &panel, int current)
{
    // Seven checked days make a Daily job, any fewer a SelectedDays one; e.g. Monday to Friday ->
    // SelectedDays.
    if (panel.dailyOn)
        return panel.days.count() == 7 ? TarnixScheduleItem::Daily : TarnixScheduleItem::SelectedDays;
    // Neither box on keeps the record's own frequency, so an hourly or monthly job survives a
    // save.
    return panel.immediateOn ? int(TarnixScheduleItem::Immediate) : current;
}

bool changes(const SchedulePanel &panel, const TarnixScheduleItem &record)
{
    // The comparison is against the panel the record would produce, so an hourly record compares
    // against all seven days on; kindChosen is not compared.
    const SchedulePanel shown = panelFor(record);
    return panel.dailyOn != shown.dailyOn || panel.days.selectedDays() != shown.days.selectedDays() ||
           panel.immediateOn != shown.immediateOn || panel.time != shown.time || panel.emailOn != shown.emailOn ||
           panel.emails != shown.emails || panel.desktopNotification != shown.desktopNotification ||
           panel.startMissed != shown.startMissed;
}

bool removesAllJobs(const SchedulePanel &panel)
{
    // Only a change the user made to the days or boxes can remove every job; the daily box on with
    // zero days counts as no job.
    return panel.kindChosen && !panel.immediateOn && (!panel.dailyOn || panel.days.count() == 0);
}

bool isFinishedOneOff(const TarnixScheduleItem &record)
{
    // NoStatus and InProgress mean not yet finished; any other status of an immediate job counts
    // as run.
    return record.frequency() == TarnixScheduleItem::Immediate && record.status() != TarnixScheduleItem::NoStatus &&
           record.status() != TarnixScheduleItem::InProgress;
}

TarnixScheduleItem applyPanel(TarnixScheduleItem record, const SchedulePanel &panel, const QDateTime &now)
{
    // A running one-off comes back untouched, notification settings included.
    if (record.status() == TarnixScheduleItem::InProgress && record.frequency() == TarnixScheduleItem::Immediate)
        return record;
    record.setSendEmailNotification(panel.emailOn);
    record.setEmailids(panel.emails);
    record.setDisplayDesktopNotification(panel.desktopNotification);
    record.setShouldStartMissedScheduleBackup(panel.startMissed);
    // A finished one-off takes only the notification choices set above; its kind and time never
    // change here.
    if (isFinishedOneOff(record))
        return record;
    // An unchanged choice keeps the job's time: a run due now is not moved on by a change of e-mail address.
    const QTime time = panel.time.isValid() ? panel.time : ScheduleDateRules::chosenTime(record);
    // E.g. only the e-mail changed and the time equals the record's own -> false, so the next run
    // is not recomputed.
    const bool choiceChanged = panel.kindChosen || time != ScheduleDateRules::chosenTime(record);
    // Only a kind change rewrites the day list (as decimal strings, e.g. "1".."5") and the
    // frequency; a time change alone keeps both.
    if (panel.kindChosen) {
        QVariantList days;
        for (int day : panel.days.selectedDays())
            days << QString::number(day);
        record.setSelectedDaysForSchedule(days);
        record.setFrequency(frequencyFor(panel, record.frequency()));
    }
    // Runs after the frequency and days are set, so the recomputed schedule sees the new kind.
    if (choiceChanged)
        ScheduleDateRules::scheduleFromChoice(record, time, now);
    return record;
}

std::optional<TarnixScheduleItem> timedJobFrom(const TarnixScheduleItem &oneOff, const SchedulePanel &panel,
                                               const QDateTime &now)
{
    // No timed job unless the user chose days with the daily box on; e.g. only the immediate box
    // on -> none.
    if (!panel.kindChosen || !panel.dailyOn || panel.days.count() == 0)
        return std::nullopt;
    TarnixScheduleItem job = oneOff.copy();
    // Clearing the status and setting Daily stop applyPanel from treating the copy as a one-off,
    // so the panel's kind and time apply and frequencyFor picks Daily or SelectedDays.
    job.setStatus(TarnixScheduleItem::NoStatus);
    job.setFrequency(TarnixScheduleItem::Daily);
    return applyPanel(job, panel, now);
}

}  // namespace SchedulePanelRules
