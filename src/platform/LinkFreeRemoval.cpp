/*
 * Removes files and folders below an anchor folder without following symbolic links on the way to
 * them or inside them. refusal checks that both paths are absolute and that the item lies strictly
 * below the anchor. openParent then opens the anchor and walks each folder of the relative path
 * with openat and O_NOFOLLOW, which leaves a descriptor of the item's own folder. remove,
 * removeIfEmpty and linkOnTheWay all work relative to that descriptor, so a folder on the way that
 * is now a link is not entered. A missing folder on the way counts as success. mayRemove predicts
 * from modes whether the effective user could remove a path.
 */
#include "platform/LinkFreeRemoval.h"

#include "platform/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LinkFreeRemoval {
namespace {

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A folder below the anchor, opened without following a link, with the name of the item in it.
struct Parent
{
    // Once the walk succeeds, this is the item's own folder, and name holds the item's last
    // component.
    UniqueFd folder;
    QByteArray name;
    QString problem;    // why the way to the item is closed
    bool gone = false;  // a folder on the way is not there, so neither is the item
};

Parent openParent(const QString &anchor, const QString &path)
{
    Parent parent;
    parent.problem = refusal(anchor, path);
    if (!parent.problem.isEmpty())
        return parent;
    // Example: anchor "/a/" and path "/a/b/c" give "b/c", so the loop opens b and name becomes
    // "c". cleanPath keeps a trailing slash or "//" from breaking the prefix match.
    const QStringList parts = relativeBelow(QDir::cleanPath(anchor), QDir::cleanPath(path)).split(QLatin1Char('/'));
    // The anchor itself is opened following links. Only the components below it are opened with
    // O_NOFOLLOW.
    parent.folder.reset(::open(QFile::encodeName(anchor).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.folder.isValid()) {
        parent.gone = errno == ENOENT;
        parent.problem = errorText(errno);
        return parent;
    }
    // Every component but the last is a folder to enter. The last is the item, which is left
    // unopened for the caller.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const int next = ::openat(parent.folder.get(), QFile::encodeName(parts[i]).constData(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            parent.gone = errno == ENOENT;
            // O_NOFOLLOW gives ELOOP on a link and O_DIRECTORY gives ENOTDIR on a file. Either is
            // reported with the path up to that component.
            parent.problem =
                errno == ELOOP || errno == ENOTDIR
                    ? QStringLiteral("%1 on its way is a link or no folder").arg(parts.mid(0, i + 1).join('/'))
                    : errorText(errno);
            return parent;
        }
        parent.folder.reset(next);
    }
    parent.name = QFile::encodeName(parts.last());
    return parent;
}

// The entries of an open folder, read through a descriptor of their own.
DIR *openEntries(int folder)
{
    // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
    // handed over and the caller's folder stays open.
    const int own = ::dup(folder);
    if (own < 0)
        return nullptr;
    DIR *entries = ::fdopendir(own);
    if (!entries)
        ::close(own);
    return entries;
}

// Empties the folder through its own descriptor; links inside are removed as links.
int emptyFolder(int folder)
{
    DIR *entries = openEntries(folder);
    if (!entries)
        return errno;
    int firstError = 0;
    while (const dirent *entry = ::readdir(entries)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat info
        {};
        // An entry that vanished or cannot be stat'ed is skipped without counting as an error.
        if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        int error = 0;
        // Folders are entered by descriptor with O_NOFOLLOW, emptied depth first and then removed.
        // Anything else, links included, is unlinked as an entry.
        if (S_ISDIR(info.st_mode)) {
            const UniqueFd inner(::openat(folder, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            error = inner.isValid() ? emptyFolder(inner.get()) : errno;
            if (error == 0 && ::unlinkat(folder, entry->d_name, AT_REMOVEDIR) != 0)
                error = errno;
        } else if (::unlinkat(folder, entry->d_name, 0) != 0) {
            error = errno;
        }
        // Removal goes on after a failure. The first error is the one returned, and 0 means every
        // entry went.
        if (firstError == 0)
            firstError = error;
    }
    ::closedir(entries);
    return firstError;
}

}  // namespace

QString relativeBelow(const QString &anchor, const QString &path)
{
    // The slash is added only once, so "/a" does not match "/ab/c". A path equal to the folder
    // itself also gives "".
    const QString folder = anchor.endsWith(QLatin1Char('/')) ? anchor : anchor + QLatin1Char('/');
    return path.startsWith(folder) && path.size() > folder.size() ? path.mid(folder.size()) : QString();
}

QString refusal(const QString &anchor, const QString &path)
{
    if (anchor.isEmpty() || !QDir::isAbsolutePath(anchor))
        return QStringLiteral("the folder to clean, \"%1\", is not an absolute path").arg(anchor);
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return QStringLiteral("\"%1\" is not an absolute path").arg(path);
    // A ".." is refused as it stands: through a linked folder it climbs elsewhere than it reads.
    const QStringList parts = path.split(QLatin1Char('/'));
    // ".." is checked on the raw path, because cleanPath would fold it away: "/a/b/../c" cleans to
    // "/a/c".
    if (parts.contains(QStringLiteral("..")) || relativeBelow(QDir::cleanPath(anchor), QDir::cleanPath(path)).isEmpty())
        return QStringLiteral("it does not lie below %1").arg(anchor);
    return {};
}

QString linkOnTheWay(const QString &anchor, const QString &path)
{
    const Parent parent = openParent(anchor, path);
    if (parent.gone)
        return {};
    if (!parent.problem.isEmpty())
        return parent.problem;
    struct stat info
    {};
    // Only the last component is checked for a link here, since openParent already refused links
    // among the folders above it. A failing fstatat counts as no link.
    if (::fstatat(parent.folder.get(), parent.name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(info.st_mode))
        return QStringLiteral("it is a link");
    return {};
}

QString remove(const QString &anchor, const QString &path)
{
    const Parent parent = openParent(anchor, path);
    if (parent.gone)
        return {};
    if (!parent.problem.isEmpty())
        return parent.problem;
    const int folder = parent.folder.get();
    struct stat info
    {};
    // An item that is already missing counts as removed.
    if (::fstatat(folder, parent.name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? QString() : errorText(errno);
    if (!S_ISDIR(info.st_mode))
        return ::unlinkat(folder, parent.name.constData(), 0) == 0 ? QString() : errorText(errno);
    const UniqueFd item(::openat(folder, parent.name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!item.isValid())
        return errorText(errno);
    if (const int error = emptyFolder(item.get()); error != 0)
        return errorText(error);
    return ::unlinkat(folder, parent.name.constData(), AT_REMOVEDIR) == 0 ? QString() : errorText(errno);
}

QString removeIfEmpty(const QString &anchor, const QString &path)
{
    const Parent parent = openParent(anchor, path);
    if (parent.gone)
        return {};
    if (!parent.problem.isEmpty())
        return parent.problem;
    // A folder that still holds entries is left in place without an error, reported as ENOTEMPTY
    // or EEXIST. A missing item counts as done.
    if (::unlinkat(parent.folder.get(), parent.name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT ||
        errno == ENOTEMPTY || errno == EEXIST)
        return {};
    return errorText(errno);
}

bool mayRemove(const QString &path)
{
    // For effective user 0 the answer is true without any checks.
    if (::geteuid() == 0)
        return true;
    const QByteArray native = QFile::encodeName(path);
    struct stat item
    {};
    // A path that is not there counts as removable, while any other lstat failure counts as not.
    if (::lstat(native.constData(), &item) != 0)
        return errno == ENOENT;
    // The holding folder is the path with "/.." cleaned away, so "/a/b/c" gives "/a/b". Its write
    // and search rights decide whether the entry may go.
    const QByteArray holder = QFile::encodeName(QDir::cleanPath(path + QStringLiteral("/..")));
    struct stat folder
    {};
    if (::access(holder.constData(), W_OK | X_OK) != 0 || ::stat(holder.constData(), &folder) != 0)
        return false;
    // In a folder with the sticky bit, only the item's owner or the folder's owner may remove the
    // item.
    if ((folder.st_mode & S_ISVTX) && item.st_uid != ::geteuid() && folder.st_uid != ::geteuid())
        return false;
    if (!S_ISDIR(item.st_mode))
        return true;
    // Emptying a folder takes the right to list and change it, and each folder below it.
    if (::access(native.constData(), R_OK | W_OK | X_OK) != 0)
        return false;
    const UniqueFd opened(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    DIR *entries = opened.isValid() ? openEntries(opened.get()) : nullptr;
    if (!entries)
        return false;
    bool may = true;
    while (const dirent *entry = ::readdir(entries)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat inner
        {};
        // Only subfolders are recursed into, each by its path and checked against its own holding
        // folder. Files inside need no more than the rights already checked on this folder.
        if (::fstatat(opened.get(), entry->d_name, &inner, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(inner.st_mode) &&
            !mayRemove(path + QLatin1Char('/') + QFile::decodeName(entry->d_name))) {
            may = false;
            break;
        }
    }
    ::closedir(entries);
    return may;
}

}  // namespace LinkFreeRemoval
