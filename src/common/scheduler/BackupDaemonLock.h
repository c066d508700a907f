#pragma once

#include <QString>

// The lock a user's backup daemon holds for its whole life, beside the schedules
// archive ("<archive>.daemon.lock"): a second daemon finds it taken, and whoever asks
// whether a daemon runs takes it for a moment.
namespace BackupDaemonLock {

// The path given to SidecarLock for the archive (it adds ".lock").
QString lockedPath(const QString &archive);
// Whether a daemon holds the lock; also true when the lock cannot be tried.
bool isHeld(const QString &archive);

}  // namespace BackupDaemonLock
