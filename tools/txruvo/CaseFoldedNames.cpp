/*
 * Detects a name that differs only in letter case from one already at the same place below a base
 * folder, in the way chosen by Look. BeforeStoring walks the path under the mutex, listing each
 * folder once into folded-name maps and claiming free names. Found lists the folder again only for
 * a name missing from that first listing. BeforeNaming claims the file with an exclusive create
 * and lists the folder only when the create meets an existing entry. release removes a
 * BeforeNaming claim that is still an empty regular file.
 */
#include "txruvo/CaseFoldedNames.h"

#include "txruvo/CommandLine.h"
#include "txruvo/Posix.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "/a/b" of "/a/b/c" ("" for "/c"), and "c".
QString folderOf(const QString &relativePath)
{
    // lastIndexOf gives -1 for "c", which is clamped to 0, so the result is "" there, as it is for
    // "/c" (index 0).
    return relativePath.left(std::max<qsizetype>(relativePath.lastIndexOf(u'/'), 0));
}

}  // namespace

CaseFoldedNames::CaseFoldedNames(const QString &base)
    : mBase(base)
{}

std::optional<QString> CaseFoldedNames::clashOf(const QString &relativePath, Look look)
{
    switch (look) {
    case Look::BeforeStoring:
        return clashBeforeStoring(relativePath);
    case Look::Found:
        // A name that stood in the first listing is the item's own. Only an unlisted one may have
        // been placed by another run, so only then is the folder read afresh.
        return wasListed(relativePath) ? std::nullopt : clashStanding(relativePath);
    case Look::BeforeNaming:
        return clashBeforeNaming(relativePath);
    }
    return std::nullopt;
}

std::optional<QString> CaseFoldedNames::clashBeforeNaming(const QString &relativePath) const
{
    const QByteArray path = Posix::native(joinPath(mBase, relativePath));
    const int claim = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (claim >= 0) {
        ::close(claim);
        return std::nullopt;  // an empty file of this run's, which the copy replaces
    }
    // Only EEXIST means something stands there. Any other error of the create reports no clash.
    return errno == EEXIST ? clashStanding(relativePath) : std::nullopt;
}

void CaseFoldedNames::release(const QString &relativePath) const
{
    struct stat status
    {};
    const QString path = joinPath(mBase, relativePath);
    // Only an empty regular file, not followed through a link, is removed, so a file the copy
    // already filled stays.
    if (Posix::lstatPath(path, &status) && S_ISREG(status.st_mode) && status.st_size == 0)
        ::unlink(Posix::native(path).constData());
}

std::optional<QString> CaseFoldedNames::clashBeforeStoring(const QString &relativePath)
{
    QMutexLocker locker(&mLock);
    QString folder;
    // For "/a/B/c" the folder grows "", "/a", "/a/B". A clash at the first step with standing "A"
    // is returned as "/A".
    for (const QString &name : relativePath.split(u'/', Qt::SkipEmptyParts)) {
        // The walk stops at the first clash, and the components before it stay claimed.
        if (const std::optional<QString> standing = claim(folder, name))
            return folder + u'/' + *standing;
        folder += u'/' + name;
    }
    return std::nullopt;
}

std::optional<QString> CaseFoldedNames::claim(const QString &folder, const QString &name)
{
    auto names = mFolders.find(folder);
    if (names == mFolders.end()) {
        // A folder this run has not met yet: what an earlier run left there holds its names.
        names = mFolders.insert(folder, {});
        QSet<QString> &listed = mListed[folder];
        for (const QString &standing : Posix::namesIn(joinPath(mBase, folder))) {
            names->insert(standing.toCaseFolded(), standing);
            listed.insert(standing);
        }
    }
    const QString folded = name.toCaseFolded();
    const auto standing = names->constFind(folded);
    if (standing == names->cend()) {
        // The first spelling met takes the folded name, and every later different spelling is
        // answered with it.
        names->insert(folded, name);
        return std::nullopt;
    }
    // The same spelling again is the same item, not a clash.
    if (standing.value() == name)
        return std::nullopt;
    return standing.value();
}

std::optional<QString> CaseFoldedNames::clashStanding(const QString &relativePath) const
{
    const QString folder = folderOf(relativePath);
    const QString name = Posix::fileName(relativePath);
    const QStringList names = Posix::namesIn(joinPath(mBase, folder));
    // If the exact name stands there, the path is its own, even when another name folds onto it
    // too.
    if (names.contains(name))
        return std::nullopt;
    const QString folded = name.toCaseFolded();
    const auto other = std::find_if(names.cbegin(), names.cend(),
                                    [&](const QString &standing) { return standing.toCaseFolded() == folded; });
    return other == names.cend() ? std::nullopt : std::optional(folder + u'/' + *other);
}

bool CaseFoldedNames::wasListed(const QString &relativePath)
{
    QMutexLocker locker(&mLock);
    return mListed.value(folderOf(relativePath)).contains(Posix::fileName(relativePath));
}
