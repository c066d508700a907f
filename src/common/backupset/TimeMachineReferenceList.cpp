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
    return path.section('/', -1) == kDatabaseFolderName;
}

bool TimeMachineReferenceList::exists() const { return QFileInfo::exists(mPath); }

QStringList TimeMachineReferenceList::paths() const { return BackupSetFiles::readList(mPath).value_or(QStringList()); }

bool TimeMachineReferenceList::add(const QString &storedPath)
{
    return paths().contains(storedPath) || BackupSetFiles::updateList(mPath, [&storedPath](QStringList &entries) {
               if (!entries.contains(storedPath))
                   entries.append(storedPath);
               return true;
           });
}

bool TimeMachineReferenceList::remove(const QString &storedPath)
{
    return exists() && BackupSetFiles::updateList(
                           mPath, [&storedPath](QStringList &entries) { return entries.removeAll(storedPath) > 0; });
}

bool TimeMachineReferenceList::clear()
{
    return exists() && BackupSetFiles::updateList(mPath, [](QStringList &entries) {
               return !std::exchange(entries, QStringList()).isEmpty();
           });
}
