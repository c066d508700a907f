#include "txruvo/drive/VersionShelf.h"

#include "txruvo/drive/Markers.h"
#include "txruvo/run/CommandLine.h"
#include "txruvo/run/Posix.h"

#include "platform/NoReplaceRename.h"
#include "platform/StoredItemNames.h"
#include "platform/UniqueFd.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

VersionShelf::VersionShelf(const DriveLayout &layout)
    : mLayout(layout)
{}

QString VersionShelf::versionsPathOf(const QString &itemPath, const QString &relativePath) const
{
    if (count(relativePath) > 0)
        return relativePath;
    return versionsPathOf(relativePath, Markers::readItem(DriveLayout::markerPath(itemPath)));
}

QString VersionShelf::versionsPathOf(const QString &relativePath,
                                     const std::optional<Markers::ItemRecord> &record) const
{
    if (count(relativePath) > 0)
        return relativePath;
    // A folder renamed on the drive leaves the versions under the path the
    // item was backed up from, which its marker keeps.
    if (record && !record->source.isEmpty()) {
        const QString backedUpFrom = mLayout.storedPathOf(foldSlashes('/' + record->source));
        if (count(backedUpFrom) > 0)
            return backedUpFrom;
    }
    return relativePath;
}

int VersionShelf::count(const QString &relativePath) const
{
    // The highest slot, not the first gap: a run killed while shifting
    // slots leaves a gap, and no later version may land on a used slot.
    if (!folderMayHaveVersions(Posix::parentOf(relativePath)))
        return 0;
    const int used = slotsInUse(relativePath);
    return used > 0 && isTheItem(relativePath, used) ? used - 1 : used;
}

int VersionShelf::slotsInUse(const QString &relativePath) const
{
    for (int slot = DriveLayout::kMaxVersions; slot >= 1; --slot) {
        if (isVersion(relativePath, slot))
            return slot;
    }
    return 0;
}

bool VersionShelf::isVersion(const QString &relativePath, int slot) const
{
    return Posix::exists(mLayout.versionPath(relativePath, slot)) && !unreadableMarkerVersion(relativePath, slot);
}

std::optional<QString> VersionShelf::unreadableMarkerVersion(const QString &relativePath, int slot) const
{
    const QString marker = mLayout.markerVersionPath(relativePath, slot);
    struct stat status
    {};
    if (!Posix::exists(mLayout.versionPath(relativePath, slot)) || !Posix::lstatPath(marker, &status) ||
        Markers::readItem(marker))
        return std::nullopt;
    return marker;
}

void VersionShelf::dropUnreadableSlots(const QString &relativePath) const
{
    for (int slot = 1; slot <= DriveLayout::kMaxVersions; ++slot) {
        // The copy first: a kill between the two leaves a marker version without a copy, no slot.
        if (unreadableMarkerVersion(relativePath, slot) &&
            ::unlink(Posix::native(mLayout.versionPath(relativePath, slot)).constData()) == 0)
            ::unlink(Posix::native(mLayout.markerVersionPath(relativePath, slot)).constData());
    }
}

void VersionShelf::finishHalfMoves(const QString &relativePath) const
{
    for (int slot = 2; slot <= DriveLayout::kMaxVersions; ++slot) {
        const QString marker = mLayout.markerVersionPath(relativePath, slot);
        const QString markerBelow = mLayout.markerVersionPath(relativePath, slot - 1);
        if (!Posix::exists(mLayout.versionPath(relativePath, slot)) && Posix::exists(marker) &&
            Posix::exists(mLayout.versionPath(relativePath, slot - 1)) && !Posix::exists(markerBelow))
            std::rename(Posix::native(marker).constData(), Posix::native(markerBelow).constData());
    }
}

int VersionShelf::lowestFreeSlot(const QString &relativePath) const
{
    for (int slot = 1; slot <= DriveLayout::kMaxVersions; ++slot) {
        if (!Posix::exists(mLayout.versionPath(relativePath, slot)))
            return slot;
    }
    return 0;
}

QHash<QString, int> VersionShelf::slotsInFolder(const QString &relativeFolder) const
{
    QHash<QString, int> slotsByName;
    if (!folderMayHaveVersions(relativeFolder))
        return slotsByName;
    DIR *folder = ::opendir(Posix::native(joinPath(mLayout.versionFolder(), relativeFolder)).constData());
    if (!folder)
        return slotsByName;
    while (const struct dirent *entry = ::readdir(folder)) {
        // A marker version counts for a name no item has.
        const auto version = StoredItemNames::versionSlotOf(QFile::decodeName(entry->d_name));
        if (version && version->slot <= DriveLayout::kMaxVersions) {
            int &highest = slotsByName[version->baseName];
            highest = std::max(highest, version->slot);
        }
    }
    ::closedir(folder);
    return slotsByName;
}

int VersionShelf::shelve(const QString &relativePath, const QByteArray &markerContent,
                         const std::function<QString()> &draft) const
{
    const QString versionFolder = Posix::parentOf(mLayout.versionPath(relativePath, 1));
    if (!Posix::makeFolders(versionFolder))
        return -1;
    {
        QMutexLocker locker(&mLock);
        mFoldersWithVersions.insert(Posix::parentOf(relativePath), true);
    }
    // The runs that shelve an item of this folder take turns: each slot is looked at, then taken.
    const UniqueFd folderLock = Posix::lockedFolder(versionFolder);
    if (!folderLock.isValid())
        return -1;
    dropUnreadableSlots(relativePath);
    finishHalfMoves(relativePath);
    int used = slotsInUse(relativePath);
    // A run killed after it put the item into its slot, before its copy was named, left the item
    // shelved already: put there again it would be two versions. Its marker version is written
    // where that run died before it.
    if (used > 0 && isTheItem(relativePath, used)) {
        const QString markerVersion = mLayout.markerVersionPath(relativePath, used);
        if (!Posix::exists(markerVersion))
            Markers::writeVersion(markerVersion, markerContent, draft);
        return used;
    }
    if (used == DriveLayout::kMaxVersions) {
        if (!makeRoom(relativePath))
            return -1;
        used = DriveLayout::kMaxVersions - 1;
    }
    const int slot = used + 1;
    if (!Markers::writeVersion(mLayout.markerVersionPath(relativePath, slot), markerContent, draft) ||
        !placeItemAt(relativePath, slot, draft))
        return -1;
    return slot;
}

bool VersionShelf::placeItemAt(const QString &relativePath, int slot, const std::function<QString()> &draft) const
{
    const QByteArray item = Posix::native(mLayout.itemPath(relativePath));
    const QByteArray version = Posix::native(mLayout.versionPath(relativePath, slot));
    if (::link(item.constData(), version.constData()) == 0)
        return true;
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK)
        return false;
    // No second name: the item is copied, and stays at its name until the new copy replaces it.
    const QString copy = draft();
    if (!Posix::duplicateFile(mLayout.itemPath(relativePath), copy))
        return false;
    if (NoReplaceRename::placeInLockedFolder(AT_FDCWD, Posix::native(copy), AT_FDCWD, version))
        return true;
    const int error = errno;
    ::unlink(Posix::native(copy).constData());
    errno = error;
    return false;
}

bool VersionShelf::isTheItem(const QString &relativePath, int slot) const
{
    const QString itemPath = mLayout.itemPath(relativePath);
    const QString versionPath = mLayout.versionPath(relativePath, slot);
    struct stat item
    {};
    struct stat version
    {};
    if (!Posix::lstatPath(itemPath, &item) || !Posix::lstatPath(versionPath, &version))
        return false;
    if (item.st_dev == version.st_dev && item.st_ino == version.st_ino)
        return true;
    // A copy made of the item keeps its size and time; its bytes tell. An earlier version has
    // another time, as each copy the engine names is given its source's.
    if (!S_ISREG(item.st_mode) || !S_ISREG(version.st_mode) || !Posix::sameContentStamp(item, version))
        return false;
    const UniqueFd itemFd(::open(Posix::native(itemPath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    const UniqueFd versionFd(::open(Posix::native(versionPath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return itemFd.isValid() && versionFd.isValid() && Posix::sameBytes(itemFd.get(), versionFd.get());
}

bool VersionShelf::folderMayHaveVersions(const QString &relativeFolder) const
{
    if (!mLayout.hasVersions())
        return false;
    QMutexLocker locker(&mLock);
    auto known = mFoldersWithVersions.find(relativeFolder);
    if (known == mFoldersWithVersions.end())
        known = mFoldersWithVersions.insert(relativeFolder,
                                            Posix::exists(joinPath(mLayout.versionFolder(), relativeFolder)));
    return known.value();
}

bool VersionShelf::makeRoom(const QString &relativePath) const
{
    // Each step is one rename, so a kill leaves every version whole.
    // With no slot free, slot 2 replaces the oldest.
    for (int slot = std::max(lowestFreeSlot(relativePath) + 1, 2); slot <= DriveLayout::kMaxVersions; ++slot) {
        if (Posix::exists(mLayout.versionPath(relativePath, slot)) && !moveDown(relativePath, slot))
            return false;
    }
    return true;
}

bool VersionShelf::moveDown(const QString &relativePath, int from) const
{
    const QByteArray markerBelow = Posix::native(mLayout.markerVersionPath(relativePath, from - 1));
    if (::unlink(markerBelow.constData()) != 0 && errno != ENOENT)
        return false;
    if (std::rename(Posix::native(mLayout.versionPath(relativePath, from)).constData(),
                    Posix::native(mLayout.versionPath(relativePath, from - 1)).constData()) != 0)
        return false;
    // A copy without its marker version is still a version, with its own time.
    const QByteArray marker = Posix::native(mLayout.markerVersionPath(relativePath, from));
    return std::rename(marker.constData(), markerBelow.constData()) == 0 || errno == ENOENT;
}
