/*
 * Finds where a user's account records lie: beside the index folder when one is given, else on
 * each mounted volume.
 */
#include "common/volumes/AccountRecordPaths.h"

#include "common/files/IndexFolderPlace.h"
#include "common/volumes/DriveFolders.h"
#include "platform/EngineDriveNames.h"
#include "platform/PathRoots.h"

#include <QDir>
#include <QFileInfo>

namespace AccountRecordPaths {

QStringList of(const QString &user, const QString &indexFolder)
{
    const QString name = EngineDriveNames::accountRecordName(user);
    if (!indexFolder.isEmpty()) {
        const QString shared = IndexFolderPlace::sharedFolderOf(indexFolder);
        // The record sits beside the shared folder when the index folder has one, else beside the
        // index folder itself, so index "/v/B/u/idx" gives "/v/B/u/<record>".
        return {QFileInfo(shared.isEmpty() ? indexFolder : shared).path() + u'/' + name};
    }
    QStringList records;
    const QDir volumes(PathRoots::volumesRoot());
    // Volumes are listed by name, so the records come in that order, and only records that exist
    // are kept.
    for (const QString &volume : volumes.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString record =
            volumes.filePath(volume) + u'/' + DriveFolders::brandFolderName() + u'/' + user + u'/' + name;
        if (QFileInfo::exists(record))
            records.append(record);
    }
    return records;
}

}  // namespace AccountRecordPaths
