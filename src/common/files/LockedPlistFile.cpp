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
    const QString aside = path + kDamagedSuffix;
    if (QFileInfo::exists(aside) && !QFile::remove(aside)) {
        reason += QStringLiteral("; %1 cannot be replaced, so the file is left as it is").arg(aside);
        return false;
    }
    if (!QFile::copy(path, aside)) {
        reason += QStringLiteral("; its bytes could not be kept as %1, so the file is left as it is").arg(aside);
        return false;
    }
    qWarning().noquote() << path << "was damaged (" << reason << "): kept as" << aside << "and started anew";
    return true;
}

// The file's top value when it is of the expected type; empty of that type when the file is missing.
template <typename Value>
std::optional<Value> readAs(const QString &path, QMetaType::Type type, const QString &typeName, QString *error)
{
    if (!QFileInfo::exists(path))
        return Value();
    QString reason;
    const std::optional<QVariant> stored = PropertyList::read(path, &reason);
    if (!stored) {
        ErrorSlot::fill(error, QStringLiteral("damaged: %1").arg(reason));
        return std::nullopt;
    }
    if (stored->typeId() != type) {
        ErrorSlot::fill(error, QStringLiteral("damaged: %1 holds no %2").arg(path, typeName));
        return std::nullopt;
    }
    return stored->value<Value>();
}

template <typename Value>
bool updateAs(const QString &path, const std::function<bool(Value &, QString &)> &change, QMetaType::Type type,
              const QString &typeName, QFileDevice::Permissions newFileMode, QString *error, OnDamage onDamage)
{
    QString reason;
    const std::optional<SidecarLock> lock = writeLock(path, reason);
    if (!lock)
        return refuse(path, reason, error);
    std::optional<Value> entries = readAs<Value>(path, type, typeName, &reason);
    if (!entries && onDamage == OnDamage::SetAside && keepDamagedCopy(path, reason))
        entries = Value();
    if (!entries)
        return refuse(path, reason + QStringLiteral("; the file is left as it is"), error);
    if (!change(*entries, reason))
        return refuse(path, reason, error);
    if (!SettingsFileWriter::writeSettingsFile(path, QVariant::fromValue(*entries), modeOf(path, newFileMode), &reason))
        return refuse(path, reason, error);
    return true;
}

const QString kDictionary = QStringLiteral("dictionary");
const QString kList = QStringLiteral("list");

}  // namespace

std::optional<QVariantMap> read(const QString &path, QString *error)
{
    return readAs<QVariantMap>(path, QMetaType::QVariantMap, kDictionary, error);
}

bool update(const QString &path, const Change &change, QFileDevice::Permissions newFileMode, QString *error,
            OnDamage onDamage)
{
    return updateAs<QVariantMap>(path, change, QMetaType::QVariantMap, kDictionary, newFileMode, error, onDamage);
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

std::optional<QVariantList> readList(const QString &path, QString *error)
{
    return readAs<QVariantList>(path, QMetaType::QVariantList, kList, error);
}

bool updateList(const QString &path, const ListChange &change, QFileDevice::Permissions newFileMode, QString *error)
{
    return updateAs<QVariantList>(path, change, QMetaType::QVariantList, kList, newFileMode, error, OnDamage::Refuse);
}

}  // namespace LockedPlistFile
