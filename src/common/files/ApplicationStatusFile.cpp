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

namespace {

using Write = std::function<void(QVariantMap &entries)>;

Claim claim(const HeldBy &heldBy, const Write &write, LockedPlistFile::OnDamage onDamage)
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
            write(status);
            return true;
        },
        PropertyList::kOwnerReadWrite, &claim.error, onDamage);
    if (claim.claimed || !claim.heldBy.isEmpty())
        claim.error.clear();
    return claim;
}

}  // namespace

Claim claimEntry(const QString &key, const QString &userName, const HeldBy &heldBy, LockedPlistFile::OnDamage onDamage)
{
    return claim(
        heldBy, [&](QVariantMap &status) { status.insert(key, userName); }, onDamage);
}

Claim claimName(const QString &key, const QString &userName, const HeldBy &heldBy, LockedPlistFile::OnDamage onDamage)
{
    return claim(
        heldBy,
        [&](QVariantMap &status) {
            QStringList listed = names(status, key);
            if (!listed.contains(userName))
                listed.append(userName);
            status.insert(key, listed);
        },
        onDamage);
}

QStringList names(const QVariantMap &entries, const QString &key)
{
    const QVariant entry = entries.value(key);
    if (entry.typeId() == QMetaType::QString)
        return entry.toString().isEmpty() ? QStringList() : QStringList{entry.toString()};
    return entry.toStringList();
}

void removeName(QVariantMap &entries, const QString &key, const QString &userName)
{
    QStringList listed = names(entries, key);
    listed.removeAll(userName);
    if (listed.isEmpty())
        entries.remove(key);
    else
        entries.insert(key, listed);
}

bool removeName(const QString &key, const QString &userName, QString *error)
{
    return LockedPlistFile::update(
        path(),
        [&](QVariantMap &status, QString &) {
            removeName(status, key, userName);
            return true;
        },
        PropertyList::kOwnerReadWrite, error, LockedPlistFile::OnDamage::SetAside);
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
