/*
 * Walks the stored tree with POSIX listings and status calls that never follow links.
 * forEachFolder keeps a stack of folders still to visit: each folder is visited before its
 * subfolders are listed, and bookkeeping folders and the version folder are skipped. itemsOf lists
 * the regular files and links of one folder. The static helpers find computer folders by their
 * folder marker, and take an item's journal time and encoded name from its marker when it has one.
 */
#include "txruvo/drive/StoredTree.h"

#include "txruvo/drive/Markers.h"
#include "txruvo/run/CommandLine.h"
#include "txruvo/run/Posix.h"

#include "platform/JournalTime.h"
#include "platform/StoredItemNames.h"

#include <QDir>
#include <QFile>

#include <cstring>

#include <dirent.h>
#include <fcntl.h>

namespace {

// Each entry of a folder as its listing tells it, "." and ".." left out, with the listing's descriptor.
template <typename Visit>
void forEachListed(const QString &folder, const Visit &visit)
{
    DIR *listing = ::opendir(Posix::native(folder).constData());
    if (!listing)
        return;
    // A folder that cannot be opened yields nothing and reports no error. readdir returning null,
    // whether at the end or on an error, stops the loop.
    while (const dirent *entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            visit(::dirfd(listing), *entry);
    }
    ::closedir(listing);
}

// The entries of a folder with their status.
template <typename Visit>
void forEachEntry(const QString &folder, const Visit &visit)
{
    forEachListed(folder, [&](int listingFd, const dirent &entry) {
        struct stat status
        {};
        // An entry that vanishes, or cannot be statted, between the listing and fstatat is skipped
        // silently.
        if (::fstatat(listingFd, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0)
            visit(QFile::decodeName(entry.d_name), status);
    });
}

// The names of the folders in a folder (links not followed). The listing's
// entry types tell most of them: a walk that only looks for folders costs no
// status call for each item and marker (a restore walks the whole tree).
template <typename Visit>
void forEachSubfolder(const QString &folder, const Visit &visit)
{
    forEachListed(folder, [&](int listingFd, const dirent &entry) {
        bool isFolder = entry.d_type == DT_DIR;
        // Only on file systems that report DT_UNKNOWN is a status call spent. A link to a folder
        // reports DT_LNK and is never taken.
        if (entry.d_type == DT_UNKNOWN) {
            struct stat status
            {};
            isFolder = ::fstatat(listingFd, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
        }
        if (isFolder)
            visit(QFile::decodeName(entry.d_name));
    });
}

}  // namespace

StoredTree::StoredTree(const DriveLayout &layout)
    : mLayout(layout)
{}

void StoredTree::forEachFolder(const std::function<void(const QString &folder)> &visit) const
{
    QStringList pending = {mLayout.computerFolder()};
    while (!pending.isEmpty()) {
        // takeLast makes the walk depth-first, and the last subfolder listed is visited first.
        const QString folder = pending.takeLast();
        visit(folder);
        forEachSubfolder(folder, [&](const QString &name) {
            const QString child = joinPath(folder, name);
            if (!StoredItemNames::isBookkeeping(name) && child != mLayout.versionFolder())
                pending << child;
        });
    }
}

QList<StoredTree::Item> StoredTree::itemsOf(const QString &folder) const
{
    QList<Item> items;
    forEachEntry(folder, [&](const QString &name, const struct stat &status) {
        if (isItem(status) && !StoredItemNames::isBookkeeping(name))
            items << Item{joinPath(folder, name), StoredItemNames::userName(name), status};
    });
    return items;
}

QStringList StoredTree::computerFoldersIn(const QString &dataRoot)
{
    // A data root that carries a folder marker is the only computer folder, and its contents are
    // not looked at.
    if (Markers::readFolderId(dataRoot))
        return {dataRoot};
    QStringList folders;
    const QStringList names =
        QDir(dataRoot).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QString folder = joinPath(dataRoot, name);
        struct stat status
        {};
        // Only real folders count, since lstat does not follow a link. Of those, only folders with
        // a readable folder marker are kept, in name order.
        if (Posix::lstatPath(folder, &status) && S_ISDIR(status.st_mode) && Markers::readFolderId(folder))
            folders << folder;
    }
    return folders;
}

QString StoredTree::journalTime(const struct stat &storedCopy, const std::optional<Markers::ItemRecord> &marker)
{
    const std::optional<struct timespec> sourceTime = Markers::sourceTimeOf(storedCopy, marker);
    // Without a source time, the stored copy's own modification seconds are used. Nanoseconds are
    // dropped in both cases.
    return JournalTime::of(sourceTime ? sourceTime->tv_sec : storedCopy.st_mtime);
}

QString StoredTree::encNameOf(const Item &item, const std::optional<Markers::ItemRecord> &marker)
{
    // With no marker, the encoding of the user name is used.
    return marker ? marker->encName : Markers::encodeName(item.userName);
}
