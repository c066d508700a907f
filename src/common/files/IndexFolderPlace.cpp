#include "common/files/IndexFolderPlace.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace IndexFolderPlace {
namespace {

// Named by the user's id: the drive's file system knows its users by their ids.
QString privateName() { return QStringLiteral("uid-%1").arg(::geteuid()); }

}  // namespace

QString privateFolder(const QString &sharedFolder)
{
    return sharedFolder.isEmpty() ? QString() : QDir::cleanPath(sharedFolder) + u'/' + privateName();
}

QString sharedFolderOf(const QString &indexFolder)
{
    const QFileInfo folder(QDir::cleanPath(indexFolder));
    return !indexFolder.isEmpty() && folder.fileName() == privateName() ? folder.path() : QString();
}

}  // namespace IndexFolderPlace
