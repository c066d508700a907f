/*
 * Places the Backup Now sidecar lock beside the status plist and refuses any status path that is
 * not absolute before touching SidecarLock. take holds the lock shared. holder tries it exclusive
 * without waiting and reads the busy flag to tell a live client from a failed try.
 */
#include "common/scheduler/BackupNowLock.h"

#include "platform/ErrorSlot.h"

#include <QFileInfo>

namespace BackupNowLock {

namespace {

// A status path missing from the texts must not make a lock in the working folder.
bool hasPlace(const QString &status, QString *error)
{
    if (QFileInfo(status).isAbsolute())
        return true;
    return ErrorSlot::refuse(error, QStringLiteral("the status file has no absolute path"));
}

}  // namespace

QString lockedPath(const QString &status) { return status + QStringLiteral(".interactive"); }

std::optional<SidecarLock> take(const QString &status, QString *error)
{
    if (!hasPlace(status, error))
        return std::nullopt;
    return SidecarLock::acquire(lockedPath(status), SidecarLock::Mode::Shared, error);
}

Holder holder(const QString &status, QString *error)
{
    if (!hasPlace(status, error))
        return Holder::Unknown;
    bool busy = false;
    if (SidecarLock::tryAcquire(lockedPath(status), SidecarLock::Mode::Exclusive, busy, error))
        return Holder::Nobody;
    // busy means a holder blocked the exclusive try; any other failure is Unknown, with the reason
    // in *error.
    return busy ? Holder::Client : Holder::Unknown;
}

}  // namespace BackupNowLock
