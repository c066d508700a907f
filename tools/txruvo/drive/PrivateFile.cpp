#include "txruvo/drive/PrivateFile.h"

#include "txruvo/drive/DriveTraits.h"
#include "txruvo/run/Posix.h"

#include "platform/NoReplaceRename.h"
#include "platform/UniqueFd.h"

#include <QAtomicInteger>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFile {
namespace {

// The most a private file holds; anything larger is not one of them.
constexpr qint64 kMostBytes = 64 * 1024;

bool failed(QString *error, int code)
{
    *error = Posix::errorText(code);
    return false;
}

// A fresh file of this run in the folder, made exclusively: nothing that stood
// at its name beforehand (a link planted there) is opened.
std::pair<UniqueFd, QByteArray> createDraft(int folderFd, const QString &name)
{
    static QAtomicInteger<quint32> counter;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray draft = Posix::native(QStringLiteral("%1.%2-%3-%4.draft")
                                                   .arg(name)
                                                   .arg(::getpid())
                                                   .arg(counter.fetchAndAddRelaxed(1))
                                                   .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0')));
        UniqueFd fd(::openat(folderFd, draft.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.isValid() || errno != EEXIST)
            return {std::move(fd), draft};
    }
    return {UniqueFd(), QByteArray()};
}

bool writeAll(int fd, const QByteArray &content)
{
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t written = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    // The umask may have taken bits the file must not lack, never added any. A drive that keeps
    // no modes may refuse to be given one (FUSE FAT answers ENOSYS, the kernel's FAT driver EPERM):
    // its files show the modes it was mounted with, and the file is kept all the same.
    if (::fchmod(fd, 0600) != 0) {
        const int error = errno;
        if ((error != ENOSYS && error != EPERM) || DriveTraits::keepsModesAt(fd)) {
            errno = error;
            return false;
        }
    }
    return ::fsync(fd) == 0;
}

// Gives the draft, whole and synced, the name without replacing anything: a hard link, or on a
// drive without them a rename that refuses an existing name. On a drive with neither (exFAT and
// FAT through FUSE) the name is claimed empty and the draft renamed onto the claim: a run killed
// between the two leaves an empty file at the name, which holds nothing and is read as none.
Placed nameWithoutReplacing(int folderFd, const QByteArray &draft, const QByteArray &target, QString *error)
{
    if (::linkat(folderFd, draft.constData(), folderFd, target.constData(), 0) == 0)
        return Placed::Written;
    if (errno == EEXIST)
        return Placed::NameTaken;
    if (NoReplaceRename::placeWithoutReplacing(folderFd, draft, folderFd, target))
        return Placed::Written;
    if (errno == EEXIST)
        return Placed::NameTaken;
    failed(error, errno);
    return Placed::Failed;
}

}  // namespace

Placed writeAt(int folderFd, const QString &name, const QByteArray &content, bool replace, QString *error)
{
    auto [fd, draft] = createDraft(folderFd, name);
    if (!fd.isValid()) {
        failed(error, errno);
        return Placed::Failed;
    }
    const bool written = writeAll(fd.get(), content);
    const int writeError = errno;
    fd.reset();
    const QByteArray target = Posix::native(name);
    Placed placed = Placed::Failed;
    if (!written)
        failed(error, writeError);
    else if (!replace)
        placed = nameWithoutReplacing(folderFd, draft, target, error);
    else if (::renameat(folderFd, draft.constData(), folderFd, target.constData()) == 0)
        placed = Placed::Written;
    else
        failed(error, errno);
    // Gone already when it was renamed into place.
    ::unlinkat(folderFd, draft.constData(), 0);
    return placed;
}

bool write(const QString &path, const QByteArray &content, QString *error)
{
    const QString folder = path.contains(u'/') ? Posix::parentOf(path) : QStringLiteral(".");
    UniqueFd folderFd(::open(Posix::native(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd.isValid())
        return failed(error, errno);
    return writeAt(folderFd.get(), Posix::fileName(path), content, true, error) == Placed::Written;
}

std::optional<QString> read(const QString &path, QString *error)
{
    // Non-blocking: a pipe at the name must not hold the run.
    UniqueFd fd(::open(Posix::native(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat status
    {};
    if (!fd.isValid() || ::fstat(fd.get(), &status) != 0) {
        failed(error, errno);
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode) || status.st_size > kMostBytes) {
        *error = QStringLiteral("not a private file");
        return std::nullopt;
    }
    if (status.st_mode & (S_IRWXG | S_IRWXO)) {
        *error = QStringLiteral("readable by other users");
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd.get(), QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    QString value = QString::fromUtf8(file.readAll());
    while (value.endsWith('\n') || value.endsWith('\r'))
        value.chop(1);
    return value;
}

}  // namespace PrivateFile
