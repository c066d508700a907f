/*
 * Builds the paths of a backup destination from the drive name down to the computer folder. Each
 * step returns an empty string when a name it needs is missing, so a caller can test only the
 * final result. The writability check climbs to the nearest folder that exists.
 */
#include "client/common/destination/BackupDestination.h"

#include "common/account/User.h"
#include "common/texts/Brand.h"
#include "common/texts/FileKeys.h"
#include "common/utility/QLUtility.h"
#include "common/volumes/DriveFolders.h"
#include "platform/PathRoots.h"
#include "platform/PathStandardizer.h"

#include <QFileInfo>

namespace {

// The first brand's sync mode keeps its data in the sync user's folder, without computer folders.
bool isTarnixSync(bool backupMode) { return Brand::isTarnix() && !backupMode; }

}  // namespace

namespace BackupDestination {

QString volumePath(const QString &volumeName)
{
    return volumeName.isEmpty() ? QString() : PathRoots::volumesRoot() + '/' + volumeName;
}

bool isWritableDestination(const QString &destinationFolder)
{
    QFileInfo folder(destinationFolder);
    // Climbs to the nearest existing ancestor and stops at the root, so the loop ends even when no
    // part of the path exists; e.g. for /V/a/b with only /V present, /V is checked.
    while (!folder.exists() && !folder.isRoot())
        folder.setFile(folder.absolutePath());
    return QLUtility::isWritableFileAtPath(folder.absoluteFilePath());
}

QString accountFolder(const QString &volumePath, const User &account, bool backupMode)
{
    const QString user = isTarnixSync(backupMode) ? account.mSyncUserName() : account.filesUserName();
    if (volumePath.isEmpty() || user.isEmpty())
        return {};
    return PathStandardizer::standardizePath(volumePath + '/' + DriveFolders::brandFolderName() + '/' + user);
}

QString destinationFolder(const QString &volumePath, const User &account, const QString &computerFolder,
                          bool backupMode)
{
    const QString root = accountFolder(volumePath, account, backupMode);
    // In this sync mode the account folder is itself the data root, so the computer folder is
    // ignored, even when it is empty.
    if (isTarnixSync(backupMode))
        return root;
    // A computer folder shorter than two characters cannot hold "/" plus a name, so "" or "/"
    // alone gives no root.
    if (root.isEmpty() || computerFolder.size() < 2)
        return {};
    return PathStandardizer::standardizePath(root + '/' + computerFolder);
}

}  // namespace BackupDestination
