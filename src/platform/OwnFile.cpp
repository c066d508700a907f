#include "platform/OwnFile.h"

#include "platform/ErrorSlot.h"
#include "platform/UniqueFd.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OwnFile {
namespace {

constexpr mode_t kPrivateMode = 0600;

QString systemError(const QString &path, int error)
{
    // ELOOP is what O_NOFOLLOW answers for a link; ENXIO a FIFO no one reads.
    if (error == ELOOP)
        return QStringLiteral("%1 is a link, which is never followed").arg(path);
    if (error == ENXIO)
        return QStringLiteral("%1 is not a regular file").arg(path);
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

// "" when the open file is this user's regular file of one name, else why not.
QString refusalOf(int fd, const QString &path)
{
    struct stat info
    {};
    if (::fstat(fd, &info) != 0)
        return systemError(path, errno);
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("%1 is not a regular file").arg(path);
    if (info.st_uid != ::geteuid())
        return QStringLiteral("%1 belongs to another user").arg(path);
    // A second name may be another user's, who could then change the file.
    if (info.st_nlink > 1)
        return QStringLiteral("%1 has another name as well").arg(path);
    return {};
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// Opens for writing with the flags given; the descriptor only when it holds this user's regular file.
// Why an open failed goes to *reason, and its errno to *openError.
UniqueFd openForWriting(const QString &path, int flags, QString *reason, int *openError = nullptr)
{
    UniqueFd fd(::open(QFile::encodeName(path).constData(),
                       O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | flags, kPrivateMode));
    if (!fd.isValid()) {
        const int error = errno;
        if (openError)
            *openError = error;
        ErrorSlot::fill(reason, systemError(path, error));
        return {};
    }
    if (const QString refusal = refusalOf(fd.get(), path); !refusal.isEmpty()) {
        ErrorSlot::fill(reason, refusal);
        return {};
    }
    return fd;
}

bool writeTo(const UniqueFd &fd, const QString &path, const QByteArray &bytes, QString *reason)
{
    if (writeAll(fd.get(), bytes))
        return true;
    ErrorSlot::fill(reason, systemError(path, errno));
    return false;
}

}  // namespace

Content read(const QString &path, qint64 limit)
{
    const UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isValid()) {
        if (errno == ENOENT)
            return {};
        return {Content::State::Refused, {}, systemError(path, errno)};
    }
    if (const QString refusal = refusalOf(fd.get(), path); !refusal.isEmpty())
        return {Content::State::Refused, {}, refusal};
    // One byte past the bound tells a longer file from one of exactly the bound.
    QByteArray bytes(limit + 1, Qt::Uninitialized);
    qint64 done = 0;
    while (done <= limit) {
        const ssize_t got = ::read(fd.get(), bytes.data() + done, size_t(limit + 1 - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {Content::State::Refused, {}, systemError(path, errno)};
        if (got == 0)
            break;
        done += got;
    }
    if (done > limit)
        return {Content::State::Refused, {}, QStringLiteral("%1 is longer than %2 bytes").arg(path).arg(limit)};
    bytes.truncate(done);
    return {Content::State::Read, bytes, {}};
}

bool append(const QString &path, const QByteArray &bytes, QString *reason)
{
    const UniqueFd fd = openForWriting(path, O_APPEND, reason);
    return fd.isValid() && writeTo(fd, path, bytes, reason);
}

Made makeNew(const QString &path, const QByteArray &bytes, QString *reason)
{
    QString why;
    int openError = 0;
    const UniqueFd fd = openForWriting(path, O_EXCL, &why, &openError);
    if (!fd.isValid()) {
        // EEXIST comes before any check of what stands there, links included.
        if (openError == EEXIST)
            return Made::Exists;
        ErrorSlot::fill(reason, why);
        return Made::Failed;
    }
    return writeTo(fd, path, bytes, reason) ? Made::Made : Made::Failed;
}

}  // namespace OwnFile
