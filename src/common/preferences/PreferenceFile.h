#pragma once

#include "common/preferences/MonitorPreferences.h"
#include "common/preferences/UserPreferences.h"

#include <QString>

#include <functional>
#include <optional>

// The only door to the monitor's preference file, which the monitor, the
// client and the backup daemon all read and rewrite whole, each its own keys.
//
// Concurrency rule: every change is a read-modify-write under the exclusive
// sidecar lock ("<file>.lock", see SidecarLock), so no writer writes over a
// change it never read; the file is replaced atomically, keeping its mode, so
// a reader without the lock always sees a whole file.
// Damage rule: a file that is not a property-list dictionary, or whose user
// entry a change touches is not a dictionary, is left byte for byte; the change is refused
// with the reason. Reading never writes.
namespace PreferenceFile {

// Where the file is, from the text table.
QString path();

// The file as it is; empty preferences when it is missing; none, with the
// reason, when it is damaged.
std::optional<MonitorPreferences> read(const QString &file = path(), QString *error = nullptr);
// For readers that go on with defaults: a damaged file reads as empty, and its reason is traced.
MonitorPreferences readOrEmpty(const QString &file = path());
UserPreferences user(const QString &userName, const QString &file = path());
// The two hidden-file settings of the monitor's preferences; false when unset or damaged.
bool ShowHiddenFilesKey();
bool EnableExcludeHiddenFiles();

// Read-modify-write of the whole file; false, with the reason (also traced),
// when the file is damaged or could not be written.
bool update(const std::function<void(MonitorPreferences &)> &change, QString *error = nullptr,
            const QString &file = path());

enum class MissingUser
{
    Make,   // a user without a dictionary gets one
    Refuse  // only a user the file already holds is changed
};
// Read-modify-write of one user's dictionary; the keys the change does not
// touch stay as they were in the file. Refused for an empty user name.
bool updateUser(const QString &userName, const std::function<void(UserPreferences &)> &change,
                MissingUser missing = MissingUser::Make, QString *error = nullptr, const QString &file = path());

}  // namespace PreferenceFile
