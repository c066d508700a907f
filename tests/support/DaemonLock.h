#pragma once

#include "common/scheduler/BackupDaemonLock.h"
#include "platform/SidecarLock.h"

#include <optional>

// The lock a running backup daemon holds for its whole life ("<archive>.daemon.lock"). A test that
// writes a job In progress, as the daemon running it does, holds it too: without it the job is one a
// daemon that is gone left behind.
inline std::optional<SidecarLock> holdDaemonLock(const QString &archive)
{
    return SidecarLock::tryAcquire(BackupDaemonLock::lockedPath(archive));
}
