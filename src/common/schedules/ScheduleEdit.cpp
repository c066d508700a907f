#include "common/schedules/ScheduleEdit.h"

#include "common/schedules/ScheduleDateRules.h"

#include <algorithm>

namespace {

using Item = TarnixScheduleItem;

// The keys that say when a job runs; they change only together, with the choice.
const QStringList &choiceKeys()
{
    static const QStringList keys{Item::kFrequency,        Item::kScheduleTime,         Item::kChosenTimeOfDay,
                                  Item::kChosenDayOfMonth, Item::kScheduleTimeSettings, Item::kSelectedDaysForSchedule};
    return keys;
}

// The daemon's: never taken from a copy.
const QStringList &daemonKeys()
{
    static const QStringList keys{Item::kStatus, Item::kScheduleIdentifier};
    return keys;
}

QList<int> sortedDays(const Item &record)
{
    QList<int> days = Item::dayIndexes(record.selectedDaysForSchedule());
    std::sort(days.begin(), days.end());
    return days;
}

// Copies `keys` of `from` into `into`, leaving out those `from` lacks.
void copyFields(QVariantMap &into, const QVariantMap &from, const QStringList &keys)
{
    for (const QString &key : keys) {
        if (from.contains(key))
            into.insert(key, from.value(key));
        else
            into.remove(key);
    }
}

}  // namespace

ScheduleEdit::ScheduleEdit(const TarnixScheduleItem &shown, const TarnixScheduleItem &edited)
    : mIdentity(shown.identityKey())
{
    const QVariantMap before = shown.toArchivedObject().fields;
    const QVariantMap after = edited.toArchivedObject().fields;
    QStringList keys = before.keys() + after.keys();
    keys.removeDuplicates();
    for (const QString &key : keys) {
        if (choiceKeys().contains(key) || daemonKeys().contains(key) || before.value(key) == after.value(key))
            continue;
        if (after.contains(key))
            mChangedFields.insert(key, after.value(key));
        else
            mClearedFields << key;
    }
    if (!sameChoice(shown, edited))
        mChoice = edited;
}

TarnixScheduleItem ScheduleEdit::appliedTo(const TarnixScheduleItem &current, const QDateTime &now) const
{
    KeyedArchive::ArchivedObject object = current.toArchivedObject();
    for (auto field = mChangedFields.cbegin(); field != mChangedFields.cend(); ++field)
        object.fields.insert(field.key(), field.value());
    for (const QString &key : mClearedFields)
        object.fields.remove(key);
    if (mChoice)
        copyFields(object.fields, mChoice->toArchivedObject().fields, choiceKeys());
    TarnixScheduleItem applied = *TarnixScheduleItem::fromArchivedObject(object);
    if (mChoice && applied.frequency() == TarnixScheduleItem::Hourly && applied.scheduleTime() <= now)
        applied.setScheduleTime(*ScheduleDateRules::nextRunAfter(applied, now));
    // A timed job turned into a one-off one is a new request: the end of its last timed run would keep the
    // daemon from running it. A run under way keeps its status until it ends.
    if (mChoice && applied.frequency() == TarnixScheduleItem::Immediate &&
        current.frequency() != TarnixScheduleItem::Immediate && current.status() != TarnixScheduleItem::InProgress) {
        applied.setStatus(TarnixScheduleItem::NoStatus);
        applied.setLastRunFailed(false);
    }
    return applied;
}

bool ScheduleEdit::sameChoice(const TarnixScheduleItem &a, const TarnixScheduleItem &b)
{
    if (a.frequency() != b.frequency())
        return false;
    const bool sameTime = ScheduleDateRules::chosenTime(a) == ScheduleDateRules::chosenTime(b);
    switch (a.frequency()) {
    case TarnixScheduleItem::Immediate:
        return true;
    case TarnixScheduleItem::Hourly:
        return a.scheduleTime() == b.scheduleTime();
    case TarnixScheduleItem::Weekdays:
    case TarnixScheduleItem::SelectedDays:
        return sameTime && sortedDays(a) == sortedDays(b);
    case TarnixScheduleItem::Monthly:
        return sameTime && a.chosenDayOfMonth() == b.chosenDayOfMonth();
    default:
        return sameTime;
    }
}
