/*
 * Reads the monitor's preference file into MonitorPreferences and applies changes through
 * LockedPlistFile::update, which hands the entries to a callback and writes them back only when it
 * returns true. update and updateUser both wrap their change in changeUnderLock, which also
 * refuses the write when the change left damage recorded on the preferences. Readers either get
 * the reason through read or fall back to empty preferences through readOrEmpty, which traces it.
 */
#include "common/preferences/PreferenceFile.h"

#include "common/files/LockedPlistFile.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "platform/ErrorSlot.h"
#include "platform/PathStandardizer.h"
#include "platform/PropertyList.h"

#include <QtDebug>

namespace PreferenceFile {

namespace {

bool refuse(const QString &file, const QString &reason, QString *error)
{
    return ErrorSlot::refuse(error, QStringLiteral("preferences not saved to %1: %2").arg(file, reason));
}

// The outcome of a change: false refuses it with the reason, leaving the file as it is.
bool changeUnderLock(const QString &file, const std::function<bool(MonitorPreferences &, QString &reason)> &change,
                     QString *error)
{
    return LockedPlistFile::update(
        file,
        [&change](QVariantMap &entries, QString &reason) {
            // The record is built from the entries read under the lock, so the change works on the
            // file as it is now.
            MonitorPreferences preferences(entries);
            if (!change(preferences, reason))
                return false;
            // Checked after the change because setUser records damage instead of failing;
            // returning false leaves the file untouched.
            if (!preferences.damage().isEmpty()) {
                reason = preferences.damage() + QStringLiteral("; the file is left as it is");
                return false;
            }
            // Copied back only on success; top-level keys the record does not name pass through
            // into the written dictionary.
            entries = preferences.entries();
            return true;
        },
        PropertyList::kDefaultMode, error);
}

}  // namespace

QString path() { return PathStandardizer::standardizePath(QLLocalizedString(FileKeys::kMonitorPreferencePath)); }

std::optional<MonitorPreferences> read(const QString &file, QString *error)
{
    const std::optional<QVariantMap> entries = LockedPlistFile::read(file, error);
    if (!entries)
        return std::nullopt;
    return MonitorPreferences(*entries);
}

MonitorPreferences readOrEmpty(const QString &file)
{
    QString reason;
    std::optional<MonitorPreferences> preferences = read(file, &reason);
    if (preferences)
        return *preferences;
    // Any failure of read ends here, damage included, so the caller sees every flag unset and
    // every user empty.
    qWarning().noquote() << "preferences read as empty:" << reason;
    return {};
}

UserPreferences user(const QString &userName, const QString &file) { return readOrEmpty(file).user(userName); }

bool ShowHiddenFilesKey() { return readOrEmpty().showHiddenFiles().value_or(false); }

bool EnableExcludeHiddenFiles() { return readOrEmpty().enableExcludeHiddenFiles().value_or(false); }

bool update(const std::function<void(MonitorPreferences &)> &change, QString *error, const QString &file)
{
    return changeUnderLock(
        file,
        [&change](MonitorPreferences &preferences, QString &) {
            change(preferences);
            return true;
        },
        error);
}

bool updateUser(const QString &userName, const std::function<void(UserPreferences &)> &change, MissingUser missing,
                QString *error, const QString &file)
{
    if (userName.isEmpty())
        return refuse(file, QStringLiteral("no user name"), error);
    return changeUnderLock(
        file,
        [&](MonitorPreferences &preferences, QString &reason) {
            // With Make, a missing user starts from an empty record; with Refuse, the change is
            // rejected before anything is written. An existing entry that is not a dictionary
            // still reaches setUser, which records the damage.
            if (!preferences.hasUser(userName) && missing == MissingUser::Refuse) {
                reason = QStringLiteral("the file holds no preferences of %1").arg(userName);
                return false;
            }
            UserPreferences user = preferences.user(userName);
            change(user);
            preferences.setUser(userName, user);
            return true;
        },
        error);
}

}  // namespace PreferenceFile
