#include "common/scheduler/BackupDaemonLock.h"

#include "platform/SidecarLock.h"

namespace BackupDaemonLock {

QString lockedPath(const QString &archive) { return archive + QStringLiteral(".daemon"); }

bool isHeld(const QString &archive)
{
    // Held for a moment only; a daemon starting just then tries again.
    return !SidecarLock::tryAcquire(lockedPath(archive)).has_value();
}

}  // namespace BackupDaemonLock
