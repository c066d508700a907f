#include "txruvo/drive/StagingArea.h"

#include "txruvo/run/CommandLine.h"
#include "txruvo/run/Posix.h"

#include "platform/UniqueFd.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString kLockSuffix = QStringLiteral(".lock");
const QString kPartSuffix = QStringLiteral(".part");
const QLatin1String kClaimsSuffix(ClaimJournal::kSuffix);

// The run a staged name belongs to: "<run>.lock", "<run>.claims" or "<run>-<n>.part".
QString runOf(const QString &name)
{
    if (name.endsWith(kLockSuffix))
        return name.chopped(kLockSuffix.size());
    if (name.endsWith(kClaimsSuffix))
        return name.chopped(kClaimsSuffix.size());
    if (name.endsWith(kPartSuffix))
        return name.left(name.lastIndexOf('-'));
    return QString();
}

// The staged names of each run in the folder but `ownRun`'s.
QHash<QString, QStringList> namesByRunIn(int folderFd, const QString &ownRun)
{
    QHash<QString, QStringList> namesByRun;
    DIR *listing = ::fdopendir(::dup(folderFd));
    if (!listing)
        return namesByRun;
    while (const dirent *entry = ::readdir(listing)) {
        const QString name = QFile::decodeName(entry->d_name);
        const QString run = runOf(name);
        if (!run.isEmpty() && run != ownRun)
            namesByRun[run] << name;
    }
    ::closedir(listing);
    return namesByRun;
}

// Whether the run has ended: its lock file is gone, or held by no process (then
// `lock` holds it, locked). A lock another process holds, or one that cannot be
// tested, keeps its run alive.
bool hasEnded(int folderFd, const QString &run, UniqueFd *lock)
{
    *lock = UniqueFd(::openat(folderFd, QFile::encodeName(run + kLockSuffix).constData(), O_RDONLY | O_CLOEXEC));
    if (!lock->isValid())
        return errno == ENOENT;
    return ::flock(lock->get(), LOCK_EX | LOCK_NB) == 0;
}

}  // namespace

StagingArea::StagingArea(const QString &dataRoot)
    : mDataRoot(dataRoot)
    , mFolder(joinPath(dataRoot, QLatin1String(kFolderName)))
    , mRun(QStringLiteral("%1-%2").arg(::getpid()).arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0')))
{}

StagingArea::~StagingArea()
{
    mClaims.reset();  // before the lock: a journal without its run's lock is settled by the next run
    if (mLockFd >= 0) {
        ::unlinkat(mFolderFd, QFile::encodeName(mRun + kLockSuffix).constData(), 0);
        ::close(mLockFd);
    }
    if (mFolderFd >= 0)
        ::close(mFolderFd);
}

bool StagingArea::open()
{
    if (::mkdir(Posix::native(mFolder).constData(), 0755) != 0 && errno != EEXIST)
        return false;
    mFolderFd = ::open(Posix::native(mFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (mFolderFd < 0 || !takeLock())
        return false;
    mClaims = std::make_unique<ClaimJournal>(mFolderFd, mRun);
    removeLeftovers();
    return true;
}

bool StagingArea::takeLock()
{
    const QByteArray lockName = QFile::encodeName(mRun + kLockSuffix);
    // Locked before it has a name, so no other run ever finds it unlocked.
    mLockFd = ::openat(mFolderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
    if (mLockFd >= 0) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(mLockFd);
        if (::flock(mLockFd, LOCK_EX) == 0 &&
            ::linkat(AT_FDCWD, self.constData(), mFolderFd, lockName.constData(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        ::close(mLockFd);
    }
    // Without unnamed files (or the right to name them): named, then locked.
    mLockFd = ::openat(mFolderFd, lockName.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0644);
    if (mLockFd < 0)
        return false;
    if (::flock(mLockFd, LOCK_EX) != 0 && errno != ENOLCK && errno != EOPNOTSUPP) {
        ::close(mLockFd);
        mLockFd = -1;
        return false;
    }
    return true;
}

void StagingArea::removeLeftovers()
{
    const QHash<QString, QStringList> namesByRun = namesByRunIn(mFolderFd, mRun);
    for (auto run = namesByRun.cbegin(); run != namesByRun.cend(); ++run) {
        UniqueFd lock;
        if (!hasEnded(mFolderFd, run.key(), &lock))
            continue;
        for (const QString &name : run.value()) {
            if (name.endsWith(kPartSuffix))
                ::unlinkat(mFolderFd, QFile::encodeName(name).constData(), 0);
            else if (name.endsWith(kClaimsSuffix))
                ClaimJournal::settle(mFolderFd, name, mDataRoot, [this] { return newPath(); });
        }
        if (lock.isValid())
            ::unlinkat(mFolderFd, QFile::encodeName(run.key() + kLockSuffix).constData(), 0);
    }
}

QSet<QString> StagingArea::unnamedClaimsBelow(const QString &dataRoot)
{
    QSet<QString> claims;
    const UniqueFd folder(::open(Posix::native(joinPath(dataRoot, QLatin1String(kFolderName))).constData(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isValid())
        return claims;
    const QHash<QString, QStringList> namesByRun = namesByRunIn(folder.get(), QString());
    for (auto run = namesByRun.cbegin(); run != namesByRun.cend(); ++run) {
        UniqueFd lock;
        if (!hasEnded(folder.get(), run.key(), &lock))
            continue;
        for (const QString &name : run.value()) {
            if (name.endsWith(kClaimsSuffix))
                claims.unite(ClaimJournal::unnamedClaims(folder.get(), name, dataRoot));
        }
    }
    return claims;
}

QString StagingArea::newPath()
{
    return QStringLiteral("%1/%2-%3%4").arg(mFolder, mRun).arg(mCounter.fetchAndAddRelaxed(1)).arg(kPartSuffix);
}
