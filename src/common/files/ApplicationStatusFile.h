#pragma once

#include <QString>
#include <QVariantMap>

// The status plist (ApplicationStatusPath): who runs a backup right now. The
// client writes the interactive entry while its Backup Now runs, the daemon the
// scheduled one; the monitor reads both, the client's index gate the scheduled one
// (ScheduledBackupStatus). Each entry holds a user name.
namespace ApplicationStatusFile {

inline const QString kIneractiveBackupStatusKey = QStringLiteral("Interactive");
inline const QString kSchedulerBackupStatusKey = QStringLiteral("Schedule");
// The file's text-table key, for the uninstaller's removal.
inline const QString kPathKey = QStringLiteral("ApplicationStatusPath");

// The file's entries; empty when it is missing, and when it is damaged (traced).
QVariantMap read();

// Sets one entry to the user name, or removes it for an empty name, leaving the
// other entries as they are, by the rule of LockedPlistFile: a damaged file is left
// as it is. False, with the reason (also traced), when the file was not written.
bool setEntry(const QString &key, const QString &userName, QString *error = nullptr);

// Makes an empty file when there is none; an existing file stays as it is.
bool makeIfMissing(QString *error = nullptr);

}  // namespace ApplicationStatusFile
