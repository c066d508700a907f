/*
 * Typed accessors over one user's dictionary. Getters read straight from the map and setters
 * insert into it, leaving every other key untouched, so entries() gives back whatever the file
 * held plus the changes.
 */
#include "common/preferences/UserPreferences.h"

#include "common/categories/BoolValue.h"
#include "common/preferences/PreferenceKeys.h"

namespace Keys = PreferenceKeys;

bool UserPreferences::enableVersion() const
{
    // Goes through BoolValue rather than QVariant::toBool, unlike automaticSync below.
    return BoolValue::variantBoolValue(mEntries.value(Keys::kEnableVersion));
}

void UserPreferences::setEnableVersion(bool enable) { mEntries.insert(Keys::kEnableVersion, enable); }

bool UserPreferences::promptRestoreDestinationPanel() const
{
    return BoolValue::variantBoolValue(mEntries.value(Keys::kPromptRestoreDestinationPanel));
}

void UserPreferences::setPromptRestoreDestinationPanel(bool prompt)
{
    mEntries.insert(Keys::kPromptRestoreDestinationPanel, prompt);
}

bool UserPreferences::hasDefaultExclusion() const { return mEntries.contains(Keys::kDefaultExclusion); }

// A value that is not a map converts to an empty map, so a damaged exclusion entry reads as no
// exclusions.
QVariantMap UserPreferences::defaultExclusion() const { return mEntries.value(Keys::kDefaultExclusion).toMap(); }

void UserPreferences::setDefaultExclusion(const QVariantMap &states)
{
    mEntries.insert(Keys::kDefaultExclusion, states);
}

QVariantMap UserPreferences::userSpecifiedExclusion() const
{
    return mEntries.value(Keys::kUserSpecifiedExclusion).toMap();
}

void UserPreferences::setUserSpecifiedExclusion(const QVariantMap &states)
{
    mEntries.insert(Keys::kUserSpecifiedExclusion, states);
}

// Copies the whole map, changes one path and stores the map back. The state is stored as a 64-bit
// integer: excluded gives 1 and included gives 0. An existing entry for the same path is replaced.
void UserPreferences::setUserSpecifiedExclusion(const QString &storedPath, bool excluded)
{
    QVariantMap states = userSpecifiedExclusion();
    states.insert(storedPath, qint64(excluded ? 1 : 0));
    setUserSpecifiedExclusion(states);
}

QVariantMap UserPreferences::partialFileExclusion() const
{
    return mEntries.value(Keys::kPartialFileExclusion).toMap();
}

void UserPreferences::setPartialFileExclusion(const QVariantMap &states)
{
    mEntries.insert(Keys::kPartialFileExclusion, states);
}

// Plain QVariant::toBool here, so a missing key reads as false.
bool UserPreferences::automaticSync() const { return mEntries.value(Keys::kAutomaticSync).toBool(); }

void UserPreferences::setAutomaticSync(bool automatic) { mEntries.insert(Keys::kAutomaticSync, automatic); }

// toInt gives 0 for a missing or non-numeric value, which the header treats as none stored.
int UserPreferences::numberOfDays() const { return mEntries.value(Keys::kNumberOfDays).toInt(); }

void UserPreferences::setNumberOfDays(int days) { mEntries.insert(Keys::kNumberOfDays, days); }

int UserPreferences::percentageOfFiles() const { return mEntries.value(Keys::kPercentageOfFiles).toInt(); }

void UserPreferences::setPercentageOfFiles(int percentage) { mEntries.insert(Keys::kPercentageOfFiles, percentage); }
