#include "platform/EngineDriveNames.h"

#include <QUrl>

namespace EngineDriveNames {

namespace {

// "<stem><user>": the name of a file the engine keeps about one user of the drive.
QString userFileName(const QString &stem, const QString &user)
{
    return stem + QString::fromLatin1(QUrl::toPercentEncoding(user.toLower()));
}

}  // namespace

QStringList brandFolders() { return {kTarnixBrandFolder, kQuellonBrandFolder}; }

QString accountRecordName(const QString &user) { return userFileName(QStringLiteral(".txruvo-account-"), user); }

QString folderNoteName(const QString &user) { return userFileName(QStringLiteral(".txruvo-folder-"), user); }

}  // namespace EngineDriveNames
