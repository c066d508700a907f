#pragma once

#include <QFileDevice>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

class SidecarLock;

// The rule of a property-list dictionary (or list) that more than one program reads
// and rewrites, kept by the one module that owns each such file:
// - reading never writes;
// - a change is a read-modify-write under the exclusive sidecar lock
//   ("<file>.lock", see SidecarLock), so no writer writes over a change it never read;
// - the file is replaced atomically, keeping its mode (a new file gets the owner's);
// - a file that is not a dictionary (a list, for the list files) is left byte for
//   byte, and the change is refused with the reason, which is also traced.
namespace LockedPlistFile {

// An owner's own rule of damage beyond the file's shape (a value of the wrong type inside, a link in
// the file's place): the reason, or none when the file is sound. Reader and writer apply the same one,
// the writer under the lock. `entries` is empty when there is no file to parse.
using DamageRule = std::function<std::optional<QString>(const QString &path, const QVariantMap &entries)>;

// The rule that a link stands in the file's place (pointing anywhere, or nowhere): a file another
// hand put there, never read through nor written through.
std::optional<QString> linkInPlace(const QString &path);
// How that rule tells a link found at `path`: "a link stands in the place of <path>".
QString linkInPlaceText(const QString &path);

// How the file is opened to be read.
enum class Opening
{
    ByPath,       // through its path, as any program would
    OwnFileOnly,  // as this user's own regular file (OwnFile): no link followed, no wait on a FIFO, no
                  // more than kMostOwnFileBytes; whatever else stands at the name is damage, told with whose it is.
                  // An empty file, as a kill before its first write leaves it, reads as a missing one; a change
                  // starts it as `startedAnew` gives, as it starts a damaged file set aside.
};
inline constexpr qint64 kMostOwnFileBytes = 1024 * 1024;

// The dictionary; empty when the file is missing; none, with the reason, when it is damaged.
std::optional<QVariantMap> read(const QString &path, QString *error = nullptr, const DamageRule &damage = {},
                                Opening opening = Opening::ByPath);

// The dictionary read under the writers' lock, handed to `look` while the lock is held: a decision that
// also tries a lock proving one of its entries, which must meet no writer of the file half-way. False,
// with the reason, when the lock cannot be had or the file is damaged (`look` is then not called).
bool readLocked(const QString &path, const std::function<void(const QVariantMap &entries)> &look,
                QString *error = nullptr, const DamageRule &damage = {}, Opening opening = Opening::ByPath);

// The change made to the entries: false refuses it with the reason, leaving the file as it is.
using Change = std::function<bool(QVariantMap &entries, QString &reason)>;

// What a change does with a file that is not a dictionary.
enum class OnDamage
{
    Refuse,    // leave it as it is and refuse the change
    SetAside,  // a file of run-time state only: move what stands at the name aside as "<file>.damaged" (itself,
               // whatever it is: a link, a FIFO, a folder, a file this user cannot read) and start it anew
};

// What a file set aside is started anew with, asked under the file's lock (it may try locks that prove
// entries the damaged file held); none: empty.
using StartAnew = std::function<QVariantMap()>;

// Read-modify-write of the file; false, with the reason (also traced), when the
// file is damaged (unless it is set aside), the change refused, or the file could not be written.
// A damaged file set aside is replaced by the changed entries in the same locked step: a reader
// finds either the damaged file or the new one, never no file. The change is then made to
// what `startedAnew` gives, which may say that the file was started anew.
// A change refused, or a file that cannot be set aside, leaves the file as it is; what was moved aside but
// could not take the name "<file>.damaged" (a folder stands there) keeps a name of its own beside it.
bool update(const QString &path, const Change &change, QFileDevice::Permissions newFileMode, QString *error = nullptr,
            OnDamage onDamage = OnDamage::Refuse, const DamageRule &damage = {}, const StartAnew &startedAnew = {},
            Opening opening = Opening::ByPath);

// As update, by one that holds the file's lock already (SidecarLock on `path`, taken for a look whose decision
// the change writes).
bool updateHeld(const SidecarLock &held, const QString &path, const Change &change,
                QFileDevice::Permissions newFileMode, QString *error = nullptr, OnDamage onDamage = OnDamage::Refuse,
                const DamageRule &damage = {}, const StartAnew &startedAnew = {}, Opening opening = Opening::ByPath);

// A damaged file of run-time state set aside and started anew (empty, or as `startedAnew` gives) in one
// locked step; a sound file is left as it is. True when the file is sound now (false with the reason otherwise).
bool setAsideIfDamaged(const QString &path, QFileDevice::Permissions newFileMode, QString *error = nullptr,
                       const DamageRule &damage = {}, const StartAnew &startedAnew = {},
                       Opening opening = Opening::ByPath);

// The same for a file that holds a list (a damaged one is always refused), read from the bytes
// a caller read from the file at `path` itself, through a descriptor it checked.
std::optional<QVariantList> listIn(const QByteArray &bytes, const QString &path, QString *error = nullptr);
using ListChange = std::function<bool(QVariantList &entries, QString &reason)>;
bool updateList(const QString &path, const ListChange &change, QFileDevice::Permissions newFileMode,
                QString *error = nullptr);

// Where a damaged file's bytes are kept when it is set aside.
inline const QString kDamagedSuffix = QStringLiteral(".damaged");

}  // namespace LockedPlistFile
