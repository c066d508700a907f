/*
 * Reads and changes the scheduler preference plist through LockedPlistFile. read takes one user's
 * cut-off pair from the entry under the user's name, and the two shared flags from the plist's
 * root. apply edits those same places inside LockedPlistFile's update callback, and only the
 * Change fields that hold a value are written.
 */
#include "common/scheduler/SchedulerPreferences.h"

#include "common/files/LockedPlistFile.h"
#include "common/texts/QLLocalizedString.h"
#include "platform/PathStandardizer.h"
#include "platform/PropertyList.h"

#include <QVariantMap>

namespace {

// Writes the key only when the optional holds a value, so an unset Change field keeps what the
// file has, while a field set to false is still written.
template <typename Value>
void applyTo(QVariantMap &entries, const QString &key, const std::optional<Value> &value)
{
    if (value)
        entries.insert(key, *value);
}

}  // namespace

QString SchedulerPreferences::path() { return PathStandardizer::standardizePath(QLLocalizedString(kPathKey)); }

SchedulerPreferences::SchedulerPreferences(QString path)
    : mPath(std::move(path))
{}

std::optional<SchedulerPreferences::Settings> SchedulerPreferences::read(const QString &tarnixUserName,
                                                                         QString *error) const
{
    const std::optional<QVariantMap> all = LockedPlistFile::read(mPath, error);
    if (!all)
        return std::nullopt;
    // A user with no entry gives an empty map, so cutoffOn reads false and cutoff reads as an
    // invalid date, which Settings::cutoffTime turns into midnight.
    const QVariantMap user = all->value(tarnixUserName).toMap();
    return Settings{user.value(kEnableCutoffTimeKey).toBool(), user.value(kCutoffTimeKey).toDateTime(),
                    all->value(kDesktopNotificationKey).toBool(), all->value(kStartMissedScheduleBackupKey).toBool()};
}

bool SchedulerPreferences::apply(const QString &tarnixUserName, const Change &change, QString *error) const
{
    return LockedPlistFile::update(
        mPath,
        [&](QVariantMap &all, QString &) {
            // The user's entry is rebuilt only when a cut-off field is set, so a change of the
            // shared flags alone adds no empty entry for the user.
            if (change.cutoffOn || change.cutoff) {
                QVariantMap user = all.value(tarnixUserName).toMap();
                applyTo(user, kEnableCutoffTimeKey, change.cutoffOn);
                applyTo(user, kCutoffTimeKey, change.cutoff);
                all.insert(tarnixUserName, user);
            }
            applyTo(all, kDesktopNotificationKey, change.desktopNotification);
            applyTo(all, kStartMissedScheduleBackupKey, change.startMissed);
            return true;
        },
        PropertyList::kDefaultMode, error);
}
