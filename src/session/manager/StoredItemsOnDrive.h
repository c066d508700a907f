#pragma once

#include "common/transfer/BackedUpFile.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// The items the engines reported as stored (copied, or found already in sync)
// during one backup session, and, at its end, which of them are no longer on
// the drive: a folder of the drive emptied while the engines wrote takes them
// away though the folder itself stays. Items are noted by folder, as the
// engines report them one folder after the other, and each folder is read
// once at the end; each item is looked for under the name the engine gives it
// on the drive (its names escaped as StoredItemNames tells), and a link is
// never followed: a stored link to nowhere is still stored.
class StoredItemsOnDrive
{
public:
    // dataRoot: the folder the engines store below (a computer folder in backup mode,
    // whose version folder is named after the folder above it).
    void reset(const QString &dataRoot, bool backupMode);
    // The drive's path of an item the engine reported by its path below the data
    // root ("/Users/ann/a.txt_.chk" -> "<data root>/Users/ann/a.txt_.chk_.usr").
    // The folder's stored form is worked out once for the items of one folder in a row.
    QString drivePathOf(QStringView pathBelowRoot);
    // An item stored at its path below the data root, as the index was told of it (its
    // local path ends in the reported one); an item noted twice counts once.
    void noteStored(QStringView pathBelowRoot, const BackedUpFile &file, bool inSync);

    struct Gone
    {
        qsizetype looked = 0;       // items looked for
        long copied = 0;            // gone of those the engines copied in this session
        long inSync = 0;            // gone of those they found in sync
        QList<BackedUpFile> files;  // each gone item, by its paths as the index was told of it
        // The topmost gone folder of each gone item, below the data root, by its
        // path with a "/" at the end (the index's rows below it go with it).
        QList<BackedUpFile> folders;
        long total() const { return copied + inSync; }
    };
    // One read of each folder that holds noted items, a few folders at once.
    Gone findGone() const;
    bool isEmpty() const { return mFolders.isEmpty(); }

private:
    struct Item
    {
        QString name;  // as reported, below its folder
        bool inSync = false;
    };
    struct Folder
    {
        QString path;  // below the data root, as reported ("" for the data root itself)
        // What comes before the reported path in the local path of its items ("" in
        // backup mode, the sync root in sync mode), and whether the index knows them
        // by their path below the sync root too.
        QString localPrefix;
        bool relative = false;
        QList<Item> items;
    };
    // A gone item as the index knows it: its local path (and its path below the sync root).
    BackedUpFile fileOf(const Folder &folder, const Item &item) const;
    // What one folder's read found: the items looked for, and the places of those gone.
    struct FolderLook
    {
        qsizetype looked = 0;
        QList<qsizetype> gone;
    };
    static constexpr qsizetype kLookThreads = 4;
    static constexpr qsizetype kFoldersPerThread = 8;  // fewer folders are read on fewer threads
    FolderLook lookInto(const Folder &folder) const;
    QString storedNameIn(const Folder &folder, const Item &item) const;
    QString storedFolderOf(const QString &folderBelowRoot) const;
    // The topmost folder of a gone item that is itself gone, if any; folders checked
    // before are not looked at again.
    std::optional<BackedUpFile> goneFolderOf(const QString &drivePath, const BackedUpFile &file,
                                             QSet<QString> &checkedFolders) const;

    QString mDataRoot;
    QString mVersionFolderName;
    QList<Folder> mFolders;
    QString mChosenComputerFolder;           // the session's, as its items were reported with it
    QHash<QString, qsizetype> mFolderIndex;  // folder path -> its place in mFolders
    qsizetype mLastFolder = -1;              // the folder the last item was noted in
    QString mLastStoredFolder;               // drivePathOf's: the folder below the root and its drive path
    QString mLastDriveFolder;
};
