/*
 * Derives every session-log path from one absolute root kept clean in mPath. It creates folders
 * private to the user and tells whether a path lies inside the root by comparing canonical
 * parents.
 */
#include "common/logging/SessionLogsFolder.h"

#include "common/files/TXSupportFileManager.h"
#include "platform/DateFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

SessionLogsFolder::SessionLogsFolder(const QString &path)
    : mPath(QFileInfo(path).isAbsolute() ? QDir::cleanPath(path) : QString())
{}

SessionLogsFolder SessionLogsFolder::fromApplicationFiles()
{
    return SessionLogsFolder(
        TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::SessionLogsFolderPath));
}

QString SessionLogsFolder::newSessionLogPath(const QString &operation, const QDateTime &startTime) const
{
    const QString folder = subfolder(operation);
    // The result of ensureFolder is not checked; the path is returned either way.
    ensureFolder(folder);
    return within(folder, DateFormat::format(startTime, QStringLiteral("LL-dd-yyyy-HH-mm-ss")));
}

bool SessionLogsFolder::contains(const QString &path) const
{
    const QFileInfo item(path);
    if (mPath.isEmpty() || item.isRelative() || item.fileName().isEmpty() || item.fileName() == "." ||
        item.fileName() == "..")
        return false;
    // The item itself is not resolved: a link inside the folder is removed as a link.
    const QString parent = QFileInfo(item.absolutePath()).canonicalFilePath();
    const QString folder = QFileInfo(mPath).canonicalFilePath();
    // The added '/' keeps "/logs2" from counting as inside "/logs"; a parent or folder that does
    // not exist canonicalizes to empty and answers false.
    return !parent.isEmpty() && !folder.isEmpty() && (parent == folder || parent.startsWith(folder + '/'));
}

bool SessionLogsFolder::ensureFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    QStringList missing;
    // Example: for "/a/b/c" with only "/a" present, missing becomes "/a/b", "/a/b/c", created in
    // that order. The root ends the walk as its own parent, and mkdir failures are judged only by
    // the final isDir.
    for (QString folder = QDir::cleanPath(path); !QFileInfo::exists(folder); folder = QFileInfo(folder).path()) {
        missing.prepend(folder);
        if (folder == QFileInfo(folder).path())
            break;
    }
    for (const QString &folder : missing)
        ::mkdir(QFile::encodeName(folder).constData(), S_IRWXU);
    return QFileInfo(path).isDir();
}
