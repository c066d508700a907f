#include "session/enumeration/FolderByFolderStat.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool FolderByFolderStat::lstat(const QString &path, struct stat &status)
{
    const QByteArray encoded = QFile::encodeName(path);
    const qsizetype slash = encoded.lastIndexOf('/');
    if (slash < 0)
        return ::lstat(encoded.constData(), &status) == 0;
    return ::fstatat(folderOf(encoded.first(slash == 0 ? 1 : slash)), encoded.constData() + slash + 1, &status,
                     AT_SYMLINK_NOFOLLOW) == 0;
}

int FolderByFolderStat::folderOf(QByteArrayView folder)
{
    if (mFolderFd >= 0 && folder == mFolder)
        return mFolderFd;
    closeFolder();
    mFolder = folder.toByteArray();
    mFolderFd = ::open(mFolder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return mFolderFd;
}

void FolderByFolderStat::closeFolder()
{
    if (mFolderFd >= 0)
        ::close(mFolderFd);
    mFolderFd = -1;
}
