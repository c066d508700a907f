#pragma once

#include <QString>

namespace ScheduledBackupStatus {

// Whether a scheduled backup of the user runs now: the status plist's "Schedule" entry
// names the user and the user's backup daemon of this brand runs (a killed one leaves
// its entry behind).
bool isRunningFor(const QString &userName);

// Whether the "Schedule" entry names the user while no daemon of the user and brand runs: the
// daemon died during the job, and what the job stored may not have reached the drive's index.
// Such an entry is removed (holding the daemon's lock, so that no daemon starting meanwhile
// loses its own), so that the death is found once.
bool clearIfAbandoned(const QString &userName);

}  // namespace ScheduledBackupStatus
