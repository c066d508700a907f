#pragma once

#include "platform/SidecarLock.h"

#include <QString>

#include <optional>

// The marker of a change of an account's stored items that the client runs (a delete, a
// rename, Cleanup Now): a lock beside the account's files, "<StoredItemsChangeLockPath>.lock".
// - Each change holds it shared from before it asks the index gate until it has ended, so
//   changes go side by side.
// - The backup daemon takes it exclusive, without waiting, for the moment it claims a job of
//   the account and names that job in the status plist. While a change holds it, the job is
//   not claimed; it waits for the first scan after the change. A change that comes after the
//   claim finds the job named in the status plist, and the gate holds it.
// The kernel drops the lock with its holder's process: a client that dies holds nothing.
// Lock: the file is the lock, it holds nothing. Damage: none; a lock that cannot be tried
// (its folder cannot be made or opened) is a refusal with the reason, for either side.
namespace StoredItemsChangeLock {

struct Attempt
{
    std::optional<SidecarLock> lock;
    bool busy = false;  // when there is no lock: another holder keeps it (else `error` says why it cannot be tried)
    QString error;
};

// A change of the account's stored items: shared with other changes.
Attempt forChange(const QString &account);
// The daemon's claim of a job of the account: refused while a change holds it.
Attempt forJobStart(const QString &account);

}  // namespace StoredItemsChangeLock
