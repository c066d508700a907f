#include "common/files/LockedPlistFile.h"

#include "common/files/SettingsFileWriter.h"
#include "platform/ErrorSlot.h"
#include "platform/PropertyList.h"
#include "platform/SidecarLock.h"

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
              const QString &typeName, QFileDevice::Permissions newFileMode, QString *error)
{
    // A missing configuration key must not make a lock and a file in the working folder.
    if (path.isEmpty() || QFileInfo(path).isRelative())
        return refuse(path, QStringLiteral("no absolute path"), error);
    QString reason;
    const std::optional<SidecarLock> lock = SidecarLock::acquire(path, SidecarLock::Mode::Exclusive, &reason);
    if (!lock)
        return refuse(path, reason, error);
    std::optional<Value> entries = readAs<Value>(path, type, typeName, &reason);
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

bool update(const QString &path, const Change &change, QFileDevice::Permissions newFileMode, QString *error)
{
    return updateAs<QVariantMap>(path, change, QMetaType::QVariantMap, kDictionary, newFileMode, error);
}

std::optional<QVariantList> readList(const QString &path, QString *error)
{
    return readAs<QVariantList>(path, QMetaType::QVariantList, kList, error);
}

bool updateList(const QString &path, const ListChange &change, QFileDevice::Permissions newFileMode, QString *error)
{
    return updateAs<QVariantList>(path, change, QMetaType::QVariantList, kList, newFileMode, error);
}

}  // namespace LockedPlistFile
