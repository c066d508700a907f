#include "common/schedules/ScheduledBackupStatus.h"

#include "common/files/ApplicationStatusFile.h"
#include "common/scheduler/BackupDaemonLock.h"
#include "common/schedules/ScheduleArchive.h"

namespace ScheduledBackupStatus {

bool isRunningFor(const QString &userName)
{
    const QVariantMap status = ApplicationStatusFile::read();
    if (userName.isEmpty() || status.value(ApplicationStatusFile::kSchedulerBackupStatusKey).toString() != userName)
        return false;
    return BackupDaemonLock::isHeld(ScheduleArchive::path());
}

}  // namespace ScheduledBackupStatus
