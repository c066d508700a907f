#pragma once

#include <QString>
#include <QVariantMap>

// One user's dictionary in the monitor's preference file, read and written
// through typed accessors. Keys it does not name (written by another version
// or another program) are kept as they are and written back unchanged.
class UserPreferences
{
public:
    UserPreferences() = default;
    explicit UserPreferences(QVariantMap entries)
        : mEntries(std::move(entries))
    {}

    // Whether backups keep earlier versions of changed files (false when absent).
    bool enableVersion() const;
    void setEnableVersion(bool enable);
    // Whether a restore asks for its destination each time (false when absent).
    bool promptRestoreDestinationPanel() const;
    void setPromptRestoreDestinationPanel(bool prompt);

    // Exclusions: stored-form path (or name part) -> 1 excluded, 0 included again.
    bool hasDefaultExclusion() const;
    QVariantMap defaultExclusion() const;
    void setDefaultExclusion(const QVariantMap &states);
    QVariantMap userSpecifiedExclusion() const;
    void setUserSpecifiedExclusion(const QVariantMap &states);
    void setUserSpecifiedExclusion(const QString &storedPath, bool excluded);
    QVariantMap partialFileExclusion() const;
    void setPartialFileExclusion(const QVariantMap &states);

    // Automatic archive cleanup; a count of 0 means none stored.
    bool automaticSync() const;
    void setAutomaticSync(bool automatic);
    int numberOfDays() const;
    void setNumberOfDays(int days);
    int percentageOfFiles() const;
    void setPercentageOfFiles(int percentage);

    // Every entry, the unnamed ones too, as the file holds them.
    const QVariantMap &entries() const { return mEntries; }
    // Sets an entry this record does not name (kept for other programs).
    void setEntry(const QString &key, const QVariant &value) { mEntries.insert(key, value); }

private:
    QVariantMap mEntries;
};
