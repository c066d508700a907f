/*
 * Keeps one user's exclusion lists in memory (folder and file rows, partial-path rows) and writes
 * each change through PreferenceFile::update. Each edit changes mRows or mPartialRows first, posts
 * a notification where needed, then calls save with a lambda that edits the stored default,
 * user-specified and partial maps; every save emits rowsChanged. Default paths and the partial
 * default cannot be unchecked or removed. loadExcludeSet reads everything for mUserName, which
 * must be non-empty for a save to write; exclusions sent by the client arrive as notifications and
 * go through the same save.
 */
#include "monitor/prefs/ExcludePreferences.h"

#include "common/backupset/LocalTreeExclusions.h"
#include "common/backupset/MonitorExclusionPreferences.h"
#include "common/categories/BoolValue.h"
#include "common/messaging/DistributedNotificationNames.h"
#include "common/preferences/PreferenceFile.h"
#include "platform/DistributedNotificationCenter.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {

namespace Keys = MonitorExclusionPreferences;
namespace Notices = DistributedNotificationNames;
const QString &kAddObject = Notices::kAdd;
const QString &kRemoveObject = Notices::kRemove;
const QString &kRemoveFromClient = Notices::kRemoveFromClient;

// Letter case and accents do not tell two listed paths apart.
QString folded(const QString &path)
{
    QString bare;
    // NFD decomposition with non-spacing marks dropped makes "é" match "e"; case folding then
    // makes "A" match "a".
    for (const QChar c : path.normalized(QString::NormalizationForm_D))
        if (c.category() != QChar::Mark_NonSpacing)
            bare.append(c);
    return bare.toCaseFolded();
}

// The default list of a user the file has none for yet.
QVariantMap seededDefaults()
{
    QVariantMap defaults;
    // Each default path is stored with state 1, the state setRowsExcluded writes.
    for (const QString &path : ExcludePreferences::defaultExcludeFiles())
        defaults.insert(path, qint64(1));
    return defaults;
}

// Rejects negative rows before the size_t cast, so -1 never wraps to a huge index.
bool validRow(int row, size_t count) { return row >= 0 && size_t(row) < count; }

}  // namespace

QStringList ExcludePreferences::defaultExcludeFiles()
{
    QStringList paths;
    // Only absolute entries of the shared default list are kept.
    for (const QString &entry : LocalTreeExclusions::kDefaultExcludeFiles)
        if (entry.startsWith(u'/'))
            paths.append(entry);
    return paths;
}

ExcludePreferences::ExcludePreferences(DistributedNotificationCenter &notifications, LocalVolumeLayout layout)
    : mNotifications(notifications)
    , mLayout(std::move(layout))
{
    // Only kExclusionFromClient notifications are handled; every other name is ignored.
    connect(&mNotifications, &DistributedNotificationCenter::notificationReceived, this,
            [this](const QString &name, const QString &, const QVariantMap &userInfo) {
                if (name == Notices::kExclusionFromClient)
                    addRemoveFileToExclude(userInfo);
            });
}

bool ExcludePreferences::isDefault(const QString &name)
{
    // kPartialDefault counts as default in both lists; the default path list is rebuilt on each
    // call.
    return name == kPartialDefault || defaultExcludeFiles().contains(name);
}

void ExcludePreferences::loadExcludeSet()
{
    const MonitorPreferences file = PreferenceFile::readOrEmpty();
    // Hidden files are excluded unless the file stores otherwise.
    mExcludeHidden = file.enableExcludeHiddenFiles().value_or(true);
    const UserPreferences user = file.user(mUserName);
    loadExcludePreference(user);
    loadPartialExcludePreference(user);
    emit rowsChanged();
}

void ExcludePreferences::loadExcludePreference(const UserPreferences &user)
{
    mRows.clear();
    // A user with no stored default map sees the seeded defaults, which the next save writes.
    const QVariantMap defaults = user.hasDefaultExclusion() ? user.defaultExclusion() : seededDefaults();
    // Defaults come first, then the user's own entries; a path in both maps gives two rows.
    for (const QVariantMap &states : {defaults, user.userSpecifiedExclusion()}) {
        for (auto it = states.cbegin(); it != states.cend(); ++it) {
            SourceListNode row = rowFor(it.key());
            // The stored value replaces the state of 1 that rowFor gives.
            row.state = it.value().toInt();
            mRows.push_back(row);
        }
    }
    // Folders come before files, each group keeping map order.
    sortRows();
}

void ExcludePreferences::loadPartialExcludePreference(const UserPreferences &user)
{
    mPartialRows.clear();
    const QVariantMap states = user.partialFileExclusion();
    // The third field is false only for the default partial row.
    for (auto it = states.cbegin(); it != states.cend(); ++it)
        mPartialRows.push_back({it.key(), it.value().toInt(), it.key() != kPartialDefault});
    // An empty stored list still shows the default partial row, with state 1.
    if (mPartialRows.empty())
        mPartialRows.push_back({kPartialDefault, 1, false});
}

bool ExcludePreferences::save(const ListsChange &change, std::optional<bool> excludeHidden)
{
    // Without a user nothing is written; the view is still told to refresh and false is returned.
    if (mUserName.isEmpty()) {
        emit rowsChanged();
        return false;
    }
    QString error;
    const bool written = PreferenceFile::update(
        [&](MonitorPreferences &preferences) {
            // The hidden-files flag is written when a value is given or the file has none yet,
            // else left as stored.
            if (excludeHidden || !preferences.enableExcludeHiddenFiles())
                preferences.setEnableExcludeHiddenFiles(excludeHidden.value_or(mExcludeHidden));
            UserPreferences user = preferences.user(mUserName);
            // The lambda starts from the same seeded defaults and default partial entry that
            // loading shows, so the first save stores them.
            QVariantMap defaults = user.hasDefaultExclusion() ? user.defaultExclusion() : seededDefaults();
            QVariantMap own = user.userSpecifiedExclusion();
            QVariantMap partial = user.partialFileExclusion();
            if (partial.isEmpty())
                partial.insert(kPartialDefault, qint64(1));
            // An empty change, as setExcludeHidden passes, writes the maps back unchanged.
            if (change)
                change(defaults, own, partial);
            user.setDefaultExclusion(defaults);
            user.setUserSpecifiedExclusion(own);
            user.setPartialFileExclusion(partial);
            preferences.setUser(mUserName, user);
        },
        &error);
    // A failed write leaves the in-memory rows as edited; the error goes to saveFailed and
    // rowsChanged follows either way.
    if (!written)
        emit saveFailed(error);
    emit rowsChanged();
    return written;
}

void ExcludePreferences::setRowsExcluded(const QStringList &names)
{
    save([&names](QVariantMap &defaults, QVariantMap &own, QVariantMap &) {
        for (const QString &name : names)
            (isDefault(name) ? defaults : own).insert(name, qint64(1));
    });
}

void ExcludePreferences::setExcludeHidden(bool exclude)
{
    mExcludeHidden = exclude;
    // Passing the value forces the flag to be written even when the file already holds one.
    save({}, exclude);
}

SourceListNode ExcludePreferences::rowFor(const QString &storedPath) const
{
    // A path that no longer exists stays listed, as a file.
    return {storedPath, 1, !QFileInfo(mLayout.diskPath(mLayout.treePath(storedPath))).isDir()};
}

void ExcludePreferences::sortRows()
{
    // Stable, so rows of the same kind keep their relative order.
    std::stable_sort(mRows.begin(), mRows.end(),
                     [](const SourceListNode &a, const SourceListNode &b) { return !a.isAFile && b.isAFile; });
}

QStringList ExcludePreferences::addToExclusionList(const QStringList &storedPaths)
{
    QStringList names;
    for (const QString &path : storedPaths) {
        // Matching ignores case and accents, so a listed row is re-checked under its listed name
        // instead of being added again.
        const QString key = folded(path);
        const auto listed = std::find_if(mRows.begin(), mRows.end(),
                                         [&key](const SourceListNode &row) { return folded(row.name) == key; });
        if (listed != mRows.end()) {
            listed->state = 1;
            names.append(listed->name);
        } else {
            mRows.push_back(rowFor(path));
            // A new row keeps the path as given, not its folded form.
            names.append(path);
        }
    }
    return names;
}

void ExcludePreferences::addFilesToExclusionList(const QStringList &diskPaths)
{
    if (diskPaths.isEmpty())
        return;
    QStringList stored;
    for (const QString &path : diskPaths)
        stored.append(mLayout.storedForm(mLayout.treePathOfDiskPath(path)));
    const QStringList names = addToExclusionList(stored);
    sortRows();
    // The post carries the stored paths and precedes the write; the save uses the listed names.
    post(kAddObject, stored);
    setRowsExcluded(names);
}

void ExcludePreferences::removeFilesFromExclusionList(int row)
{
    // Default rows and out-of-range rows are left alone.
    if (!canRemove(row))
        return;
    const QString name = mRows[size_t(row)].name;
    post(kRemoveObject, name);
    mRows.erase(mRows.begin() + row);
    // Only the user's own map loses the name, since default rows never reach here.
    save([&name](QVariantMap &, QVariantMap &own, QVariantMap &) { own.remove(name); });
}

void ExcludePreferences::toggleCheckBoxState(int row)
{
    if (!validRow(row, mRows.size()) || isDefault(mRows[size_t(row)].name))
        return;  // default rows cannot be unchecked
    SourceListNode &node = mRows[size_t(row)];
    // A removal posts the bare name, an addition a one-item list, matching what the remove and add
    // paths post.
    if (node.state != 0)
        post(kRemoveObject, node.name);
    else
        post(kAddObject, QStringList{node.name});
    node.state = node.state == 0 ? 1 : 0;
    // The lambda runs inside save, while node still refers to the row, since mRows is not changed
    // in between.
    save([&node](QVariantMap &, QVariantMap &own, QVariantMap &) { own.insert(node.name, qint64(node.state)); });
}

int ExcludePreferences::addPartialPathToExclusionList()
{
    // At most one unnamed "New Item" row at a time; -1 tells the caller none was added.
    if (!canAddPartial())
        return -1;
    mPartialRows.push_back({kNewItem, 1, true});
    // "New Item" is kept until the user names it.
    save([](QVariantMap &, QVariantMap &, QVariantMap &partial) { partial.insert(kNewItem, qint64(1)); });
    // The new row is last, so its index is the size less one.
    return int(mPartialRows.size()) - 1;
}

void ExcludePreferences::setPartialName(int row, const QString &name)
{
    // Default rows, blank names and an unchanged name are refused.
    if (!validRow(row, mPartialRows.size()) || isDefault(mPartialRows[size_t(row)].name) || name.trimmed().isEmpty() ||
        mPartialRows[size_t(row)].name == name) {
        emit rowsChanged();  // the view shows the name kept
        return;
    }
    SourceListNode &node = mPartialRows[size_t(row)];
    // The stored map drops the old name and gains the new one with the row's state.
    const QString previous = std::exchange(node.name, name);
    save([&](QVariantMap &, QVariantMap &, QVariantMap &partial) {
        partial.remove(previous);
        partial.insert(node.name, qint64(node.state));
    });
}

void ExcludePreferences::togglePartialState(int row)
{
    // Default partial rows keep their state.
    if (!validRow(row, mPartialRows.size()) || isDefault(mPartialRows[size_t(row)].name))
        return;
    SourceListNode &node = mPartialRows[size_t(row)];
    // 0 becomes 1 and any nonzero state becomes 0.
    node.state = node.state == 0 ? 1 : 0;
    save(
        [&node](QVariantMap &, QVariantMap &, QVariantMap &partial) { partial.insert(node.name, qint64(node.state)); });
}

void ExcludePreferences::removePartialPathFromExclusionList(int row)
{
    if (!canRemovePartial(row))
        return;
    const QString name = mPartialRows[size_t(row)].name;
    // Erased from memory first; the stored map drops the name inside save.
    mPartialRows.erase(mPartialRows.begin() + row);
    save([&name](QVariantMap &, QVariantMap &, QVariantMap &partial) { partial.remove(name); });
}

bool ExcludePreferences::canRemove(int row) const
{
    return validRow(row, mRows.size()) && !isDefault(mRows[size_t(row)].name);
}

bool ExcludePreferences::canRemovePartial(int row) const
{
    return validRow(row, mPartialRows.size()) && !isDefault(mPartialRows[size_t(row)].name);
}

bool ExcludePreferences::canAddPartial() const
{
    // True when no "New Item" row is waiting to be named.
    return std::none_of(mPartialRows.begin(), mPartialRows.end(),
                        [](const SourceListNode &row) { return row.name == kNewItem; });
}

void ExcludePreferences::addRemoveFileToExclude(const QVariantMap &userInfo)
{
    if (userInfo.isEmpty())
        return;
    // An add message is told by its first key; its first value is the stored path, matched as a
    // local add is.
    if (userInfo.firstKey() == kAddObject) {
        setRowsExcluded(addToExclusionList({userInfo.first().toString()}));
        return;
    }
    // Anything else is read as a removal under kRemoveFromClient; a missing key gives an empty
    // path.
    const QString path = userInfo.value(kRemoveFromClient).toString();
    if (isDefault(path))
        return;
    // A removal matches the exact name, not the folded form adds use.
    const auto listed =
        std::find_if(mRows.begin(), mRows.end(), [&path](const SourceListNode &row) { return row.name == path; });
    if (listed != mRows.end())
        mRows.erase(listed);
    // Saved even when no row matched, so the stored own map loses the path too.
    save([&path](QVariantMap &, QVariantMap &own, QVariantMap &) { own.remove(path); });
}

void ExcludePreferences::post(const QString &object, const QVariant &value)
{
    // The object names the change, and the user info maps that same object to the value.
    mNotifications.postNotificationName(Notices::kExclusionFromMonitor, object, {{object, value}});
}
