#include "common/files/ApplicationStatusFile.h"

#include "common/files/ApplicationFile.h"
#include "common/files/TXSupportFileManager.h"
#include "platform/PropertyList.h"

#include <QFileInfo>
#include <QtDebug>

namespace ApplicationStatusFile {

QString path()
{
    return TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::ApplicationStatusPath);
}

QVariantMap read()
{
    QString reason;
    const std::optional<QVariantMap> status = entries(&reason);
    if (!status)
        qWarning().noquote() << "the status file reads as empty:" << reason;
    return status.value_or(QVariantMap());
}

std::optional<QVariantMap> entries(QString *error) { return LockedPlistFile::read(path(), error); }

bool readLocked(const std::function<void(const QVariantMap &entries)> &look, QString *error)
{
    return LockedPlistFile::readLocked(path(), look, error);
}

bool setEntry(const QString &key, const QString &userName, QString *error)
{
    return LockedPlistFile::update(
        path(),
        [&](QVariantMap &status, QString &) {
            if (userName.isEmpty())
                status.remove(key);
            else
                status.insert(key, userName);
            return true;
        },
        PropertyList::kOwnerReadWrite, error, LockedPlistFile::OnDamage::SetAside);
}

Claim claimEntry(const QString &key, const QString &userName, const HeldBy &heldBy, LockedPlistFile::OnDamage onDamage)
{
    Claim claim;
    claim.claimed = LockedPlistFile::update(
        path(),
        [&](QVariantMap &status, QString &reason) {
            claim.heldBy = heldBy(status);
            if (!claim.heldBy.isEmpty()) {
                reason = claim.heldBy;
                return false;
            }
            status.insert(key, userName);
            return true;
        },
        PropertyList::kOwnerReadWrite, &claim.error, onDamage);
    if (claim.claimed || !claim.heldBy.isEmpty())
        claim.error.clear();
    return claim;
}

bool setAsideIfDamaged(QString *error)
{
    return LockedPlistFile::setAsideIfDamaged(path(), PropertyList::kOwnerReadWrite, error);
}

bool makeIfMissing(QString *error)
{
    const QString file = path();
    if (QFileInfo::exists(file))
        return true;
    return LockedPlistFile::update(
        file, [](QVariantMap &, QString &) { return true; }, PropertyList::kOwnerReadWrite, error);
}

}  // namespace ApplicationStatusFile
