#include "common/schedules/ScheduledBackupStatus.h"

#include "common/files/ApplicationStatusFile.h"
#include "common/scheduler/BackupDaemonLock.h"
#include "common/schedules/ScheduleArchive.h"
#include "platform/SidecarLock.h"

namespace ScheduledBackupStatus {

namespace {

bool namesUser(const QString &userName)
{
    const QVariantMap status = ApplicationStatusFile::read();
    return !userName.isEmpty() && status.value(ApplicationStatusFile::kSchedulerBackupStatusKey).toString() == userName;
}

}  // namespace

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
