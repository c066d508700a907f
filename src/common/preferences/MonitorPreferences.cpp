/*
 * Wraps the whole preference dictionary. It reads the two shared hidden-file flags and the
 * per-user dictionaries from it, and when a user replacement would overwrite an entry that is not
 * a dictionary, it records the damage instead of applying the change.
 */
#include "common/preferences/MonitorPreferences.h"

#include "common/categories/BoolValue.h"
#include "common/preferences/PreferenceKeys.h"

namespace {

std::optional<bool> flag(const QVariantMap &entries, const QString &key)
{
    const QVariant value = entries.value(key);
    // An absent key yields nullopt so that each caller picks its own default; a present value of
    // any type goes through BoolValue.
    if (!value.isValid())
        return std::nullopt;
    return BoolValue::variantBoolValue(value);
}

}  // namespace

std::optional<bool> MonitorPreferences::showHiddenFiles() const
{
    return flag(mEntries, PreferenceKeys::kShowHiddenFilesKey);
}

void MonitorPreferences::setShowHiddenFiles(bool show) { mEntries.insert(PreferenceKeys::kShowHiddenFilesKey, show); }

std::optional<bool> MonitorPreferences::enableExcludeHiddenFiles() const
{
    return flag(mEntries, PreferenceKeys::kEnableExcludeHiddenFilesKey);
}

void MonitorPreferences::setEnableExcludeHiddenFiles(bool exclude)
{
    mEntries.insert(PreferenceKeys::kEnableExcludeHiddenFilesKey, exclude);
}

UserPreferences MonitorPreferences::user(const QString &userName) const
{
    return UserPreferences(mEntries.value(userName).toMap());
}

void MonitorPreferences::setUser(const QString &userName, const UserPreferences &user)
{
    const auto stored = mEntries.constFind(userName);
    // A missing entry is simply inserted. An existing entry of another type is kept and damage is
    // set, so the writer refuses the whole change.
    if (stored != mEntries.cend() && stored->typeId() != QMetaType::QVariantMap) {
        mDamage = QStringLiteral("damaged: the entry of %1 is no dictionary").arg(userName);
        return;
    }
    mEntries.insert(userName, user.entries());
}
