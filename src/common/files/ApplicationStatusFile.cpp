#include "common/files/ApplicationStatusFile.h"

#include "common/files/ApplicationFile.h"
#include "common/files/TXSupportFileManager.h"
#include "platform/PropertyList.h"

#include <QFileInfo>
#include <QtDebug>

namespace ApplicationStatusFile {
namespace {

QString statusPath()
{
    return TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::ApplicationStatusPath);
}

}  // namespace

QVariantMap read()
{
    QString reason;
    const std::optional<QVariantMap> status = entries(&reason);
    if (!status)
        qWarning().noquote() << "the status file reads as empty:" << reason;
    return status.value_or(QVariantMap());
}

std::optional<QVariantMap> entries(QString *error) { return LockedPlistFile::read(statusPath(), error); }

bool setEntry(const QString &key, const QString &userName, QString *error)
{
    return LockedPlistFile::update(
        statusPath(),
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
        statusPath(),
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
    return LockedPlistFile::setAsideIfDamaged(statusPath(), PropertyList::kOwnerReadWrite, error);
}

bool makeIfMissing(QString *error)
{
    const QString path = statusPath();
    if (QFileInfo::exists(path))
        return true;
    return LockedPlistFile::update(
        path, [](QVariantMap &, QString &) { return true; }, PropertyList::kOwnerReadWrite, error);
}

}  // namespace ApplicationStatusFile
