/*
 * Keeps for each run a journal file in the staging folder that lists the paths the run claimed
 * below the data root, so a later run can remove claims a dead run left. record appends one line
 * per claim under the mutex and opens the journal on first use. The destructor closes and deletes
 * the journal. settle reads a dead run's journal and removes each listed claim still standing as
 * an empty regular file without its marker, then deletes the journal.
 */
#include "txruvo/ClaimJournal.h"

#include "txruvo/CommandLine.h"
#include "txruvo/DriveLayout.h"
#include "txruvo/Posix.h"

#include "platform/UniqueFd.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only this much of a journal is read by settle, and lines beyond it are ignored.
constexpr qsizetype kMostJournalBytes = 64 * 1024 * 1024;

// A path the engine wrote itself: absolute below the data root, without "." or "..".
bool isClaimPath(const QString &relativePath)
{
    if (!relativePath.startsWith(u'/'))
        return false;
    // "/a/../b" and "/a//b" are rejected, so a journal line can never reach outside the data root.
    for (const QStringView part : QStringView(relativePath).mid(1).tokenize(u'/')) {
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    }
    return true;
}

// Removes the claim at `path` when it still stands as it was made.
void removeUnnamedClaim(const QString &path)
{
    const QByteArray folder = Posix::native(Posix::parentOf(path));
    const QByteArray name = Posix::native(Posix::fileName(path));
    // The folder is opened once without following a link, so the checks and the unlink below all
    // act on that same folder.
    const UniqueFd folderFd(::open(folder.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat claim
    {}, marker{};
    if (!folderFd.isValid() || ::fstatat(folderFd.get(), name.constData(), &claim, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(claim.st_mode) || claim.st_size != 0)
        return;
    const QByteArray markerName = DriveLayout::bookkeepingName(name, DriveLayout::kMarkerSuffix);
    // The claim is kept both when its marker exists and when its absence cannot be confirmed, that
    // is, on any error other than ENOENT.
    if (::fstatat(folderFd.get(), markerName.constData(), &marker, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
        return;
    ::unlinkat(folderFd.get(), name.constData(), 0);
}

}  // namespace

ClaimJournal::ClaimJournal(int stagingFd, const QString &run)
    : mStagingFd(stagingFd)
    , mName(QFile::encodeName(run + QLatin1String(kSuffix)))
{}

ClaimJournal::~ClaimJournal()
{
    if (mFd < 0)
        return;
    ::close(mFd);
    ::unlinkat(mStagingFd, mName.constData(), 0);
}

bool ClaimJournal::record(const QString &relativePath)
{
    QMutexLocker locker(&mLock);
    // Opening on first use means a run that claims nothing leaves no journal, and the destructor
    // then has nothing to delete.
    if (mFd < 0)
        mFd = ::openat(mStagingFd, mName.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (mFd < 0)
        return false;
    // One write per line: a run killed meanwhile leaves the line whole or not at all
    // (and a line without its break is not read).
    const QByteArray line = Posix::native(relativePath) + '\n';
    // A short write counts as failure, like an open that failed.
    return ::write(mFd, line.constData(), size_t(line.size())) == line.size();
}

void ClaimJournal::settle(int stagingFd, const QString &journalName, const QString &dataRoot)
{
    const QByteArray name = QFile::encodeName(journalName);
    {
        const UniqueFd fd(::openat(stagingFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        QFile journal;
        // A journal that cannot be opened is left in place rather than deleted.
        if (!fd.isValid() || !journal.open(fd.get(), QIODevice::ReadOnly))
            return;
        const QByteArray content = journal.read(kMostJournalBytes);
        // For content "/a\n/b", end is 2 and only "/a" is processed, so the unfinished "/b" is
        // dropped. With no break at all, end is -1 and nothing is read.
        const qsizetype end = content.lastIndexOf('\n');
        for (const QByteArray &line : content.left(end + 1).split('\n')) {
            const QString relativePath = QFile::decodeName(line);
            if (isClaimPath(relativePath))
                removeUnnamedClaim(joinPath(dataRoot, relativePath));
        }
    }
    ::unlinkat(stagingFd, name.constData(), 0);
}
