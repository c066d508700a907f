#include "session/manager/StoredItemsOnDrive.h"

#include "engine/controllers/StoredItemNames.h"
#include "session/enumeration/FolderByFolderStat.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

void StoredItemsOnDrive::reset(const QString &dataRoot, bool backupMode)
{
    mDataRoot = dataRoot;
    // "<volume>/TarnixVidezud/ann/Office" keeps its versions in "ann.ver"; sync mode keeps none.
    mVersionFolderName =
        backupMode ? QFileInfo(QFileInfo(dataRoot).path()).fileName() + QStringLiteral(".ver") : QString();
    mItems.clear();
    mNoted.clear();
}

QString StoredItemsOnDrive::drivePathOf(const QString &pathBelowRoot) const
{
    return mDataRoot + StoredItemNames::storedPath(pathBelowRoot, mVersionFolderName);
}

void StoredItemsOnDrive::noteStored(const QString &drivePath, const BackedUpFile &file, bool inSync)
{
    if (mNoted.contains(drivePath))
        return;
    mNoted.insert(drivePath);
    mItems.append({drivePath, file, inSync});
}

StoredItemsOnDrive::Gone StoredItemsOnDrive::findGone() const
{
    Gone gone;
    gone.looked = mItems.size();
    // The engines report the items of a folder one after the other: one folder look-up each.
    FolderByFolderStat folders;
    QSet<QString> checkedFolders;
    for (const Item &item : mItems) {
        struct stat status
        {};
        if (folders.lstat(item.drivePath, status))
            continue;
        ++(item.inSync ? gone.inSync : gone.copied);
        gone.files.append(item.file);
        if (std::optional<BackedUpFile> folder = goneFolderOf(item, checkedFolders))
            gone.folders.append(std::move(*folder));
    }
    return gone;
}

namespace {

QString folderOf(const QString &path) { return path.isNull() ? path : path.left(path.lastIndexOf(u'/')); }

}  // namespace

std::optional<BackedUpFile> StoredItemsOnDrive::goneFolderOf(const Item &item, QSet<QString> &checkedFolders) const
{
    // The drive's path and the local one end in the same names: they go up together.
    QString drivePath = item.drivePath;
    BackedUpFile folder = item.file;
    bool found = false;
    for (;;) {
        drivePath = folderOf(drivePath);
        // The data root itself stays: a data root gone is a drive gone.
        if (drivePath.size() <= mDataRoot.size() || checkedFolders.contains(drivePath))
            break;
        checkedFolders.insert(drivePath);
        struct stat status
        {};
        if (::lstat(QFile::encodeName(drivePath).constData(), &status) == 0)
            break;
        folder.filename = folderOf(folder.filename);
        folder.relativePath = folderOf(folder.relativePath);
        found = true;
    }
    if (!found)
        return std::nullopt;
    folder.filename += u'/';
    if (!folder.relativePath.isNull())
        folder.relativePath += u'/';
    return folder;
}
