#include "common/files/LockedPlistFile.h"

#include "common/files/SettingsFileWriter.h"
#include "platform/ErrorSlot.h"
#include "platform/PropertyList.h"
#include "platform/SidecarLock.h"

#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <type_traits>

#include <sys/stat.h>
#include <unistd.h>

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

bool isLink(const QString &path)
{
    struct stat file
    {};
    return ::lstat(QFile::encodeName(path).constData(), &file) == 0 && S_ISLNK(file.st_mode);
}

// A link is kept as a link to the same place (it may point nowhere); a file by its bytes.
bool copyAside(const QString &path, const QString &aside)
{
    if (!isLink(path))
        return QFile::copy(path, aside);
    const QByteArray native = QFile::encodeName(path);
    QByteArray target(4096, '\0');
    const ssize_t length = ::readlink(native.constData(), target.data(), size_t(target.size()));
    return length > 0 && length < target.size() &&
           ::symlink(target.left(length).constData(), QFile::encodeName(aside).constData()) == 0;
}

// Under the file's lock: the damaged bytes are kept beside the file (replacing an older copy);
// the caller then replaces the file whole, so it is never missing.
bool keepDamagedCopy(const QString &path, QString &reason)
{
    const QString aside = path + kDamagedSuffix;
    if ((QFileInfo::exists(aside) || isLink(aside)) && !QFile::remove(aside)) {
        reason += QStringLiteral("; %1 cannot be replaced, so the file is left as it is").arg(aside);
        return false;
    }
    if (!copyAside(path, aside)) {
        reason += QStringLiteral("; its bytes could not be kept as %1, so the file is left as it is").arg(aside);
        return false;
    }
    qWarning().noquote() << path << "was damaged (" << reason << "): kept as" << aside << "and started anew";
    return true;
}

// Replaces the file whole; a link in its place is replaced itself, never written through.
bool replaceFile(const QString &path, const QVariant &entries, QFileDevice::Permissions mode, QString &reason)
{
    if (!isLink(path))
        return SettingsFileWriter::writeSettingsFile(path, entries, mode, &reason);
    const QString written = path + QStringLiteral(".new");
    if (!SettingsFileWriter::writeSettingsFile(written, entries, mode, &reason))
        return false;
    if (::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()) != 0) {
        reason = QStringLiteral("%1 could not replace the link at %2").arg(written, path);
        QFile::remove(written);
        return false;
    }
    return true;
}

// The top value read from the file when it is of the expected type.
template <typename Value>
std::optional<Value> valueAs(const std::optional<QVariant> &stored, const QString &reason, const QString &path,
                             QMetaType::Type type, const QString &typeName, QString *error)
{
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

// The file's top value when it is of the expected type; empty of that type when the file is missing.
template <typename Value>
std::optional<Value> parseAs(const QString &path, QMetaType::Type type, const QString &typeName, QString *error)
{
    if (!QFileInfo::exists(path))
        return Value();
    QString reason;
    const std::optional<QVariant> stored = PropertyList::read(path, &reason);
    return valueAs<Value>(stored, reason, path, type, typeName, error);
}

// As parseAs, with the owner's own rule of damage applied to what it read.
template <typename Value>
std::optional<Value> readAs(const QString &path, QMetaType::Type type, const QString &typeName, QString *error,
                            const DamageRule &damage = {})
{
    std::optional<Value> value = parseAs<Value>(path, type, typeName, error);
    if (!value || !damage)
        return value;
    if constexpr (std::is_same_v<Value, QVariantMap>) {
        if (const std::optional<QString> reason = damage(path, *value)) {
            ErrorSlot::fill(error, QStringLiteral("damaged: %1").arg(*reason));
            return std::nullopt;
        }
    }
    return value;
}

template <typename Value>
bool updateAs(const QString &path, const std::function<bool(Value &, QString &)> &change, QMetaType::Type type,
              const QString &typeName, QFileDevice::Permissions newFileMode, QString *error, OnDamage onDamage,
              const DamageRule &damage = {}, const std::function<Value()> &startedAnew = {})
{
    QString reason;
    const std::optional<SidecarLock> lock = writeLock(path, reason);
    if (!lock)
        return refuse(path, reason, error);
    std::optional<Value> entries = readAs<Value>(path, type, typeName, &reason, damage);
    if (!entries && onDamage == OnDamage::SetAside && keepDamagedCopy(path, reason))
        entries = startedAnew ? startedAnew() : Value();
    if (!entries)
        return refuse(path, reason + QStringLiteral("; the file is left as it is"), error);
    if (!change(*entries, reason))
        return refuse(path, reason, error);
    if (!replaceFile(path, QVariant::fromValue(*entries), modeOf(path, newFileMode), reason))
        return refuse(path, reason, error);
    return true;
}

const QString kDictionary = QStringLiteral("dictionary");
const QString kList = QStringLiteral("list");

}  // namespace

std::optional<QString> linkInPlace(const QString &path)
{
    if (!isLink(path))
        return std::nullopt;
    return linkInPlaceText(path);
}

QString linkInPlaceText(const QString &path) { return QStringLiteral("a link stands in the place of %1").arg(path); }

std::optional<QVariantMap> read(const QString &path, QString *error, const DamageRule &damage)
{
    return readAs<QVariantMap>(path, QMetaType::QVariantMap, kDictionary, error, damage);
}

bool readLocked(const QString &path, const std::function<void(const QVariantMap &entries)> &look, QString *error,
                const DamageRule &damage)
{
    QString reason;
    const std::optional<SidecarLock> lock = writeLock(path, reason);
    if (!lock)
        return ErrorSlot::refuse(error, QStringLiteral("%1 not read: %2").arg(path, reason));
    const std::optional<QVariantMap> entries = read(path, error, damage);
    if (!entries)
        return false;
    look(*entries);
    return true;
}

bool update(const QString &path, const Change &change, QFileDevice::Permissions newFileMode, QString *error,
            OnDamage onDamage, const DamageRule &damage, const StartAnew &startedAnew)
{
    return updateAs<QVariantMap>(path, change, QMetaType::QVariantMap, kDictionary, newFileMode, error, onDamage,
                                 damage, startedAnew);
}

bool setAsideIfDamaged(const QString &path, QFileDevice::Permissions newFileMode, QString *error,
                       const DamageRule &damage, const StartAnew &startedAnew)
{
    QString reason;
    const std::optional<SidecarLock> lock = writeLock(path, reason);
    if (!lock)
        return refuse(path, reason, error);
    // Read again under the lock: a writer may have started the file anew since the caller found it damaged.
    if (read(path, &reason, damage))
        return true;
    if (!keepDamagedCopy(path, reason))
        return refuse(path, reason, error);
    if (!replaceFile(path, startedAnew ? startedAnew() : QVariantMap(), modeOf(path, newFileMode), reason))
        return refuse(path, reason, error);
    return true;
}

std::optional<QVariantList> listIn(const QByteArray &bytes, const QString &path, QString *error)
{
    QString reason;
    const std::optional<QVariant> stored = PropertyList::fromData(bytes, &reason);
    return valueAs<QVariantList>(stored, path + QStringLiteral(": ") + reason, path, QMetaType::QVariantList, kList,
                                 error);
}

bool updateList(const QString &path, const ListChange &change, QFileDevice::Permissions newFileMode, QString *error)
{
    return updateAs<QVariantList>(path, change, QMetaType::QVariantList, kList, newFileMode, error, OnDamage::Refuse);
}

}  // namespace LockedPlistFile
