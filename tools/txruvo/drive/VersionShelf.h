#pragma once

#include "txruvo/drive/DriveLayout.h"
#include "txruvo/drive/Markers.h"

#include <QHash>
#include <QMutex>

#include <functional>
#include <optional>

// The earlier versions of stored items: slots 1 (oldest) to 5 (newest) of
// "<version folder>/<path>.qlvnNNN", each with its marker version. The
// current item is version (number of slots in use) + 1. Safe to use from
// several threads as long as each item is handled by one of them.
class VersionShelf
{
public:
    explicit VersionShelf(const DriveLayout &layout);

    // The highest slot in use, 0 for none. A slot whose marker version is empty or damaged is no
    // version: not counted at the top; nor is a top slot that holds the current item itself, which
    // a run killed before it named the new copy left (the item is listed once, as the item).
    int count(const QString &relativePath) const;
    // Whether the slot holds a version: its copy is there and its marker version, where there is
    // one, can be read (one that is missing leaves a whole copy that a rename put there).
    bool isVersion(const QString &relativePath, int slot) const;
    // The marker version of a slot whose copy is there but is no version: empty or damaged.
    std::optional<QString> unreadableMarkerVersion(const QString &relativePath, int slot) const;
    // count() of every item of a stored folder with versions, by the base
    // name of its versions (DriveLayout::versionBaseName of its stored name)
    // (items without versions are left out), from one listing of the
    // folder's versions: the items of a folder where some have versions
    // are not each looked up slot by slot.
    QHash<QString, int> slotsInFolder(const QString &relativeFolder) const;

    // The path (below the computer folder) under which the versions of the
    // stored item at itemPath lie: its own relative path, or, after a folder
    // above it was renamed on the drive, the path its marker says it was
    // backed up from.
    QString versionsPathOf(const QString &itemPath, const QString &relativePath) const;
    // The same, given what the item's marker holds (none: no readable marker).
    QString versionsPathOf(const QString &relativePath, const std::optional<Markers::ItemRecord> &marker) const;

    // Puts the current item (and its marker content) into the next slot,
    // dropping the oldest when all five are in use. The item itself stays at its name: the slot is
    // a second name of it, or a whole copy where the drive has no hard links, so that a run killed
    // before the new copy is named leaves the item where it was. Its marker version is named first,
    // so that no slot holds a copy with another version's marker. Returns the slots now in use, or
    // -1 with errno set.
    // `draft`: a fresh name of the run's own on the drive, where a marker version or a copy is
    // drafted before it is named.
    int shelve(const QString &relativePath, const QByteArray &markerContent,
               const std::function<QString()> &draft) const;

private:
    // Whether the version folder has this stored folder at all; asked once
    // per folder, since most items have no versions.
    bool folderMayHaveVersions(const QString &relativeFolder) const;
    // count() for an item whose folder may have versions.
    int slotsInUse(const QString &relativePath) const;
    // Removes the slots that are no versions, so that none is shifted down and kept as one.
    void dropUnreadableSlots(const QString &relativePath) const;
    // Ends the move down a run was killed in after the copy moved (moveDown): the marker version left
    // above, beside no copy, goes to the copy below it that has none.
    void finishHalfMoves(const QString &relativePath) const;
    // Frees the top slot: the versions above the lowest free slot move down one; with none free,
    // the oldest is dropped.
    bool makeRoom(const QString &relativePath) const;
    // Moves the version in slot `from` (copy and marker version) down to slot `from` - 1, replacing
    // what is there: the marker there goes first, its own goes last, so that at every step each
    // copy keeps its own marker version or none.
    bool moveDown(const QString &relativePath, int from) const;
    // Whether the slot holds the current item itself: a hard link to it, or (on a drive without
    // them) a copy with the same size, time and bytes.
    bool isTheItem(const QString &relativePath, int slot) const;
    // Puts a whole copy of the item at the free slot: a hard link, or a copy drafted at `draft` and
    // renamed in without replacing.
    bool placeItemAt(const QString &relativePath, int slot, const std::function<QString()> &draft) const;
    // The lowest slot without a copy, 0 when all are in use.
    int lowestFreeSlot(const QString &relativePath) const;

    const DriveLayout &mLayout;
    mutable QMutex mLock;
    mutable QHash<QString, bool> mFoldersWithVersions;
};
