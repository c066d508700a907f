/*
 * Reads and writes the schedules archive as a keyed archive. Its "Schedules" list is split into
 * TarnixScheduleItem records and entries that do not parse, and every other root key is set aside
 * so that write puts each part back. load and update wrap read in the sidecar lock, shared or
 * exclusive, and treat a missing file as empty contents; a damaged one stays an error. update
 * reads, edits and writes under one exclusive lock, so no other writer can come between its read
 * and its write.
 */
#include "common/schedules/ScheduleArchive.h"

#include "common/files/LockedPlistFile.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "platform/ErrorSlot.h"
#include "platform/OwnFile.h"
#include "platform/PropertyList.h"
#include "platform/ShellWord.h"
#include "platform/SidecarLock.h"

#include <QDir>
#include <QFileInfo>

namespace ScheduleArchive {
namespace {

// Far more than any user's schedules take.
constexpr qint64 kMostArchiveBytes = 16 * 1024 * 1024;

// Only a missing file becomes empty Contents, and its "does not exist" reason is cleared; a
// refused, unreadable or undecodable file keeps its reason and gives none.
std::optional<Contents> readOrEmpty(const QString &path, QString *error)
{
    bool missing = false;
    auto contents = read(path, error, &missing);
    if (!contents && missing) {
        ErrorSlot::fill(error, QString());
        return Contents{};
    }
    return contents;
}

}  // namespace

QString path() { return QLLocalizedString(FileKeys::kSchedulerSettingsFile); }

std::optional<Contents> read(const QString &path, QString *error, bool *missing)
{
    // Read on the descriptor opened without following a link, as this user's own regular file: a link in
    // its place (in the user's own folder) is another hand's, never read through, nor written over.
    const OwnFile::Content file = OwnFile::read(path, kMostArchiveBytes);
    // Set on every outcome, so it is false after a successful read.
    if (missing)
        *missing = file.state == OwnFile::Content::State::Absent;
    switch (file.state) {
    case OwnFile::Content::State::Absent:
        ErrorSlot::fill(error, QStringLiteral("%1 does not exist").arg(path));
        return std::nullopt;
    case OwnFile::Content::State::Refused:
        // A refusal caused by a link in the file's place gets LockedPlistFile's text for it; any
        // other refusal passes on OwnFile's own reason.
        ErrorSlot::fill(error, file.link ? LockedPlistFile::linkInPlaceText(path) : file.reason);
        return std::nullopt;
    case OwnFile::Content::State::Unreadable:
        ErrorSlot::fill(error, file.reason);
        return std::nullopt;
    case OwnFile::Content::State::Read:
        break;
    }
    QString reason;
    const auto root = KeyedArchive::decode(file.bytes, &reason);
    if (!root) {
        ErrorSlot::fill(error, QStringLiteral("%1: %2").arg(path, reason));
        return std::nullopt;
    }
    Contents contents;
    contents.otherRootEntries = *root;
    // The root is copied whole and "Schedules" taken out, so the other keys survive a rewrite; a
    // file without the key yields no records and no error.
    contents.otherRootEntries.remove(kRootKey);
    const QVariant array = root->value(kRootKey);
    if (!root->contains(kRootKey))
        return contents;
    if (array.typeId() != QMetaType::QVariantList) {
        ErrorSlot::fill(error, QStringLiteral("%1: \"%2\" is not a list of schedules").arg(path, kRootKey));
        return std::nullopt;
    }
    // An entry that is no archived object, or that fromArchivedObject rejects, is kept as it
    // stands in otherEntries.
    for (const QVariant &entry : array.toList()) {
        std::optional<TarnixScheduleItem> record;
        if (entry.userType() == qMetaTypeId<KeyedArchive::ArchivedObject>())
            record = TarnixScheduleItem::fromArchivedObject(entry.value<KeyedArchive::ArchivedObject>());
        if (record)
            contents.records << *record;
        else
            contents.otherEntries << entry;
    }
    return contents;
}

bool write(const QString &path, const Contents &contents, QString *error)
{
    QVariantList array;
    for (const TarnixScheduleItem &record : contents.records)
        array << QVariant::fromValue(record.toArchivedObject());
    // The kept entries follow all the records, so a list where unknown entries sat between records
    // comes back in a different order.
    array += contents.otherEntries;
    // The folder may not exist before a first save; mkpath also answers true when it is already
    // there.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        ErrorSlot::fill(error, QStringLiteral("cannot make the folder of %1").arg(path));
        return false;
    }
    QVariantMap root = contents.otherRootEntries;
    root.insert(kRootKey, array);
    return KeyedArchive::write(path, root, PropertyList::kOwnerReadWrite, error);
}

std::optional<Contents> load(const QString &path, QString *error)
{
    const auto lock = SidecarLock::acquire(path, SidecarLock::Mode::Shared, error);
    if (!lock)
        return std::nullopt;
    return readOrEmpty(path, error);
}

bool update(const QString &path, const std::function<bool(Contents &)> &edit, QString *error, bool *unread)
{
    // Stays true until the read succeeds, so a false answer with unread false means the write
    // failed.
    if (unread)
        *unread = true;
    const auto lock = SidecarLock::acquire(path, SidecarLock::Mode::Exclusive, error);
    if (!lock)
        return false;
    auto contents = readOrEmpty(path, error);
    if (!contents)
        return false;
    if (unread)
        *unread = false;
    // An edit answering false leaves the file untouched and still counts as success; only a true
    // answer writes.
    return !edit(*contents) || write(path, *contents, error);
}

// Both paths are quoted as shell words, so a path with spaces can be pasted into the mv command as
// shown.
QString unreadableText(const QString &path, const QString &reason)
{
    // Whatever stands there (a link, a FIFO, another user's file, a damaged archive) is moved, never opened:
    // the folder is the user's own, so the user may rename it, and a missing file is an empty list.
    return QStringLiteral("The schedules file cannot be read, so your scheduled backups do not run and no change to "
                          "them can be saved (%1). To have them run again, move it aside (mv %2 %3) and set your jobs "
                          "up again in the Scheduler.")
        .arg(reason, ShellWord::quoted(path), ShellWord::quoted(path + QStringLiteral(".old")));
}

}  // namespace ScheduleArchive
