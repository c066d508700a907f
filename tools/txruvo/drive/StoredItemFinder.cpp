/*
 * Finds a stored item from a folder identifier and an encoded name. The first find() walks every
 * stored folder once and maps each folder marker's identifier to that folder's path. Each call
 * then looks up the folder and searches only there: first at the name the encoded name decodes to,
 * then through every item's marker. unreadableMarker reads that map without building it.
 */
#include "txruvo/drive/StoredItemFinder.h"

#include "txruvo/drive/Markers.h"
#include "txruvo/run/CommandLine.h"
#include "txruvo/run/Posix.h"

#include "platform/StoredItemNames.h"

namespace {

bool isStoredItem(const QString &path)
{
    struct stat status
    {};
    return Posix::lstatPath(path, &status) && StoredTree::isItem(status);
}

// Whether the marker names the item; `record` gets what it holds.
bool markerNames(const QString &markerPath, const QString &encName, std::optional<Markers::ItemRecord> *record)
{
    *record = Markers::readItem(markerPath);
    return *record && (*record)->encName == encName;
}

}  // namespace

StoredItemFinder::StoredItemFinder(const DriveLayout &layout)
    : mTree(layout)
{}

std::optional<QString> StoredItemFinder::find(const QString &folderId, const QString &encName,
                                              std::optional<Markers::ItemRecord> *marker)
{
    // call_once makes concurrent first callers wait until the index is whole. Folders with no
    // readable identifier are left out, and a repeated identifier keeps the folder walked last.
    std::call_once(mIndexed, [this] {
        mTree.forEachFolder([this](const QString &folder) {
            if (std::optional<QString> id = Markers::readFolderId(folder))
                mFolders.insert(*id, folder);
        });
    });
    const auto folder = mFolders.constFind(folderId);
    if (folder == mFolders.cend())
        return std::nullopt;
    std::optional<Markers::ItemRecord> record;
    // When no `marker` is asked for, a local record takes its place, so findInFolder can always
    // write through the pointer.
    return findInFolder(folder.value(), encName, marker ? marker : &record);
}

std::optional<StoredItemFinder::UnreadableMarker> StoredItemFinder::unreadableMarker(const QString &folderId,
                                                                                     const QString &encName) const
{
    const auto folder = mFolders.constFind(folderId);
    const std::optional<QString> name = Markers::decodeName(encName);
    if (folder == mFolders.cend() || !name)
        return std::nullopt;
    const QString item = joinPath(folder.value(), StoredItemNames::storedName(*name));
    const QString markerPath = DriveLayout::markerPath(item);
    struct stat marker
    {};
    // Only an item at its stored name whose marker exists yet cannot be read qualifies. A readable
    // marker, or no marker at all, gives nothing.
    if (!isStoredItem(item) || !Posix::lstatPath(markerPath, &marker) || Markers::readItem(markerPath))
        return std::nullopt;
    return UnreadableMarker{item, markerPath, S_ISREG(marker.st_mode) && marker.st_size == 0};
}

std::optional<QString> StoredItemFinder::findInFolder(const QString &folder, const QString &encName,
                                                      std::optional<Markers::ItemRecord> *marker) const
{
    // Most items still carry the name they were stored under: one read of
    // the marker tells (a marker that cannot be read counts as none).
    if (const std::optional<QString> name = Markers::decodeName(encName)) {
        const QString item = joinPath(folder, StoredItemNames::storedName(*name));
        if (isStoredItem(item)) {
            const QString markerPath = DriveLayout::markerPath(item);
            // A marker that exists but names something else, or cannot be read, sends the search
            // on to the loop. Only a marker naming this item, or no marker at all, settles it
            // here.
            if (markerNames(markerPath, encName, marker) || (!*marker && !Posix::exists(markerPath)))
                return item;
        }
    }
    // Renamed since: its marker still names it.
    for (const StoredTree::Item &item : mTree.itemsOf(folder)) {
        // The first item in listing order whose marker names it wins, including the one rejected
        // above. When none does, the record is cleared, so the caller never gets the last marker
        // read.
        if (markerNames(DriveLayout::markerPath(item.path), encName, marker))
            return item.path;
    }
    *marker = std::nullopt;
    return std::nullopt;
}
