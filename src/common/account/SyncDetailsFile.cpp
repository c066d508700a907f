/*
 * Gives the rest of the program its one way into a user's sync-details plist, whose path comes
 * from UserFiles under the sync-details key. Reads go straight to LockedPlistFile::read. Both
 * writers pass a change function to the local update, which first creates the file's folder and
 * then runs a locked read-modify-write that creates a new file readable and writable by the owner
 * only. readOrEmpty and syncUserName are for callers that treat a damaged file like a missing sync
 * account.
 */
#include "common/account/SyncDetailsFile.h"

#include "common/account/SyncDetailsKeys.h"
#include "common/files/DirectiryCreation.h"
#include "common/files/LockedPlistFile.h"
#include "common/login/UserFiles.h"
#include "common/texts/FileKeys.h"
#include "platform/PropertyList.h"

#include <QFileInfo>
#include <QtDebug>

namespace SyncDetailsFile {

namespace {

// The folder of a user's files may not be there before the sync service first answers.
bool update(const QString &userName, const LockedPlistFile::Change &change, QString *error)
{
    const QString file = path(userName);
    // The folder is made only for an absolute path; an empty or relative path is passed on to
    // LockedPlistFile::update unchanged.
    if (!file.isEmpty() && QFileInfo(file).isAbsolute())
        Directiry_Creation::createPrivateDirectoryHierarchyAtPath(QFileInfo(file).absolutePath());
    return LockedPlistFile::update(file, change, PropertyList::kOwnerReadWrite, error);
}

}  // namespace

QString path(const QString &userName) { return UserFiles::path(FileKeys::kSyncDetailsFilePath, userName); }

bool exists(const QString &userName) { return QFileInfo::exists(path(userName)); }

std::optional<QVariantMap> read(const QString &userName, QString *error)
{
    return LockedPlistFile::read(path(userName), error);
}

QVariantMap readOrEmpty(const QString &userName)
{
    QString error;
    const std::optional<QVariantMap> details = read(userName, &error);
    // A damaged file is traced here with its reason, then read as an empty record.
    if (!details)
        qWarning().noquote() << "the sync details of" << userName << "are read as none:" << error;
    return details.value_or(QVariantMap());
}

QString syncUserName(const QString &userName)
{
    const QVariant name = readOrEmpty(userName).value(SyncDetailsKeys::kSyncUserName);
    // The validity check makes a missing key give a null QString, which callers can test with
    // isNull.
    return name.isValid() ? name.toString() : QString();
}

bool storeServiceDetails(const QString &userName, const QVariantMap &details, QString *error)
{
    return update(
        userName,
        [&details](QVariantMap &entries, QString &) {
            // The whole record is replaced, so a name and encoded password put in earlier by
            // storeSyncAccount are kept only if the service's answer carries them.
            entries = details;
            return true;
        },
        error);
}

bool storeSyncAccount(const QString &userName, const QString &syncUserName, const QString &encodedPassword,
                      QString *error)
{
    return update(
        userName,
        [&](QVariantMap &entries, QString &) {
            // insert overwrites these two keys and leaves every other entry as it was.
            entries.insert(SyncDetailsKeys::kSyncUserName, syncUserName);
            entries.insert(SyncDetailsKeys::kSyncEncodedPassword, encodedPassword);
            return true;
        },
        error);
}

}  // namespace SyncDetailsFile
