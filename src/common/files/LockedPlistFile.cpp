#include "common/files/LockedPlistFile.h"

#include "common/files/SettingsFileWriter.h"
#include "platform/ErrorSlot.h"
#include "platform/PropertyList.h"
#include "platform/SidecarLock.h"

#include <QFile>
#include <QFileInfo>
#include <QtDebug>

namespace LockedPlistFile {

namespace {

// The rights the file has now (a user may have opened it to others), else those of a new file.
QFileDevice::Permissions modeOf(const QString &path, QFileDevice::Permissions newFileMode)
{
    const QFileInfo info(path);
    if (!info.exists())
        return newFileMode;
    constexpr QFileDevice::Permissions kReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                    QFileDevice::ReadOther | QFileDevice::WriteOther;
    return info.permissions() & kReadWrite;
}

bool refuse(const QString &path, const QString &reason, QString *error)
{
    return ErrorSlot::refuse(error, QStringLiteral("%1 not written: %2").arg(path, reason));
}

std::optional<SidecarLock> writeLock(const QString &path, QString &reason)
{
    // A missing configuration key must not make a lock and a file in the working folder.
    if (path.isEmpty() || QFileInfo(path).isRelative()) {
        reason = QStringLiteral("no absolute path");
        return std::nullopt;
    }
    return SidecarLock::acquire(path, SidecarLock::Mode::Exclusive, &reason);
}

// Under the file's lock: the damaged bytes are kept beside the file (replacing an older copy);
// the caller then replaces the file whole, so it is never missing.
bool keepDamagedCopy(const QString &path, QString &reason)
{
    const QString aside = path + QStringLiteral(".damaged");
    QFile::remove(aside);
    if (!QFile::copy(path, aside)) {
        reason += QStringLiteral("; its bytes could not be kept as %1, so the file is left as it is").arg(aside);
        return false;
    }
    qWarning().noquote() << path << "was damaged (" << reason << "): kept as" << aside << "and started anew";
    return true;
}

}  // namespace

std::optional<QVariantMap> read(const QString &path, QString *error)
{
    if (!QFileInfo::exists(path))
        return QVariantMap();
    QString reason;
    const std::optional<QVariant> stored = PropertyList::read(path, &reason);
    if (!stored) {
        ErrorSlot::fill(error, QStringLiteral("damaged: %1").arg(reason));
        return std::nullopt;
    }
    if (stored->typeId() != QMetaType::QVariantMap) {
        ErrorSlot::fill(error, QStringLiteral("damaged: %1 holds no dictionary").arg(path));
        return std::nullopt;
    }
    return stored->toMap();
}

bool update(const QString &path, const Change &change, QFileDevice::Permissions newFileMode, QString *error,
            OnDamage onDamage)
{
    QString reason;
    const std::optional<SidecarLock> lock = writeLock(path, reason);
    if (!lock)
        return refuse(path, reason, error);
    std::optional<QVariantMap> entries = read(path, &reason);
    if (!entries && onDamage == OnDamage::SetAside && keepDamagedCopy(path, reason))
        entries = QVariantMap();
    if (!entries)
        return refuse(path, reason + QStringLiteral("; the file is left as it is"), error);
    if (!change(*entries, reason))
        return refuse(path, reason, error);
    if (!SettingsFileWriter::writeSettingsFile(path, *entries, modeOf(path, newFileMode), &reason))
        return refuse(path, reason, error);
    return true;
}

bool setAsideIfDamaged(const QString &path, QFileDevice::Permissions newFileMode, QString *error)
{
    QString reason;
    const std::optional<SidecarLock> lock = writeLock(path, reason);
    if (!lock)
        return refuse(path, reason, error);
    // Read again under the lock: a writer may have started the file anew since the caller found it damaged.
    if (read(path, &reason))
        return true;
    if (!keepDamagedCopy(path, reason))
        return refuse(path, reason, error);
    if (!SettingsFileWriter::writeSettingsFile(path, QVariantMap(), modeOf(path, newFileMode), &reason))
        return refuse(path, reason, error);
    return true;
}

}  // namespace LockedPlistFile
