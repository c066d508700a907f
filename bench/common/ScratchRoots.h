#pragma once

// Moves every root the program writes below (home, XDG folders, support root, volumes) into a
// benchmark's scratch folder, each private to the user, with the build's resources and the
// drives as plain folders.

#include <QDir>
#include <QFile>
#include <QString>

namespace ScratchRoots {

inline void enter(const QString &scratchFolder, const char *resources)
{
    for (const char *root : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                             "TX_SUPPORT_ROOT", "TX_VOLUMES_ROOT"}) {
        const QString folder = scratchFolder + "/roots/" + root;
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(root, folder.toUtf8());
    }
    qputenv("TX_RESOURCES", resources);
    qputenv("TX_PLAIN_FOLDER_VOLUMES", "1");  // the bench's drive is a folder
}

}  // namespace ScratchRoots
