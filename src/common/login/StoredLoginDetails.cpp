/*
 * Stores and reads the login plists, the private key file with its key list, the refused-key files
 * and the encryption-type list, resolving each path through the support file manager. Changes to
 * the login plists and the key list go through changePrivatePlist, a LockedPlistFile update under
 * the file's lock that also makes the file owner-only. The key file itself changes only inside the
 * key list's lock, so the two change together. setAsideStoredKey keeps a refused key beside the
 * key file, then strips it from both login plists, each checked again under its own lock.
 */
#include "common/login/StoredLoginDetails.h"

#include "common/categories/QuellonExtension.h"
#include "common/files/DirectiryCreation.h"
#include "common/files/LockedPlistFile.h"
#include "common/files/SettingsFileWriter.h"
#include "common/files/TXSupportFileManager.h"
#include "common/files/TextFile.h"
#include "common/login/UserFiles.h"
#include "common/texts/FileKeys.h"
#include "platform/PropertyList.h"
#include "platform/SidecarLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <cstdio>

namespace StoredLoginDetails {

namespace {

QString pathOf(ApplicationFile file) { return TXSupportFileManager::txFileManager().pathForApplicationFile(file); }

constexpr QFileDevice::Permissions kPrivate = PropertyList::kOwnerReadWrite;

// The login plists and the key list hold scrambled secrets: only the user reads them, whatever
// mode the file had. Each change is a read-modify-write under the file's lock, as every list two
// programs rewrite (the client's login, the daemon's setting a refused key aside).
bool changePrivatePlist(const QString &path, const LockedPlistFile::Change &change,
                        LockedPlistFile::OnDamage onDamage = LockedPlistFile::OnDamage::Refuse)
{
    // Captures by reference, so it is only valid during the update call below; a refused change
    // leaves the file's mode alone.
    const LockedPlistFile::Change privateChange = [&path, &change](QVariantMap &entries, QString &reason) {
        if (!change(entries, reason))
            return false;
        if (QFileInfo::exists(path))
            QFile::setPermissions(path, kPrivate);  // the replacement takes the file's mode
        return true;
    };
    QString error;
    // Any reason given by the change or the update ends up in error and is traced.
    if (LockedPlistFile::update(path, privateChange, kPrivate, &error, onDamage))
        return true;
    qWarning().noquote() << "Login details not stored:" << error;
    return false;
}

// A login writes its plists whole; a damaged one is kept aside, as the next login could not
// start from it.
bool writePrivatePlist(const QString &path, const QVariantMap &content)
{
    return changePrivatePlist(
        path,
        [&content](QVariantMap &entries, QString &) {
            // The stored entries are dropped and replaced whole by the new content.
            entries = content;
            return true;
        },
        LockedPlistFile::OnDamage::SetAside);
}

// The key file is written whole as a fresh private file, which replaces one the user can no
// longer read or write (its mode changed by hand) rather than failing on it.
bool writeKeyFile(const QString &path, const QString &scrambledKey, QString &reason)
{
    const QString fresh = path + QStringLiteral(".new");
    // The key is written to a side file and renamed over the old one, which on POSIX replaces it
    // in one step, whatever the old file's mode.
    if (TextFile::write(fresh, scrambledKey, kPrivate) &&
        std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) == 0)
        return true;
    // On any failure the side file is removed, so no partial key lies beside the real one.
    QFile::remove(fresh);
    reason = QStringLiteral("the key file %1 could not be written").arg(path);
    return false;
}

QString withFallback(const QVariantMap &details, const QString &key, const QString &fallback)
{
    // A present key wins even with an empty value; the fallback is read only when the key is
    // absent.
    return details.contains(key) ? details.value(key).toString() : details.value(fallback).toString();
}

}  // namespace

QString userNameOf(const QVariantMap &details) { return withFallback(details, kTarnixUsername, kUsername); }

QString passwordOf(const QVariantMap &details)
{
    return quellonExtension::decryptedString(withFallback(details, kTarnixPassword, kPassword));
}

std::optional<QVariantMap> lastUserDetails()
{
    const QString path = pathOf(ApplicationFile::LastUserLoginDetailsFilePath);
    // A missing file answers none; a file that exists but cannot be read is traced and still
    // answers the map that was read, possibly empty.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    QString error;
    const QVariantMap details = PropertyList::readDictionary(path, &error);
    if (!error.isEmpty())
        qWarning().noquote() << "The last login's details cannot be read:" << error;
    return details;
}

QString lastUserName() { return userNameOf(lastUserDetails().value_or(QVariantMap())); }

bool writeLastUserDetails(const QVariantMap &details)
{
    return writePrivatePlist(pathOf(ApplicationFile::LastUserLoginDetailsFilePath), details);
}

bool isUserExists(const QString &userName)
{
    // The manager's user name is set before the path is resolved, and it stays set after the call.
    TXSupportFileManager::txFileManager().setTarnixUserName(userName);
    const QVariantMap details = PropertyList::readDictionary(pathOf(ApplicationFile::LoginDetailsFilePath));
    return !userNameOf(details).isEmpty();
}

bool writeLoginDetails(const QVariantMap &details)
{
    // The last-user plist is written first and the login plist is always attempted too; the result
    // is true only when both are written.
    const bool lastUser = writeLastUserDetails(details);
    return writePrivatePlist(pathOf(ApplicationFile::LoginDetailsFilePath), details) && lastUser;
}

void setRememberDetails(bool remember)
{
    for (ApplicationFile folder : {ApplicationFile::UserFolder, ApplicationFile::RootUserFolder})
        Directiry_Creation::createPrivateDirectoryHierarchyAtPath(pathOf(folder));
    const QString path = pathOf(ApplicationFile::LastUserLoginDetailsFilePath);
    // An empty or unreadable plist is skipped here, and the change checks again under the lock in
    // case it was emptied meanwhile.
    if (PropertyList::readDictionary(path).isEmpty())
        return;
    changePrivatePlist(path, [remember](QVariantMap &details, QString &reason) {
        if (details.isEmpty()) {
            reason = QStringLiteral("no login to remember");
            return false;
        }
        details.insert(kRememberDetails, remember ? 1 : 0);
        return true;
    });
}

void setEncryptionDetails(const QVariantMap &details)
{
    // Without a private key nothing is written, not even the user name.
    if (!details.contains(kPrivateKey))
        return;
    const QString scrambledKey = details.value(kPrivateKey).toString();
    const QString userName = details.value(kTarnixUsername).toString();
    // The key file and the key list change together, under the list's lock.
    changePrivatePlist(
        pathOf(ApplicationFile::EncPrefKeyPath),
        [&](QVariantMap &keys, QString &reason) {
            // A key file that cannot be written refuses the change, so the key list is not updated
            // either.
            if (!writeKeyFile(pathOf(ApplicationFile::EncKeyPath), scrambledKey, reason))
                return false;
            keys.insert(userName, scrambledKey);
            return true;
        },
        LockedPlistFile::OnDamage::SetAside);
}

std::optional<QString> storedPrivateKey(const QString &userName, QString *unreadable)
{
    const QString keyFile = pathOf(ApplicationFile::EncKeyPath);
    const QString keysPath = pathOf(ApplicationFile::EncPrefKeyPath);
    if (!QFileInfo::exists(keyFile)) {
        // Restored from the key list under its lock, so that no set-aside meanwhile is undone.
        const std::optional<SidecarLock> lock = SidecarLock::acquire(keysPath, SidecarLock::Mode::Exclusive);
        const QVariantMap keys = PropertyList::readDictionary(keysPath);
        QString reason;
        if (lock && !QFileInfo::exists(keyFile) && keys.contains(userName) &&
            !writeKeyFile(keyFile, keys.value(userName).toString(), reason))
            qWarning().noquote() << "The stored key was not restored:" << reason;
    }
    if (!QFileInfo::exists(keyFile))
        return std::nullopt;
    QString error;
    const auto key = TextFile::read(keyFile, &error);
    // An unreadable key is told through unreadable; an empty key answers none with no message.
    if (!key) {
        const QString reason = QStringLiteral("The stored key (%1) cannot be read: %2. Type the key: once the account "
                                              "confirms it, it is stored anew.")
                                   .arg(keyFile, error);
        qWarning().noquote() << reason;
        if (unreadable)
            *unreadable = reason;
        return std::nullopt;
    }
    if (key->isEmpty())
        return std::nullopt;
    return key;
}

namespace {

// The refused key lies beside the key file with ".refused" added, and its reason with
// ".refused.reason" added.
QString refusedKeyFile() { return pathOf(ApplicationFile::EncKeyPath) + QStringLiteral(".refused"); }
QString refusalReasonFile() { return refusedKeyFile() + QStringLiteral(".reason"); }

}  // namespace

void setAsideStoredKey(const QString &userName, const QString &reason)
{
    const QString keyFile = pathOf(ApplicationFile::EncKeyPath);
    // The refused key is kept before it goes; the key file and the key list change under the list's lock.
    const bool setAside = changePrivatePlist(
        pathOf(ApplicationFile::EncPrefKeyPath),
        [&](QVariantMap &keys, QString &why) {
            const auto key = TextFile::read(keyFile);
            // The key file is preferred; the key list's entry stands in when the file is missing
            // or empty.
            const QString refused = key && !key->isEmpty() ? *key : keys.value(userName).toString();
            if (!refused.isEmpty() && !TextFile::write(refusedKeyFile(), refused, kPrivate)) {
                why = QStringLiteral("the refused key could not be set aside; it stays in place");
                return false;
            }
            // A reason that cannot be kept does not stop the set-aside.
            if (!TextFile::write(refusalReasonFile(), reason, kPrivate))
                qWarning().noquote() << "The reason the key was refused could not be kept.";
            QFile::remove(keyFile);
            keys.remove(userName);
            return true;
        },
        LockedPlistFile::OnDamage::SetAside);
    if (!setAside)
        return;
    for (ApplicationFile file :
         {ApplicationFile::LastUserLoginDetailsFilePath, ApplicationFile::LoginDetailsFilePath}) {
        const QString path = pathOf(file);
        const QVariantMap details = PropertyList::readDictionary(path);
        // The last-user plist may be another account's by now.
        if (userNameOf(details) != userName || (!details.contains(kPrivateKey) && !details.contains(kEncodedKey)))
            continue;
        changePrivatePlist(path, [&userName](QVariantMap &entries, QString &why) {
            if (userNameOf(entries) != userName) {
                why = QStringLiteral("another account logged in meanwhile");
                return false;
            }
            entries.remove(kPrivateKey);
            entries.remove(kEncodedKey);
            return true;
        });
    }
}

QString refusalReason() { return TextFile::read(refusalReasonFile()).value_or(QString()); }

void forgetRefusedKey()
{
    // Each file is removed only if present; a failed removal is traced and the other file is still
    // tried.
    for (const QString &path : {refusedKeyFile(), refusalReasonFile()})
        if (QFileInfo::exists(path) && !QFile::remove(path))
            qWarning().noquote() << "A refused key's file could not be removed:" << path;
}

std::optional<QString> encryptionType(const QString &userName)
{
    // Unlike the writer below, the path is resolved for the named user through UserFiles.
    const QString path = UserFiles::path(FileKeys::kDefaultKeyPath, userName);
    QString error;
    const QVariantMap types = PropertyList::readDictionary(path, &error);
    // A read error or no entry for the user answers none rather than an empty type.
    if (!error.isEmpty() || !types.contains(userName))
        return std::nullopt;
    return types.value(userName).toString();
}

void writeEncType(const QString &type, const QString &userName)
{
    const QString path = pathOf(ApplicationFile::DefaultKeyPath);
    // An existing entry for the user is replaced and the others are kept as read; the file takes
    // the default mode rather than the private one.
    QVariantMap types = PropertyList::readDictionary(path);
    types.insert(userName, type);
    QString error;
    if (!SettingsFileWriter::writeSettingsFile(path, types, PropertyList::kDefaultMode, &error))
        qWarning().noquote() << "Encryption type not stored:" << error;
}

void writeJspServer(const QString &value)
{
    // The result of the write is not checked.
    TextFile::write(pathOf(ApplicationFile::RootUserFolder) + QStringLiteral("/jspserver"), value);
}

}  // namespace StoredLoginDetails
