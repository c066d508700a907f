/*
 * Maps user paths to stored paths under a computer folder, and builds the paths of an item's
 * companions: markers, thumbnail files, image attributes, versions and temporary copies. The
 * version folder is found once, at construction. Its name is passed to StoredItemNames when
 * versions are kept.
 */
#include "txruvo/drive/DriveLayout.h"

#include "txruvo/run/CommandLine.h"
#include "txruvo/run/Posix.h"

#include "platform/StoredItemNames.h"
#include "platform/ThumbnailSuffixes.h"

#include <QAtomicInt>

#include <unistd.h>

namespace {

// "<UserName>.ver" beside the computer's items, UserName being the name of
// the computer folder's parent. An existing folder that differs only in case
// is used as it is, since the client may have made it with either case.
QString findVersionFolder(const QString &computerFolder)
{
    const QString wanted = StoredItemNames::versionFolderName(Posix::fileName(Posix::parentOf(computerFolder)));
    struct stat status
    {};
    // Found in exact spelling by one lstat, and the folder is listed only when that fails.
    if (Posix::lstatPath(joinPath(computerFolder, wanted), &status))
        return joinPath(computerFolder, wanted);  // the common case, without listing the folder
    // Listed with the C library: Qt's folder classes cost a short run more
    // to set up than the listing itself.
    for (const QString &name : Posix::namesIn(computerFolder)) {
        const QString path = joinPath(computerFolder, name);
        // Only a folder matches: a file whose name differs only in case is passed over.
        if (name.compare(wanted, Qt::CaseInsensitive) == 0 && Posix::lstatPath(path, &status) &&
            S_ISDIR(status.st_mode))
            return path;
    }
    // With no match, the wanted spelling is returned even though nothing stands there.
    return joinPath(computerFolder, wanted);
}

}  // namespace

// mVersionFolder is built from the normalized mComputerFolder, so it relies on mComputerFolder
// being initialized first, which follows declaration order.
DriveLayout::DriveLayout(const QString &computerFolder, bool hasVersions)
    : mComputerFolder(folderPath(computerFolder))
    , mVersionFolder(hasVersions ? findVersionFolder(mComputerFolder) : QString())
{}

QString DriveLayout::mpc() const { return '/' + Posix::fileName(mComputerFolder); }

QString DriveLayout::storedPathOf(const QString &userPath) const
{
    // The version folder's name is passed when versions are kept, otherwise an empty string.
    return StoredItemNames::storedPath(userPath, hasVersions() ? Posix::fileName(mVersionFolder) : QString());
}

QString DriveLayout::storedNameOf(const QString &userName, bool atTop) const
{
    // Only a name at the top level is given the version folder's name.
    return StoredItemNames::storedName(userName, atTop && hasVersions() ? Posix::fileName(mVersionFolder) : QString());
}

QString DriveLayout::userPathOf(const QString &storedPath) const
{
    QStringList parts = storedPath.split('/');
    // Each part is converted on its own and joined with the same slashes.
    for (QString &part : parts)
        part = StoredItemNames::userName(part);
    return parts.join('/');
}

QString DriveLayout::itemPath(const QString &relativePath) const { return joinPath(mComputerFolder, relativePath); }

QString DriveLayout::markerPath(const QString &itemPath)
{
    return joinPath(Posix::parentOf(itemPath), StoredItemNames::markerName(Posix::fileName(itemPath)));
}

QString DriveLayout::imageAttributesPath(const QString &itemPath)
{
    return joinPath(Posix::parentOf(itemPath),
                    QLatin1String(kTemporaryPrefix) + QStringLiteral("imd_") + Posix::fileName(itemPath));
}

QStringList DriveLayout::companionPaths(const QString &itemPath)
{
    QStringList paths;
    // For each thumbnail suffix, both the thumbnail's path and its marker's path; the image
    // attributes path comes last.
    for (const QString &suffix : ThumbnailSuffixes::all())
        paths << itemPath + suffix << markerPath(itemPath + suffix);
    return paths << imageAttributesPath(itemPath);
}

QString DriveLayout::versionPath(const QString &relativePath, int version) const
{
    // Versions mirror the item's folder below the version folder: "/a/f", version 2, lies in
    // "<version folder>/a" under versionName("f", 2).
    return joinPath(joinPath(mVersionFolder, Posix::parentOf(relativePath)),
                    StoredItemNames::versionName(Posix::fileName(relativePath), version));
}

QString DriveLayout::markerVersionPath(const QString &relativePath, int version) const
{
    return joinPath(joinPath(mVersionFolder, Posix::parentOf(relativePath)),
                    StoredItemNames::markerVersionName(Posix::fileName(relativePath), version));
}

// Assumes itemPath starts with the computer folder: "<computer folder>/a/b" gives "/a/b".
QString DriveLayout::relativePathOf(const QString &itemPath) const { return itemPath.mid(mComputerFolder.size()); }

QString DriveLayout::temporaryPathIn(const QString &folder)
{
    // The process id separates runs, and the atomic counter separates calls across threads: pid
    // 4321 on its third call gives "<prefix>4321-2.part".
    static const qint64 processId = ::getpid();
    static QAtomicInt counter;
    return joinPath(folder, QStringLiteral("%1%2-%3.part")
                                .arg(QLatin1String(kTemporaryPrefix))
                                .arg(processId)
                                .arg(counter.fetchAndAddRelaxed(1)));
}
