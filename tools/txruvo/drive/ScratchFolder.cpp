#include "txruvo/drive/ScratchFolder.h"

#include "txruvo/drive/RunLock.h"
#include "txruvo/run/Posix.h"

#include "platform/StoredItemNames.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

namespace {

const QLatin1String kScratchPrefix(StoredItemNames::kEnginePrefix);
const QLatin1String kScratchLockSuffix(".lock");
const char *const kScratchAsideSuffix = ".aside";
const char *const kScratchPartSuffix = ".part";
constexpr qsizetype kScratchNotesBytes = 64 << 20;

// The file at a path below the folder, reached without following a link on the way.
UniqueFd openBeneath(int folderFd, const QString &path, int flags)
{
    struct open_how how
    {};
    how.flags = quint64(flags | O_NOFOLLOW | O_CLOEXEC);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    const QString below = path.startsWith(u'/') ? path.mid(1) : path;
    const QByteArray relative = below.isEmpty() ? QByteArray(".") : Posix::native(below);
    return UniqueFd(int(::syscall(SYS_openat2, folderFd, relative.constData(), &how, sizeof how)));
}

// Copies the whole of one open file into another, with its times, made durable.
bool copyWholeFile(int from, int to)
{
    struct stat status
    {};
    if (::fstat(from, &status) != 0 || !Posix::copyAll(from, to))
        return false;
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    return ::futimens(to, times) == 0 && ::fsync(to) == 0;
}

}  // namespace

ScratchFolder::ScratchFolder(int folderFd, const QString &run)
    : mFolder(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    , mRun(run)
{}

ScratchFolder::~ScratchFolder()
{
    if (mLock.isValid())
        ::unlinkat(mFolder.get(), QFile::encodeName(kScratchPrefix + mRun + kScratchLockSuffix).constData(), 0);
}

QString ScratchFolder::runOf(const QString &name)
{
    // "<pid>-<8 hex digits>": the names of an older engine carry no run that a lock could tell
    // dead, and are left alone. A probe's names hold one character more before the suffix.
    static const QRegularExpression kRunName(
        u'^' + QRegularExpression::escape(kScratchPrefix) +
        QStringLiteral("([0-9]+-[0-9a-f]{8})(?:\\.lock|-[0-9]+.?\\.(?:part|aside))$"));
    const QRegularExpressionMatch match = kRunName.match(name);
    return match.hasMatch() ? match.captured(1) : QString();
}

bool ScratchFolder::open()
{
    if (!mFolder.isValid())
        return false;
    settleDeadRuns();
    return true;
}

bool ScratchFolder::takeLock()
{
    QMutexLocker locker(&mNotesLock);
    if (!mLock.isValid())
        mLock = RunLock::take(mFolder.get(), QFile::encodeName(kScratchPrefix + mRun + kScratchLockSuffix));
    return mLock.isValid();
}

QString ScratchFolder::newPath()
{
    // Without the lock the name is made all the same, and the trouble met there.
    takeLock();
    return QStringLiteral("/proc/self/fd/%1/%2")
        .arg(mFolder.get())
        .arg(QFile::decodeName(fileName(mCounter.fetchAndAddRelaxed(1), kScratchPartSuffix)));
}

QByteArray ScratchFolder::fileName(int number, const char *suffix) const
{
    return QFile::encodeName(kScratchPrefix + mRun) + '-' + QByteArray::number(number) + suffix;
}

void ScratchFolder::settleDeadRuns()
{
    QHash<QString, QList<QByteArray>> namesByRun;
    if (DIR *listing = ::fdopendir(::openat(mFolder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC))) {
        while (const dirent *entry = ::readdir(listing)) {
            const QString run = runOf(QFile::decodeName(entry->d_name));
            if (!run.isEmpty() && run != mRun)
                namesByRun[run] << QByteArray(entry->d_name);
        }
        ::closedir(listing);
    }
    for (auto run = namesByRun.cbegin(); run != namesByRun.cend(); ++run) {
        const QByteArray lockName = QFile::encodeName(kScratchPrefix + run.key() + kScratchLockSuffix);
        UniqueFd lock;
        if (!RunLock::hasEnded(mFolder.get(), lockName, &lock))
            continue;
        // What the dead run wrote over is put back before its asides go.
        if (lock.isValid())
            undo(run.key(), Posix::readSmall(Posix::FolderEntry{mFolder.get(), lockName}, kScratchNotesBytes)
                                .value_or(QByteArray()));
        for (const QByteArray &name : run.value()) {
            if (name != lockName)
                ::unlinkat(mFolder.get(), name.constData(), 0);
        }
        if (lock.isValid())
            ::unlinkat(mFolder.get(), lockName.constData(), 0);
    }
}

void ScratchFolder::undo(const QString &run, const QByteArray &notes)
{
    // "write <n> <aside|new> <path>" before a guarded write, "done <n>" after it.
    QHash<QByteArray, QList<QByteArray>> pending;
    for (const QByteArray &line : notes.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 4 && fields.at(0) == "write")
            pending.insert(fields.at(1), fields);
        else if (fields.size() == 2 && fields.at(0) == "done")
            pending.remove(fields.at(1));
    }
    for (const QList<QByteArray> &write : std::as_const(pending))
        undoWrite(QFile::encodeName(kScratchPrefix + run) + '-' + write.at(1) + kScratchAsideSuffix,
                  write.at(2) == "new", QFile::decodeName(write.at(3)));
}

void ScratchFolder::undoWrite(const QByteArray &aside, bool newFile, const QString &target)
{
    if (newFile) {
        // Unfinished, never the user's: a file only this write made.
        const UniqueFd folder = openBeneath(mFolder.get(), Posix::parentOf(target), O_RDONLY | O_DIRECTORY);
        struct stat status
        {};
        const QByteArray name = Posix::native(Posix::fileName(target));
        if (folder.isValid() && ::fstatat(folder.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode))
            ::unlinkat(folder.get(), name.constData(), 0);
        return;
    }
    const UniqueFd from(::openat(mFolder.get(), aside.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    const UniqueFd to = openBeneath(mFolder.get(), target, O_WRONLY);
    if (from.isValid() && to.isValid())
        copyWholeFile(from.get(), to.get());
}

bool ScratchFolder::note(const QByteArray &line)
{
    QMutexLocker locker(&mNotesLock);
    const QByteArray whole = line + '\n';
    return ::write(mLock.get(), whole.constData(), size_t(whole.size())) == whole.size();
}

std::optional<ScratchFolder::Guard> ScratchFolder::guard(const QString &target, bool exists)
{
    if (!takeLock())
        return std::nullopt;
    const Guard guard{mCounter.fetchAndAddRelaxed(1), target, exists};
    const QByteArray number = QByteArray::number(guard.number);
    if (exists) {
        // Whole and durable before it is noted: only a noted aside is ever put back.
        const QByteArray aside = fileName(guard.number, kScratchAsideSuffix);
        const UniqueFd from = openBeneath(mFolder.get(), target, O_RDONLY);
        const UniqueFd to(
            ::openat(mFolder.get(), aside.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!from.isValid() || !to.isValid() || !copyWholeFile(from.get(), to.get())) {
            const int error = errno;
            if (to.isValid())
                ::unlinkat(mFolder.get(), aside.constData(), 0);
            errno = error;
            return std::nullopt;
        }
    }
    if (!note("write\t" + number + '\t' + (exists ? "aside" : "new") + '\t' + Posix::native(target)))
        return std::nullopt;
    return guard;
}

void ScratchFolder::done(const Guard &guard)
{
    note("done\t" + QByteArray::number(guard.number));
    ::unlinkat(mFolder.get(), fileName(guard.number, kScratchAsideSuffix).constData(), 0);
}

void ScratchFolder::abandon(const Guard &guard)
{
    undoWrite(fileName(guard.number, kScratchAsideSuffix), !guard.exists, guard.target);
    done(guard);
}
