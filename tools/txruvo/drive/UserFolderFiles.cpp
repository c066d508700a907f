/*
 * Reads, writes and removes the engine's small per-user files in one folder, opened once with
 * O_PATH and never through a link. The constructor settles who owns the folder. read judges what
 * stands at a name on its own descriptor and removes or ignores what is not this user's. It then
 * reopens the name for reading and checks that the same inode is still this user's before taking
 * its bytes. Writing goes through PrivateFile and is allowed only in this user's own folder.
 */
#include "txruvo/drive/UserFolderFiles.h"

#include "txruvo/run/Posix.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The most one of these files holds; anything larger is not one of them.
constexpr qint64 kMostBytes = 64 * 1024;

QString errorText() { return Posix::errorText(errno); }

std::optional<QByteArray> readAll(int fd)
{
    QFile file;
    // By default QFile opened on a descriptor does not close it, so the caller's UniqueFd still
    // does.
    if (!file.open(fd, QIODevice::ReadOnly))
        return std::nullopt;
    // Reading one byte past the limit tells a file of exactly 64 KiB, which is kept, from a larger
    // one, which is refused.
    const QByteArray content = file.read(kMostBytes + 1);
    if (content.size() > kMostBytes)
        return std::nullopt;
    return content;
}

}  // namespace

UserFolderFiles::UserFolderFiles(const QString &folder)
    : mFolder(folder)
    , mFd(::open(Posix::native(folder).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
{
    if (!mFd.isValid()) {
        // Any failure other than ENOENT counts as NotFolder. Examples are ELOOP from a link
        // refused by O_NOFOLLOW and ENOTDIR from a file.
        mOwner = errno == ENOENT ? Owner::Missing : Owner::NotFolder;
        return;
    }
    mOwner = OwnFile::isOwnFolder(mFd.get(), &mStatus) ? Owner::Own : Owner::Foreign;
}

void UserFolderFiles::narrow() const
{
    // Only group and other write bits are cleared: 07755 keeps all the special bits and the rest
    // of the mode.
    if (mOwner == Owner::Own && (mStatus.st_mode & (S_IWGRP | S_IWOTH)))
        OwnFile::setMode(mFd.get(), mStatus.st_mode & 07755);
}

UserFolderFiles::Found UserFolderFiles::read(const QString &name, Stranger stranger) const
{
    if (!mFd.isValid())
        return {};
    const QByteArray native = Posix::native(name);
    // What stands at the name, a link itself included, held while it is judged.
    const UniqueFd at(::openat(mFd.get(), native.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!at.isValid())
        return errno == ENOENT ? Found{} : Found{std::nullopt, errorText()};
    struct stat status
    {};
    const OwnFile::Verdict verdict = OwnFile::verdictOf(at.get(), &status);
    if (verdict == OwnFile::Verdict::Unreadable)
        return {std::nullopt, errorText()};
    // A second name counts as a stranger's unless this is the user's own folder.
    const bool secondNameOfAnother = verdict == OwnFile::Verdict::SecondName && !isOwnHere(verdict);
    // With Ignore, a stranger reads as absence. With Remove, anything but a folder is unlinked,
    // and a name that vanished meanwhile counts as removed.
    if (S_ISLNK(status.st_mode) || verdict == OwnFile::Verdict::Foreign || secondNameOfAnother) {
        if (stranger == Stranger::Ignore)
            return {};
        if (S_ISDIR(status.st_mode))
            return {std::nullopt, QStringLiteral("another user's folder stands in its place")};
        if (::unlinkat(mFd.get(), native.constData(), 0) == 0 || errno == ENOENT)
            return {};
        return {std::nullopt,
                QStringLiteral("put there by another user, and it cannot be removed (%1)").arg(errorText())};
    }
    if (S_ISDIR(status.st_mode))
        return {std::nullopt, QStringLiteral("a folder stands in its place")};
    if (verdict == OwnFile::Verdict::NotRegular)
        return {std::nullopt, QStringLiteral("not a regular file")};
    // Non-blocking and without following a link: what stands there now is what was judged.
    const UniqueFd fd(::openat(mFd.get(), native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened
    {};
    if (!fd.isValid())
        return {std::nullopt, errorText()};
    if (!isOwnHere(OwnFile::verdictOf(fd.get(), &opened)) || opened.st_ino != status.st_ino)
        return {std::nullopt, QStringLiteral("replaced while it was read")};
    const std::optional<QByteArray> content = readAll(fd.get());
    if (!content)
        return {std::nullopt, QStringLiteral("cannot be read whole")};
    return {content, {}};
}

bool UserFolderFiles::isOwnHere(OwnFile::Verdict verdict) const
{
    // No one else makes names in this user's own folder: a second name there is this user's own,
    // as a file placed without replacing (PrivateFile) has while its draft is linked to the name.
    return verdict == OwnFile::Verdict::Own || (verdict == OwnFile::Verdict::SecondName && mOwner == Owner::Own);
}

PrivateFile::Placed UserFolderFiles::write(const QString &name, const QByteArray &content, bool replace,
                                           QString *error) const
{
    if (mOwner != Owner::Own) {
        *error = QStringLiteral("not this user's folder");
        return PrivateFile::Placed::Failed;
    }
    return PrivateFile::writeAt(mFd.get(), name, content, replace, error);
}

void UserFolderFiles::removeOwn(const QString &name) const
{
    const QByteArray native = Posix::native(name);
    const UniqueFd at(mFd.isValid() ? ::openat(mFd.get(), native.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1);
    // Nothing is removed when there is no folder, nothing at the name, or a file that is not this
    // user's own. A failed unlink is ignored.
    if (at.isValid() && OwnFile::isOwn(at.get()))
        ::unlinkat(mFd.get(), native.constData(), 0);
}
