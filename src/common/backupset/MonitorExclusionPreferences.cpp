#include "common/backupset/MonitorExclusionPreferences.h"

#include "common/preferences/PreferenceFile.h"

namespace MonitorExclusionPreferences {

QStringList userSpecifiedExclusions(const QString &userName)
{
    const QVariantMap exclusions = PreferenceFile::user(userName).userSpecifiedExclusion();
    QStringList excluded;
    for (auto entry = exclusions.cbegin(); entry != exclusions.cend(); ++entry) {
        if (entry.value().toLongLong() == 1)
            excluded.append(entry.key());
    }
    return excluded;
}

bool writeFilePathToExcludePreferences(const QString &userName, const QString &storedPath, bool excluded,
                                       QString *error)
{
    // The user's dictionary is made when missing: the backup's filter reads this file, so an
    // exclusion made before the monitor first saved its preferences must not be dropped.
    return PreferenceFile::updateUser(
        userName, [&](UserPreferences &user) { user.setUserSpecifiedExclusion(storedPath, excluded); },
        PreferenceFile::MissingUser::Make, error);
}

}  // namespace MonitorExclusionPreferences
