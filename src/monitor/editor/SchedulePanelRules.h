#pragma once

#include "common/schedules/TarnixScheduleItem.h"
#include "monitor/editor/DayRowState.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>

#include <optional>

// What the schedule window's inline panel shows of a user's job, and what its
// controls make of the user's records when saved.
//   daily job                         -> daily box on, "Daily schedule", every day on
//   Monday..Friday on, daily box on   -> frequency 5, days "1".."5"
//   all seven on                      -> frequency 2
//   only the immediate box on         -> frequency 0
//   a one-off job in progress         -> left as it is by a save
//   a one-off job that has run        -> keeps its kind and time; days chosen make a new timed job
//   only the selected record changes  -> a user's other records stay as they are
//   only the time or a notification changed -> frequency and days stay (an hourly
//                                      or monthly job, which the boxes cannot show, keeps its kind)
//   a new time or kind               -> the first matching day and time after now,
//                                      by the edit sheet's rules; otherwise the time stays
// The desktop-notification box is the record's displayDesktopNotification,
// which the daemon honours and the edit sheet shows.
struct SchedulePanel
{
    bool dailyOn = false;
    DayRowState days;
    bool immediateOn = false;
    QTime time;  // the wall-clock time of the job
    bool emailOn = false;
    QString emails;
    bool desktopNotification = false;
    bool startMissed = false;
    // The change was to the days or the boxes, which choose the job's kind.
    bool kindChosen = false;
};

namespace SchedulePanelRules {

inline const QString kDailyTitle = QStringLiteral("Daily schedule");
inline const QString kWeekDaysTitle = QStringLiteral("Week-Day(s)");
inline const QString kInProgressNote =
    QStringLiteral("Note: Changes to the scheduled job will not be saved as the scheduled backup is underway.");

// "Week-Day(s)" for one to six days, else "Daily schedule".
QString dailyTitle(int dayCount);

SchedulePanel panelFor(const TarnixScheduleItem &record);

// The frequency the boxes give: 2 daily with all seven days, 5 daily with
// fewer, 0 with only the immediate box, else the record's own.
int frequencyFor(const SchedulePanel &panel, int current);

// Whether the panel differs from what it shows of the record: a save of an
// unchanged panel is no change.
bool changes(const SchedulePanel &panel, const TarnixScheduleItem &record);

// Whether a save of the panel would leave the user no job: the days or boxes
// were changed to no day and no immediate run.
bool removesAllJobs(const SchedulePanel &panel);

// Whether the record is a one-off job that has run (completed, cancelled or failed).
bool isFinishedOneOff(const TarnixScheduleItem &record);

// The record with the panel's settings at `now`. A one-off job in progress stays as it is; one that has
// run keeps its kind and time (only the notification choices apply): it is never turned into a timed job.
TarnixScheduleItem applyPanel(TarnixScheduleItem record, const SchedulePanel &panel, const QDateTime &now);

// The timed job the panel's days ask for, made from a one-off job that has run (its account, set and
// notification choices), under an identity of its own; none when the panel chooses no days.
std::optional<TarnixScheduleItem> timedJobFrom(const TarnixScheduleItem &oneOff, const SchedulePanel &panel,
                                               const QDateTime &now);

}  // namespace SchedulePanelRules
