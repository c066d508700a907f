#include "common/files/LockedPlistFile.h"

#include "common/files/SettingsFileWriter.h"
#include "platform/ErrorSlot.h"
#include "platform/NoReplaceRename.h"
#include "platform/OwnFile.h"
#include "platform/PropertyList.h"
#include "platform/ShellWord.h"
#include "platform/SidecarLock.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtDebug>

#include <cerrno>
#include <cstring>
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

// Puts what stands at `from` in the place of what stands at `to`, in one step where the file system can
// swap two names; where it cannot, what stood at `to` is moved away a moment before (a reader without the
// lock may find no file meanwhile). The name what stood at `to` now has, or none, with errno, when
// nothing was moved.
std::optional<QByteArray> swapNames(const QByteArray &from, const QByteArray &to)
{
    if (NoReplaceRename::exchange(from, to))
        return from;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return std::nullopt;
    const QByteArray held = from + ".held";
    if (::rename(to.constData(), held.constData()) != 0)
        return std::nullopt;
    if (::rename(from.constData(), to.constData()) != 0) {
        const int error = errno;
        ::rename(held.constData(), to.constData());
        errno = error;
        return std::nullopt;
    }
    return held;
}

// Under the file's lock: the new entries are written whole under a name of their own and take the file's
// place in one step, while what stood there (itself, never opened: a link, a FIFO, a folder, a file this
// user cannot read) goes aside as "<file>.damaged", replacing an older one. Nothing is copied, so nothing
// here waits on what stands at the name. False, with the reason added to `reason`, when the file stays.
bool replaceDamaged(const QString &path, const QVariant &entries, QFileDevice::Permissions mode, QString &reason)
{
    const QString aside = path + kDamagedSuffix;
    const QString fresh = QStringLiteral("%1%2-%3-%4")
                              .arg(aside)
                              .arg(::getpid())
                              .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
    const auto stays = [&](const QString &why) {
        reason += QStringLiteral("; it could not be set aside (%1), so it stays: %2 can rename or remove it (mv %3 %4)")
                      .arg(why, OwnFile::removerOf(path), ShellWord::quoted(path),
                           ShellWord::quoted(path + QStringLiteral(".old")));
        return false;
    };
    QString writeError;
    if (!SettingsFileWriter::writeSettingsFile(fresh, entries, mode, &writeError))
        return stays(writeError);
    const std::optional<QByteArray> moved = swapNames(QFile::encodeName(fresh), QFile::encodeName(path));
    if (!moved) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(QFile::encodeName(fresh).constData());
        return stays(why);
    }
    // A folder at the name of the kept copy cannot be replaced: what was moved aside keeps its own name.
    const bool named = ::rename(moved->constData(), QFile::encodeName(aside).constData()) == 0;
    qWarning().noquote() << path << "was damaged (" << reason << "): kept as"
                         << (named ? aside : QFile::decodeName(*moved)) << "and started anew";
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

// The file's top value when it is of the expected type; empty of that type when the file is missing, and
// when an own file holds nothing (`leftEmpty`): a kill before its first write leaves it so, which is no damage.
template <typename Value>
std::optional<Value> parseAs(const QString &path, QMetaType::Type type, const QString &typeName, QString *error,
                             Opening opening, bool *leftEmpty)
{
    QString reason;
    if (opening == Opening::ByPath) {
        if (!QFileInfo::exists(path))
            return Value();
        const std::optional<QVariant> stored = PropertyList::read(path, &reason);
        return valueAs<Value>(stored, reason, path, type, typeName, error);
    }
    const OwnFile::Content file = OwnFile::read(path, kMostOwnFileBytes);
    switch (file.state) {
    case OwnFile::Content::State::Absent:
        return Value();
    case OwnFile::Content::State::Refused:
    case OwnFile::Content::State::Unreadable:
        ErrorSlot::fill(error,
                        QStringLiteral("damaged: %1")
                            .arg(file.link ? linkInPlaceText(path)
                                           : QStringLiteral("%1 (%2)").arg(file.reason, OwnFile::standingAt(path))));
        return std::nullopt;
    case OwnFile::Content::State::Read:
        break;
    }
    if (file.bytes.isEmpty()) {
        if (leftEmpty)
            *leftEmpty = true;
        return Value();
    }
    const std::optional<QVariant> stored = PropertyList::fromData(file.bytes, &reason);
    return valueAs<Value>(stored, QStringLiteral("%1: %2").arg(path, reason), path, type, typeName, error);
}

// As parseAs, with the owner's own rule of damage applied to what it read.
template <typename Value>
std::optional<Value> readAs(const QString &path, QMetaType::Type type, const QString &typeName, QString *error,
                            const DamageRule &damage = {}, Opening opening = Opening::ByPath, bool *leftEmpty = nullptr)
{
    std::optional<Value> value = parseAs<Value>(path, type, typeName, error, opening, leftEmpty);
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

// The read-modify-write, by one that holds the file's lock.
template <typename Value>
bool updateUnderLock(const QString &path, const std::function<bool(Value &, QString &)> &change, QMetaType::Type type,
                     const QString &typeName, QFileDevice::Permissions newFileMode, QString *error, OnDamage onDamage,
                     const DamageRule &damage = {}, const std::function<Value()> &startedAnew = {},
                     Opening opening = Opening::ByPath)
{
    QString reason;
    bool leftEmpty = false;
    std::optional<Value> entries = readAs<Value>(path, type, typeName, &reason, damage, opening, &leftEmpty);
    const bool damaged = !entries;
    // A file a kill left empty has nothing to keep aside, but it may have lost entries as a damaged one has.
    if ((damaged && onDamage == OnDamage::SetAside) || (leftEmpty && startedAnew))
        entries = startedAnew ? startedAnew() : Value();
    if (!entries)
        return refuse(path, reason + QStringLiteral("; the file is left as it is"), error);
    QString refusal;
    if (!change(*entries, refusal))
        return refuse(path, refusal, error);
    const QVariant changed = QVariant::fromValue(*entries);
    if (damaged ? !replaceDamaged(path, changed, newFileMode, reason)
                : !replaceFile(path, changed, modeOf(path, newFileMode), reason))
        return refuse(path, reason, error);
    return true;
}

template <typename Value>
bool updateAs(const QString &path, const std::function<bool(Value &, QString &)> &change, QMetaType::Type type,
              const QString &typeName, QFileDevice::Permissions newFileMode, QString *error, OnDamage onDamage,
              const DamageRule &damage = {}, const std::function<Value()> &startedAnew = {},
              Opening opening = Opening::ByPath)
{
    QString reason;
    const std::optional<SidecarLock> lock = writeLock(path, reason);
    if (!lock)
        return refuse(path, reason, error);
    return updateUnderLock<Value>(path, change, type, typeName, newFileMode, error, onDamage, damage, startedAnew,
                                  opening);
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

std::optional<QVariantMap> read(const QString &path, QString *error, const DamageRule &damage, Opening opening)
{
    return readAs<QVariantMap>(path, QMetaType::QVariantMap, kDictionary, error, damage, opening);
}

bool readLocked(const QString &path, const std::function<void(const QVariantMap &entries)> &look, QString *error,
                const DamageRule &damage, Opening opening)
{
    QString reason;
    const std::optional<SidecarLock> lock = writeLock(path, reason);
    if (!lock)
        return ErrorSlot::refuse(error, QStringLiteral("%1 not read: %2").arg(path, reason));
    const std::optional<QVariantMap> entries = read(path, error, damage, opening);
    if (!entries)
        return false;
    look(*entries);
    return true;
}

bool update(const QString &path, const Change &change, QFileDevice::Permissions newFileMode, QString *error,
            OnDamage onDamage, const DamageRule &damage, const StartAnew &startedAnew, Opening opening)
{
    return updateAs<QVariantMap>(path, change, QMetaType::QVariantMap, kDictionary, newFileMode, error, onDamage,
                                 damage, startedAnew, opening);
}

bool updateHeld(const SidecarLock &, const QString &path, const Change &change, QFileDevice::Permissions newFileMode,
                QString *error, OnDamage onDamage, const DamageRule &damage, const StartAnew &startedAnew,
                Opening opening)
{
    return updateUnderLock<QVariantMap>(path, change, QMetaType::QVariantMap, kDictionary, newFileMode, error, onDamage,
                                        damage, startedAnew, opening);
}

bool setAsideIfDamaged(const QString &path, QFileDevice::Permissions newFileMode, QString *error,
                       const DamageRule &damage, const StartAnew &startedAnew, Opening opening)
{
    QString reason;
    const std::optional<SidecarLock> lock = writeLock(path, reason);
    if (!lock)
        return refuse(path, reason, error);
    // Read again under the lock: a writer may have started the file anew since the caller found it damaged.
    if (read(path, &reason, damage, opening))
        return true;
    if (!replaceDamaged(path, startedAnew ? startedAnew() : QVariantMap(), newFileMode, reason))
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
