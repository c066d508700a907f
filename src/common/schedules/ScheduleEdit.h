#pragma once

#include "common/schedules/TarnixScheduleItem.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// What a user's save changes in one job: the fields that differ between the
// record as the window showed it and as the user left it (the e-mail, the
// boxes, the choice of when it runs). The backup daemon rewrites the same
// record meanwhile (its status, its next run), so a save applies only this
// change to the file's current record, under the archive's exclusive lock:
// a run time is written only when the choice changed, computed from it, and an
// hourly time is always later than the moment of the save (a time that has
// passed would start the job again at once).
class ScheduleEdit
{
public:
    ScheduleEdit(const TarnixScheduleItem &shown, const TarnixScheduleItem &edited);

    // The record the change is for (TarnixScheduleItem::identityKey of the shown copy).
    QString identity() const { return mIdentity; }
    bool choiceChanged() const { return mChoice.has_value(); }

    // The current record with the change applied at `now`; its identity stays, and its
    // status too, but for a timed job made a one-off one: a new request, with no status.
    TarnixScheduleItem appliedTo(const TarnixScheduleItem &current, const QDateTime &now) const;

    // Whether two records run at the same times: the frequency and what the user
    // chose for it (the start of an hourly job, the wall-clock time, the weekdays,
    // the day of the month).
    static bool sameChoice(const TarnixScheduleItem &a, const TarnixScheduleItem &b);

private:
    QString mIdentity;
    QVariantMap mChangedFields;  // archive keys the user changed, with their new values
    QStringList mClearedFields;  // archive keys the edit left out
    std::optional<TarnixScheduleItem> mChoice;
};
