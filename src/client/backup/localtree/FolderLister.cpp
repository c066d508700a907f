/*
 * Reads the contents of one folder of the local tree on a thread pool and hands the result back to
 * the main thread as a FolderListing through the folderListed signal. list() counts the request in
 * a shared running counter. The worker then reads the folder, or the drives for the top level,
 * with readFolder, resting between batches and stopping early once the shared cancel flag is set.
 * Each item becomes a ListedEntry with its size and date already formatted, its exclusion flags
 * taken from the request and its link kind read without following the link. The entries are sorted
 * into the tree's sibling order before they are sent.
 */
#include "client/backup/localtree/FolderLister.h"

#include "client/common/tree/TreeViewNode.h"
#include "common/utility/QLUtility.h"
#include "platform/VolumeFacts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Formats seconds since the epoch in local time as month/day/year hours:minutes:seconds. struct tm
// counts months from 0 and years from 1900, hence the +1 and +1900: tm_mon 0 prints as month 01. A
// time that localtime_r cannot convert gives an empty string.
QString listingDate(time_t seconds)
{
    struct tm local
    {};
    if (!localtime_r(&seconds, &local))
        return {};
    char text[80];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return QString::fromLatin1(text);
}

using Link = TreeViewNode::Link;

// A link has no size of its own worth showing: its few bytes are not what the user sees.
ListedEntry entryFor(const QString &name, bool isDir, Link link, quint64 size, time_t modified)
{
    ListedEntry entry;
    entry.name = name;
    // isDir is false for any link, even one that leads to a folder; the link's kind is carried by
    // link alone.
    entry.isDir = isDir && link == Link::NotALink;
    entry.link = link;
    // Size column: empty for any link, "-" for a folder, otherwise the byte count formatted for
    // the outline.
    entry.sizeText = link != Link::NotALink ? QString()
                     : entry.isDir          ? QStringLiteral("-")
                                            : QLUtility::formatedFileSizeForOutlineView(double(size));
    entry.dateText = listingDate(modified);
    return entry;
}

ListedEntry entryFor(const QString &name, const QFileInfo &info)
{
    // QFileInfo::isDir follows a symbolic link, so a link to a folder yields ToFolder here, and
    // the folder flag passed on is then cleared by the overload above.
    const Link link = !info.isSymLink() ? Link::NotALink : info.isDir() ? Link::ToFolder : Link::ToFile;
    return entryFor(name, info.isDir(), link, quint64(info.size()), time_t(info.lastModified().toSecsSinceEpoch()));
}

// What the item of a folder is, read without following it; a link is followed once
// to learn whether it leads to a folder (a broken one counts as a link to a file).
Link linkOf(int folderFd, const char *name, const struct stat &item)
{
    // The item was read with AT_SYMLINK_NOFOLLOW, so a link itself shows up as S_ISLNK here.
    if (!S_ISLNK(item.st_mode))
        return Link::NotALink;
    struct stat target
    {};
    // Flags 0 make fstatat follow the link to its target.
    return ::fstatat(folderFd, name, &target, 0) == 0 && S_ISDIR(target.st_mode) ? Link::ToFolder : Link::ToFile;
}

// Rests between batches of entries, waking early when the listing is cancelled.
void rest(std::chrono::milliseconds pause, const std::atomic<bool> &cancelled)
{
    // Sleeps in slices of at most 20 ms and checks the flag between them, so a cancel is noticed
    // within one slice; a pause of 50 ms sleeps 20, then 20, then 10.
    constexpr std::chrono::milliseconds kSlice{20};
    for (auto left = pause; left.count() > 0 && !cancelled.load(); left -= kSlice)
        std::this_thread::sleep_for(std::min(left, kSlice));
}

// Lists the top level: the startup volume first, under its configured name, then each folder of
// the disk path that is not .DS_Store, does not carry the startup name and is not the startup
// volume itself, so the startup volume appears once.
QVector<ListedEntry> drives(const FolderLister::Request &request)
{
    const LocalVolumeLayout &layout = request.layout;
    QVector<ListedEntry> entries{entryFor(layout.startupName, QFileInfo(layout.startupRoot))};
    // Forced to a folder whatever entryFor decided, for example when the startup root is reached
    // through a link.
    entries.front().isDir = true;
    const QDir root(request.diskPath);
    // Hidden folders are included; only folders are taken, so files at the top level never show.
    for (const QFileInfo &info : root.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        if (info.fileName() == QLatin1String(".DS_Store") || info.fileName() == layout.startupName ||
            VolumeFacts::isStartupVolume(info.filePath()))
            continue;
        entries.append(entryFor(info.fileName(), info));
    }
    // Drives get only the user-exclusion flag; the hidden-by-default check that readFolder applies
    // to ordinary items is not made here.
    for (ListedEntry &entry : entries)
        entry.isUserExcluded = request.exclusions.isUserExcluded(request.folderPath + '/' + entry.name);
    return entries;
}

}  // namespace

FolderLister::FolderLister(std::chrono::milliseconds pause, QObject *parent)
    : QObject(parent)
    , mPause(pause)
{}

FolderLister::~FolderLister()
{
    // The cancel flag is set first so that running reads stop at their next item or rest slice;
    // waitForDone then blocks until every worker has returned.
    mCancelled->store(true);
    mPool.waitForDone();
}

void FolderLister::list(const Request &request)
{
    // After cancellation no new read starts, and the running count is not raised for it.
    if (isCancelled())
        return;
    ++*mRunning;
    // The counter and the cancel flag are shared pointers copied into the worker, and the request
    // is copied by value.
    mPool.start([this, request, cancelled = mCancelled, running = mRunning, pause = mPause] {
        FolderListing listing = readFolder(request, *cancelled, pause);
        // A listing counts as running until the main thread has its result.
        QMetaObject::invokeMethod(
            this,
            [this, listing, running] {
                --*running;
                emit folderListed(listing);
            },
            Qt::QueuedConnection);
    });
}

FolderListing FolderLister::readFolder(const Request &request, const std::atomic<bool> &cancelled,
                                       std::chrono::milliseconds pause)
{
    FolderListing listing;
    listing.folderPath = request.folderPath;
    listing.generation = request.generation;
    // A disk path that is no longer a folder ends the listing with folderGone set and no entries.
    if (!QFileInfo(request.diskPath).isDir()) {
        listing.folderGone = true;
        return listing;
    }
    if (request.listsDrives) {
        listing.entries = drives(request);
    } else {
        // The folder is read with the system calls directly: one stat per item, no more.
        DIR *folder = ::opendir(QFile::encodeName(request.diskPath).constData());
        if (!folder) {
            listing.folderGone = true;
            return listing;
        }
        // closedir runs on every return below, including the cancelled and folderGone ones.
        const auto closeFolder = qScopeGuard([folder] { ::closedir(folder); });
        struct stat folderInfo
        {};
        // The folder's own device number is kept so that each subfolder on another device can be
        // marked as a mount point.
        if (::fstat(::dirfd(folder), &folderInfo) != 0) {
            listing.folderGone = true;
            return listing;
        }
        int seen = 0;
        while (const dirent *item = ::readdir(folder)) {
            // Cancellation returns the entries read so far, flagged as cancelled.
            if (cancelled.load()) {
                listing.cancelled = true;
                return listing;
            }
            const QString name = QFile::decodeName(item->d_name);
            if (name == QLatin1String(".") || name == QLatin1String(".."))
                continue;
            // The count includes items that are skipped below as hidden or excluded, so a folder
            // of many hidden items still rests between batches.
            if (++seen % kEntriesPerListingPause == 0)
                rest(pause, cancelled);
            if (!request.showHidden && name.startsWith('.'))
                continue;
            const QString treePath = request.folderPath + '/' + name;
            // Items hidden by default are left out entirely, while user-excluded ones are listed
            // and only flagged.
            if (request.exclusions.isHiddenByDefault(treePath))
                continue;
            struct stat info
            {};
            // AT_SYMLINK_NOFOLLOW reads a link itself rather than its target, and AT_NO_AUTOMOUNT
            // keeps an automount point from being mounted merely by listing its parent.
            if (::fstatat(::dirfd(folder), item->d_name, &info, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) {
                // The item went while the folder was read; the folder itself may have gone too.
                if (!QFileInfo(request.diskPath).isDir()) {
                    listing.folderGone = true;
                    listing.entries.clear();
                    return listing;
                }
                continue;
            }
            ListedEntry entry = entryFor(name, S_ISDIR(info.st_mode), linkOf(::dirfd(folder), item->d_name, info),
                                         quint64(info.st_size), info.st_mtime);
            entry.isUserExcluded = request.exclusions.isUserExcluded(treePath);
            // A folder whose device differs from the listed folder's device is a mount point;
            // links never count, since isDir is false for them.
            entry.isMountPoint = entry.isDir && info.st_dev != folderInfo.st_dev;
            listing.entries.append(std::move(entry));
        }
    }
    // The drives are sorted here as well, so the startup entry put first in drives() ends wherever
    // isOrderedBefore places it.
    std::sort(listing.entries.begin(), listing.entries.end(), [](const ListedEntry &left, const ListedEntry &right) {
        return TreeViewNode::isOrderedBefore(left.name, left.isDir, right.name, right.isDir);
    });
    return listing;
}
