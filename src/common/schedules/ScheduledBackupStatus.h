#pragma once

#include "common/files/ApplicationStatusFile.h"

#include <QString>

// Who runs a backup of a user: the user's own Backup Now or a scheduled job, never both. Each
// claims its entry of the status plist in one locked step with the look at the other's entry
// (ApplicationStatusFile::claimEntry), so that of two that start at once one is held and told.
namespace ScheduledBackupStatus {

// Backup Now's claim of the "Interactive" entry: held while a scheduled backup of the user runs
// (isRunningFor, looked at under the file's lock).
ApplicationStatusFile::Claim claimForBackupNow(const QString &userName);
// The daemon's claim of the "Schedule" entry for a job of the user: held while the user's own
// backup runs ("Interactive" names the user). A damaged file is refused, not set aside: it may
// hide the user's own backup (the daemon sets it aside itself after a poll).
ApplicationStatusFile::Claim claimForJob(const QString &userName);
// What Backup Now tells the user when a scheduled backup holds it.
inline const QString kScheduledBackupRuns =
    QStringLiteral("A scheduled backup is in progress. Wait till it is complete to begin the backup on this machine.");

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
