#include "common/schedules/ScheduledBackupStatus.h"

#include "common/scheduler/BackupDaemonLock.h"
#include "common/schedules/ScheduleArchive.h"
#include "platform/SidecarLock.h"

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

}  // namespace

ApplicationStatusFile::Claim claimForBackupNow(const QString &userName)
{
    return ApplicationStatusFile::claimEntry(
        ApplicationStatusFile::kIneractiveBackupStatusKey, userName,
        [&userName](const QVariantMap &status) {
            const bool jobRuns = namesUser(status, ApplicationStatusFile::kSchedulerBackupStatusKey, userName) &&
                                 BackupDaemonLock::isHeld(ScheduleArchive::path());
            return jobRuns ? QStringLiteral("a scheduled backup of %1 runs").arg(userName) : QString();
        },
        LockedPlistFile::OnDamage::SetAside);
}

ApplicationStatusFile::Claim claimForJob(const QString &userName)
{
    return ApplicationStatusFile::claimEntry(
        ApplicationStatusFile::kSchedulerBackupStatusKey, userName,
        [&userName](const QVariantMap &status) {
            return namesUser(status, ApplicationStatusFile::kIneractiveBackupStatusKey, userName)
                       ? QStringLiteral("the backup of %1 in the client runs").arg(userName)
                       : QString();
        },
        LockedPlistFile::OnDamage::Refuse);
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
    return namesUser(userName) && BackupDaemonLock::isHeld(ScheduleArchive::path());
}

}  // namespace ScheduledBackupStatus
