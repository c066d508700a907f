#include "client/backup/cleanup/ArchiveCleanupPreferences.h"

#include "common/preferences/PreferenceFile.h"

namespace {

int storedOr(int stored, int fallback) { return stored == 0 ? fallback : stored; }

}  // namespace

ArchiveCleanupPreferences ArchiveCleanupPreferences::loadPrefrences(const QString &file, const QString &userName,
                                                                    bool isRuvoUser)
{
    const UserPreferences settings = PreferenceFile::user(userName, file);
    ArchiveCleanupPreferences preferences;
    preferences.automaticSync = settings.automaticSync();
    if (isRuvoUser) {
        preferences.mNumberOfDays = storedOr(settings.numberOfDays(), kDefaultNumberOfDays);
        preferences.mPercentageOfFiles = storedOr(settings.percentageOfFiles(), kDefaultPercentageOfFiles);
    }
    return preferences;
}

bool ArchiveCleanupPreferences::savePreferences(const QString &file, const QString &userName, bool isRuvoUser,
                                                QString *error) const
{
    // An account the file does not know yet has nothing stored, as before the monitor
    // first saved it; a damaged file goes on to be refused with its reason.
    const std::optional<MonitorPreferences> stored = PreferenceFile::read(file);
    if (stored && !stored->hasUser(userName))
        return false;
    return PreferenceFile::updateUser(
        userName,
        [this, isRuvoUser](UserPreferences &settings) {
            settings.setAutomaticSync(automaticSync);
            if (isRuvoUser) {
                settings.setNumberOfDays(mNumberOfDays);
                settings.setPercentageOfFiles(mPercentageOfFiles);
            }
        },
        PreferenceFile::MissingUser::Refuse, error, file);
}
