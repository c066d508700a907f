#include "txruvo/drive/VersionShelf.h"

#include "txruvo/drive/Markers.h"
#include "txruvo/run/CommandLine.h"
#include "txruvo/run/Posix.h"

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

int VersionShelf::shelve(const QString &relativePath, const QByteArray &markerContent, bool keepItem,
                         const std::function<QString()> &markerDraft) const
{
    if (folderMayHaveVersions(Posix::parentOf(relativePath)))
        dropUnreadableSlots(relativePath);
    int used = count(relativePath);
    if (used == DriveLayout::kMaxVersions) {
        if (!(keepItem ? makeRoomInPlace(relativePath) : makeRoom(relativePath)))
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
    const QString itemPath = mLayout.itemPath(relativePath);
    // A copy written into its slot is no version until its marker version is written after it.
    const QString markerVersion = mLayout.markerVersionPath(relativePath, slot);
    if (keepItem && !Posix::writeSmall(markerVersion, {}))
        return -1;
    if (!(keepItem ? copyItem(itemPath, versionPath, used == DriveLayout::kMaxVersions - 1)
                   : Posix::linkOrMove(itemPath, versionPath)))
        return -1;
    Markers::writeVersion(markerVersion, markerContent, markerDraft);
    return slot;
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

bool VersionShelf::makeRoomInPlace(const QString &relativePath) const
{
    for (int slot = std::max(lowestFreeSlot(relativePath) + 1, 2); slot <= DriveLayout::kMaxVersions; ++slot) {
        const QString from = mLayout.versionPath(relativePath, slot);
        if (!Posix::exists(from))
            continue;
        // The slot below is torn until its copy is whole: its marker version vouches for nothing meanwhile.
        const QString lowerMarker = mLayout.markerVersionPath(relativePath, slot - 1);
        const std::optional<Markers::ItemRecord> marker =
            Markers::readItem(mLayout.markerVersionPath(relativePath, slot));
        if (!Posix::writeSmall(lowerMarker, {}) || !copyItem(from, mLayout.versionPath(relativePath, slot - 1), true))
            return false;
        if (marker)
            Posix::writeSmall(lowerMarker, Markers::itemContent(*marker));
    }
    return true;
}

bool VersionShelf::copyItem(const QString &from, const QString &to, bool replace)
{
    const UniqueFd source(::open(Posix::native(from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status
    {};
    if (!source.isValid() || ::fstat(source.get(), &status) != 0)
        return false;
    // Made at its name, never renamed there (see Drive::replacesInPlace); its marker version,
    // written after it, vouches for it.
    bool copied = false;
    bool made = false;
    {
        UniqueFd target(
            ::open(Posix::native(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        made = target.isValid();
        if (!made && errno == EEXIST && replace)
            target.reset(::open(Posix::native(to).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!target.isValid())
            return false;
        const struct timespec times[2] = {status.st_atim, status.st_mtim};
        copied = Posix::copyAll(source.get(), target.get()) && ::futimens(target.get(), times) == 0 &&
                 ::fsync(target.get()) == 0;
    }
    if (copied || !made)
        return copied;
    const int error = errno;
    ::unlink(Posix::native(to).constData());
    errno = error;
    return false;
}
