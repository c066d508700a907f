#include "txruvo/drive/VersionShelf.h"

#include "txruvo/drive/Markers.h"
#include "txruvo/run/CommandLine.h"
#include "txruvo/run/Posix.h"

#include "platform/StoredItemNames.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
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
    return folderMayHaveVersions(Posix::parentOf(relativePath)) ? slotsInUse(relativePath) : 0;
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
                         const std::function<QString()> &markerDraft) const
{
    if (folderMayHaveVersions(Posix::parentOf(relativePath)))
        dropUnreadableSlots(relativePath);
    int used = count(relativePath);
    // A run killed after it linked the item into its slot, before its copy was named, left the
    // item shelved already: linked again it would be two versions. Its marker version is written
    // where that run died before it.
    if (used > 0 && isTheItem(relativePath, used)) {
        const QString markerVersion = mLayout.markerVersionPath(relativePath, used);
        if (!Posix::exists(markerVersion))
            Markers::writeVersion(markerVersion, markerContent, markerDraft);
        return used;
    }
    if (used == DriveLayout::kMaxVersions) {
        if (!makeRoom(relativePath))
            return -1;
        used = DriveLayout::kMaxVersions - 1;
    }
    const int slot = used + 1;
    const QString versionPath = mLayout.versionPath(relativePath, slot);
    if (!Posix::makeFolders(Posix::parentOf(versionPath)))
        return -1;
    {
        QMutexLocker locker(&mLock);
        mFoldersWithVersions.insert(Posix::parentOf(relativePath), true);
    }
    if (!Posix::linkOrMove(mLayout.itemPath(relativePath), versionPath))
        return -1;
    Markers::writeVersion(mLayout.markerVersionPath(relativePath, slot), markerContent, markerDraft);
    return slot;
}

bool VersionShelf::isTheItem(const QString &relativePath, int slot) const
{
    struct stat item
    {};
    struct stat version
    {};
    return Posix::lstatPath(mLayout.itemPath(relativePath), &item) &&
           Posix::lstatPath(mLayout.versionPath(relativePath, slot), &version) && item.st_dev == version.st_dev &&
           item.st_ino == version.st_ino;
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
        const QString from = mLayout.versionPath(relativePath, slot);
        if (Posix::exists(from) &&
            std::rename(Posix::native(from).constData(),
                        Posix::native(mLayout.versionPath(relativePath, slot - 1)).constData()) != 0)
            return false;
        std::rename(Posix::native(mLayout.markerVersionPath(relativePath, slot)).constData(),
                    Posix::native(mLayout.markerVersionPath(relativePath, slot - 1)).constData());
    }
    return true;
}
