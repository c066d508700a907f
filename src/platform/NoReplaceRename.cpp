#include "platform/NoReplaceRename.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

QByteArray fileNameOf(const QByteArray &path) { return path.mid(path.lastIndexOf('/') + 1); }

// Whether `to`, which the drive finds, is `from` itself under another spelling: both in one
// folder, one name in other letter case, and no entry of the folder spelled as `to` (a drive that
// keeps case would list it). Told by the names, as a FUSE drive gives every name it is asked for
// an inode number of its own.
bool isNewSpelling(int fromFd, const QByteArray &from, int toFd, const QByteArray &to)
{
    const QByteArray folder = parentOf(to);
    const QString fromName = QString::fromUtf8(fileNameOf(from));
    const QString toName = QString::fromUtf8(fileNameOf(to));
    if (fromFd != toFd || parentOf(from) != folder || fromName == toName ||
        fromName.compare(toName, Qt::CaseInsensitive) != 0)
        return false;
    const int fd = ::openat(toFd, folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *listing = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!listing) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    bool listed = false;
    while (const dirent *entry = ::readdir(listing))
        listed = listed || fileNameOf(to) == entry->d_name;
    ::closedir(listing);
    return !listed;
}

// Takes the name `to` when nothing stands there: safe only where no one else makes names in its
// folder meanwhile.
bool lookThenRename(int fromFd, const QByteArray &from, int toFd, const QByteArray &to)
{
    struct stat existing
    {};
    if (::fstatat(toFd, to.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    if (errno != ENOENT)
        return false;
    return ::renameat(fromFd, from.constData(), toFd, to.constData()) == 0;
}

}  // namespace

bool NoReplaceRename::placeWithoutReplacing(int fromFd, const QByteArray &from, int toFd, const QByteArray &to)
{
    if (::renameat2(fromFd, from.constData(), toFd, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST) {
        // On a drive that folds case a new spelling of the same name ("a.txt" to "A.txt") finds
        // the item itself there: it is renamed in place.
        if (isNewSpelling(fromFd, from, toFd, to))
            return ::renameat(fromFd, from.constData(), toFd, to.constData()) == 0;
        errno = EEXIST;
        return false;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    struct stat moving
    {};
    if (::fstatat(fromFd, from.constData(), &moving, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(moving.st_mode)) {
        // The name is claimed by an exclusive create, and the rename then takes the claim's place:
        // nothing another process makes there meanwhile is replaced.
        const int claim = ::openat(toFd, to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (claim < 0)
            return false;
        ::close(claim);
        if (::renameat(fromFd, from.constData(), toFd, to.constData()) == 0)
            return true;
        const int error = errno;
        ::unlinkat(toFd, to.constData(), 0);
        errno = error;
        return false;
    }
    // A folder cannot take a file's place: its name is looked at first.
    return lookThenRename(fromFd, from, toFd, to);
}

bool NoReplaceRename::placeInLockedFolder(int fromFd, const QByteArray &from, int toFd, const QByteArray &to)
{
    if (::renameat2(fromFd, from.constData(), toFd, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    return lookThenRename(fromFd, from, toFd, to);
}

QString NoReplaceRename::renameNoReplace(const QString &from, const QString &to)
{
    if (placeWithoutReplacing(AT_FDCWD, QFile::encodeName(from), AT_FDCWD, QFile::encodeName(to)))
        return {};
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool NoReplaceRename::exchange(const QByteArray &first, const QByteArray &second)
{
    return ::renameat2(AT_FDCWD, first.constData(), AT_FDCWD, second.constData(), RENAME_EXCHANGE) == 0;
}
