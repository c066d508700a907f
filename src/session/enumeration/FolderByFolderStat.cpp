/*
 * Answers lstat for a path by holding one folder open and asking fstatat about the last component,
 * so a run of paths in the same folder reuses one descriptor; a path in another folder closes the
 * held one before opening its own.
 */
#include "session/enumeration/FolderByFolderStat.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool FolderByFolderStat::lstat(QStringView path, struct stat &status)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return ::lstat(QFile::encodeName(path.toString()).constData(), &status) == 0;
    // For "/etc" the slash is at 0, so the folder is "/" itself; if the folder cannot be opened
    // the descriptor is -1 and fstatat fails, giving false.
    const int folder = folderOf(path.first(slash == 0 ? 1 : slash));
    return ::fstatat(folder, path.sliced(slash + 1).toLocal8Bit().constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

int FolderByFolderStat::folderOf(QStringView folder)
{
    if (mFolderFd >= 0 && folder == mFolder)
        return mFolderFd;
    closeFolder();
    mFolder = folder.toString();
    mFolderFd = ::open(QFile::encodeName(mFolder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return mFolderFd;
}

void FolderByFolderStat::closeFolder()
{
    if (mFolderFd >= 0)
        ::close(mFolderFd);
    mFolderFd = -1;
}
