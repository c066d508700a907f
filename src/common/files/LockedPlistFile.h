#pragma once

#include <QFileDevice>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

// The rule of a property-list dictionary that more than one program reads and
// rewrites, kept by the one module that owns each such file:
// - reading never writes;
// - a change is a read-modify-write under the exclusive sidecar lock
//   ("<file>.lock", see SidecarLock), so no writer writes over a change it never read;
// - the file is replaced atomically, keeping its mode (a new file gets the owner's);
// - a file that is not a dictionary is left byte for byte, and the change is
//   refused with the reason, which is also traced.
namespace LockedPlistFile {

// The dictionary; empty when the file is missing; none, with the reason, when it is damaged.
std::optional<QVariantMap> read(const QString &path, QString *error = nullptr);

// The change made to the entries: false refuses it with the reason, leaving the file as it is.
using Change = std::function<bool(QVariantMap &entries, QString &reason)>;

// Read-modify-write of the file; false, with the reason (also traced), when the
// file is damaged, the change refused, or the file could not be written.
bool update(const QString &path, const Change &change, QFileDevice::Permissions newFileMode, QString *error = nullptr);

// As update, for a file the user chose to start again: a damaged file is first copied
// aside byte for byte ("<file>.damaged") and the change made on an empty dictionary,
// in the same locked step. A readable file is updated as update does.
bool updateSettingDamageAside(const QString &path, const Change &change, QFileDevice::Permissions newFileMode,
                              QString *error = nullptr);

inline const QString kDamagedSuffix = QStringLiteral(".damaged");

}  // namespace LockedPlistFile
