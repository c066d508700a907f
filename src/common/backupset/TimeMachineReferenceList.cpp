/*
 * Reads and edits one list file of stored paths through BackupSetFiles. Edits go through
 * changeEntries, which first tries a change on a copy, so a change with nothing to do writes
 * nothing.
 */
#include "common/backupset/TimeMachineReferenceList.h"

#include "common/backupset/BackupSetFiles.h"

#include <QFileInfo>

#include <utility>

const QString TimeMachineReferenceList::kDatabaseFolderName = QStringLiteral("Backups.backupdb");

TimeMachineReferenceList::TimeMachineReferenceList(const QString &path)
    : mPath(path)
{}

bool TimeMachineReferenceList::isDatabaseFolder(const QString &path)
{
    // Only the last path component counts, so "/Volumes/A/Backups.backupdb" matches.
    return path.section('/', -1) == kDatabaseFolderName;
}

bool TimeMachineReferenceList::exists() const { return QFileInfo::exists(mPath); }

std::optional<QStringList> TimeMachineReferenceList::paths(QString *refusal) const
{
    return BackupSetFiles::readList(mPath, refusal);
}

bool TimeMachineReferenceList::add(const QString &storedPath, QString *error)
{
    const std::optional<QStringList> entries = paths(error);
    if (!entries)
        return false;
    // A path already listed returns true without writing.
    return entries->contains(storedPath) || BackupSetFiles::updateList(
                                                mPath,
                                                [&storedPath](QStringList &current) {
                                                    // This is checked again because the list handed to
                                                    // the change may differ from the one read just
                                                    // before.
                                                    if (!current.contains(storedPath))
                                                        current.append(storedPath);
                                                    return true;
                                                },
                                                error);
}

bool TimeMachineReferenceList::remove(const QString &storedPath, QString *error)
{
    return changeEntries([&storedPath](QStringList &entries) { return entries.removeAll(storedPath) > 0; }, error);
}

bool TimeMachineReferenceList::clear(QString *error)
{
    // The exchange hands back the old entries, so this is true only when the list held some.
    return changeEntries([](QStringList &entries) { return !std::exchange(entries, QStringList()).isEmpty(); }, error);
}

bool TimeMachineReferenceList::changeEntries(const BackupSetFiles::ListChange &change, QString *error)
{
    // A change that finds nothing to do is no failure: only a list that cannot be read or written gives a reason.
    if (!exists())
        return false;
    const std::optional<QStringList> entries = paths(error);
    if (!entries)
        return false;
    // A rejected change on the copy stops here with no reason given, so nothing-to-do reads as
    // false without any error.
    QStringList changed = *entries;
    return change(changed) && BackupSetFiles::updateList(mPath, change, error);
}
