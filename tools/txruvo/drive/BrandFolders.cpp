/*
 * Builds brand folder paths: every volume under the volumes root paired with each brand folder
 * name, whether present or not, and for a data root, the nearest folder above it named like a
 * brand folder and the user folder just below that.
 */
#include "txruvo/drive/BrandFolders.h"

#include "txruvo/run/CommandLine.h"

#include "platform/EngineDriveNames.h"
#include "platform/PathRoots.h"

#include <QDir>

namespace BrandFolders {

QStringList onMountedDrives()
{
    QStringList folders;
    const QDir volumes(PathRoots::volumesRoot());
    for (const QString &volume : volumes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString &name : EngineDriveNames::brandFolders())
            folders << volumes.filePath(volume + u'/' + name);
    }
    return folders;
}

std::optional<QString> above(const QString &dataRoot)
{
    QString folder = folderPath(dataRoot);
    while (folder.size() > 1) {
        // Drops the last part on each pass, keeping at least "/": for "/V/d/B/u/r", the passes
        // give "/V/d/B/u" and then "/V/d/B", which matches if "B" is a brand name. The data root
        // itself is never tested, and the loop ends once "/" is reached.
        folder = folder.left(std::max<qsizetype>(folder.lastIndexOf(u'/'), 1));
        if (EngineDriveNames::brandFolders().contains(folder.mid(folder.lastIndexOf(u'/') + 1)))
            return folder;
    }
    return std::nullopt;
}

std::optional<UserFolder> userFolderOf(const QString &dataRoot)
{
    const std::optional<QString> brandFolder = above(dataRoot);
    if (!brandFolder)
        return std::nullopt;
    // The user folder's name is the first part below the brand folder: "/V/d/B/u/r" under "/V/d/B"
    // gives "u".
    return UserFolder{*brandFolder, folderPath(dataRoot).mid(brandFolder->size() + 1).section(u'/', 0, 0)};
}

}  // namespace BrandFolders
