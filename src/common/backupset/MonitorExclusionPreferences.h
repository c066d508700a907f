#pragma once

#include <QString>
#include <QStringList>

// The user's own exclusions in the monitor's preference file, under the user
// name: "User specified Exclusion", a dictionary of stored-form path -> 1
// (excluded) or 0 (included again). The client writes it only while the
// monitor does not run; otherwise the monitor keeps the file. The file's keys
// are those of common/preferences/PreferenceKeys.h.
namespace MonitorExclusionPreferences {

// Sets the path's entry, making the user's dictionaries when the file has none
// yet; every other entry stays. True when the file was written; otherwise the
// reason (a damaged file is left as it is).
bool writeFilePathToExcludePreferences(const QString &userName, const QString &storedPath, bool excluded,
                                       QString *error = nullptr);

// The user's excluded paths (stored form): the entries whose value is 1; none when the
// file or the user's dictionary is missing.
QStringList userSpecifiedExclusions(const QString &userName);

}  // namespace MonitorExclusionPreferences
