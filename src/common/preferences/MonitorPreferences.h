#pragma once

#include "common/preferences/UserPreferences.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// The whole monitor's preference file: the settings every user of the
// computer shares, and one dictionary per user name. Entries it does not
// name are kept as they are.
class MonitorPreferences
{
public:
    MonitorPreferences() = default;
    explicit MonitorPreferences(QVariantMap entries)
        : mEntries(std::move(entries))
    {}

    // Each reader picks its own default for a flag the file does not hold yet.
    std::optional<bool> showHiddenFiles() const;
    void setShowHiddenFiles(bool show);
    std::optional<bool> enableExcludeHiddenFiles() const;
    void setEnableExcludeHiddenFiles(bool exclude);

    bool hasUser(const QString &userName) const { return mEntries.contains(userName); }
    // The user's record; empty when the file has none (or holds no dictionary there).
    UserPreferences user(const QString &userName) const;
    // Replacing an entry that is no dictionary is not done: damage() then says why.
    void setUser(const QString &userName, const UserPreferences &user);
    // Why a change must not be written; empty when it may.
    const QString &damage() const { return mDamage; }

    const QVariantMap &entries() const { return mEntries; }

private:
    QVariantMap mEntries;
    QString mDamage;
};
