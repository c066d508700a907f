#pragma once

#include "common/files/ApplicationStatusFile.h"
#include "platform/SidecarLock.h"

#include <QString>
#include <QStringList>

#include <optional>

// Who runs a backup of a user: the user's own Backup Now or a scheduled job, never both. Each
// claims its entry of the status plist in one locked step with the look at the other's entry
// (ApplicationStatusFile::claimEntry), so that of two that start at once one is held and told.
namespace ScheduledBackupStatus {

// Backup Now's claim for the user: the user's name added to the "Interactive" entry's list, each
// client's claim by its own name. Held, with the text to tell the user in `heldBy`, while a scheduled
// backup of the user runs (its lock is held, looked at under the file's lock, as isRunningFor), while another client's
// Backup Now of the user runs (its lock, RunLocks::backupNows, is held: one session of an account at a
// time), and while the client changes stored items of the user (StoredItemsChangeLock, held for the
// moment of the claim as the daemon holds it for a job's). The client keeps `proof` until it has
// taken its name away (endBackupNow): while it lives, its name holds the user's jobs and every
// window's index gate.
struct BackupNowClaim
{
    ApplicationStatusFile::Claim claim;
    std::optional<SidecarLock> proof;  // held while the claim stands (none when not claimed)
    QString userName;
};
BackupNowClaim claimForBackupNow(const QString &userName);
// The claim's end: its name taken out of the entry, every other client's name kept, then its proof
// let go. Nothing for a claim not held. False, with the reason, when the file could not be written
// (the name is then found abandoned at the next look).
bool endBackupNow(BackupNowClaim &run, QString *error = nullptr);
// The daemon's claim of the "Schedule" entry for a job of the user: held while the user's own
// backup runs (isBackupNowRunning, decided under the file's lock). The user's name in the "Interactive"
// entry whose client is gone (killed or crashed during its Backup Now) is removed with the claim,
// and said in `cleared`; other users' names stay. A damaged file is refused, not set aside: it may hide the user's own
// backup (the daemon sets it aside itself after a poll). The daemon keeps `proof`, the job's lock
// (RunLocks::scheduledJobs), until the job has ended (endJob): while it lives, the job holds the user's
// Backup Now and every window's index gate, whatever the file lists.
struct JobClaim : ApplicationStatusFile::Claim
{
    std::optional<SidecarLock> proof;  // held while the claim stands (none when not claimed)
    bool lockHeldElsewhere = false;    // held: the job's lock is another program's
};
JobClaim claimForJob(const QString &userName);
// The job's end: the "Schedule" entry removed, then its proof let go. Nothing for a claim not held. False,
// with the reason, when the file could not be written.
bool endJob(JobClaim &run, QString *error = nullptr);

// Whether another program holds the lock of the user's scheduled jobs while no job of the daemon's claims it
// (the "Schedule" entry does not name the user): looked at under the status plist's lock, under which a claim
// takes it. The user's jobs wait meanwhile. False when it cannot be told.
bool jobLockHeldElsewhere(const QString &userName);
// What the user is told of it, with the lock's path and what ends the wait.
QString jobLockHeldElsewhereText(const QString &userName);

// Who runs a backup of the user now, both looked at in one step under the status plist's lock (the
// index gate asks both): a scheduled job (as isRunningFor), the user's own Backup Now (as isBackupNowRunning).
struct Runs
{
    bool scheduledBackup = false;
    bool backupNow = false;
};
Runs runsFor(const QString &userName);
// The same, by one that took the status plist's lock (ApplicationStatusFile::lock) for a look of its own;
// where it could not be had (none), a job is taken as running while a daemon runs, Backup Now as not.
Runs runsFor(const std::optional<SidecarLock> &statusLock, const QString &userName);

// Whether the user's own Backup Now runs: a client holds the user's lock (also true when the lock
// cannot be tried), whatever the "Interactive" entry lists, tried under the status plist's lock
// (a damaged file too). False when that lock cannot be had (traced).
bool isBackupNowRunning(const QString &userName);
// The user's Backup Now lock taken by one that clears what a client killed during its Backup Now left,
// tried under the status plist's lock, which the caller holds (whatever the file holds), so that no claim
// starts meanwhile. None while a client holds it (`busy`) or when it cannot be tried (with the reason).
std::optional<SidecarLock> takeLeftBackupNow(const SidecarLock &statusLock, const QString &userName, bool &busy,
                                             QString *error = nullptr);
// What Backup Now tells the user when a scheduled backup holds it.
inline const QString kScheduledBackupRuns =
    QStringLiteral("A scheduled backup is in progress. Wait till it is complete to begin the backup on this machine.");
// ... when another window's Backup Now of the user runs, and while stored items of the user are changed.
inline const QString kBackupNowRunsElsewhere = QStringLiteral(
    "A backup of this account is in progress in another window. Wait till it is complete to begin the backup on this "
    "machine.");
inline const QString kStoredItemsChange = QStringLiteral(
    "Backed-up items of this account are being deleted or renamed. Wait till that is complete to begin the backup on "
    "this machine.");

// Whether a scheduled backup of the user runs now: the daemon holds the job's lock, tried under the
// status plist's lock whatever the plist lists. Where that lock cannot be tried, or for an entry a daemon
// wrote without one, the "Schedule" entry names the user (or the file is damaged and tells no name) and
// the user's backup daemon of this brand runs (a killed one leaves its entry behind).
bool isRunningFor(const QString &userName);
// Whether a scheduled backup of any of the users runs now, each asked as isRunningFor, all in one look.
bool isRunningForAny(const QStringList &userNames);

// Whether the "Schedule" entry names the user while no daemon of the user and brand runs: the
// daemon died during the job, and what the job stored may not have reached the drive's index.
// Such an entry is removed (holding the daemon's lock, so that no daemon starting meanwhile
// loses its own), so that the death is found once. By one that holds the status plist's lock.
bool clearIfAbandoned(const SidecarLock &statusLock, const QString &userName);

}  // namespace ScheduledBackupStatus
