#include "common/files/LockedPlistFile.h"

#include "common/files/SettingsFileWriter.h"
#include "platform/ErrorSlot.h"
#include "platform/PropertyList.h"
#include "platform/SidecarLock.h"

#include <QFile>
#include <QFileInfo>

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

namespace {

// Keeps the damaged bytes beside the file, replacing an older copy; the file itself stays until it is rewritten.
bool copyAside(const QString &path, QString &reason)
{
    const QString aside = path + kDamagedSuffix;
    if (QFileInfo::exists(aside) && !QFile::remove(aside)) {
        reason = QStringLiteral("%1 cannot be replaced").arg(aside);
        return false;
    }
    if (!QFile::copy(path, aside)) {
        reason = QStringLiteral("the damaged file cannot be kept as %1").arg(aside);
        return false;
    }
    return true;
}

enum class Damage
{
    Refuse,
    SetAside
};

bool applyChange(const QString &path, const Change &change, QFileDevice::Permissions newFileMode, Damage damage,
                 QString *error)
{
    // A missing configuration key must not make a lock and a file in the working folder.
    if (path.isEmpty() || QFileInfo(path).isRelative())
        return refuse(path, QStringLiteral("no absolute path"), error);
    QString reason;
    const std::optional<SidecarLock> lock = SidecarLock::acquire(path, SidecarLock::Mode::Exclusive, &reason);
    if (!lock)
        return refuse(path, reason, error);
    std::optional<QVariantMap> entries = read(path, &reason);
    if (!entries && damage == Damage::Refuse)
        return refuse(path, reason + QStringLiteral("; the file is left as it is"), error);
    if (!entries) {
        if (!copyAside(path, reason))
            return refuse(path, reason, error);
        entries = QVariantMap();
    }
    if (!change(*entries, reason))
        return refuse(path, reason, error);
    if (!SettingsFileWriter::writeSettingsFile(path, *entries, modeOf(path, newFileMode), &reason))
        return refuse(path, reason, error);
    return true;
}

}  // namespace

bool update(const QString &path, const Change &change, QFileDevice::Permissions newFileMode, QString *error)
{
    return applyChange(path, change, newFileMode, Damage::Refuse, error);
}

bool updateSettingDamageAside(const QString &path, const Change &change, QFileDevice::Permissions newFileMode,
                              QString *error)
{
    return applyChange(path, change, newFileMode, Damage::SetAside, error);
}

}  // namespace LockedPlistFile
