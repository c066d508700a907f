/*
 * Tries the account's stored-items lock without waiting: shared for a client's change, exclusive
 * for the daemon's job claim, both on the one path UserFiles gives.
 */
#include "common/scheduler/StoredItemsChangeLock.h"

#include "common/login/UserFiles.h"

namespace StoredItemsChangeLock {
namespace {

Attempt attempt(const QString &account, SidecarLock::Mode mode)
{
    // tryAcquire fills busy and error inside the Attempt itself, so the caller reads the whole
    // answer from one value.
    Attempt result;
    result.lock = SidecarLock::tryAcquire(UserFiles::path(QStringLiteral("StoredItemsChangeLockPath"), account), mode,
                                          result.busy, &result.error);
    return result;
}

}  // namespace

Attempt forChange(const QString &account) { return attempt(account, SidecarLock::Mode::Shared); }

Attempt forJobStart(const QString &account) { return attempt(account, SidecarLock::Mode::Exclusive); }

}  // namespace StoredItemsChangeLock
