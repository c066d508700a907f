#include "common/schedules/ScheduledBackupStatus.h"

#include "common/files/RunLocks.h"
#include "common/scheduler/BackupDaemonLock.h"
#include "common/scheduler/StoredItemsChangeLock.h"
#include "common/schedules/ScheduleArchive.h"

#include <QtDebug>

#include <algorithm>

namespace ScheduledBackupStatus {

namespace {

bool namesUser(const QVariantMap &status, const QString &key, const QString &userName)
{
    return !userName.isEmpty() && status.value(key).toString() == userName;
}

bool namesUser(const QString &userName)
{
    return namesUser(ApplicationStatusFile::read(), ApplicationStatusFile::kSchedulerBackupStatusKey, userName);
}

// The user's own Backup Now as the status plist's entries and the client's lock tell it, under the
// plist's lock: the name alone may be one that a killed client left.
struct BackupNowLook
{
    enum State
    {
        None,       // the entry does not name the user
        Runs,       // it does, and its client lives
        Abandoned,  // it does, and no client holds the user's lock
        Unknown,    // it does, and the lock cannot be tried
    } state;
    QString reason;  // why it is unknown
};

// Judged by the proof: a client that holds the user's lock runs its Backup Now whatever the file lists
// (a file set aside or rewritten by hand may have lost its name).
BackupNowLook lookAtBackupNow(const QVariantMap &status, const QString &userName)
{
    if (userName.isEmpty())
        return {BackupNowLook::None, {}};
    const bool named =
        ApplicationStatusFile::names(status, ApplicationStatusFile::kIneractiveBackupStatusKey).contains(userName);
    QString reason;
    switch (RunLocks::backupNows(ApplicationStatusFile::path()).holder(userName, &reason)) {
    case RunLocks::Holder::Running:
        return {BackupNowLook::Runs, {}};
    case RunLocks::Holder::Nobody:
        return {named ? BackupNowLook::Abandoned : BackupNowLook::None, {}};
    case RunLocks::Holder::Unknown:
        break;
    }
    return {named ? BackupNowLook::Unknown : BackupNowLook::None, reason};
}

// Whether a job of the user runs, asked of the daemon's lock for it under the status plist's lock. An entry
// that names the user counts only where the lock cannot tell (it cannot be tried), and for a daemon that
// wrote its entry without a lock of its own (an earlier version's), in both cases while a daemon runs;
// a damaged file then tells no name, so it may be the user's.
bool jobRuns(const std::optional<QVariantMap> &status, const QString &userName)
{
    const RunLocks::Holder job = RunLocks::scheduledJobs(ApplicationStatusFile::path()).holder(userName);
    if (job == RunLocks::Holder::Running)
        return true;
    const bool named = status ? namesUser(*status, ApplicationStatusFile::kSchedulerBackupStatusKey, userName)
                              : job == RunLocks::Holder::Unknown;
    return named && BackupDaemonLock::isHeld(ScheduleArchive::path());
}

}  // namespace

BackupNowClaim claimForBackupNow(const QString &userName)
{
    BackupNowClaim run;
    run.userName = userName;
    // Held for the moment of the claim, as the daemon holds it for a job's: a delete or rename of the
    // account's stored items under way keeps Backup Now from starting, and one that begins after the
    // claim finds it named, so that the gate holds the change.
    StoredItemsChangeLock::Attempt start = StoredItemsChangeLock::forJobStart(userName);
    // Another claim holds it for its moment only: one that ended before the lock could be had shared
    // is no change under way, and this claim tries again rather than tell a change that is not there.
    if (!start.lock && start.busy && StoredItemsChangeLock::forChange(userName).lock)
        start = StoredItemsChangeLock::forJobStart(userName);
    if (!start.lock) {
        // Changes hold it shared, a job's claim exclusive: the one that keeps it tells what to say.
        if (start.busy)
            run.claim.heldBy =
                StoredItemsChangeLock::forChange(userName).lock ? kStoredItemsChange : kScheduledBackupRuns;
        else
            run.claim.error = QStringLiteral("whether stored items of %1 are being changed cannot be told: %2")
                                  .arg(userName, start.error);
        return run;
    }
    run.claim = ApplicationStatusFile::claimName(
        ApplicationStatusFile::kIneractiveBackupStatusKey, userName,
        [&](const QVariantMap &status) {
            // The daemon's lock for the user's job, whatever the file lists: a file set aside meanwhile names the
            // job again from it.
            if (jobRuns(status, userName))
                return kScheduledBackupRuns;
            // Taken before the entry names the user, under the file's lock, so that no look finds the
            // name without its proof; a name that a killed client left is this claim's from now on.
            bool busy = false;
            QString reason;
            run.proof = RunLocks::backupNows(ApplicationStatusFile::path()).take(userName, busy, &reason);
            if (run.proof)
                return QString();
            return busy ? kBackupNowRunsElsewhere
                        : QStringLiteral("The backup was not started: whether another window backs up this account "
                                         "cannot be told (%1).")
                              .arg(reason);
        },
        LockedPlistFile::OnDamage::SetAside);
    if (!run.claim.claimed)
        run.proof.reset();
    return run;
}

bool endBackupNow(BackupNowClaim &run, QString *error)
{
    if (!run.proof)
        return true;
    const bool removed =
        ApplicationStatusFile::removeName(ApplicationStatusFile::kIneractiveBackupStatusKey, run.userName, error);
    // Only once the name is gone: until then it is this client's. A name that could not be taken away is
    // found abandoned at the next look.
    run.proof.reset();
    return removed;
}

JobClaim claimForJob(const QString &userName)
{
    JobClaim run;
    bool abandoned = false;
    static_cast<ApplicationStatusFile::Claim &>(run) = ApplicationStatusFile::claimEntry(
        ApplicationStatusFile::kSchedulerBackupStatusKey, userName,
        [&](QVariantMap &status) {
            const BackupNowLook backupNow = lookAtBackupNow(status, userName);
            abandoned = backupNow.state == BackupNowLook::Abandoned;
            if (abandoned)
                ApplicationStatusFile::removeName(status, ApplicationStatusFile::kIneractiveBackupStatusKey, userName);
            if (backupNow.state == BackupNowLook::Runs)
                return QStringLiteral("the backup of %1 in the client runs").arg(userName);
            if (backupNow.state == BackupNowLook::Unknown)
                return QStringLiteral("the backup of %1 in the client may run: its lock cannot be tried (%2)")
                    .arg(userName, backupNow.reason);
            // Taken before the entry names the user, under the file's lock, as Backup Now takes its own.
            bool busy = false;
            QString reason;
            run.proof = RunLocks::scheduledJobs(ApplicationStatusFile::path()).take(userName, busy, &reason);
            if (run.proof)
                return QString();
            run.lockHeldElsewhere = busy;
            return busy ? QStringLiteral("a scheduled backup of %1 runs in another backup daemon").arg(userName)
                        : QStringLiteral("whether a scheduled backup of %1 runs cannot be told: its lock cannot be "
                                         "tried (%2)")
                              .arg(userName, reason);
        },
        LockedPlistFile::OnDamage::Refuse);
    if (!run.claimed)
        run.proof.reset();
    if (run.claimed && abandoned)
        run.cleared =
            QStringLiteral("the Backup Now of %1 whose client is gone (killed or crashed during it)").arg(userName);
    return run;
}

bool endJob(JobClaim &run, QString *error)
{
    if (!run.proof)
        return true;
    const bool removed =
        ApplicationStatusFile::setEntry(ApplicationStatusFile::kSchedulerBackupStatusKey, QString(), error);
    // Only once the entry is gone: until then it is this job's.
    run.proof.reset();
    return removed;
}

namespace {

bool backupNowRuns(const QString &userName)
{
    return RunLocks::backupNows(ApplicationStatusFile::path()).holder(userName) != RunLocks::Holder::Nobody;
}

// The file's lock, for a look at the locks that prove its entries: they are tried under it, as claims take
// them. None when it cannot be had (traced, with what is taken meanwhile).
std::optional<SidecarLock> lockForLook(const char *meanwhile)
{
    QString error;
    std::optional<SidecarLock> statusLock = ApplicationStatusFile::lock(&error);
    if (!statusLock)
        qWarning().noquote() << "whether a backup runs is not known;" << meanwhile << error;
    return statusLock;
}

}  // namespace

bool isBackupNowRunning(const QString &userName)
{
    if (userName.isEmpty())
        return false;
    const std::optional<SidecarLock> statusLock = lockForLook("the client's is taken as not running:");
    return statusLock && backupNowRuns(userName);
}

Runs runsFor(const QString &userName)
{
    if (userName.isEmpty())
        return {};
    return runsFor(lockForLook("a scheduled one is taken as running while a daemon runs, the client's as not:"),
                   userName);
}

Runs runsFor(const std::optional<SidecarLock> &statusLock, const QString &userName)
{
    if (userName.isEmpty())
        return {};
    if (!statusLock)
        return {BackupDaemonLock::isHeld(ScheduleArchive::path()), false};
    // Both proofs in one look: no run claims or ends between the two.
    return {jobRuns(ApplicationStatusFile::entries(), userName), backupNowRuns(userName)};
}

std::optional<SidecarLock> takeLeftBackupNow(const SidecarLock &, const QString &userName, bool &busy, QString *error)
{
    busy = false;
    return RunLocks::backupNows(ApplicationStatusFile::path()).take(userName, busy, error);
}

bool clearIfAbandoned(const SidecarLock &statusLock, const QString &userName)
{
    // Read once: every writer of the file waits for its lock, held here.
    if (!namesUser(userName))
        return false;
    // A daemon runs (or is being asked about by the monitor): its entry is its own. Tried, never waited
    // for: a daemon that holds it may be waiting for the status plist's lock.
    const auto daemonLock = SidecarLock::tryAcquire(BackupDaemonLock::lockedPath(ScheduleArchive::path()));
    if (!daemonLock)
        return false;
    // An entry that cannot be removed is found again at the next look; the death is told either way.
    ApplicationStatusFile::setEntry(statusLock, ApplicationStatusFile::kSchedulerBackupStatusKey, QString());
    return true;
}

bool isRunningFor(const QString &userName) { return runsFor(userName).scheduledBackup; }

bool jobLockHeldElsewhere(const QString &userName)
{
    const std::optional<SidecarLock> statusLock = lockForLook("the scheduled backup's lock is not looked at:");
    if (!statusLock || userName.isEmpty() || namesUser(userName))
        return false;
    return RunLocks::scheduledJobs(ApplicationStatusFile::path()).holder(userName) == RunLocks::Holder::Running;
}

QString jobLockHeldElsewhereText(const QString &userName)
{
    return QStringLiteral("The scheduled backups of %1 wait: another program holds their lock %2.lock (a second "
                          "backup daemon of this user, or a program that opened it). They start once it lets go of it.")
        .arg(userName, RunLocks::scheduledJobs(ApplicationStatusFile::path()).lockedPath(userName));
}

bool isRunningForAny(const QStringList &userNames)
{
    if (userNames.isEmpty())
        return false;
    const std::optional<SidecarLock> statusLock =
        lockForLook("a scheduled one is taken as running while a daemon runs:");
    if (!statusLock)
        return BackupDaemonLock::isHeld(ScheduleArchive::path());
    const std::optional<QVariantMap> status = ApplicationStatusFile::entries();
    return std::any_of(userNames.cbegin(), userNames.cend(),
                       [&](const QString &userName) { return !userName.isEmpty() && jobRuns(status, userName); });
}

}  // namespace ScheduledBackupStatus
