/*
 * Manages a restore's scratch folder beside the files it restores. Each run names its copies after
 * its own run id, and it takes its RunLock only at the first name it gives out. Each number is
 * written into that lock file before the path is returned. When a run opens the folder, it groups
 * the entries with the engine's names by run. For each dead run, it removes only the copies whose
 * numbers the dead run's own lock noted, then removes that lock. Everything else with those names
 * is left and reported through Tell.
 */
#include "txruvo/drive/ScratchFolder.h"

#include "txruvo/drive/AsideRemoval.h"
#include "txruvo/drive/RunLock.h"
#include "txruvo/run/Posix.h"

#include "platform/OwnFile.h"
#include "platform/StoredItemNames.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QRegularExpression>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace {

const QLatin1String kScratchPrefix(StoredItemNames::kEnginePrefix);
const QLatin1String kScratchLockSuffix(".lock");
const char *const kScratchPartSuffix = ".part";
const QByteArray kPartNote("part\t");
constexpr qsizetype kScratchNotesBytes = 64 << 20;

// "<pid>-<8 hex digits>", then "-<n>" and at most one character (a probe's) before ".part", or
// ".lock". The names of an older engine carry no run that a lock could tell dead, and are left alone.
const QRegularExpression &runName()
{
    // Group 1 is the run and group 2 the copy number. For example, "<prefix>4711-0a1b2c3d-7.part"
    // and a probe's "<prefix>4711-0a1b2c3d-7x.part" both give run "4711-0a1b2c3d" and number 7. A
    // ".lock" name captures no group 2.
    static const QRegularExpression kRunName(u'^' + QRegularExpression::escape(kScratchPrefix) +
                                             QStringLiteral("([0-9]+-[0-9a-f]{8})(?:\\.lock|-([0-9]+).?\\.part)$"));
    return kRunName;
}

// The number of a run's file ("-<n>"), -1 for its lock.
int numberOf(const QByteArray &name)
{
    const QRegularExpressionMatch match = runName().match(QFile::decodeName(name));
    // numberOf gives -1 for a lock or a non-matching name. In practice it is -1 for the lock, and
    // settleRun skips the lock anyway.
    return match.hasMatch() && match.hasCaptured(2) ? match.captured(2).toInt() : -1;
}

// The whole of a file open for reading, up to `limit` bytes.
QByteArray readAll(int fd, qsizetype limit)
{
    QByteArray bytes;
    char buffer[8192];
    ssize_t got = 0;
    // The loop stops once at least `limit` bytes are read, at end of file, or on a read error. A
    // partial result is returned as it stands.
    while (bytes.size() < limit && (got = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        bytes.append(buffer, got);
    }
    return bytes;
}

}  // namespace

// The folder is reopened as "." so the object owns a readable directory descriptor of its own,
// even when it is given an O_PATH one.
ScratchFolder::ScratchFolder(int folderFd, const QString &run, const QString &shownFolder, Tell tell)
    : mFolder(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    , mRun(run)
    , mShownFolder(shownFolder)
    , mTell(std::move(tell))
{}

ScratchFolder::~ScratchFolder()
{
    // Only the lock's name is removed; this run's copies are not touched here. The lock exists
    // only if newPath ever ran.
    if (mLock.isValid())
        ::unlinkat(mFolder.get(), lockName(mRun).constData(), 0);
}

QString ScratchFolder::runOf(const QString &name)
{
    const QRegularExpressionMatch match = runName().match(name);
    // Names that do not match, such as an older engine's names, give an empty run and are ignored
    // by settleDeadRuns.
    return match.hasMatch() ? match.captured(1) : QString();
}

bool ScratchFolder::open()
{
    // The constructor's openat failed, so errno is whatever that call left.
    if (!mFolder.isValid())
        return false;
    settleDeadRuns();
    return true;
}

bool ScratchFolder::takeLock()
{
    // The mutex serialises the first take against concurrent newPath calls. A failed take is
    // retried at the next call.
    QMutexLocker locker(&mNotesLock);
    if (!mLock.isValid())
        mLock = RunLock::take(mFolder.get(), lockName(mRun));
    return mLock.isValid();
}

QString ScratchFolder::newPath()
{
    // Without the lock the name is made all the same, and the trouble met there; without its note
    // a later run leaves it, and tells it.
    const int number = mCounter.fetchAndAddRelaxed(1);
    // The note is written before the path is returned. So if the run is killed after creating the
    // file, a later run finds the number and may remove it.
    if (takeLock()) {
        QMutexLocker locker(&mNotesLock);
        const QByteArray note = kPartNote + QByteArray::number(number) + '\n';
        [[maybe_unused]] const ssize_t written = ::write(mLock.get(), note.constData(), size_t(note.size()));
    }
    // The path goes through this process's descriptor of the folder. Later use of the path reaches
    // the same directory even if its path elsewhere changes.
    return QStringLiteral("/proc/self/fd/%1/%2").arg(mFolder.get()).arg(QFile::decodeName(fileName(number)));
}

QByteArray ScratchFolder::lockName(const QString &run) const
{
    return QFile::encodeName(kScratchPrefix + run + kScratchLockSuffix);
}

QByteArray ScratchFolder::fileName(int number) const
{
    return QFile::encodeName(kScratchPrefix + mRun) + '-' + QByteArray::number(number) + kScratchPartSuffix;
}

void ScratchFolder::settleDeadRuns()
{
    QHash<QString, QList<QByteArray>> namesByRun;
    // A separate descriptor is opened because fdopendir takes ownership of it and closedir closes
    // it, while mFolder must stay open. If openat fails, fdopendir gets -1, returns null, and
    // nothing is settled.
    if (DIR *listing = ::fdopendir(::openat(mFolder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))) {
        while (const dirent *entry = ::readdir(listing)) {
            const QString run = runOf(QFile::decodeName(entry->d_name));
            // This run's own files are never settled here.
            if (!run.isEmpty() && run != mRun)
                namesByRun[run] << QByteArray(entry->d_name);
        }
        ::closedir(listing);
    }
    for (auto run = namesByRun.cbegin(); run != namesByRun.cend(); ++run)
        settleRun(run.key(), run.value());
    // For example, with 8 entries left, 5 are named one by one in leave and this notice reports
    // the other 3.
    if (mTell && mLeftCount > kLeftToldByName)
        mTell(QStringLiteral("txruvo notice: %1 more entries of this engine's names in %2 were left as they are, "
                             "which no run of this engine is known to have left there")
                  .arg(mLeftCount - kLeftToldByName)
                  .arg(QDir::cleanPath(mShownFolder)));
}

void ScratchFolder::settleRun(const QString &run, const QList<QByteArray> &names)
{
    const QByteArray lock = lockName(run);
    const RunLock::Found found = RunLock::find(mFolder.get(), lock);
    // A live or untestable run keeps everything, and nothing about it is reported.
    if (found.state == RunLock::Found::State::Alive)
        return;
    // Only an Ended lock is read. After Gone or NotOwn the set is empty, so every file of that run
    // is left and reported.
    const QSet<int> noted = found.state == RunLock::Found::State::Ended ? notedNumbers(found.lock.get()) : QSet<int>();
    for (const QByteArray &name : names) {
        if (name == lock)
            continue;
        if (noted.contains(numberOf(name)))
            removeOwn(name);
        else
            leave(name);
    }
    // The Ended lock is removed only if, once moved aside, it is still the same file that find
    // locked. A Gone lock has nothing to remove.
    if (found.state == RunLock::Found::State::Ended)
        removeOwn(lock, &found.status);
    else if (found.state == RunLock::Found::State::NotOwn)
        leave(lock);
}

QSet<int> ScratchFolder::notedNumbers(int lockFd)
{
    QSet<int> numbers;
    for (const QByteArray &line : readAll(lockFd, kScratchNotesBytes).split('\n')) {
        bool read = false;
        // A note line reads "part\t<n>". For example, "part\t12" gives 12, and the empty piece
        // after the last '\n' fails toInt and is skipped.
        const int number = line.startsWith(kPartNote) ? line.mid(kPartNote.size()).toInt(&read) : -1;
        if (read)
            numbers.insert(number);
    }
    return numbers;
}

void ScratchFolder::removeOwn(const QByteArray &name, const struct stat *lock)
{
    // The aside name comes from newPath, so it is noted in this run's lock like any copy. A run
    // killed during removal leaves it for the next run to settle.
    const bool removed =
        AsideRemoval::removeIf({mFolder.get(), name}, newPath(), [lock](int fd, const struct stat &moved) {
            // With `lock`, the moved file must have the device and inode that find saw. A lock
            // swapped in after find is left instead.
            return OwnFile::isOwn(fd) && (!lock || (moved.st_dev == lock->st_dev && moved.st_ino == lock->st_ino));
        });
    if (!removed)
        leave(name);
}

void ScratchFolder::leave(const QByteArray &name)
{
    // lstat describes a link itself rather than its target, so the notice reports what actually
    // stands at the name.
    struct stat status
    {};
    // Gone meanwhile: nothing stands there to tell.
    if (!mTell || ::fstatat(mFolder.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    // Past the first few, names others planted by the thousand are counted, not each told.
    if (++mLeftCount > kLeftToldByName)
        return;
    mTell(QStringLiteral("txruvo notice: %1 was left as it is: %2, %3, which no run of this engine is known to "
                         "have left there")
              .arg(QDir::cleanPath(mShownFolder + u'/' + QFile::decodeName(name)), OwnFile::kindText(status),
                   OwnFile::whoseText(status)));
}
