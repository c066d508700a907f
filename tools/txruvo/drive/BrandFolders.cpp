#include "txruvo/drive/BrandFolders.h"

#include "txruvo/run/CommandLine.h"

#include "platform/PathRoots.h"

#include <QDir>
#include <QUrl>

namespace BrandFolders {

namespace {

const QStringList kNames = {QStringLiteral("TarnixVidezud"), QStringLiteral("QuellonVidezud")};

}  // namespace

QStringList onMountedDrives()
{
    QStringList folders;
    const QDir volumes(PathRoots::volumesRoot());
    for (const QString &volume : volumes.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString &name : kNames)
            folders << volumes.filePath(volume + u'/' + name);
    }
    return folders;
}

std::optional<QString> above(const QString &dataRoot)
{
    QString folder = folderPath(dataRoot);
    while (folder.size() > 1) {
        folder = folder.left(std::max<qsizetype>(folder.lastIndexOf(u'/'), 1));
        if (kNames.contains(folder.mid(folder.lastIndexOf(u'/') + 1)))
            return folder;
    }
    return std::nullopt;
}

std::optional<UserFolder> userFolderOf(const QString &dataRoot)
{
    const std::optional<QString> brandFolder = above(dataRoot);
    if (!brandFolder)
        return std::nullopt;
    return UserFolder{*brandFolder, folderPath(dataRoot).mid(brandFolder->size() + 1).section(u'/', 0, 0)};
}

QString userFileName(const QString &stem, const QString &user)
{
    return stem + QString::fromLatin1(QUrl::toPercentEncoding(user.toLower()));
}

}  // namespace BrandFolders
