#pragma once

#include "common/schedules/TarnixScheduleItem.h"

#include <QDateTime>
#include <QList>

#include <optional>

// The one-off record that the status menu's Backup now stores for the daemon:
// the last logged-in user's account, the user's backup set, a start time 45
// seconds ahead. None when nobody logged in yet or the user selected nothing; none with
// the refusal the user is shown when the set or the Time Machine list cannot be read. What the
// selection left out (a Time Machine list that is not the user's own) is handed back with the reason.
namespace ImmediateBackupRecord {

// `working` is the store's list: the user's first record lends its e-mail settings.
std::optional<TarnixScheduleItem> backupNow(const QList<TarnixScheduleItem> &working, const QDateTime &now,
                                            QString *refusal = nullptr, QString *leftOut = nullptr);

}  // namespace ImmediateBackupRecord
