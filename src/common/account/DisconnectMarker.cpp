/*
 * Makes, tests and removes a per-user marker file whose presence alone carries the meaning; each
 * call first resolves the user's path, and an empty user name makes isThere false, make a refusal,
 * and remove a success.
 */
#include "common/account/DisconnectMarker.h"

#include "common/files/TextFile.h"
#include "common/login/UserFiles.h"
#include "common/texts/FileKeys.h"
#include "platform/ErrorSlot.h"

#include <QFile>
#include <QFileInfo>

namespace DisconnectMarker {

namespace {

// Without a user the template names no user's file.
QString path(const QString &userName)
{
    // The empty result is what the three public calls check before they touch the file system.
    return userName.isEmpty() ? QString() : UserFiles::path(FileKeys::kDisconnectMarkerPath, userName);
}

}  // namespace

bool isThere(const QString &userName)
{
    const QString file = path(userName);
    // Only existence is tested; the content is never read.
    return !file.isEmpty() && QFileInfo::exists(file);
}

bool make(const QString &userName, QString *error)
{
    const QString file = path(userName);
    if (file.isEmpty())
        return ErrorSlot::refuse(error, QStringLiteral("the disconnect marker was not made: no user is logged in"));
    // The content "1" is only written; isThere does not depend on it.
    if (!TextFile::write(file, QStringLiteral("1")))
        return ErrorSlot::refuse(error, QStringLiteral("the disconnect marker could not be made at %1").arg(file));
    return true;
}

bool remove(const QString &userName, QString *error)
{
    const QString file = path(userName);
    // Nothing to remove, either because there is no user or no file, counts as success, so
    // removing twice is harmless.
    if (file.isEmpty() || !QFileInfo::exists(file))
        return true;
    QFile marker(file);
    // The reason passed to the caller includes QFile's own error string.
    if (!marker.remove())
        return ErrorSlot::refuse(
            error, QStringLiteral("the disconnect marker %1 could not be removed: %2").arg(file, marker.errorString()));
    return true;
}

}  // namespace DisconnectMarker
