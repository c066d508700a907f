/*
 * Keeps the schedule editor sheet's state and the edited record in step, with no display and no
 * files. open derives the state from a record, and rowClicked, daysChanged and dayListWillOpen
 * update the row, day and title flags as the user clicks. enabled works out which controls can be
 * used. applyChoice writes the final choice and its next run time onto the record. emailProblem
 * checks the email field before a save.
 */
#include "monitor/editor/ScheduleEditorRules.h"

#include "common/schedules/ScheduleDateRules.h"
#include "common/utility/QLUtility.h"

namespace ScheduleEditorRules {

namespace {

// Turns day indexes into the variant list form the record stores.
QVariantList dayVariants(const QList<int> &days)
{
    QVariantList list;
    for (int day : days)
        list << day;
    return list;
}

// The days given to a SelectedDays record that opens with none stored.
const QList<int> kMondayToFriday{1, 2, 3, 4, 5};

}  // namespace

QString firstRowTitle(const ScheduleEditorState &state) { return state.weekDaysTitle ? kWeekDaysTitle : kDailyTitle; }

// Can change the record. A SelectedDays record with no days gets kMondayToFriday; a Weekdays
// record with none gets its schedule time's weekday. Frequencies not listed leave the state's
// default row.
ScheduleEditorState open(TarnixScheduleItem &record)
{
    ScheduleEditorState state;
    state.emailOn = record.sendEmailNotification();
    switch (record.frequency()) {
    case TarnixScheduleItem::Daily:
        state.checkedRow = ScheduleEditorState::DailyRow;
        state.days.setDayState(DayRowState::kAllOn);
        break;
    case TarnixScheduleItem::SelectedDays:
    case TarnixScheduleItem::Weekdays: {
        state.checkedRow = ScheduleEditorState::DailyRow;
        state.weekDaysTitle = true;
        if (record.selectedDaysForSchedule().isEmpty()) {
            const QList<int> days = record.frequency() == TarnixScheduleItem::SelectedDays
                                        ? kMondayToFriday
                                        : QList<int>{ScheduleDateRules::weekdayIndex(record.scheduleTime())};
            record.setSelectedDaysForSchedule(dayVariants(days));
        }
        state.days.setSelectedDays(TarnixScheduleItem::dayIndexes(record.selectedDaysForSchedule()));
        break;
    }
    case TarnixScheduleItem::Hourly:
        state.checkedRow = ScheduleEditorState::HourlyRow;
        break;
    case TarnixScheduleItem::Immediate:
        state.checkedRow = ScheduleEditorState::ImmediateRow;
        break;
    case TarnixScheduleItem::Monthly:
        state.checkedRow = ScheduleEditorState::MonthlyRow;
        break;
    default:
        break;
    }
    return state;
}

// Clicking the daily row toggles its days. With allDaysByDailyRow false, one click turns all seven
// on and sets the flag; a second click turns them off and clears it. Any other row clears the
// days. The weekdays title is dropped on the daily row, but the record's time and frequency change
// only when it was not showing. Monthly keeps the record's time.
void rowClicked(ScheduleEditorState &state, int row, TarnixScheduleItem &edited, const QDateTime &now)
{
    state.checkedRow = row;
    const bool allDays = row == ScheduleEditorState::DailyRow && !state.allDaysByDailyRow;
    if (row == ScheduleEditorState::DailyRow) {
        // A daily record gets now as its time; a weekdays one keeps its time until saved.
        if (!state.weekDaysTitle) {
            edited.setScheduleTime(now);
            edited.setFrequency(TarnixScheduleItem::Daily);
        }
        state.weekDaysTitle = false;
    } else if (row == ScheduleEditorState::HourlyRow || row == ScheduleEditorState::ImmediateRow) {
        edited.setScheduleTime(now);
        edited.setFrequency(row == ScheduleEditorState::HourlyRow ? TarnixScheduleItem::Hourly
                                                                  : TarnixScheduleItem::Immediate);
    } else if (row == ScheduleEditorState::MonthlyRow) {
        edited.setFrequency(TarnixScheduleItem::Monthly);
    }
    state.days.setDayState(allDays ? DayRowState::kAllOn : DayRowState::kNoneOn);
    state.allDaysByDailyRow = allDays;
    edited.setScheduleTimeSettings(row);
}

// Worked case: three days on gives DailyRow with the weekdays title; seven gives DailyRow flagged
// as all days; none gives NoRow.
void daysChanged(ScheduleEditorState &state)
{
    state.dayListOpened = false;
    const int on = state.days.count();
    state.checkedRow = on == 0 ? ScheduleEditorState::NoRow : ScheduleEditorState::DailyRow;
    state.weekDaysTitle = on > 0 && on < 7;
    state.allDaysByDailyRow = on == 7;
}

void dayListWillOpen(ScheduleEditorState &state)
{
    state.checkedRow = ScheduleEditorState::MonthlyRow;
    state.weekDaysTitle = false;
    state.days.setDayState(DayRowState::kNoneOn);
    state.allDaysByDailyRow = false;
    state.dayListOpened = true;
}

// With no row checked, the default-constructed set is returned. The log extract and notify radios
// follow the email box, and the cut-off picker follows the cut-off box.
ScheduleEditorEnabled enabled(const ScheduleEditorState &state)
{
    ScheduleEditorEnabled on;
    if (state.checkedRow == ScheduleEditorState::NoRow)
        return on;
    on.timePicker = state.checkedRow != ScheduleEditorState::ImmediateRow;
    on.desktopNotification = on.emailField = on.emailBox = on.cutoffBox = true;
    on.logExtract = on.notifyRadios = state.emailOn;
    on.cutoffPicker = state.cutoffOn;
    on.dayOfMonth = state.checkedRow == ScheduleEditorState::MonthlyRow;
    return on;
}

// Daily, monthly and weekdays rows use only the time of day of `picked`; the hourly row stores
// `picked` whole. With the weekdays title and no day on, the record keeps its stored days. Returns
// false, with the record unchanged, for any other row.
bool applyChoice(const ScheduleEditorState &state, TarnixScheduleItem &record, const QDateTime &picked, int dayOfMonth,
                 const QDateTime &now)
{
    const QTime chosen = picked.time();
    switch (state.checkedRow) {
    case ScheduleEditorState::DailyRow:
        record.setChosenRun(chosen);
        if (!state.weekDaysTitle) {
            record.setSelectedDaysForSchedule({});
            record.setFrequency(TarnixScheduleItem::Daily);
            record.setScheduleTime(ScheduleDateRules::nextscheduleDateForDailySchedule(chosen, now));
        } else {
            record.setFrequency(TarnixScheduleItem::SelectedDays);
            if (state.days.count() > 0)
                record.setSelectedDaysForSchedule(dayVariants(state.days.selectedDays()));
            record.setScheduleTime(ScheduleDateRules::nextScheduleTransferDate(record, chosen, now));
        }
        return true;
    case ScheduleEditorState::HourlyRow:
        record.setChosenRun(QTime());
        record.setFrequency(TarnixScheduleItem::Hourly);
        record.setScheduleTime(picked);
        record.setSelectedDaysForSchedule(ScheduleDateRules::hourlyDays(now));
        return true;
    case ScheduleEditorState::ImmediateRow: {
        record.setFrequency(TarnixScheduleItem::Immediate);
        record.setChosenRun(QTime());
        const auto run = ScheduleDateRules::immediateRun(now);
        record.setScheduleTime(run.time);
        record.setSelectedDaysForSchedule(run.days);
        return true;
    }
    case ScheduleEditorState::MonthlyRow: {
        record.setFrequency(TarnixScheduleItem::Monthly);
        record.setChosenRun(chosen, dayOfMonth);
        const auto run = ScheduleDateRules::monthlyRun(dayOfMonth, chosen, now);
        record.setScheduleTime(run.time);
        record.setSelectedDaysForSchedule(run.days);
        return true;
    }
    default:
        return false;
    }
}

// No problem when email notification is off. Otherwise the addresses are split on commas and each
// is trimmed and checked; the first one that fails gives the message.
std::optional<QString> emailProblem(const TarnixScheduleItem &record)
{
    if (!record.sendEmailNotification())
        return std::nullopt;
    if (record.emailids().trimmed().isEmpty())
        return QStringLiteral("Enter an email address to receive the email notification");
    for (const QString &address : record.emailids().split(QLatin1Char(',')))
        if (!QLUtility::isEmailID(address.trimmed()))
            return QStringLiteral("Provide a valid email address");
    return std::nullopt;
}

}  // namespace ScheduleEditorRules
