#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The folders "<volume>/TarnixVidezud" and "<volume>/QuellonVidezud" that
// hold the user folders of a drive, one for each brand of the client.
namespace BrandFolders {

// Every brand folder on the mounted drives, whether it exists or not.
QStringList onMountedDrives();
// The brand folder a data root lies in (the nearest folder above it named
// like one); none for a data root outside them.
std::optional<QString> above(const QString &dataRoot);
// "<brand folder>/<stem><user>": a file the engine keeps about one user of the
// drive, beside the user folders (the user's name in lower case, percent-encoded).
QString userFile(const QString &brandFolder, const QString &stem, const QString &user);

}  // namespace BrandFolders
