/*
 * Builds and tries the per-account run locks that sit beside the status plist. lockedPath makes
 * each lock's name from the status path, the kind and the encoded account name. take tries that
 * lock exclusively through SidecarLock, holder turns the try into a three-way answer, and holders
 * finds accounts by scanning the plist's folder for matching lock files. take and holders first
 * require an absolute status path.
 */
#include "common/files/RunLocks.h"

#include "platform/ErrorSlot.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

bool RunLocks::hasPlace(QString *error) const
{
    if (QFileInfo(mStatus).isAbsolute())
        return true;
    return ErrorSlot::refuse(error, QStringLiteral("the status file has no absolute path"));
}

QString RunLocks::lockedPath(const QString &userName) const
{
    // Example: status "/s/status.plist", kind "schedule" and user "a/b" give
    // "/s/status.plist.schedule.a%2Fb", because percent-encoding turns '/' into "%2F".
    return mStatus + u'.' + mKind + u'.' + QString::fromLatin1(QUrl::toPercentEncoding(userName));
}

std::optional<SidecarLock> RunLocks::take(const QString &userName, bool &busy, QString *error) const
{
    // Reset first, so a refusal by hasPlace reads as "not busy" rather than as a stale value.
    busy = false;
    if (!hasPlace(error))
        return std::nullopt;
    return SidecarLock::tryAcquire(lockedPath(userName), SidecarLock::Mode::Exclusive, busy, error);
}

RunLocks::Holder RunLocks::holder(const QString &userName, QString *error) const
{
    bool busy = false;
    // The lock is taken only to test it; the returned SidecarLock is a temporary, so a free lock
    // is not kept past this line.
    if (take(userName, busy, error))
        return Holder::Nobody;
    return busy ? Holder::Running : Holder::Unknown;
}

QStringList RunLocks::holders() const
{
    if (!hasPlace(nullptr))
        return {};
    const QFileInfo plist(mStatus);
    const QString prefix = plist.fileName() + u'.' + mKind + u'.';
    const QString suffix = QStringLiteral(".lock");
    QStringList names;
    for (const QString &lock : QDir(plist.absolutePath()).entryList({prefix + u'*' + suffix}, QDir::Files)) {
        // Example: prefix "status.plist.schedule." and file "status.plist.schedule.bob.lock" leave
        // "bob" between prefix and suffix.
        const QString encoded = lock.mid(prefix.size(), lock.size() - prefix.size() - suffix.size());
        const QString name = QUrl::fromPercentEncoding(encoded.toLatin1());
        // holder gets no error slot, so a lock that cannot be tried (Unknown) is listed just like
        // a running one.
        if (!name.isEmpty() && holder(name) != Holder::Nobody)
            names << name;
    }
    return names;
}
