#pragma once

#include <QString>
#include <QStringList>

// The names of what the engine keeps on a backup drive about its users, which the
// client looks up there too. The engine and the client both use this module.
namespace EngineDriveNames {

// The brand folders "<volume>/TarnixVidezud" and "<volume>/QuellonVidezud" that
// hold the user folders of a drive, one for each brand of the client.
inline const QString kTarnixBrandFolder = QStringLiteral("TarnixVidezud");
inline const QString kQuellonBrandFolder = QStringLiteral("QuellonVidezud");
// Both of them.
QStringList brandFolders();

// The engine's account record of a user, in the user folder: ".txruvo-account-<user>"
// (the user's name in lower case, percent-encoded, as in every such name).
QString accountRecordName(const QString &user);
// The engine's note in a user folder that it holds a user's data: ".txruvo-folder-<user>".
QString folderNoteName(const QString &user);

}  // namespace EngineDriveNames
