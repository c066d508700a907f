#pragma once

#include "common/files/LockedPlistFile.h"
#include "platform/SidecarLock.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

// The status plist (ApplicationStatusPath): who runs a backup right now. Each client
// adds its account's name to the interactive entry while its Backup Now runs, and takes
// only that name away; the daemon writes the scheduled one; the monitor and the clients'
// index gates read both (ScheduledBackupStatus). The scheduled entry holds a user name, the
// interactive one a list of them (one name as a text, as earlier versions wrote it, reads
// as a list of one).
namespace ApplicationStatusFile {

inline const QString kIneractiveBackupStatusKey = QStringLiteral("Interactive");
inline const QString kSchedulerBackupStatusKey = QStringLiteral("Schedule");
// The file's text-table key, for the uninstaller's removal.
inline const QString kPathKey = QStringLiteral("ApplicationStatusPath");

QString path();

// The file holds only run-time state, so a damaged one is not kept: the next
// setEntry moves it aside as "<file>.damaged" and puts the new entries in its
// place in one locked step, naming again every run whose lock is held (RunLocks: a
// client's Backup Now, the daemon's job). Until then a reader that guards a run (the backup
// daemon) takes it as unknown, not as empty. It is opened as this user's own
// regular file (OwnFile), never waiting on what stands there: damaged are a file
// that is no dictionary, an entry of another type than above, and whatever else
// stands at its name (a link, a FIFO, a folder, a file of another user or one this
// user cannot read, as a run under sudo may leave), told with whose it is. An empty
// file is none of these: a kill before its first write leaves it so, and it reads as a
// missing one (no entries); its next write names the runs whose locks are held, as a
// set-aside does.

// The file's entries; empty when it is missing, and when it is damaged (traced).
QVariantMap read();
// The file's entries; empty when it is missing; none, with the reason, when it is damaged.
std::optional<QVariantMap> entries(QString *error = nullptr);

// Sets one entry to the user name, or removes it for an empty name, leaving the
// other entries as they are, by the rule of LockedPlistFile; a damaged file is
// set aside and replaced (traced). False, with the reason (also traced), when the file was not written.
bool setEntry(const QString &key, const QString &userName, QString *error = nullptr);
// The same, by one that holds the file's lock (lock()) for the look that decided it.
bool setEntry(const SidecarLock &held, const QString &key, const QString &userName, QString *error = nullptr);

// The entries as the file's lock finds them, handed to `look` while the lock is held (see
// LockedPlistFile::readLocked); false, with the reason, when the file is damaged or cannot be locked.
bool readLocked(const std::function<void(const QVariantMap &entries)> &look, QString *error = nullptr);

// The file's lock held whatever the file holds, for a look at the locks that prove its entries (a
// Backup Now's lock is taken and tried only under it); none, with the reason, when it cannot be had.
std::optional<SidecarLock> lock(QString *error = nullptr);

// A claim of a run: the entry is set to the user name in one locked step with the look that allows
// it, so that two runs that claim at once never both start. `heldBy` reads the entries as the lock
// finds them and answers why this run waits ("" when nothing holds it back); it may remove an entry
// that a dead run left, which is written with the claim. A held claim writes nothing. A damaged file
// is handled as `onDamage` says (a refused one is an error, not a hold).
struct Claim
{
    bool claimed = false;
    QString heldBy;   // why the run waits, when it was held
    QString error;    // why the file was not written, when it was neither claimed nor held
    QString cleared;  // what the claim found left by a dead run and removed, for the claimer's log
};
using HeldBy = std::function<QString(QVariantMap &entries)>;
Claim claimEntry(const QString &key, const QString &userName, const HeldBy &heldBy, LockedPlistFile::OnDamage onDamage);
// The same for an entry that lists names: the name is added, every other name is kept.
Claim claimName(const QString &key, const QString &userName, const HeldBy &heldBy, LockedPlistFile::OnDamage onDamage);

// The names an entry lists (see above); empty when there is none.
QStringList names(const QVariantMap &entries, const QString &key);
// The name taken out of the entry's list, the other names kept; the entry goes with its last name.
void removeName(QVariantMap &entries, const QString &key, const QString &userName);
// The same as one locked change of the file (a damaged file is set aside, as by setEntry).
bool removeName(const QString &key, const QString &userName, QString *error = nullptr);

// A damaged file set aside and started anew, empty (for a guard that has waited for a writer in
// vain); a sound file stays as it is. False, with the reason, when the file is still damaged.
bool setAsideIfDamaged(QString *error = nullptr);

// Makes an empty file when there is none; an existing file stays as it is.
bool makeIfMissing(QString *error = nullptr);

}  // namespace ApplicationStatusFile
