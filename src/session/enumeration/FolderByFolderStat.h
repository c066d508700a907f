#pragma once

#include <QString>

struct stat;

// Looks at items by their name in their folder rather than by their whole path:
// paths that come folder by folder (a walk's, an engine's report of what it
// stored) cost one folder look-up each time the folder changes, not one per item,
// and only the item's name is encoded for the system.
// Holds the last folder open until it moves on or is destroyed.
class FolderByFolderStat
{
public:
    FolderByFolderStat() = default;
    ~FolderByFolderStat() { closeFolder(); }
    FolderByFolderStat(const FolderByFolderStat &) = delete;
    FolderByFolderStat &operator=(const FolderByFolderStat &) = delete;

    // The item's own status (a link is not followed), as lstat gives it; false
    // when the item or its folder is not there.
    bool lstat(QStringView path, struct stat &status);

private:
    // A handle on the folder; -1 when it cannot be opened (gone).
    int folderOf(QStringView folder);
    void closeFolder();

    QString mFolder;
    int mFolderFd = -1;
};
