/*
 * Reads a user's backup mode and sync details. The details file's path comes from a localized
 * template filled with the user name, then standardized, and the file is read as a property list;
 * getSyncUserName takes one key from that.
 */
#include "common/utility/QLUtility.h"

#include "common/account/BackupModeFile.h"
#include "common/account/SyncDetailsKeys.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "platform/PathStandardizer.h"
#include "platform/PathTemplate.h"
#include "platform/PropertyList.h"

#include <QFile>

bool QLUtility::isAppInBackupMode(const QString &userName) { return BackupModeFile::isAppInBackupMode(userName); }

QVariantMap QLUtility::syncUserDetails(const QString &userName)
{
    const QString path = PathStandardizer::standardizePath(
        PathTemplate::fillTemplate(QLLocalizedString(FileKeys::kSyncDetailsFilePath), {userName}));
    // A missing file gives an empty map, so getSyncUserName then returns an empty string.
    return QFile::exists(path) ? PropertyList::readDictionary(path) : QVariantMap();
}

QString QLUtility::getSyncUserName(const QString &userName)
{
    const QVariant name = syncUserDetails(userName).value(SyncDetailsKeys::kSyncUserName);
    return name.isValid() ? name.toString() : QString();
}
