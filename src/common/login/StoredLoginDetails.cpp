#include "common/login/StoredLoginDetails.h"

#include "common/categories/QuellonExtension.h"
#include "common/files/DirectiryCreation.h"
#include "common/files/SettingsFileWriter.h"
#include "common/files/TXSupportFileManager.h"
#include "common/files/TextFile.h"
#include "common/login/UserFiles.h"
#include "common/texts/FileKeys.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

namespace StoredLoginDetails {

namespace {

QString pathOf(ApplicationFile file) { return TXSupportFileManager::txFileManager().pathForApplicationFile(file); }

// The login plists and the key files hold scrambled secrets: only the user reads them.
bool writePrivatePlist(const QString &path, const QVariantMap &content)
{
    QString error;
    if (SettingsFileWriter::writeSettingsFile(path, content, PropertyList::kOwnerReadWrite, &error))
        return true;
    qWarning().noquote() << "Login details not stored:" << error;
    return false;
}

QString withFallback(const QVariantMap &details, const QString &key, const QString &fallback)
{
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
    TXSupportFileManager::txFileManager().setTarnixUserName(userName);
    const QVariantMap details = PropertyList::readDictionary(pathOf(ApplicationFile::LoginDetailsFilePath));
    return !userNameOf(details).isEmpty();
}

bool writeLoginDetails(const QVariantMap &details)
{
    const bool lastUser = writeLastUserDetails(details);
    return writePrivatePlist(pathOf(ApplicationFile::LoginDetailsFilePath), details) && lastUser;
}

void setRememberDetails(bool remember)
{
    for (ApplicationFile folder : {ApplicationFile::UserFolder, ApplicationFile::RootUserFolder})
        Directiry_Creation::createPrivateDirectoryHierarchyAtPath(pathOf(folder));
    const QString path = pathOf(ApplicationFile::LastUserLoginDetailsFilePath);
    QVariantMap details = PropertyList::readDictionary(path);
    if (details.isEmpty())
        return;
    details.insert(kRememberDetails, remember ? 1 : 0);
    writePrivatePlist(path, details);
}

void setEncryptionDetails(const QVariantMap &details)
{
    if (!details.contains(kPrivateKey))
        return;
    const QString scrambledKey = details.value(kPrivateKey).toString();
    TextFile::write(pathOf(ApplicationFile::EncKeyPath), scrambledKey, PropertyList::kOwnerReadWrite);
    const QString keysPath = pathOf(ApplicationFile::EncPrefKeyPath);
    QVariantMap keys = PropertyList::readDictionary(keysPath);
    keys.insert(details.value(kTarnixUsername).toString(), scrambledKey);
    writePrivatePlist(keysPath, keys);
}

std::optional<QString> storedPrivateKey(const QString &userName)
{
    const QString keyFile = pathOf(ApplicationFile::EncKeyPath);
    if (!QFileInfo::exists(keyFile)) {
        const QVariantMap keys = PropertyList::readDictionary(pathOf(ApplicationFile::EncPrefKeyPath));
        if (keys.contains(userName))
            TextFile::write(keyFile, keys.value(userName).toString(), PropertyList::kOwnerReadWrite);
    }
    const auto key = TextFile::read(keyFile);
    if (!key || key->isEmpty())
        return std::nullopt;
    return key;
}

namespace {

QString refusedKeyFile() { return pathOf(ApplicationFile::EncKeyPath) + QStringLiteral(".refused"); }
QString refusalReasonFile() { return refusedKeyFile() + QStringLiteral(".reason"); }

}  // namespace

void setAsideStoredKey(const QString &userName, const QString &reason)
{
    const QString keyFile = pathOf(ApplicationFile::EncKeyPath);
    const QString keysPath = pathOf(ApplicationFile::EncPrefKeyPath);
    QVariantMap keys = PropertyList::readDictionary(keysPath);
    const auto key = TextFile::read(keyFile);
    const QString refused = key && !key->isEmpty() ? *key : keys.value(userName).toString();
    if (!refused.isEmpty() && !TextFile::write(refusedKeyFile(), refused, PropertyList::kOwnerReadWrite)) {
        qWarning().noquote() << "The refused key could not be set aside; it stays in place.";
        return;
    }
    if (!TextFile::write(refusalReasonFile(), reason, PropertyList::kOwnerReadWrite))
        qWarning().noquote() << "The reason the key was refused could not be kept.";
    QFile::remove(keyFile);
    if (keys.remove(userName) > 0)
        writePrivatePlist(keysPath, keys);
    for (ApplicationFile file :
         {ApplicationFile::LastUserLoginDetailsFilePath, ApplicationFile::LoginDetailsFilePath}) {
        const QString path = pathOf(file);
        QVariantMap details = PropertyList::readDictionary(path);
        // The last-user plist may be another account's by now.
        if (userNameOf(details) != userName)
            continue;
        if (details.remove(kPrivateKey) + details.remove(kEncodedKey) > 0)
            writePrivatePlist(path, details);
    }
}

QString refusalReason() { return TextFile::read(refusalReasonFile()).value_or(QString()); }

void forgetRefusedKey()
{
    for (const QString &path : {refusedKeyFile(), refusalReasonFile()})
        if (QFileInfo::exists(path) && !QFile::remove(path))
            qWarning().noquote() << "A refused key's file could not be removed:" << path;
}

std::optional<QString> encryptionType(const QString &userName)
{
    const QString path = UserFiles::path(FileKeys::kDefaultKeyPath, userName);
    QString error;
    const QVariantMap types = PropertyList::readDictionary(path, &error);
    if (!error.isEmpty() || !types.contains(userName))
        return std::nullopt;
    return types.value(userName).toString();
}

void writeEncType(const QString &type, const QString &userName)
{
    const QString path = pathOf(ApplicationFile::DefaultKeyPath);
    QVariantMap types = PropertyList::readDictionary(path);
    types.insert(userName, type);
    QString error;
    if (!SettingsFileWriter::writeSettingsFile(path, types, PropertyList::kDefaultMode, &error))
        qWarning().noquote() << "Encryption type not stored:" << error;
}

void writeJspServer(const QString &value)
{
    TextFile::write(pathOf(ApplicationFile::RootUserFolder) + QStringLiteral("/jspserver"), value);
}

}  // namespace StoredLoginDetails
