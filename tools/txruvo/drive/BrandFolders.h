#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The brand folders (EngineDriveNames) that hold the user folders of a drive.
namespace BrandFolders {

// A user folder "<brand folder>/<name>".
struct UserFolder
{
    QString brandFolder;
    QString name;

    QString path() const { return brandFolder + u'/' + name; }
};

// Every brand folder on the mounted drives, whether it exists or not.
QStringList onMountedDrives();
// The brand folder a data root lies in (the nearest folder above it named
// like one); none for a data root outside them.
std::optional<QString> above(const QString &dataRoot);
// The user folder a data root is or lies in; none outside a brand folder.
std::optional<UserFolder> userFolderOf(const QString &dataRoot);

}  // namespace BrandFolders
