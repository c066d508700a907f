#include "common/account/MultipleComputerFile.h"

#include "common/files/LockedPlistFile.h"
#include "common/files/TXSupportFileManager.h"
#include "platform/ErrorSlot.h"
#include "platform/PropertyList.h"

namespace MultipleComputerFile {

namespace {

std::optional<QString> stringAt(const QVariantMap &entry, const QString &key)
{
    const auto found = entry.constFind(key);
    return found == entry.cend() ? std::nullopt : std::optional<QString>(found->toString());
}

// The file's one rule of damage, for its readers and its writer alike: a link in its place, a user
// entry that is not a dictionary, or one of the two keys holding anything but a string, in any
// user's entry. A reading of such a file would name a folder no one chose.
std::optional<QString> damageOf(const QString &file, const QVariantMap &entries)
{
    if (const std::optional<QString> link = LockedPlistFile::linkInPlace(file))
        return link;
    for (auto user = entries.cbegin(); user != entries.cend(); ++user) {
        if (user->typeId() != QMetaType::QVariantMap)
            return QStringLiteral("the entry of %1 is no dictionary").arg(user.key());
        const QVariantMap entry = user->toMap();
        for (const QString &key : {kEnableMultipleMacBackupKey, kMultipleMacFolderName}) {
            const auto found = entry.constFind(key);
            if (found != entry.cend() && found->typeId() != QMetaType::QString)
                return QStringLiteral("the %1 of %2 is no string").arg(key, user.key());
        }
    }
    return std::nullopt;
}

bool holdsFolder(const Entry &entry, const QString &folderName)
{
    return entry.switchWord == kEnabled && entry.folderName == folderName;
}

}  // namespace

QString path()
{
    return TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::MultiplePCStateFilePath);
}

std::optional<QVariantMap> read(const QString &file, QString *error)
{
    return LockedPlistFile::read(file, error, damageOf);
}

Entry entryOf(const QVariantMap &entries, const QString &userName)
{
    const auto found = entries.constFind(userName);
    if (userName.isEmpty() || found == entries.cend() || found->typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap entry = found->toMap();
    return {stringAt(entry, kEnableMultipleMacBackupKey), stringAt(entry, kMultipleMacFolderName)};
}

std::optional<Entry> entryOf(const QString &userName, QString *error, const QString &file)
{
    const std::optional<QVariantMap> entries = read(file, error);
    return entries ? std::optional<Entry>(entryOf(*entries, userName)) : std::nullopt;
}

QString chosenFolderName(const Entry &entry) { return entry.folderName.value_or(QString()); }

QString enabledFolderName(const Entry &entry)
{
    return entry.switchWord == kEnabled ? entry.folderName.value_or(QString()) : QString();
}

std::optional<QString> reloadDestination(const Entry &entry, bool running, const QString &defaultLabel)
{
    if (entry.switchWord == kEnabled && !running) {
        const QString folder = chosenFolderName(entry);
        return folder.isEmpty() ? defaultLabel : folder;
    }
    if (running)
        return std::nullopt;
    return defaultLabel;
}

std::optional<QString> backupNowDestination(const Entry &entry, const QString &defaultLabel)
{
    if (entry.switchWord == kEnabled) {
        const QString folder = chosenFolderName(entry);
        return folder.isEmpty() ? defaultLabel : folder;
    }
    if (entry.switchWord == QLatin1String("2"))
        return defaultLabel;
    return std::nullopt;
}

namespace {

// The user's switch on with the folder name, keeping every other user and key.
LockedPlistFile::Change folderChange(const QString &userName, const QString &folderName)
{
    return [userName, folderName](QVariantMap &entries, QString &) {
        QVariantMap entry = entries.value(userName).toMap();
        entry.insert(kEnableMultipleMacBackupKey, kEnabled);
        entry.insert(kMultipleMacFolderName, folderName);
        entries.insert(userName, entry);
        return true;
    };
}

bool refuseWithoutUser(const QString &file, QString *error)
{
    return ErrorSlot::refuse(error, QStringLiteral("%1 not written: no user name").arg(file));
}

}  // namespace

bool storeFolderName(const QString &userName, const QString &folderName, QString *error, const QString &file)
{
    if (userName.isEmpty())
        return refuseWithoutUser(file, error);
    // A load that finds the folder stored already leaves the file alone.
    if (const std::optional<QVariantMap> entries = read(file);
        entries && holdsFolder(entryOf(*entries, userName), folderName))
        return true;
    return LockedPlistFile::update(file, folderChange(userName, folderName), PropertyList::kDefaultMode, error,
                                   LockedPlistFile::OnDamage::Refuse, damageOf);
}

bool chooseFolderAgain(const QString &userName, const QString &folderName, QString *error, const QString &file)
{
    if (userName.isEmpty())
        return refuseWithoutUser(file, error);
    // The user chose to start again: a damaged file's bytes are kept beside it.
    return LockedPlistFile::update(file, folderChange(userName, folderName), PropertyList::kDefaultMode, error,
                                   LockedPlistFile::OnDamage::SetAside, damageOf);
}

bool chooseOwnFolderAgain(const QString &userName, QString *error, const QString &file)
{
    if (userName.isEmpty())
        return refuseWithoutUser(file, error);
    const LockedPlistFile::Change ownFolder = [userName](QVariantMap &entries, QString &) {
        QVariantMap entry = entries.value(userName).toMap();
        entry.remove(kEnableMultipleMacBackupKey);
        entry.remove(kMultipleMacFolderName);
        if (entry.isEmpty())
            entries.remove(userName);
        else
            entries.insert(userName, entry);
        return true;
    };
    return LockedPlistFile::update(file, ownFolder, PropertyList::kDefaultMode, error,
                                   LockedPlistFile::OnDamage::SetAside, damageOf);
}

}  // namespace MultipleComputerFile
