/*
 * Reads and writes one account's automatic-cleanup settings through the preference file: loading
 * copies the check box and, only when isRuvoUser is true, the day count and percentage; saving
 * writes the same fields inside one update of the user's dictionary.
 */
#include "client/backup/cleanup/ArchiveCleanupPreferences.h"

#include "common/preferences/PreferenceFile.h"

namespace {

// A stored zero counts as unset: storedOr(0, 30) gives 30, while storedOr(14, 30) gives 14.
int storedOr(int stored, int fallback) { return stored == 0 ? fallback : stored; }

}  // namespace

ArchiveCleanupPreferences ArchiveCleanupPreferences::loadPrefrences(const QString &file, const QString &userName,
                                                                    bool isRuvoUser)
{
    const UserPreferences settings = PreferenceFile::user(userName, file);
    ArchiveCleanupPreferences preferences;
    preferences.automaticSync = settings.automaticSync();
    // For other accounts the two numbers keep the struct's defaults, whatever the file holds.
    if (isRuvoUser) {
        preferences.mNumberOfDays = storedOr(settings.numberOfDays(), kDefaultNumberOfDays);
        preferences.mPercentageOfFiles = storedOr(settings.percentageOfFiles(), kDefaultPercentageOfFiles);
    }
    return preferences;
}

bool ArchiveCleanupPreferences::savePreferences(const QString &file, const QString &userName, bool isRuvoUser,
                                                QString *error) const
{
    return PreferenceFile::updateUser(
        userName,
        [this, isRuvoUser](UserPreferences &settings) {
            settings.setAutomaticSync(automaticSync);
            if (isRuvoUser) {
                settings.setNumberOfDays(mNumberOfDays);
                settings.setPercentageOfFiles(mPercentageOfFiles);
            }
        },
        PreferenceFile::MissingUser::Make, error, file);
}
