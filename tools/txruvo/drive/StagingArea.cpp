/*
 * Keeps a data root's staging folder, where each run stages ".part" copies and a claims journal
 * under a run id of pid and random hex. open() makes the folder, takes the run's RunLock, and
 * settles what ended runs left. For those runs it unlinks their parts, has ClaimJournal settle
 * their claims, and removes a lock it found ended. unnamedClaimsBelow reads the claims of ended
 * runs without opening a StagingArea or taking a lock.
 */
#include "txruvo/drive/StagingArea.h"

#include "txruvo/drive/RunLock.h"

#include "txruvo/run/CommandLine.h"
#include "txruvo/run/Posix.h"

#include "platform/UniqueFd.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString kLockSuffix = QStringLiteral(".lock");
const QString kPartSuffix = QStringLiteral(".part");
const QLatin1String kClaimsSuffix(ClaimJournal::kSuffix);

// The run a staged name belongs to: "<run>.lock", "<run>.claims" or "<run>-<n>.part".
QString runOf(const QString &name)
{
    // The suffixes are tested in this order. For a ".part" name the run is everything before the
    // last '-', so "4711-0a1b2c3d-7.part" gives "4711-0a1b2c3d".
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
    // The descriptor is dup'd because fdopendir takes ownership and closedir closes it, while the
    // caller's descriptor must stay open.
    DIR *listing = ::fdopendir(::dup(folderFd));
    if (!listing)
        return namesByRun;
    while (const dirent *entry = ::readdir(listing)) {
        const QString name = QFile::decodeName(entry->d_name);
        const QString run = runOf(name);
        // An empty `ownRun` excludes no run, because runOf's empty results are already filtered
        // out.
        if (!run.isEmpty() && run != ownRun)
            namesByRun[run] << name;
    }
    ::closedir(listing);
    return namesByRun;
}

// Whether the run has ended: its lock file is gone, or is the user's own and held by no process
// (then `lock` holds it, locked). Anything else at the lock's name keeps the run's files.
bool hasEnded(int folderFd, const QString &run, UniqueFd *lock)
{
    // Gone counts as ended, so a run whose lock is missing has its files settled. In that case
    // `lock` stays invalid.
    RunLock::Found found = RunLock::find(folderFd, QFile::encodeName(run + kLockSuffix));
    *lock = std::move(found.lock);
    return found.state == RunLock::Found::State::Ended || found.state == RunLock::Found::State::Gone;
}

}  // namespace

StagingArea::StagingArea(const QString &dataRoot)
    : mDataRoot(dataRoot)
    , mFolder(joinPath(dataRoot, QLatin1String(kFolderName)))
    , mRun(QStringLiteral("%1-%2").arg(::getpid()).arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0')))
{}

StagingArea::~StagingArea()
{
    // The name is removed while the lock is still held; closing the descriptor then releases the
    // lock.
    if (mLock.isValid()) {
        ::unlinkat(mFolderFd, QFile::encodeName(mRun + kLockSuffix).constData(), 0);
        mLock.reset();
    }
    if (mFolderFd >= 0)
        ::close(mFolderFd);
}

bool StagingArea::open()
{
    // EEXIST is accepted, so an existing folder is reused. O_NOFOLLOW below refuses a link
    // standing at the folder's name.
    if (::mkdir(Posix::native(mFolder).constData(), 0755) != 0 && errno != EEXIST)
        return false;
    mFolderFd = ::open(Posix::native(mFolder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // The lock is taken before settling, so a run starting meanwhile finds this one alive.
    if (mFolderFd < 0 || !takeLock())
        return false;
    // Settling failures are not reported; open() succeeds once the lock is held.
    removeLeftovers();
    return true;
}

bool StagingArea::takeLock()
{
    mLock = RunLock::take(mFolderFd, QFile::encodeName(mRun + kLockSuffix));
    return mLock.isValid();
}

void StagingArea::removeLeftovers()
{
    const QHash<QString, QStringList> namesByRun = namesByRunIn(mFolderFd, mRun);
    for (auto run = namesByRun.cbegin(); run != namesByRun.cend(); ++run) {
        UniqueFd lock;
        if (!hasEnded(mFolderFd, run.key(), &lock))
            continue;
        for (const QString &name : run.value()) {
            // Parts are unlinked by name alone, with no ownership test.
            if (name.endsWith(kPartSuffix))
                ::unlinkat(mFolderFd, QFile::encodeName(name).constData(), 0);
            else if (name.endsWith(kClaimsSuffix))
                ClaimJournal::settle(mFolderFd, name, mDataRoot, [this] { return newPath(); });
        }
        // Only an Ended lock is held here. The held lock is released when `lock` leaves scope at
        // the end of the iteration.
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
    // No run of this process is excluded, since this static call owns none.
    const QHash<QString, QStringList> namesByRun = namesByRunIn(folder.get(), QString());
    for (auto run = namesByRun.cbegin(); run != namesByRun.cend(); ++run) {
        UniqueFd lock;
        // The lock of an ended run is held only while its claims are read.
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
    // The result is "<folder>/<run>-<n>.part", with n from an atomic counter. For example, the
    // third call gives n=2. Unlike ScratchFolder, nothing is noted in the lock here.
    return QStringLiteral("%1/%2-%3%4").arg(mFolder, mRun).arg(mCounter.fetchAndAddRelaxed(1)).arg(kPartSuffix);
}
