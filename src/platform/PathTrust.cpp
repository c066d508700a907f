/*
 * Walks the real location of a path from "/" down and returns the first component a user other
 * than root and this user could change, judging owners by OwnFile's rule. The stickiness of each
 * folder carries to the next step, so an entry in a sticky, shared folder is judged by its owner
 * instead of by the folder's write bits.
 */
#include "platform/PathTrust.h"

#include "platform/OwnFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

namespace PathTrust {

QString writableByOthers(const QString &path)
{
    // A path that does not exist or cannot be resolved is returned unexamined.
    const QString real = QFileInfo(path).canonicalFilePath();
    if (real.isEmpty())
        return path;
    const QStringList parts = real.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = QStringLiteral("/");
    bool aboveIsSticky = false;
    // Index -1 examines "/" itself before any component is added.
    for (qsizetype i = -1; i < parts.size(); ++i) {
        if (i >= 0)
            current = (i == 0 ? QString() : current) + QLatin1Char('/') + parts[i];
        struct stat info
        {};
        if (::lstat(QFile::encodeName(current).constData(), &info) != 0)
            return current;
        // In a sticky folder others may write, only the owner of an entry can rename or remove it.
        if (aboveIsSticky && !OwnFile::hasTrustedOwner(info))
            return QFileInfo(current).path();
        if (!OwnFile::hasTrustedOwner(info))
            return current;
        const bool othersWrite = info.st_mode & (S_IWGRP | S_IWOTH);
        aboveIsSticky = S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX);
        if (othersWrite && !aboveIsSticky)
            return current;
    }
    return {};
}

}  // namespace PathTrust
