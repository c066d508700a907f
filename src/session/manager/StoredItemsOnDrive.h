#pragma once

#include "common/transfer/BackedUpFile.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The items the engines reported as stored (copied, or found already in sync)
// during one backup session, and, at its end, which of them are no longer on
// the drive: a folder of the drive emptied while the engines wrote takes them
// away though the folder itself stays. Each item is looked for as the engine
// names it on the drive (its names escaped as StoredItemNames tells), and a
// link is never followed: a stored link to nowhere is still stored.
class StoredItemsOnDrive
{
public:
    // dataRoot: the folder the engines store below (a computer folder in backup mode,
    // whose version folder is named after the folder above it).
    void reset(const QString &dataRoot, bool backupMode);
    // The drive's path of an item the engine reported by its path below the data
    // root ("/Users/ann/a.txt_.chk" -> "<data root>/Users/ann/a.txt_.chk_.usr").
    QString drivePathOf(const QString &pathBelowRoot) const;
    // An item stored at drivePath; an item noted twice counts once.
    void noteStored(const QString &drivePath, const BackedUpFile &file, bool inSync);

    struct Gone
    {
        qsizetype looked = 0;       // items looked for
        long copied = 0;            // gone of those the engines copied in this session
        long inSync = 0;            // gone of those they found in sync
        QList<BackedUpFile> files;  // each gone item, as the index was told of it
        // The topmost gone folder of each gone item, below the data root, by its
        // path with a "/" at the end (the index's rows below it go with it).
        QList<BackedUpFile> folders;
        long total() const { return copied + inSync; }
    };
    // One status call per noted item, folder by folder.
    Gone findGone() const;
    qsizetype count() const { return mItems.size(); }

private:
    struct Item;
    // The topmost folder of a gone item that is itself gone, if any; folders checked
    // before are not looked at again.
    std::optional<BackedUpFile> goneFolderOf(const Item &item, QSet<QString> &checkedFolders) const;

    struct Item
    {
        QString drivePath;
        BackedUpFile file;
        bool inSync = false;
    };

    QString mDataRoot;
    QString mVersionFolderName;
    QList<Item> mItems;
    QSet<QString> mNoted;  // drive paths of mItems
};
