#include "txruvo/drive/ClaimJournal.h"

#include "txruvo/drive/AsideRemoval.h"
#include "txruvo/drive/DriveLayout.h"
#include "txruvo/run/CommandLine.h"
#include "txruvo/run/Posix.h"

#include "platform/StoredItemNames.h"
#include "platform/UniqueFd.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A line longer than this names no path the engine wrote (the system's longest path is far shorter).
constexpr qsizetype kLongestLine = 64 * 1024;
constexpr qsizetype kPieceBytes = 64 * 1024;

// A path the engine wrote itself: absolute below the data root, without "." or "..".
bool isClaimPath(const QString &relativePath)
{
    if (!relativePath.startsWith(u'/'))
        return false;
    for (const QStringView part : QStringView(relativePath).mid(1).tokenize(u'/')) {
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    }
    return true;
}

// Whether the claim `name` in the folder, of this status, is as it was made: an
// empty file without its marker.
bool isAsMade(int folderFd, const QByteArray &name, const struct stat &claim)
{
    struct stat marker
    {};
    if (!S_ISREG(claim.st_mode) || claim.st_size != 0)
        return false;
    const QByteArray markerName = StoredItemNames::nativeBookkeepingName(name, DriveLayout::kMarkerSuffix);
    return ::fstatat(folderFd, markerName.constData(), &marker, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

// Calls `take` for each whole line of the file open as `fd`, read in pieces: a journal of any
// length costs no more memory than a piece and its longest line. A line without its break
// was cut by the kill and names no whole path; a line over the longest is skipped.
void forEachLine(int fd, const std::function<void(const QByteArray &line)> &take)
{
    QByteArray piece(kPieceBytes, Qt::Uninitialized);
    QByteArray pending;
    bool skipping = false;
    for (;;) {
        const ssize_t got = ::read(fd, piece.data(), size_t(piece.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        pending.append(piece.constData(), got);
        qsizetype start = 0;
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n', start)) {
            if (!skipping)
                take(pending.sliced(start, end - start));
            skipping = false;
            start = end + 1;
        }
        pending.remove(0, start);
        if (pending.size() > kLongestLine) {
            pending.clear();
            skipping = true;
        }
    }
}

// Whether the claim `name` in the folder still stands as it was made.
bool standsUnnamed(int folderFd, const QByteArray &name)
{
    struct stat claim
    {};
    return ::fstatat(folderFd, name.constData(), &claim, AT_SYMLINK_NOFOLLOW) == 0 && isAsMade(folderFd, name, claim);
}

// Calls `unnamed` for each claim of the journal that still stands as it was made,
// with its folder open (`folderFd`), its name there and its path below the data root.
void forEachUnnamedClaim(int stagingFd, const QString &journalName, const QString &dataRoot,
                         const std::function<void(int folderFd, const QByteArray &name, const QString &path)> &unnamed)
{
    const UniqueFd fd(
        ::openat(stagingFd, QFile::encodeName(journalName).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isValid())
        return;
    forEachLine(fd.get(), [&](const QByteArray &line) {
        const QString relativePath = QFile::decodeName(line);
        if (!isClaimPath(relativePath))
            return;
        const QString path = joinPath(dataRoot, relativePath);
        const UniqueFd folder(
            ::open(Posix::native(Posix::parentOf(path)).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        const QByteArray name = Posix::native(Posix::fileName(path));
        if (folder.isValid() && standsUnnamed(folder.get(), name))
            unnamed(folder.get(), name, relativePath);
    });
}

}  // namespace

void ClaimJournal::settle(int stagingFd, const QString &journalName, const QString &dataRoot,
                          const std::function<QString()> &asidePath)
{
    // The run that claimed a name may be dead, another run may name its copy there at any moment.
    forEachUnnamedClaim(
        stagingFd, journalName, dataRoot, [&asidePath](int folderFd, const QByteArray &name, const QString &) {
            AsideRemoval::removeIf({folderFd, name}, asidePath(),
                                   [&](int, const struct stat &claim) { return isAsMade(folderFd, name, claim); });
        });
    ::unlinkat(stagingFd, QFile::encodeName(journalName).constData(), 0);
}

QSet<QString> ClaimJournal::unnamedClaims(int stagingFd, const QString &journalName, const QString &dataRoot)
{
    QSet<QString> claims;
    forEachUnnamedClaim(stagingFd, journalName, dataRoot,
                        [&claims](int, const QByteArray &, const QString &path) { claims.insert(path); });
    return claims;
}
