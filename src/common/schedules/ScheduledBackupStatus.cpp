#include "common/schedules/ScheduledBackupStatus.h"

#include "common/files/BackupNowLock.h"
#include "common/scheduler/BackupDaemonLock.h"
#include "common/scheduler/StoredItemsChangeLock.h"
#include "common/schedules/ScheduleArchive.h"

#include <QtDebug>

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
    switch (BackupNowLock::holder(ApplicationStatusFile::path(), userName, &reason)) {
    case BackupNowLock::Holder::Client:
        return {BackupNowLook::Runs, {}};
    case BackupNowLock::Holder::Nobody:
        return {named ? BackupNowLook::Abandoned : BackupNowLook::None, {}};
    case BackupNowLock::Holder::Unknown:
        break;
    }
    return {named ? BackupNowLook::Unknown : BackupNowLook::None, reason};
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
        [&](const QVariantMap &status, bool startedAnew) {
            const bool daemonRuns = BackupDaemonLock::isHeld(ScheduleArchive::path());
            // A damaged file may have named the daemon's running job: while a daemon runs, nothing tells it.
            if (startedAnew && daemonRuns)
                return kStatusFileDamaged;
            if (namesUser(status, ApplicationStatusFile::kSchedulerBackupStatusKey, userName) && daemonRuns)
                return kScheduledBackupRuns;
            // Taken before the entry names the user, under the file's lock, so that no look finds the
            // name without its proof; a name that a killed client left is this claim's from now on.
            bool busy = false;
            QString reason;
            run.proof = BackupNowLock::take(ApplicationStatusFile::path(), userName, busy, &reason);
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

ApplicationStatusFile::Claim claimForJob(const QString &userName)
{
    bool abandoned = false;
    ApplicationStatusFile::Claim claim = ApplicationStatusFile::claimEntry(
        ApplicationStatusFile::kSchedulerBackupStatusKey, userName,
        [&userName, &abandoned](QVariantMap &status, bool) {
            const BackupNowLook backupNow = lookAtBackupNow(status, userName);
            abandoned = backupNow.state == BackupNowLook::Abandoned;
            if (abandoned)
                ApplicationStatusFile::removeName(status, ApplicationStatusFile::kIneractiveBackupStatusKey, userName);
            if (backupNow.state == BackupNowLook::Runs)
                return QStringLiteral("the backup of %1 in the client runs").arg(userName);
            if (backupNow.state == BackupNowLook::Unknown)
                return QStringLiteral("the backup of %1 in the client may run: its lock cannot be tried (%2)")
                    .arg(userName, backupNow.reason);
            return QString();
        },
        LockedPlistFile::OnDamage::Refuse);
    if (claim.claimed && abandoned)
        claim.cleared =
            QStringLiteral("the Backup Now of %1 whose client is gone (killed or crashed during it)").arg(userName);
    return claim;
}

bool isBackupNowRunning(const QString &userName)
{
    if (userName.isEmpty())
        return false;
    // The lock is the proof, whatever the file holds: it is tried under the file's lock, as claims take it.
    QString error;
    const std::optional<SidecarLock> statusLock = ApplicationStatusFile::lock(&error);
    if (!statusLock) {
        qWarning().noquote() << "whether the client's backup runs is not known; taken as not:" << error;
        return false;
    }
    return BackupNowLock::holder(ApplicationStatusFile::path(), userName) != BackupNowLock::Holder::Nobody;
}

std::optional<SidecarLock> takeLeftBackupNow(const QString &userName, bool &busy, QString *error)
{
    busy = false;
    const std::optional<SidecarLock> statusLock = ApplicationStatusFile::lock(error);
    if (!statusLock)
        return std::nullopt;
    return BackupNowLock::take(ApplicationStatusFile::path(), userName, busy, error);
}

bool clearIfAbandoned(const QString &userName)
{
    if (!namesUser(userName))
        return false;
    const auto daemonLock = SidecarLock::tryAcquire(BackupDaemonLock::lockedPath(ScheduleArchive::path()));
    // A daemon runs (or is being asked about by the monitor): its entry is its own.
    if (!daemonLock || !namesUser(userName))
        return false;
    // An entry that cannot be removed is found again at the next look; the death is told either way.
    ApplicationStatusFile::setEntry(ApplicationStatusFile::kSchedulerBackupStatusKey, QString());
    return true;
}

bool isRunningFor(const QString &userName)
{
    if (userName.isEmpty())
        return false;
    // A damaged file tells no name: while a daemon runs, its job may be the user's until it is set aside.
    const std::optional<QVariantMap> status = ApplicationStatusFile::entries();
    const bool named = !status || namesUser(*status, ApplicationStatusFile::kSchedulerBackupStatusKey, userName);
    return named && BackupDaemonLock::isHeld(ScheduleArchive::path());
}

}  // namespace ScheduledBackupStatus
