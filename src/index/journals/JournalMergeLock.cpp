/*
 * Takes one user's cross-process merge lock, without waiting, on a lock file beside the main
 * index. The constructor claims the file as private, then lockOnce opens it, checks its owner,
 * tries a non-blocking flock and checks that the path still names the opened file. A file removed
 * or replaced in between gives no answer and another attempt. The destructor removes the file
 * while the lock is still held.
 */
#include "index/journals/JournalMergeLock.h"

#include "index/IndexFiles.h"
#include "index/IndexSchema.h"
#include "platform/OwnFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

// Another merge may let go and remove the file just after this one opened it.
constexpr int kOpenAttempts = 3;

bool isSameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

QString JournalMergeLock::pathFor(const QString &folder, const QString &user)
{
    return IndexSchema::mainIndexPath(folder, user) + QStringLiteral(".lock");
}

JournalMergeLock::JournalMergeLock(const QString &folder, const QString &user)
    : mPath(pathFor(folder, user))
{
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        // A failed claim leaves the state Refused, with the reason the claim gave.
        if (!IndexFiles::claimPrivateFile(mPath, &mReason))
            return;
        if (const std::optional<State> state = lockOnce()) {
            mState = *state;
            return;
        }
    }
    // Busy once each of the three attempts found its file removed or replaced after opening it.
    mState = State::Busy;
}

JournalMergeLock::~JournalMergeLock()
{
    // Removed while still held, so that no other merge holds a file no longer there.
    if (mState == State::Held)
        ::unlink(QFile::encodeName(mPath).constData());
}

std::optional<JournalMergeLock::State> JournalMergeLock::lockOnce()
{
    const QByteArray native = QFile::encodeName(mPath);
    // O_NONBLOCK: a FIFO planted since the claim never holds the open.
    mFd.reset(::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    const auto refuse = [this](const QString &reason) {
        mFd.reset();
        mReason = reason;
        return State::Refused;
    };
    if (!mFd.isValid())
        return refuse(QStringLiteral("%1: %2").arg(mPath, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat opened
    {};
    if (!OwnFile::isOwn(mFd.get(), &opened))
        return refuse(IndexFiles::foreignFileText(mPath));
    int result = 0;
    do
        result = ::flock(mFd.get(), LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        // EWOULDBLOCK alone means another holder; any other flock error refuses.
        if (errno != EWOULDBLOCK)
            return refuse(QStringLiteral("%1: %2").arg(mPath, QString::fromLocal8Bit(std::strerror(errno))));
        mFd.reset();
        return State::Busy;
    }
    struct stat named
    {};
    // A lock on a file the last holder already unlinked would keep no other merge out, so the path
    // must still name the locked file.
    if (::lstat(native.constData(), &named) != 0 || !isSameFile(opened, named)) {
        mFd.reset();
        return std::nullopt;
    }
    return State::Held;
}
