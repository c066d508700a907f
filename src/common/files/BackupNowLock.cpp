/*
 * Takes and tests one exclusive sidecar lock per account beside a status plist, whose holder is a
 * running Backup Now. take builds the path with lockedPath and tries the lock without waiting.
 * holder uses take's `busy` flag to choose Nobody, Client or Unknown. holders scans the plist's
 * folder for such lock files and asks holder about each decoded name.
 */
#include "common/files/BackupNowLock.h"

#include "platform/ErrorSlot.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace BackupNowLock {

namespace {

// A status path missing from the texts must not make a lock in the working folder.
bool hasPlace(const QString &status, QString *error)
{
    // A relative path is refused rather than resolved against the working folder.
    if (QFileInfo(status).isAbsolute())
        return true;
    return ErrorSlot::refuse(error, QStringLiteral("the status file has no absolute path"));
}

}  // namespace

QString lockedPath(const QString &status, const QString &userName)
{
    // For example, "a/b" is encoded as "a%2Fb", so the lock stays in the status plist's folder.
    return status + QStringLiteral(".interactive.") + QString::fromLatin1(QUrl::toPercentEncoding(userName));
}

std::optional<SidecarLock> take(const QString &status, const QString &userName, bool &busy, QString *error)
{
    busy = false;
    if (!hasPlace(status, error))
        return std::nullopt;
    return SidecarLock::tryAcquire(lockedPath(status, userName), SidecarLock::Mode::Exclusive, busy, error);
}

Holder holder(const QString &status, const QString &userName, QString *error)
{
    bool busy = false;
    // The lock taken here is dropped as soon as the temporary optional dies, so this only tests
    // the lock.
    if (take(status, userName, busy, error))
        return Holder::Nobody;
    // No lock and `busy` still false means the try itself failed.
    return busy ? Holder::Client : Holder::Unknown;
}

QStringList holders(const QString &status)
{
    if (!hasPlace(status, nullptr))
        return {};
    const QFileInfo plist(status);
    const QString prefix = plist.fileName() + QStringLiteral(".interactive.");
    const QString suffix = QStringLiteral(".lock");
    QStringList names;
    for (const QString &lock : QDir(plist.absolutePath()).entryList({prefix + u'*' + suffix}, QDir::Files)) {
        // For status "/x/s.plist", the file "s.plist.interactive.bob.lock" yields "bob".
        const QString encoded = lock.mid(prefix.size(), lock.size() - prefix.size() - suffix.size());
        const QString name = QUrl::fromPercentEncoding(encoded.toLatin1());
        // Unknown counts as a holder too, since its Backup Now may be running.
        if (!name.isEmpty() && holder(status, name) != Holder::Nobody)
            names << name;
    }
    return names;
}

}  // namespace BackupNowLock
