#include "common/files/ApplicationStatusFile.h"

#include "common/files/ApplicationFile.h"
#include "common/files/LockedPlistFile.h"
#include "common/files/TXSupportFileManager.h"
#include "platform/PropertyList.h"
#include "platform/SidecarLock.h"

#include <QFile>
#include <QFileInfo>
#include <QtDebug>

namespace ApplicationStatusFile {
namespace {

QString statusPath()
{
    return TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::ApplicationStatusPath);
}

// Under the file's lock, a file that is no dictionary goes to "<file>.damaged" (replacing an older one).
void setAsideIfDamaged(const QString &path)
{
    const auto lock = SidecarLock::acquire(path, SidecarLock::Mode::Exclusive);
    if (!lock || !QFileInfo::exists(path))
        return;
    const std::optional<QVariant> content = PropertyList::read(path);
    if (content && content->typeId() == QMetaType::QVariantMap)
        return;
    const QString aside = path + QStringLiteral(".damaged");
    QFile::remove(aside);
    if (QFile::rename(path, aside))
        qWarning().noquote() << "the status file was damaged: set aside as" << aside << "and started anew";
    else
        qWarning().noquote() << "the damaged status file" << path << "could not be set aside";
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
    const QString path = statusPath();
    setAsideIfDamaged(path);
    return LockedPlistFile::update(
        path,
        [&](QVariantMap &status, QString &) {
            if (userName.isEmpty())
                status.remove(key);
            else
                status.insert(key, userName);
            return true;
        },
        PropertyList::kOwnerReadWrite, error);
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
