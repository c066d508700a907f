/*
 * Keeps a lock file beside the application status file. take() waits for it shared, and holder()
 * tries it exclusive without waiting to learn whether a shared holder has it. Both refuse first
 * when the status path is not absolute.
 */
#include "common/schedules/BackupNowLock.h"

#include "common/files/ApplicationStatusFile.h"
#include "platform/ErrorSlot.h"

#include <QFileInfo>

namespace BackupNowLock {

namespace {

// A status path missing from the texts must not make a lock in the working folder.
bool hasPlace(QString *error)
{
    if (QFileInfo(ApplicationStatusFile::path()).isAbsolute())
        return true;
    return ErrorSlot::refuse(error, QStringLiteral("the status file has no absolute path"));
}

}  // namespace

QString lockedPath() { return ApplicationStatusFile::path() + QStringLiteral(".interactive"); }

std::optional<SidecarLock> take(QString *error)
{
    if (!hasPlace(error))
        return std::nullopt;
    return SidecarLock::acquire(lockedPath(), SidecarLock::Mode::Shared, error);
}

Holder holder(QString *error)
{
    if (!hasPlace(error))
        return Holder::Unknown;
    bool busy = false;
    if (SidecarLock::tryAcquire(lockedPath(), SidecarLock::Mode::Exclusive, busy, error))
        return Holder::Nobody;
    // Busy means another holder keeps the lock, taken as the client; failing to try the lock at
    // all says nothing about any holder, so it stays Unknown.
    return busy ? Holder::Client : Holder::Unknown;
}

}  // namespace BackupNowLock
