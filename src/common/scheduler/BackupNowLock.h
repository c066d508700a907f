#pragma once

#include "platform/SidecarLock.h"

#include <QString>

#include <optional>

// The lock a client holds while its Backup Now runs, beside the status plist
// ("<status>.interactive.lock"): the proof that the client named by the "Interactive" entry
// lives. The kernel drops it with the client, so an entry that a killed client left is known
// as abandoned. Clients hold it shared; a look tries it exclusive for a moment, and only under
// the status plist's lock, so that two looks never meet.
namespace BackupNowLock {

// The path given to SidecarLock for the status plist at `status` (it adds ".lock").
QString lockedPath(const QString &status);

// Taken by the client before it claims the "Interactive" entry, and held until it has given the
// entry back; it waits only for a look in progress. None, with the reason, when it cannot be had.
std::optional<SidecarLock> take(const QString &status, QString *error = nullptr);

enum class Holder
{
    Client,   // a client holds it: its Backup Now runs
    Nobody,   // no client holds it
    Unknown,  // it cannot be tried (the reason is given)
};
// Who holds the lock now; called under the status plist's lock only.
Holder holder(const QString &status, QString *error = nullptr);

}  // namespace BackupNowLock
