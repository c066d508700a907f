#include "engine/controllers/ControllerTexts.h"

#include "common/files/IndexFolderPlace.h"
#include "common/volumes/DriveFolders.h"
#include "platform/EngineDriveNames.h"
#include "platform/PathRoots.h"

#include <QDir>
#include <QFileInfo>

namespace ControllerTexts {

QString keyRefusedText(const QString &verdict, bool keyToType)
{
    if (keyToType)
        return QStringLiteral("The private encryption key is not this account's: the engine refused it (%1). "
                              "Enter the account's own private key.")
            .arg(verdict);
    return QStringLiteral("The engine refused this account's key (%1). The account uses the default key, so there "
                          "is no key to enter: its backups on this drive were made under another key. Choose another "
                          "backup drive, or contact support.")
        .arg(verdict);
}

QStringList accountRecordPaths(const QString &user, const QString &indexFolder)
{
    const QString name = EngineDriveNames::accountRecordName(user);
    if (!indexFolder.isEmpty()) {
        const QString shared = IndexFolderPlace::sharedFolderOf(indexFolder);
        return {QFileInfo(shared.isEmpty() ? indexFolder : shared).path() + u'/' + name};
    }
    QStringList records;
    const QDir volumes(PathRoots::volumesRoot());
    for (const QString &volume : volumes.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString record =
            volumes.filePath(volume) + u'/' + DriveFolders::brandFolderName() + u'/' + user + u'/' + name;
        if (QFileInfo::exists(record))
            records.append(record);
    }
    return records;
}

QString driveRecordText(const QStringList &recordPaths)
{
    const QString records =
        recordPaths.isEmpty() ? QStringLiteral("on the backup drive") : recordPaths.join(QStringLiteral(", "));
    return QStringLiteral("The backup drive's account record (%1) names another key than this account's, so the "
                          "engine refused to work with it. The account service confirmed your key, which is kept. The "
                          "record was written with another key, which on a drive that keeps no owners (FAT, exFAT) any "
                          "user of this computer can do. Remove the record, or choose another backup drive.")
        .arg(records);
}

QString passwordRefusedText(const QString &verdict)
{
    return QStringLiteral("This backup drive holds the backups of another account with the same user name: the "
                          "engine refused this account's password (%1). Choose another backup drive, or log in with "
                          "the account that made these backups.")
        .arg(verdict);
}

}  // namespace ControllerTexts
