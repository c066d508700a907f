/*
 * Reads and writes the status plist through LockedPlistFile, always with the same damage check
 * (damageOf), opening rule (kOpening) and, for writes that set a damaged file aside, the same
 * replacement (startedAnew). Single-entry writes, name-list edits and claims are each one locked
 * read-change-write. A claim runs the caller's heldBy look and its own write inside that same
 * step. The plain name-list helpers work on a map in memory, and the locked removeName applies
 * them inside an update.
 */
#include "common/files/ApplicationStatusFile.h"

#include "common/files/ApplicationFile.h"
#include "common/files/RunLocks.h"
#include "common/files/TXSupportFileManager.h"
#include "platform/PropertyList.h"
#include "platform/SidecarLock.h"

#include <QFileInfo>
#include <QtDebug>

#include <algorithm>

namespace ApplicationStatusFile {

QString path()
{
    return TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::ApplicationStatusPath);
}

namespace {

// A bare text passes as the older single-name form. A list passes only when every element is a
// text, so an empty list passes and ["ann", 3] fails.
bool isNameList(const QVariant &entry)
{
    if (entry.typeId() == QMetaType::QString)
        return true;
    if (entry.typeId() != QMetaType::QVariantList)
        return false;
    const QVariantList listed = entry.toList();
    return std::all_of(listed.cbegin(), listed.cend(),
                       [](const QVariant &name) { return name.typeId() == QMetaType::QString; });
}

// Opened as this user's own regular file, as the schedules archive is: a link, a FIFO, a folder or a file
// this user cannot read in its place is damage, told with whose it is, and never waited on.
constexpr LockedPlistFile::Opening kOpening = LockedPlistFile::Opening::OwnFileOnly;

// Beyond the shape of a dictionary: an entry of another type, which would read as no name and so forget
// a running backup.
std::optional<QString> damageOf(const QString &, const QVariantMap &entries)
{
    // A missing entry is no damage here; only a present entry of the wrong type is.
    const auto schedule = entries.constFind(kSchedulerBackupStatusKey);
    if (schedule != entries.cend() && schedule->typeId() != QMetaType::QString)
        return QStringLiteral("its %1 entry is no name").arg(kSchedulerBackupStatusKey);
    const auto interactive = entries.constFind(kIneractiveBackupStatusKey);
    if (interactive != entries.cend() && !isNameList(*interactive))
        return QStringLiteral("its %1 entry is no list of names").arg(kIneractiveBackupStatusKey);
    return std::nullopt;
}

// A damaged file's replacement, under its lock: every run whose lock is held is named again, the clients'
// Backup Nows and the daemon's job (one at a time), so that the set-aside forgets none of them.
QVariantMap startedAnew()
{
    QVariantMap entries;
    // Keys are added only for held locks, so with no run holding a lock the replacement is empty.
    if (const QStringList backupNows = RunLocks::backupNows(path()).holders(); !backupNows.isEmpty())
        entries.insert(kIneractiveBackupStatusKey, backupNows);
    if (const QStringList jobs = RunLocks::scheduledJobs(path()).holders(); !jobs.isEmpty())
        entries.insert(kSchedulerBackupStatusKey, jobs.first());
    return entries;
}

}  // namespace

QVariantMap read()
{
    QString reason;
    const std::optional<QVariantMap> status = entries(&reason);
    // Damage is traced and then treated like a missing file; callers that must tell the two apart
    // use entries().
    if (!status)
        qWarning().noquote() << "the status file reads as empty:" << reason;
    return status.value_or(QVariantMap());
}

std::optional<QVariantMap> entries(QString *error) { return LockedPlistFile::read(path(), error, damageOf, kOpening); }

bool readLocked(const std::function<void(const QVariantMap &entries)> &look, QString *error)
{
    return LockedPlistFile::readLocked(path(), look, error, damageOf, kOpening);
}

std::optional<SidecarLock> lock(QString *error)
{
    const QString file = path();
    // A relative path is refused before any lock is tried.
    if (!QFileInfo(file).isAbsolute()) {
        if (error)
            *error = QStringLiteral("the status file has no absolute path");
        return std::nullopt;
    }
    return SidecarLock::acquire(file, SidecarLock::Mode::Exclusive, error);
}

namespace {

LockedPlistFile::Change settingEntry(const QString &key, const QString &userName)
{
    // Captures by value because the returned change outlives this call.
    return [key, userName](QVariantMap &status, QString &) {
        if (userName.isEmpty())
            status.remove(key);
        else
            status.insert(key, userName);
        // Always true, so the file is written even when the entry already had this value.
        return true;
    };
}

}  // namespace

bool setEntry(const QString &key, const QString &userName, QString *error)
{
    return LockedPlistFile::update(path(), settingEntry(key, userName), PropertyList::kOwnerReadWrite, error,
                                   LockedPlistFile::OnDamage::SetAside, damageOf, startedAnew, kOpening);
}

bool setEntry(const SidecarLock &held, const QString &key, const QString &userName, QString *error)
{
    return LockedPlistFile::updateHeld(held, path(), settingEntry(key, userName), PropertyList::kOwnerReadWrite, error,
                                       LockedPlistFile::OnDamage::SetAside, damageOf, startedAnew, kOpening);
}

namespace {

using Write = std::function<void(QVariantMap &entries)>;

Claim claim(const HeldBy &heldBy, const Write &write, LockedPlistFile::OnDamage onDamage)
{
    Claim claim;
    claim.claimed = LockedPlistFile::update(
        path(),
        [&](QVariantMap &status, QString &reason) {
            // heldBy sees the entries as read under the lock and may edit them; any such edit,
            // like removing a dead run's entry, is written together with the claim.
            claim.heldBy = heldBy(status);
            if (!claim.heldBy.isEmpty()) {
                reason = claim.heldBy;
                // Returning false stops the write, so a held claim leaves the file untouched.
                return false;
            }
            write(status);
            return true;
        },
        PropertyList::kOwnerReadWrite, &claim.error, onDamage, damageOf, startedAnew, kOpening);
    // This keeps error only for file failures, never for a claim that succeeded or was held back.
    if (claim.claimed || !claim.heldBy.isEmpty())
        claim.error.clear();
    return claim;
}

}  // namespace

Claim claimEntry(const QString &key, const QString &userName, const HeldBy &heldBy, LockedPlistFile::OnDamage onDamage)
{
    return claim(
        heldBy, [&](QVariantMap &status) { status.insert(key, userName); }, onDamage);
}

Claim claimName(const QString &key, const QString &userName, const HeldBy &heldBy, LockedPlistFile::OnDamage onDamage)
{
    return claim(
        heldBy,
        [&](QVariantMap &status) {
            // Going through names() rewrites an older single-text entry as a list. For example,
            // "ann" plus a claim by "bob" gives ["ann", "bob"], and a repeated claim adds no
            // duplicate.
            QStringList listed = names(status, key);
            if (!listed.contains(userName))
                listed.append(userName);
            status.insert(key, listed);
        },
        onDamage);
}

QStringList names(const QVariantMap &entries, const QString &key)
{
    const QVariant entry = entries.value(key);
    if (entry.typeId() == QMetaType::QString)
        return entry.toString().isEmpty() ? QStringList() : QStringList{entry.toString()};
    // A missing entry yields an empty list here.
    return entry.toStringList();
}

void removeName(QVariantMap &entries, const QString &key, const QString &userName)
{
    QStringList listed = names(entries, key);
    listed.removeAll(userName);
    // The key is dropped rather than left as an empty list, so removing "ann" from ["ann"] removes
    // the entry entirely.
    if (listed.isEmpty())
        entries.remove(key);
    else
        entries.insert(key, listed);
}

bool removeName(const QString &key, const QString &userName, QString *error)
{
    return LockedPlistFile::update(
        path(),
        [&](QVariantMap &status, QString &) {
            removeName(status, key, userName);
            // True even when the name was absent, so the update still writes the file.
            return true;
        },
        PropertyList::kOwnerReadWrite, error, LockedPlistFile::OnDamage::SetAside, damageOf, startedAnew, kOpening);
}

bool setAsideIfDamaged(QString *error)
{
    return LockedPlistFile::setAsideIfDamaged(path(), PropertyList::kOwnerReadWrite, error, damageOf, startedAnew,
                                              kOpening);
}

bool makeIfMissing(QString *error)
{
    const QString file = path();
    // An existing file is left alone whether sound or damaged, because only its existence is
    // checked.
    if (QFileInfo::exists(file))
        return true;
    // The change does nothing and OnDamage::Refuse is given with no replacement builder, so this
    // can only create a file, never replace one.
    return LockedPlistFile::update(
        file, [](QVariantMap &, QString &) { return true; }, PropertyList::kOwnerReadWrite, error,
        LockedPlistFile::OnDamage::Refuse, damageOf, {}, kOpening);
}

}  // namespace ApplicationStatusFile
