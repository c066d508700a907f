#include "common/account/MultipleComputerFile.h"

#include "common/files/LockedPlistFile.h"
#include "common/files/TXSupportFileManager.h"
#include "platform/ErrorSlot.h"
#include "platform/PropertyList.h"

#include <QDateTime>

namespace MultipleComputerFile {

namespace {

std::optional<QString> stringAt(const QVariantMap &entry, const QString &key)
{
    const auto found = entry.constFind(key);
    return found == entry.cend() ? std::nullopt : std::optional<QString>(found->toString());
}

// Beside the users' entries in a file started anew after damage: its value is a dictionary, as
// an entry is, so that no reader takes it for a damaged entry.
const QString kStartedAnewKey = QStringLiteral("MultipleMacFileStartedAnew");
const QString kStartedAnewDate = QStringLiteral("Date");

// The file's own damage beyond its shape: a link in its place. A reading through it would
// name a folder no one chose.
std::optional<QString> fileDamageOf(const QString &file, const QVariantMap &)
{
    return LockedPlistFile::linkInPlace(file);
}

// A user's entry that is not a dictionary, or one of the two keys holding anything but a string.
std::optional<QString> entryDamageOf(const QVariant &entry, const QString &userName)
{
    if (entry.typeId() != QMetaType::QVariantMap)
        return QStringLiteral("the entry of %1 is no dictionary").arg(userName);
    const QVariantMap keys = entry.toMap();
    for (const QString &key : {kEnableMultipleMacBackupKey, kMultipleMacFolderName}) {
        const auto found = keys.constFind(key);
        if (found != keys.cend() && found->typeId() != QMetaType::QString)
            return QStringLiteral("the %1 of %2 is no string").arg(key, userName);
    }
    return std::nullopt;
}

// What a file set aside is started anew with.
QVariantMap startedAnew()
{
    return {{kStartedAnewKey, QVariantMap{{kStartedAnewDate, QDateTime::currentDateTimeUtc()}}}};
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
    return LockedPlistFile::read(file, error, fileDamageOf);
}

std::optional<Entry> entryOf(const QVariantMap &entries, const QString &userName, QString *error)
{
    if (userName.isEmpty())
        return Entry{};
    const auto found = entries.constFind(userName);
    if (found == entries.cend()) {
        if (!entries.contains(kStartedAnewKey))
            return Entry{};
        ErrorSlot::fill(error, QStringLiteral("the file was started anew after it was found damaged, and any choice "
                                              "of %1 is only in its damaged copy")
                                   .arg(userName));
        return std::nullopt;
    }
    if (const std::optional<QString> damage = entryDamageOf(*found, userName)) {
        ErrorSlot::fill(error, QStringLiteral("damaged: %1").arg(*damage));
        return std::nullopt;
    }
    const QVariantMap entry = found->toMap();
    return Entry{stringAt(entry, kEnableMultipleMacBackupKey), stringAt(entry, kMultipleMacFolderName)};
}

std::optional<Entry> entryOf(const QString &userName, QString *error, const QString &file)
{
    const std::optional<QVariantMap> entries = read(file, error);
    return entries ? entryOf(*entries, userName, error) : std::nullopt;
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

// The user's switch on with the folder name, keeping every other user and key. Over the user's
// damaged entry only when chosen again; refused otherwise.
LockedPlistFile::Change folderChange(const QString &userName, const QString &folderName, bool chosenAgain)
{
    return [userName, folderName, chosenAgain](QVariantMap &entries, QString &reason) {
        const std::optional<QString> damage = entryDamageOf(entries.value(userName, QVariantMap()), userName);
        if (damage && !chosenAgain) {
            reason = QStringLiteral("damaged: %1; the file is left as it is").arg(*damage);
            return false;
        }
        QVariantMap entry = damage ? QVariantMap() : entries.value(userName).toMap();
        entry.insert(kEnableMultipleMacBackupKey, kEnabled);
        entry.insert(kMultipleMacFolderName, folderName);
        entries.insert(userName, entry);
        return true;
    };
}

// An empty name, or the note's, names no account: nothing is written for it.
bool namesAccount(const QString &userName, const QString &file, QString *error)
{
    if (!userName.isEmpty() && userName != kStartedAnewKey)
        return true;
    return ErrorSlot::refuse(error, QStringLiteral("%1 not written: no user name").arg(file));
}

}  // namespace

bool storeFolderName(const QString &userName, const QString &folderName, QString *error, const QString &file)
{
    if (!namesAccount(userName, file, error))
        return false;
    // A load that finds the folder stored already leaves the file alone.
    if (const std::optional<QVariantMap> entries = read(file)) {
        const std::optional<Entry> entry = entryOf(*entries, userName);
        if (entry && holdsFolder(*entry, folderName))
            return true;
    }
    return LockedPlistFile::update(file, folderChange(userName, folderName, false), PropertyList::kDefaultMode, error,
                                   LockedPlistFile::OnDamage::Refuse, fileDamageOf);
}

bool chooseFolderAgain(const QString &userName, const QString &folderName, QString *error, const QString &file)
{
    if (!namesAccount(userName, file, error))
        return false;
    // The user chose to start again: a damaged file's bytes are kept beside it.
    return LockedPlistFile::update(file, folderChange(userName, folderName, true), PropertyList::kDefaultMode, error,
                                   LockedPlistFile::OnDamage::SetAside, fileDamageOf, startedAnew);
}

bool chooseOwnFolderAgain(const QString &userName, QString *error, const QString &file)
{
    if (!namesAccount(userName, file, error))
        return false;
    const LockedPlistFile::Change ownFolder = [userName](QVariantMap &entries, QString &) {
        const QVariant stored = entries.value(userName, QVariantMap());
        QVariantMap entry = entryDamageOf(stored, userName) ? QVariantMap() : stored.toMap();
        entry.remove(kEnableMultipleMacBackupKey);
        entry.remove(kMultipleMacFolderName);
        // In a file started anew, the entry itself says that the user chose.
        if (entry.isEmpty() && !entries.contains(kStartedAnewKey))
            entries.remove(userName);
        else
            entries.insert(userName, entry);
        return true;
    };
    return LockedPlistFile::update(file, ownFolder, PropertyList::kDefaultMode, error,
                                   LockedPlistFile::OnDamage::SetAside, fileDamageOf, startedAnew);
}

}  // namespace MultipleComputerFile
