#pragma once

#include <QString>
#include <QStringList>

// The user's own exclusions in the monitor's preference file, under the user
// name: "User specified Exclusion", a dictionary of stored-form path -> 1
// (excluded) or 0 (included again). The client writes it only while the
// monitor does not run; otherwise the monitor keeps the file. The file's keys
// are those of common/preferences/PreferenceKeys.h.
namespace MonitorExclusionPreferences {

// Distributed notifications that keep the client's tree and the monitor's
// Exclude pane in step: posted by the client, and posted by the monitor.
inline const QString kExclusionFromClient = QStringLiteral("TarnixMonitorPortableAddRemoveFileToExclude");
inline const QString kExclusionFromMonitor = QStringLiteral("TarnixPortableAddRemoveFileToExclude");
inline const QString kTimeMachineFromMonitor = QStringLiteral("TarnixPortableTimeMachineFileBackup");
// The client changed its Time Machine list, or its mode (versions are kept in backup mode only).
inline const QString kTimeMachineFromClient = QStringLiteral("TarnixPortableMonitorTimeMachineFileBackup");
inline const QString kShouldEnableVersionsButton = QStringLiteral("ShouldEnableVerionsButton");

// Sets the path's entry, making the user's dictionaries when the file has none
// yet; every other entry stays. True when the file was written; otherwise the
// reason (a damaged file is left as it is).
bool writeFilePathToExcludePreferences(const QString &userName, const QString &storedPath, bool excluded,
                                       QString *error = nullptr);

// The user's excluded paths (stored form): the entries whose value is 1; none when the
// file or the user's dictionary is missing.
QStringList userSpecifiedExclusions(const QString &userName);

}  // namespace MonitorExclusionPreferences
