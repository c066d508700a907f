/*
 * Keeps a staging folder below a data root. Each run, named by its process id and a random number,
 * holds a lock file, a claim journal and numbered partial files there. open makes the folder,
 * takes this run's lock, starts its journal, then removes what runs whose lock is free left
 * behind. newPath hands out distinct partial-file paths. The destructor drops the journal, the
 * lock file and the folder descriptor in that order.
 */
#include "txruvo/StagingArea.h"

#include "txruvo/CommandLine.h"
#include "txruvo/Posix.h"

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
    // "4321-0000001f.lock" gives "4321-0000001f", and "4321-0000001f-7.part" is cut at its last
    // '-' to the same run. Any other name gives "".
    if (name.endsWith(kLockSuffix))
        return name.chopped(kLockSuffix.size());
    if (name.endsWith(kClaimsSuffix))
        return name.chopped(kClaimsSuffix.size());
    if (name.endsWith(kPartSuffix))
        return name.left(name.lastIndexOf('-'));
    return QString();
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
        // The unnamed file is named by linking its /proc descriptor path. If locking or naming
        // fails, the descriptor is closed and a named file is tried instead.
        if (::flock(mLockFd, LOCK_EX) == 0 &&
            ::linkat(AT_FDCWD, self.constData(), mFolderFd, lockName.constData(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        ::close(mLockFd);
    }
    // Without unnamed files (or the right to name them): named, then locked.
    mLockFd = ::openat(mFolderFd, lockName.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0644);
    if (mLockFd < 0)
        return false;
    // A file system that refuses locks (ENOLCK, EOPNOTSUPP) still lets the run go on with an
    // unlocked lock file. Any other lock failure gives up the run.
    if (::flock(mLockFd, LOCK_EX) != 0 && errno != ENOLCK && errno != EOPNOTSUPP) {
        ::close(mLockFd);
        mLockFd = -1;
        return false;
    }
    return true;
}

void StagingArea::removeLeftovers()
{
    // dup is needed because closedir closes the descriptor it was given, and mFolderFd must stay
    // open.
    DIR *listing = ::fdopendir(::dup(mFolderFd));
    if (!listing)
        return;
    QHash<QString, QStringList> namesByRun;
    while (const dirent *entry = ::readdir(listing)) {
        const QString name = QFile::decodeName(entry->d_name);
        const QString run = runOf(name);
        // This run's own files and names of no known shape are never collected.
        if (!run.isEmpty() && run != mRun)
            namesByRun[run] << name;
    }
    ::closedir(listing);
    for (auto run = namesByRun.cbegin(); run != namesByRun.cend(); ++run) {
        const QByteArray lockName = QFile::encodeName(run.key() + kLockSuffix);
        const int lock = ::openat(mFolderFd, lockName.constData(), O_RDONLY | O_CLOEXEC);
        // A lock another process holds, or one that cannot be tested, keeps its run's files.
        if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
            ::close(lock);
            continue;
        }
        // A missing lock file means its run is gone, so its files are cleaned. Any other failure
        // to open the lock keeps them.
        if (lock < 0 && errno != ENOENT)
            continue;
        for (const QString &name : run.value()) {
            if (name.endsWith(kPartSuffix))
                ::unlinkat(mFolderFd, QFile::encodeName(name).constData(), 0);
            else if (name.endsWith(kClaimsSuffix))
                ClaimJournal::settle(mFolderFd, name, mDataRoot);
        }
        // The lock file goes only after its run's partial files and journals are dealt with.
        if (lock >= 0) {
            ::unlinkat(mFolderFd, lockName.constData(), 0);
            ::close(lock);
        }
    }
}

QString StagingArea::newPath()
{
    // The atomic counter gives each thread its own number: "<folder>/4321-0000001f-0.part", then
    // "-1.part", and so on.
    return QStringLiteral("%1/%2-%3%4").arg(mFolder, mRun).arg(mCounter.fetchAndAddRelaxed(1)).arg(kPartSuffix);
}
