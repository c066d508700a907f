/*
 * Copies one opened source, a regular file or a symlink, into a staged destination that gets its
 * real name only in commit(). openSource or openSourceAt fills mSource and mSourceStatus, or
 * mLinkText for a link. copyInto stages into an O_TMPFILE file, falling back to copyTo and a
 * temporary path, and copyContent repeats copyBytes until sourceUnchanged agrees. copyChunk asks
 * the DriveBudget to grant bytes before each chunk and spends what was copied after it. Every
 * failure goes through fail(), which records mFailure and mError for the caller, and discard()
 * removes whatever was staged.
 */
#include "txruvo/drive/FileCopier.h"

#include "txruvo/run/Posix.h"

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

FileCopier::FileCopier(DriveBudget &budget)
    : mBudget(budget)
{}

FileCopier::~FileCopier()
{
    // discard() closes an unnamed copy and unlinks any temporary path, so a copier destroyed
    // before commit leaves no file; mSource is closed here only if copyContent has not already
    // closed it.
    discard();
    if (mSource >= 0)
        ::close(mSource);
}

bool FileCopier::openSource(const QString &sourcePath, struct stat *status)
{
    return openSourceAt(AT_FDCWD, Posix::native(sourcePath), status);
}

bool FileCopier::openSourceAt(int folderFd, const QByteArray &name, struct stat *status)
{
    // O_NOFOLLOW makes a final symlink fail with ELOOP instead of opening its target; O_NONBLOCK
    // keeps a FIFO from blocking the open.
    mSource = ::openat(folderFd, name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    // The non-following fstatat confirms that ELOOP came from the final name being a link; mSource
    // then stays negative and only the link text is kept.
    if (mSource < 0 && errno == ELOOP &&
        ::fstatat(folderFd, name.constData(), &mSourceStatus, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(mSourceStatus.st_mode)) {
        mLinkText = Posix::readLinkAt(folderFd, name);
        if (!mLinkText)
            return fail(Failure::Source, errno);
        *status = mSourceStatus;
        return true;
    }
    if (mSource < 0 || ::fstat(mSource, &mSourceStatus) != 0)
        return fail(Failure::Source, errno);
    *status = mSourceStatus;
    return true;
}

bool FileCopier::copyTo(const QString &temporaryPath, const ChunkCallback &onChunk)
{
    // A link has no content to copy: its text length is charged to the budget, and makeAt creates
    // the link at the temporary path.
    if (mLinkText) {
        if (!reserveLink(onChunk))
            return false;
        if (!makeAt({AT_FDCWD, Posix::native(temporaryPath)}))
            return failDestination(errno);
        mTemporaryPath = temporaryPath;
        return true;
    }
    // O_EXCL never reuses a path that already exists; 0600 holds until copyContent sets the final
    // mode.
    const int destination =
        ::open(Posix::native(temporaryPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (destination < 0)
        return failDestination(errno);
    mTemporaryPath = temporaryPath;
    bool ok = copyContent(destination, onChunk);
    // The `&& ok` keeps an earlier copy failure from being overwritten by a close error.
    if (::close(destination) != 0 && ok)
        ok = failDestination(errno);
    if (!ok)
        discard();
    return ok;
}

bool FileCopier::copyInto(const Posix::FolderEntry &folder, TemporaryName temporaryName, const ChunkCallback &onChunk)
{
    // Kept even for an unnamed copy, because commitUnnamed needs a fresh name when the final name
    // is taken.
    mTemporaryName = std::move(temporaryName);
    if (mLinkText) {
        // For a link only the budget is reserved now; mLinkAtCommit makes commit() create it at
        // the final name.
        mLinkAtCommit = reserveLink(onChunk);
        return mLinkAtCommit;
    }
    const int destination = ::openat(folder.folderFd, folder.name.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    // Where unnamed files are unsupported, openat reports EOPNOTSUPP or EISDIR, and the copy goes
    // to a temporary name instead.
    if (destination < 0 && (errno == EOPNOTSUPP || errno == EISDIR))
        return copyTo(mTemporaryName(), onChunk);
    if (destination < 0)
        return failDestination(errno);
    // Set before copying so that discard() closes it if the copy fails.
    mUnnamed = destination;
    if (!copyContent(destination, onChunk)) {
        discard();
        return false;
    }
    return true;
}

bool FileCopier::copyContent(int destination, const ChunkCallback &onChunk)
{
    bool ok = false;
    quint64 done = 0;
    // `done` accumulates over attempts: a 10-byte file copied twice reports 10, then 20.
    for (int attempt = 1; attempt <= kCopyAttempts; ++attempt) {
        if (!copyBytes(destination, onChunk, &done))
            break;
        // A file rewritten while it was copied would be stored torn, under the time seen at open.
        if (sourceUnchanged(destination)) {
            ok = true;
            break;
        }
        // A false from sourceUnchanged with mFailure set means a rewind failed, not a change, so
        // no retry is made.
        if (mFailure != Failure::None)
            break;
        if (attempt == kCopyAttempts)
            fail(Failure::Changed, EBUSY);
    }
    if (ok) {
        // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
        const mode_t mode = mMode.value_or(mSourceStatus.st_mode & 07777);
        // Times are set last because writing the content moves the modification time.
        if ((!mLeaveMode && ::fchmod(destination, mode) != 0) || ::futimens(destination, copyTimes().values) != 0)
            ok = failDestination(errno);
    }
    ::close(mSource);
    mSource = -1;
    return ok;
}

bool FileCopier::copyBytes(int destination, const ChunkCallback &onChunk, quint64 *done)
{
    // Copied as it was when opened: its size and time are what the copy records.
    const quint64 size = quint64(mSourceStatus.st_size);
    // Bounded by the size seen at open, so growth is not copied in this pass; sourceUnchanged sees
    // the new size and triggers another.
    for (quint64 copiedOfFile = 0; copiedOfFile < size;) {
        qint64 copied = 0;
        if (!copyChunk(destination, size - copiedOfFile, &copied))
            return false;
        if (copied == 0)
            break;  // it shrank meanwhile
        copiedOfFile += quint64(copied);
        *done += quint64(copied);
        // A large copy's data starts for the drive chunk by chunk while the
        // rest is copied, so the sync that makes its batch durable waits
        // for little more than the last chunk. Only a hint: that sync checks.
        if (size > quint64(kChunkBytes))
            ::sync_file_range(destination, off_t(copiedOfFile) - copied, copied, SYNC_FILE_RANGE_WRITE);
        if (onChunk && !onChunk(*done))
            return fail(Failure::Cancelled, 0);
    }
    return true;
}

bool FileCopier::sourceUnchanged(int destination)
{
    struct stat now
    {};
    if (::fstat(mSource, &now) != 0)
        return fail(Failure::Source, errno);
    const auto same = [](const struct timespec &a, const struct timespec &b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    // ctime is compared too, so a change that restored the old mtime is still seen.
    if (now.st_size == mSourceStatus.st_size && same(now.st_mtim, mSourceStatus.st_mtim) &&
        same(now.st_ctim, mSourceStatus.st_ctim))
        return true;
    // The new status becomes the baseline: the next pass copies its size, and the copy records its
    // times.
    mSourceStatus = now;
    if (::lseek(mSource, 0, SEEK_SET) < 0)
        return fail(Failure::Source, errno);
    // copy_file_range and sendfile use the file positions here, so both sides restart at offset 0.
    if (::ftruncate(destination, 0) != 0 || ::lseek(destination, 0, SEEK_SET) < 0)
        return failDestination(errno);
    return false;
}

bool FileCopier::reserveLink(const ChunkCallback &onChunk)
{
    const quint64 size = quint64(mLinkText->size());
    // A link needs its whole text, so a partial grant counts as a full drive.
    if (mBudget.grant(size) < size)
        return fail(Failure::DriveFull, ENOSPC);
    mBudget.spend(size);
    if (onChunk && !onChunk(size))
        return fail(Failure::Cancelled, 0);
    return true;
}

bool FileCopier::makeAt(const Posix::FolderEntry &entry)
{
    if (mLinkText) {
        if (::symlinkat(mLinkText->constData(), entry.folderFd, entry.name.constData()) != 0)
            return false;
        // AT_SYMLINK_NOFOLLOW sets the link's own times; on failure the link is removed, and errno
        // is restored so the utimensat error is what gets reported.
        if (::utimensat(entry.folderFd, entry.name.constData(), copyTimes().values, AT_SYMLINK_NOFOLLOW) == 0)
            return true;
        const int error = errno;
        ::unlinkat(entry.folderFd, entry.name.constData(), 0);
        errno = error;
        return false;
    }
    // An unnamed file is named through its descriptor's entry in /proc.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(mUnnamed);
    // AT_SYMLINK_FOLLOW makes linkat resolve the /proc entry to the open file; linkat never
    // replaces, giving EEXIST.
    return ::linkat(AT_FDCWD, self.constData(), entry.folderFd, entry.name.constData(), AT_SYMLINK_FOLLOW) == 0;
}

bool FileCopier::copyChunk(int destination, quint64 remaining, qint64 *copied)
{
    // Asks for min(8 MiB, remaining): 3 MiB left asks for 3 MiB. The budget is charged afterwards
    // with the bytes actually copied.
    const qint64 wanted = qint64(mBudget.grant(std::min(quint64(kChunkBytes), remaining)));
    if (wanted == 0)
        return fail(Failure::DriveFull, ENOSPC);
    ssize_t got = -1;
    if (mMethod == Method::CopyRange) {
        got = ::copy_file_range(mSource, nullptr, destination, nullptr, size_t(wanted), 0);
        // Between two file systems (the usual backup drive) the kernel still copies, by sendfile.
        if (got < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            mMethod = Method::SendFile;
        else if (got < 0)
            return failCopy(errno);
    }
    if (mMethod == Method::SendFile) {
        got = ::sendfile(destination, mSource, nullptr, size_t(wanted));
        if (got < 0 && (errno == EINVAL || errno == ENOSYS))
            mMethod = Method::ReadWrite;
        else if (got < 0)
            return failCopy(errno);
    }
    if (mMethod == Method::ReadWrite && !readWrite(destination, wanted, &got))
        return false;
    mBudget.spend(quint64(got));
    *copied = got;
    return true;
}

bool FileCopier::readWrite(int destination, qint64 wanted, ssize_t *got)
{
    if (mBuffer.isEmpty())
        mBuffer.resize(qsizetype(std::clamp<qint64>(mSourceStatus.st_size, 1, kPlainBufferBytes)));
    *got = ::read(mSource, mBuffer.data(), size_t(std::min<qint64>(wanted, mBuffer.size())));
    if (*got < 0)
        return fail(Failure::Source, errno);
    // Writes again until every byte read is written, since write may be short.
    for (ssize_t written = 0; written < *got;) {
        const ssize_t step = ::write(destination, mBuffer.constData() + written, size_t(*got - written));
        if (step < 0)
            return failCopy(errno);
        written += step;
    }
    return true;
}

bool FileCopier::failCopy(int error)
{
    // A failed kernel copy does not say which side failed; a read of the source tells.
    char probe;
    // pread at the current offset tests the source without moving its position.
    if (::pread(mSource, &probe, 1, ::lseek(mSource, 0, SEEK_CUR)) < 0)
        return fail(Failure::Source, errno);
    return failDestination(error);
}

bool FileCopier::failDestination(int error)
{
    // ENOSPC and EDQUOT both count as a full drive.
    return fail(error == ENOSPC || error == EDQUOT ? Failure::DriveFull : Failure::Destination, error);
}

bool FileCopier::commit(const Posix::FolderEntry &final)
{
    // A pending unnamed file or link is made at the final name; otherwise the temporary path is
    // renamed.
    if (mUnnamed >= 0 || mLinkAtCommit)
        return commitUnnamed(final);
    return rename(final);
}

bool FileCopier::commitUnnamed(const Posix::FolderEntry &final)
{
    if (makeAt(final)) {
        discard();
        return true;
    }
    if (errno != EEXIST)
        return failDestination(errno);
    // What stands there stays whole until one rename replaces it.
    const QString temporaryPath = mTemporaryName();
    if (!makeAt({AT_FDCWD, Posix::native(temporaryPath)}))
        return failDestination(errno);
    discard();
    // Set after discard() so that discard does not unlink this new name.
    mTemporaryPath = temporaryPath;
    return rename(final);
}

bool FileCopier::rename(const Posix::FolderEntry &final)
{
    if (::renameat(AT_FDCWD, Posix::native(mTemporaryPath).constData(), final.folderFd, final.name.constData()) != 0)
        return failDestination(errno);
    mTemporaryPath.clear();
    return true;
}

bool FileCopier::keepTimeAt(const Posix::FolderEntry &final, const DriveTraits &drive, struct stat *named) const
{
    const Times times = copyTimes();
    // values[1] is the modification time, compared at the precision the drive keeps.
    if (drive.sameTime(times.values[1], named->st_mtim))
        return true;
    // Sets the times again, reloads *named, and reports whether the drive now keeps the time.
    return ::utimensat(final.folderFd, final.name.constData(), times.values, AT_SYMLINK_NOFOLLOW) == 0 &&
           ::fstatat(final.folderFd, final.name.constData(), named, AT_SYMLINK_NOFOLLOW) == 0 &&
           drive.sameTime(times.values[1], named->st_mtim);
}

FileCopier::Times FileCopier::copyTimes() const
{
    // setAccessTime and setModifiedTime override the source's times as last seen.
    return {{mAccessTime.value_or(mSourceStatus.st_atim), mModified.value_or(mSourceStatus.st_mtim)}};
}

bool FileCopier::fail(Failure failure, int error)
{
    // Always false, so callers can return fail(...) directly.
    mFailure = failure;
    mError = error;
    return false;
}

void FileCopier::discard()
{
    if (mUnnamed >= 0)
        ::close(mUnnamed);
    mUnnamed = -1;
    mLinkAtCommit = false;
    if (!mTemporaryPath.isEmpty())
        ::unlink(Posix::native(mTemporaryPath).constData());
    mTemporaryPath.clear();
}
