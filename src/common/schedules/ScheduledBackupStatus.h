#pragma once

#include <QString>

namespace ScheduledBackupStatus {

// Whether a scheduled backup of the user runs now: the status plist's "Schedule" entry
// names the user and the user's backup daemon of this brand runs (a killed one leaves
// its entry behind).
bool isRunningFor(const QString &userName);

}  // namespace ScheduledBackupStatus
