/*
 * Wraps C library file calls both for paths and for names inside an open folder descriptor. A path
 * is turned into local bytes by native(), and the path form of most helpers just calls the
 * FolderEntry form with AT_FDCWD. Comparisons work on stat results the caller already holds, and
 * read link text only when two links have the same size. Small reads and writes, whole copies and
 * byte comparisons deal with short transfers and EINTR themselves. Writes start at the file's
 * beginning and then shorten the file through cutTo, instead of truncating when the file is
 * opened.
 */
#include "txruvo/run/Posix.h"

#include "platform/UniqueFd.h"
#include "txruvo/run/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

QString Posix::errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool Posix::statPath(const QString &path, struct stat *status) { return ::stat(native(path).constData(), status) == 0; }

bool Posix::lstatPath(const QString &path, struct stat *status)
{
    return ::lstat(native(path).constData(), status) == 0;
}

bool Posix::exists(const QString &path)
{
    struct stat status
    {};
    // lstat is used, so a dangling link still counts as existing.
    return lstatPath(path, &status);
}

bool Posix::sameContentStamp(const struct stat &a, const struct stat &b)
{
    // Nanoseconds are compared too, so two writes within one second still differ on a drive that
    // keeps finer times.
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

std::optional<QByteArray> Posix::readLink(const QString &path) { return readLinkAt(AT_FDCWD, native(path)); }

std::optional<QByteArray> Posix::readLinkAt(int folderFd, const QByteArray &name)
{
    // readlinkat writes no terminating zero and reports the length itself.
    QByteArray text(PATH_MAX, Qt::Uninitialized);
    const ssize_t size = ::readlinkat(folderFd, name.constData(), text.data(), size_t(text.size()));
    // A result that fills the whole buffer may have been cut short, so it counts as a failure:
    // with a 4096-byte buffer, a 4096-byte answer is refused.
    if (size < 0 || size == text.size())
        return std::nullopt;
    text.truncate(size);
    return text;
}

bool Posix::sameItemContent(const QString &pathA, const struct stat &a, const QString &pathB, const struct stat &b)
{
    return sameItemContent(FolderEntry{AT_FDCWD, native(pathA)}, a, FolderEntry{AT_FDCWD, native(pathB)}, b);
}

bool Posix::sameItemContent(const FolderEntry &entryA, const struct stat &a, const FolderEntry &entryB,
                            const struct stat &b)
{
    if (S_ISREG(a.st_mode) && S_ISREG(b.st_mode))
        return sameContentStamp(a, b);
    // A link's lstat size is the length of its text, so links of different sizes are told apart
    // without reading them. A file compared with a link, or any other kind of item, never matches.
    if (!S_ISLNK(a.st_mode) || !S_ISLNK(b.st_mode) || a.st_size != b.st_size)
        return false;
    const std::optional<QByteArray> textA = readLinkAt(entryA.folderFd, entryA.name);
    // If the first link cannot be read, the answer is false, even when the second one fails too.
    return textA && textA == readLinkAt(entryB.folderFd, entryB.name);
}

bool Posix::permissionsDiffer(const struct stat &a, const struct stat &b)
{
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits.
    return S_ISREG(a.st_mode) && S_ISREG(b.st_mode) && (a.st_mode & 07777) != (b.st_mode & 07777);
}

bool Posix::setPermissions(const FolderEntry &entry, mode_t mode)
{
    // Only the low twelve bits are passed, so a full st_mode taken from stat can be given as it
    // stands.
    return ::fchmodat(entry.folderFd, entry.name.constData(), mode & 07777, 0) == 0;
}

std::optional<QByteArray> Posix::readSmall(const QString &path, qsizetype maxBytes)
{
    return readSmall(FolderEntry{AT_FDCWD, native(path)}, maxBytes);
}

bool Posix::writeSmall(const QString &path, const QByteArray &content)
{
    return writeSmall(FolderEntry{AT_FDCWD, native(path)}, content);
}

std::optional<QByteArray> Posix::readSmall(const FolderEntry &entry, qsizetype maxBytes)
{
    // O_NOFOLLOW refuses a link at the name, and O_NONBLOCK keeps the open from waiting on a FIFO.
    // fstat then turns away anything that is not a regular file.
    const UniqueFd fd(::openat(entry.folderFd, entry.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status
    {};
    if (!fd.isValid() || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > maxBytes)
        return std::nullopt;
    // One byte more than the file's size tells a file that grew since it was asked, up to the bound.
    QByteArray content(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qsizetype size = 0;
    for (;;) {
        // When the buffer is full, a size already past maxBytes means the file is too big.
        // Otherwise the buffer grows once to maxBytes + 1. Example: maxBytes 100 and a stat size
        // of 10 give an 11-byte buffer; if the file has grown, that buffer fills and becomes 101
        // bytes.
        if (size == content.size()) {
            if (size > maxBytes)
                return std::nullopt;
            content.resize(maxBytes + 1);
        }
        const ssize_t got = ::read(fd.get(), content.data() + size, size_t(content.size() - size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        size += got;
    }
    // The result is cut to the bytes actually read, which may be fewer than stat reported if the
    // file shrank.
    content.truncate(size);
    return content;
}

bool Posix::writeSmall(const FolderEntry &entry, const QByteArray &content, const struct timespec *modified)
{
    // Cut after it is written, never truncated at the open (see cutTo).
    const int fd = ::openat(entry.folderFd, entry.name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // The access time is left alone (UTIME_OMIT) and the modification time becomes *modified.
    // futimens runs only when modified is given.
    const struct timespec times[2] = {{0, UTIME_OMIT}, modified ? *modified : timespec{0, UTIME_NOW}};
    // The steps run as write, then cut, then set the time. The time comes last so that neither the
    // write nor the truncation moves it again.
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size() &&
                         cutTo(fd, content.size()) && (!modified || ::futimens(fd, times) == 0);
    // errno from the failed step is saved before close, which may overwrite it.
    const int saved = errno;
    const bool closed = ::close(fd) == 0;
    errno = written ? errno : saved;
    return written && closed;
}

bool Posix::cutTo(int fd, off_t size)
{
    // FAT through FUSE cannot rewrite a file opened with O_TRUNC (it keeps the old length, and
    // refuses to write past it), nor truncate a file to the length it has: a file is rewritten
    // from its start and then cut.
    struct stat status
    {};
    if (::fstat(fd, &status) != 0)
        return false;
    // Only a file longer than size is truncated. This also never asks to truncate a file to the
    // length it already has.
    return status.st_size <= size || ::ftruncate(fd, size) == 0;
}

bool Posix::copyAll(int from, int to)
{
    // This uses a 1 MiB buffer. pread and pwrite take explicit offsets, so neither descriptor's
    // file position is used or moved.
    QByteArray buffer(qsizetype(1 << 20), Qt::Uninitialized);
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(from, buffer.data(), size_t(buffer.size()), offset);
        if (got < 0 && errno == EINTR)
            continue;
        // At the source's end, the target is cut to the bytes copied. Example: a 3 MiB target
        // overwritten by a 1 MiB copy is cut to 1 MiB.
        if (got == 0)
            return cutTo(to, offset);
        if (got < 0)
            return false;
        // pwrite may write less than asked, so this loops until the whole chunk is written. An
        // EINTR step of -1 adds nothing and is retried.
        for (ssize_t written = 0; written < got;) {
            const ssize_t step = ::pwrite(to, buffer.constData() + written, size_t(got - written), offset + written);
            if (step < 0 && errno != EINTR)
                return false;
            written += std::max<ssize_t>(step, 0);
        }
        offset += got;
    }
}

namespace {

// Reads up to `wanted` bytes at `offset`, fewer only at the file's end; -1 with errno set.
ssize_t readFully(int fd, char *into, size_t wanted, off_t offset)
{
    size_t got = 0;
    while (got < wanted) {
        const ssize_t step = ::pread(fd, into + got, wanted - got, offset + off_t(got));
        if (step < 0 && errno == EINTR)
            continue;
        if (step < 0)
            return -1;
        if (step == 0)
            break;
        got += size_t(step);
    }
    return ssize_t(got);
}

}  // namespace

bool Posix::sameBytes(int a, int b)
{
    constexpr qsizetype kChunk = 1 << 20;
    QByteArray fromA(kChunk, Qt::Uninitialized);
    QByteArray fromB(kChunk, Qt::Uninitialized);
    // Both files are read in chunks at the same offsets. Different counts at one offset mean the
    // files differ in size.
    for (off_t offset = 0;; offset += kChunk) {
        const ssize_t gotA = readFully(a, fromA.data(), size_t(kChunk), offset);
        const ssize_t gotB = readFully(b, fromB.data(), size_t(kChunk), offset);
        if (gotA < 0 || gotB < 0 || gotA != gotB ||
            std::memcmp(fromA.constData(), fromB.constData(), size_t(gotA)) != 0)
            return false;
        // A short chunk means both files ended together with equal bytes. Files whose size is an
        // exact multiple of 1 MiB end with a zero-byte chunk.
        if (gotA < kChunk)
            return true;
    }
}

bool Posix::makeFolders(const QString &path, mode_t mode)
{
    const QByteArray nativePath = native(path);
    // An existing entry at the name counts as already made.
    const auto makeOne = [&] { return ::mkdir(nativePath.constData(), mode) == 0 || errno == EEXIST; };
    if (makeOne())
        return true;
    // ENOENT means a parent is missing: the parents are made first and this folder is tried again.
    // Any other error stops here.
    if (errno != ENOENT)
        return false;
    const QString parent = parentOf(path);
    // parentOf("/") is "/", so the recursion stops at the root instead of looping.
    if (parent == path || !makeFolders(parent, mode))
        return false;
    return makeOne();
}

bool Posix::duplicateFile(const QString &from, const QString &to)
{
    const QByteArray nativeTo = native(to);
    const UniqueFd source(::open(native(from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    // ELOOP under O_NOFOLLOW marks a link. It is reproduced as a new link with the same text, not
    // as a copy of its target.
    if (!source.isValid()) {
        if (errno != ELOOP)
            return false;
        const std::optional<QByteArray> text = readLink(from);
        return text && ::symlink(text->constData(), nativeTo.constData()) == 0;
    }
    struct stat status
    {};
    if (::fstat(source.get(), &status) != 0)
        return false;
    // O_EXCL makes this fail if anything already exists at `to`, a link included. The copy is
    // created with mode 0600 whatever the source's mode is.
    const UniqueFd copy(::open(nativeTo.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!copy.isValid())
        return false;
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    // The fsync runs before success is reported, so the copy is on the drive when this returns.
    if (copyAll(source.get(), copy.get()) && ::futimens(copy.get(), times) == 0 && ::fsync(copy.get()) == 0)
        return true;
    // The partial copy is removed, and errno from the failing step is kept across unlink.
    const int error = errno;
    ::unlink(nativeTo.constData());
    errno = error;
    return false;
}

UniqueFd Posix::lockedFolder(const QString &folder) { return lockedFolder(FolderEntry{AT_FDCWD, native(folder)}); }

UniqueFd Posix::lockedFolder(const FolderEntry &folder)
{
    UniqueFd fd(::openat(folder.folderFd, folder.name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.isValid())
        while (::flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {}
    return fd;
}

qsizetype Posix::openFileLimit()
{
    struct rlimit limit
    {};
    // 1024 is assumed when the limit cannot be read.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    // The soft limit is raised to the hard limit, then read again so the answer reflects what
    // actually took effect.
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
        ::getrlimit(RLIMIT_NOFILE, &limit);
    }
    // The value is capped at 2^30, so an unlimited hard limit still gives a usable count.
    return qsizetype(std::min<rlim_t>(limit.rlim_cur, rlim_t(1) << 30));
}

QStringList Posix::namesIn(const QString &folder)
{
    QStringList names;
    DIR *listing = ::opendir(native(folder).constData());
    if (!listing)
        return names;
    while (const dirent *entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QFile::decodeName(entry->d_name);
    }
    ::closedir(listing);
    return names;
}

// With no slash, lastIndexOf gives -1 and the whole path is the name; a trailing slash gives an
// empty name.
QString Posix::fileName(const QString &path) { return path.mid(path.lastIndexOf('/') + 1); }

QString Posix::parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    // A slash at index 0, or no slash at all, gives "/". So parentOf("/a") and parentOf("a") are
    // both "/", while parentOf("/a/b") is "/a".
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}
