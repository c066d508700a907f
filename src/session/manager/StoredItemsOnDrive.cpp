/*
 * Records the items the engines report as stored, grouped by their folder below the data root, and
 * at a backup's end checks which of them are no longer on the drive. reset must run first, since
 * it sets the data root and the version folder name that every drive path is built from.
 * noteStored then appends items, reusing a folder's slot when the same folder comes back. findGone
 * reads each folder's directory once on up to kLookThreads threads, compares the items' stored
 * names against the names present, and for each gone item climbs upward to find the topmost folder
 * that vanished with it.
 */
#include "session/manager/StoredItemsOnDrive.h"

#include "platform/StoredItemNames.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace {

// Drops the last "/" and what follows ("/a/b/c" -> "/a/b"). A null path stays null, so a null
// relativePath stays null as it goes up.
QString folderOf(const QString &path) { return path.isNull() ? path : path.left(path.lastIndexOf(u'/')); }

// The names in a folder, read once; none when it is gone or cannot be read.
QSet<QString> namesIn(const QString &folder)
{
    QSet<QString> names;
    DIR *entries = ::opendir(QFile::encodeName(folder).constData());
    if (!entries)
        return names;
    // The set also holds "." and ".."; only real stored names are ever looked up in it.
    while (const dirent *entry = ::readdir(entries))
        names.insert(QFile::decodeName(entry->d_name));
    ::closedir(entries);
    return names;
}

}  // namespace

void StoredItemsOnDrive::reset(const QString &dataRoot, bool backupMode)
{
    mDataRoot = dataRoot;
    // "<volume>/TarnixVidezud/ann/Office" keeps its versions in "ann.ver"; sync mode keeps none.
    mVersionFolderName =
        backupMode ? StoredItemNames::versionFolderName(QFileInfo(QFileInfo(dataRoot).path()).fileName()) : QString();
    // The caches are cleared too: mLastDriveFolder becomes null, so drivePathOf cannot return a
    // path built on an earlier root.
    mFolders.clear();
    mChosenComputerFolder.clear();
    mFolderIndex.clear();
    mLastFolder = -1;
    mLastStoredFolder.clear();
    mLastDriveFolder.clear();
}

QString StoredItemsOnDrive::storedFolderOf(const QString &folderBelowRoot) const
{
    return mDataRoot + StoredItemNames::storedPath(folderBelowRoot, mVersionFolderName);
}

QString StoredItemsOnDrive::drivePathOf(QStringView pathBelowRoot)
{
    const qsizetype slash = pathBelowRoot.lastIndexOf(u'/');
    // An item right below the root may bear the version folder's name.
    if (slash <= 0)
        return mDataRoot + StoredItemNames::storedPath(pathBelowRoot.toString(), mVersionFolderName);
    const QStringView folder = pathBelowRoot.first(slash);
    // Consecutive items of one folder reuse the folder's drive path and escape only their own
    // name.
    if (folder != mLastStoredFolder || mLastDriveFolder.isNull()) {
        mLastStoredFolder = folder.toString();
        mLastDriveFolder = storedFolderOf(mLastStoredFolder);
    }
    return mLastDriveFolder + u'/' + StoredItemNames::storedName(pathBelowRoot.sliced(slash + 1).toString());
}

void StoredItemsOnDrive::noteStored(QStringView pathBelowRoot, const BackedUpFile &file, bool inSync)
{
    const qsizetype slash = pathBelowRoot.lastIndexOf(u'/');
    // "/a.txt" gives the folder "" (the data root); a path with no "/" gives a null view.
    const QStringView folder = slash < 0 ? QStringView() : pathBelowRoot.first(slash);
    // The same folder as the last item skips the hash lookup. A folder seen earlier gets its old
    // slot back, so its later items join it.
    if (mLastFolder < 0 || mFolders.at(mLastFolder).path != folder) {
        const QString path = folder.toString();
        const auto known = mFolderIndex.constFind(path);
        if (known != mFolderIndex.cend()) {
            mLastFolder = known.value();
        } else {
            mLastFolder = mFolders.size();
            mFolderIndex.insert(path, mLastFolder);
            // The local prefix is the local name minus the reported tail: "/sync/root/Docs/a.txt"
            // with "/Docs/a.txt" gives "/sync/root". It is clamped so that a longer reported path
            // gives "".
            mFolders.append({path,
                             file.filename.chopped(std::min(pathBelowRoot.size(), file.filename.size())),
                             !file.relativePath.isNull(),
                             {}});
            mChosenComputerFolder = file.chosenComputerFolder;
        }
    }
    // Duplicates are appended here and skipped when the folder is read.
    mFolders[mLastFolder].items.append({pathBelowRoot.sliced(slash + 1).toString(), inSync});
}

BackedUpFile StoredItemsOnDrive::fileOf(const Folder &folder, const Item &item) const
{
    BackedUpFile file;
    // The root folder's "" path gives "/name", the same form the engine reported.
    const QString pathBelowRoot = folder.path + u'/' + item.name;
    file.filename = folder.localPrefix + pathBelowRoot;
    if (folder.relative)
        file.relativePath = pathBelowRoot;
    file.chosenComputerFolder = mChosenComputerFolder;
    return file;
}

QString StoredItemsOnDrive::storedNameIn(const Folder &folder, const Item &item) const
{
    // An item right below the root may bear the version folder's name.
    return folder.path.isEmpty() ? StoredItemNames::storedPath(u'/' + item.name, mVersionFolderName).sliced(1)
                                 : StoredItemNames::storedName(item.name);
}

StoredItemsOnDrive::FolderLook StoredItemsOnDrive::lookInto(const Folder &folder) const
{
    FolderLook look;
    // A folder that is gone or unreadable gives an empty set, so every item in it counts as gone.
    const QSet<QString> present = namesIn(storedFolderOf(folder.path));
    QSet<QString> seen;
    seen.reserve(folder.items.size());
    for (qsizetype i = 0; i < folder.items.size(); ++i) {
        const Item &item = folder.items.at(i);
        const qsizetype before = seen.size();
        seen.insert(item.name);
        // If the set did not grow, the name was already looked for, so the duplicate counts as
        // neither looked nor gone.
        if (seen.size() == before)
            continue;
        ++look.looked;
        if (!present.contains(storedNameIn(folder, item)))
            look.gone << i;
    }
    return look;
}

StoredItemsOnDrive::Gone StoredItemsOnDrive::findGone() const
{
    // The folders are read on a few threads at once, each folder by one; what is
    // gone is then put together in the order the items were noted.
    std::vector<FolderLook> looks(size_t(mFolders.size()));
    // One thread per 8 folders, between 1 and 4: 3 folders use 1 thread, 20 use 2, 100 use 4.
    const qsizetype threads = std::clamp<qsizetype>(mFolders.size() / kFoldersPerThread, 1, kLookThreads);
    std::atomic<qsizetype> next = 0;
    const auto lookIntoFolders = [this, &looks, &next] {
        // Each index is taken from the atomic counter exactly once, so each slot of looks is
        // written by one thread only; the calling thread takes part as well.
        for (qsizetype i = next++; i < mFolders.size(); i = next++)
            looks[size_t(i)] = lookInto(mFolders.at(i));
    };
    std::vector<std::thread> helpers;
    for (qsizetype i = 1; i < threads; ++i)
        helpers.emplace_back(lookIntoFolders);
    lookIntoFolders();
    // All helpers are joined before looks is read.
    for (std::thread &helper : helpers)
        helper.join();

    Gone gone;
    // This set is shared by all gone items, so a folder is stat'ed at most once and a gone folder
    // that held many items is reported once.
    QSet<QString> checkedFolders;
    for (qsizetype f = 0; f < mFolders.size(); ++f) {
        const Folder &folder = mFolders.at(f);
        const FolderLook &look = looks[size_t(f)];
        gone.looked += look.looked;
        for (const qsizetype i : look.gone) {
            const Item &item = folder.items.at(i);
            ++(item.inSync ? gone.inSync : gone.copied);
            const BackedUpFile file = fileOf(folder, item);
            gone.files.append(file);
            // This is the same drive path that lookInto searched for.
            const QString drivePath = storedFolderOf(folder.path) + u'/' + storedNameIn(folder, item);
            if (std::optional<BackedUpFile> goneFolder = goneFolderOf(drivePath, file, checkedFolders))
                gone.folders.append(std::move(*goneFolder));
        }
    }
    return gone;
}

std::optional<BackedUpFile> StoredItemsOnDrive::goneFolderOf(const QString &itemDrivePath, const BackedUpFile &file,
                                                             QSet<QString> &checkedFolders) const
{
    // The drive's path and the local one end in the same names: they go up together.
    QString drivePath = itemDrivePath;
    BackedUpFile folder = file;
    bool found = false;
    for (;;) {
        drivePath = folderOf(drivePath);
        // The data root itself stays: a data root gone is a drive gone.
        if (drivePath.size() <= mDataRoot.size() || checkedFolders.contains(drivePath))
            break;
        checkedFolders.insert(drivePath);
        struct stat status
        {};
        // lstat does not follow a link. If the folder exists the climb ends; otherwise the local
        // paths go up one level in step with it.
        if (::lstat(QFile::encodeName(drivePath).constData(), &status) == 0)
            break;
        folder.filename = folderOf(folder.filename);
        folder.relativePath = folderOf(folder.relativePath);
        found = true;
    }
    if (!found)
        return std::nullopt;
    // "<root>/A/B/c" with A gone checks "<root>/A/B" and "<root>/A", then stops at the root, and
    // yields the local ".../A/".
    folder.filename += u'/';
    if (!folder.relativePath.isNull())
        folder.relativePath += u'/';
    return folder;
}
