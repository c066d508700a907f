#pragma once

#include "common/files/ApplicationStatusFile.h"
#include "platform/SidecarLock.h"

#include <QString>

#include <optional>

// Who runs a backup of a user: the user's own Backup Now or a scheduled job, never both. Each
// claims its entry of the status plist in one locked step with the look at the other's entry
// (ApplicationStatusFile::claimEntry), so that of two that start at once one is held and told.
namespace ScheduledBackupStatus {

// Backup Now's claim of the "Interactive" entry: held while a scheduled backup of the user runs
// (isRunningFor, looked at under the file's lock). The client takes its lock (BackupNowLock) first
// and keeps `proof` until it has given the entry back: while it lives, its entry holds the jobs.
struct BackupNowClaim
{
    ApplicationStatusFile::Claim claim;
    std::optional<SidecarLock> proof;  // held while the claim stands (none when not claimed)
};
BackupNowClaim claimForBackupNow(const QString &userName);
// The daemon's claim of the "Schedule" entry for a job of the user: held while the user's own
// backup runs (isBackupNowRunning, decided under the file's lock). An "Interactive" entry of the
// user whose client is gone (killed or crashed during its Backup Now) is removed with the claim,
// and said in `cleared`. A damaged file is refused, not set aside: it may hide the user's own
// backup (the daemon sets it aside itself after a poll).
ApplicationStatusFile::Claim claimForJob(const QString &userName);

// Whether the user's own Backup Now runs: the "Interactive" entry names the user and the client
// that wrote it holds its lock (also true when the lock cannot be tried), looked at under the
// status plist's lock. False when the file is damaged (traced).
bool isBackupNowRunning(const QString &userName);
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
