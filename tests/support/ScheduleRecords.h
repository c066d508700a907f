#pragma once

#include "common/schedules/TarnixScheduleItem.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>

// Schedule records of the user "ann" (or another) for the tests of the next-run rules and the daemon's pick.
namespace ScheduleRecords {

inline TarnixScheduleItem item(int frequency, const QDateTime &time, int status = TarnixScheduleItem::NoStatus,
                               const QVariantList &days = {}, bool startMissed = false, const QString &user = "ann")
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

}  // namespace ScheduleRecords
