#pragma once

#include "common/backupset/BackupSetFiles.h"

#include <QString>
#include <QStringList>

#include <optional>

// The list of selected Time Machine databases ("Backups.backupdb" folders) of
// one user and mode, shared with the monitor: stored-form paths, compared
// exactly, so that one drive's database never stands for another's.
class TimeMachineReferenceList
{
public:
    static const QString kDatabaseFolderName;  // "Backups.backupdb"

    explicit TimeMachineReferenceList(const QString &path);

    static bool isDatabaseFolder(const QString &path);
    bool exists() const;
    // The entries; none, with the reason, when the list cannot be read.
    std::optional<QStringList> paths(QString *refusal = nullptr) const;
    // Adds the path; a missing list is created with it. False, with the reason, when the
    // list cannot be read or written.
    bool add(const QString &storedPath, QString *error = nullptr);
    // Removes the entry equal to the path; false when there is none or no list (the reason
    // given only when the list cannot be read or written).
    bool remove(const QString &storedPath, QString *error = nullptr);
    // Empties a list that holds entries; false when there was nothing to empty (or, with the
    // reason, when it could not be done).
    bool clear(QString *error = nullptr);

private:
    bool changeEntries(const BackupSetFiles::ListChange &change, QString *error);

    QString mPath;
};
