/*
 * Carries out the drive's acts on paths below a root, each first refusing a name whose characters
 * the traits reject. On a drive that folds case, spelling is checked through standingName, which
 * answers from a folder's cached listing only when the exact name is in it, and otherwise reads
 * the folder again and replaces that cache. Folders found in exactly their spelling go into
 * mStandingFolders, so later makeFolder and foldersStand calls skip them. mLock guards both caches
 * and is held only around touching them, never across a listing or a system call. Walk levels are
 * opened relative to a held parent descriptor and judged on that descriptor.
 */
#include "txruvo/drive/Drive.h"

#include "txruvo/run/CommandLine.h"

#include "platform/FileSystemKind.h"
#include "platform/OwnFile.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>

namespace {

// "/a/b" of "/a/b/c" ("" for "/c").
QString folderOf(const QString &relativePath)
{
    // lastIndexOf gives -1 when there is no slash and 0 for "/c"; both clamp to 0 and give "".
    return relativePath.left(std::max<qsizetype>(relativePath.lastIndexOf(u'/'), 0));
}

}  // namespace

Drive::Drive(const QString &root, const DriveTraits &traits, Naming naming)
    : mRoot(root)
    , mTraits(traits)
    , mNaming(std::move(naming))
{}

Drive::Answer Drive::makeFolder(const QString &relativePath, mode_t mode, bool *made)
{
    // Reset first, so every early return reports that nothing was made.
    if (made)
        *made = false;
    // A folder already seen in its exact spelling is answered as done without touching the drive.
    if (mTraits.foldsCase()) {
        QMutexLocker locker(&mLock);
        if (mStandingFolders.contains(relativePath))
            return {};
    }
    if (std::optional<DriveRefusal> refusal = characterRefusal(Posix::fileName(relativePath)))
        return {refusal};
    // Most folders exist already: looked at first, made only when missing
    // (making takes the parent folder's lock, which the threads share).
    const QString path = pathOf(relativePath);
    struct stat status
    {};
    // errno is read only when lstat failed; ENOENT alone leads to making the folder.
    bool present = Posix::lstatPath(path, &status);
    bool madeHere = false;
    if (!present) {
        if (errno != ENOENT)
            return {{}, errno};
        // Another run may make the same folder in between: EEXIST is accepted and the folder is
        // read again, with madeHere false, so its spelling is read from the listing.
        madeHere = ::mkdir(Posix::native(path).constData(), mode) == 0;
        if (!madeHere && errno != EEXIST)
            return {{}, errno};
        present = Posix::lstatPath(path, &status);
    }
    // If the second lstat fails, isFolder is false and the answer is ENOTDIR, or a case refusal
    // when another spelling stands.
    const Answer stands = folderStands(relativePath, madeHere, present && S_ISDIR(status.st_mode));
    // A folder this call made that is then refused is reported as not made.
    if (made && stands.done())
        *made = madeHere;
    return stands;
}

QStringList Drive::foldersDownTo(const QString &relativePath)
{
    QStringList folders;
    // The search starts at 1 to skip the leading slash: "/a/b/c" finds slashes at 2 and 4, giving
    // "/a" and "/a/b", then the whole path.
    for (qsizetype slash = relativePath.indexOf(u'/', 1); slash > 0; slash = relativePath.indexOf(u'/', slash + 1))
        folders << relativePath.left(slash);
    if (!relativePath.isEmpty())
        folders << relativePath;
    return folders;
}

Drive::Walk Drive::holdLevel(int parentFd, const QString &relativePath, std::optional<mode_t> mode, bool *made)
{
    *made = false;
    if (std::optional<DriveRefusal> refusal = characterRefusal(Posix::fileName(relativePath)))
        return Walk::failed({refusal});
    const QByteArray name = Posix::native(Posix::fileName(relativePath));
    constexpr int kLevelFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd level(::openat(parentFd, name.constData(), kLevelFlags));
    if (!level.isValid() && errno == ENOENT) {
        // With no mode, a missing level ends the walk as missing, with no error.
        if (!mode)
            return {{}, true, nullptr};
        *made = ::mkdirat(parentFd, name.constData(), *mode) == 0;
        if (!*made && errno != EEXIST)
            return Walk::failed({{}, errno});
        // Opened again after a mkdirat that made the folder, or after losing the race to another
        // run (EEXIST).
        level.reset(::openat(parentFd, name.constData(), kLevelFlags));
    }
    if (!level.isValid()) {
        // A link or a file stands at the name.
        const int error = errno == ELOOP ? ENOTDIR : errno;
        if (std::optional<DriveRefusal> refusal =
                error == ENOTDIR ? levelRefusal(parentFd, relativePath) : std::nullopt)
            return Walk::failed({refusal});
        return Walk::failed({{}, error});
    }
    // Judged on the folder held: whatever stands at the name later is not what is used.
    struct stat status
    {};
    if (::fstat(level.get(), &status) != 0)
        return Walk::failed({{}, errno});
    // Checked in order: the owner, then whether others may change it, then its spelling. The first
    // that fails is the refusal.
    if (!OwnFile::hasTrustedOwner(status))
        return Walk::failed(
            {DriveRefusal::ofForeignFolder(mNaming.verb, mNaming.shownPath(relativePath), OwnFile::ownerText(status))});
    if (OwnFile::othersMayChange(level.get(), status))
        return Walk::failed({DriveRefusal::ofOpenFolder(
            mNaming.verb, mNaming.shownPath(relativePath), OwnFile::ownerText(status), mode_t(status.st_mode & 07777),
            OwnFile::isOwnFolder(level.get()), FileSystemKind::ofDescriptor(level.get()).keepsOwners())});
    if (const Answer stands = folderStands(relativePath, *made, true); !stands.done())
        return Walk::failed(stands);
    // The held descriptor is moved into a shared HeldFolder, so deeper levels can open relative to
    // it.
    return {{}, false, std::make_shared<const HeldFolder>(HeldFolder{relativePath, std::move(level)})};
}

std::optional<DriveRefusal> Drive::levelRefusal(int parentFd, const QString &relativePath) const
{
    const QByteArray name = Posix::native(Posix::fileName(relativePath));
    // Judged on what stands there, held: a name swapped meanwhile is not what is told.
    const UniqueFd entry(::openat(parentFd, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status
    {};
    // A folder, or nothing there now, gives no refusal, so the caller falls back to its errno.
    if (!entry.isValid() || ::fstat(entry.get(), &status) != 0 || S_ISDIR(status.st_mode))
        return std::nullopt;
    const QString shown = mNaming.shownPath(relativePath);
    if (S_ISLNK(status.st_mode))
        return DriveRefusal::ofLink(mNaming.verb, shown, OwnFile::ownerText(status));
    return DriveRefusal::ofNonFolder(mNaming.verb, shown, OwnFile::kindText(status), OwnFile::whoseText(status),
                                     OwnFile::removerText(status, parentFd));
}

Drive::Standing Drive::holdStanding(const QString &relativePath, const Posix::FolderEntry &at) const
{
    Standing standing;
    standing.fd.reset(::openat(at.folderFd, at.name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    const OwnFile::Verdict verdict =
        standing.fd.isValid() ? OwnFile::verdictOf(standing.fd.get(), &standing.status) : OwnFile::Verdict::Unreadable;
    // Nothing standing is told by ENOENT as gone, with no error. Any other failure keeps errno as
    // the error.
    if (verdict == OwnFile::Verdict::Unreadable) {
        standing.gone = errno == ENOENT;
        standing.error = standing.gone ? 0 : errno;
        standing.fd.reset();
        return standing;
    }
    const struct stat &status = standing.status;
    // The user's own link is an item too; a file with a second name is still the user's content.
    const bool ownLink = verdict == OwnFile::Verdict::NotRegular && S_ISLNK(status.st_mode);
    // Only these keep the descriptor and status. Anything else gets a refusal and the descriptor
    // is closed, so nothing can compare, replace or write through it.
    if (verdict == OwnFile::Verdict::Own || verdict == OwnFile::Verdict::SecondName || ownLink)
        return standing;
    standing.refusal = DriveRefusal::ofStanding(mNaming.verb, mNaming.shownPath(relativePath),
                                                OwnFile::kindText(status), OwnFile::whoseText(status),
                                                OwnFile::removerText(status, at.folderFd), S_ISDIR(status.st_mode));
    standing.fd.reset();
    return standing;
}

Drive::Answer Drive::folderStands(const QString &relativePath, bool madeHere, bool isFolder)
{
    // A link on the drive must not lead what is stored out of the tree.
    if (!mTraits.foldsCase())
        return isFolder ? Answer{} : Answer{{}, ENOTDIR};
    // One this call made stands in its spelling: the drive makes none while another spelling stands
    // (a file's too, which is told as such rather than as a name that is no folder).
    const QString folder = folderOf(relativePath);
    const QString name = Posix::fileName(relativePath);
    // A folder this call made stands in the spelling given, so its parent is not listed.
    const std::optional<QString> standing = madeHere ? name : standingName(folder, name);
    // Another spelling wins over ENOTDIR: making "/Docs" where a file "docs" stands is told as a
    // case refusal.
    if (standing && *standing != name)
        return {caseRefusal(folder, *standing)};
    if (!isFolder)
        return {{}, ENOTDIR};
    // Statted as a folder but absent from its parent's listing, as when renamed in between.
    if (!standing)
        return {{}, ENOENT};
    QMutexLocker locker(&mLock);
    mStandingFolders.insert(relativePath);
    return {};
}

Drive::Lookup Drive::lookup(const QString &relativePath, const std::optional<Posix::FolderEntry> &at)
{
    Lookup lookup;
    bool missing = false;
    // The whole path is checked for characters. The folders are checked only when no held folder
    // is given, since a walk or makeFolder already answered for them.
    lookup.refusal = characterRefusal(relativePath);
    if (!lookup.refusal && !at)
        lookup.refusal = foldersStand(relativePath, &missing);
    if (lookup.refusal || missing)
        return lookup;
    const Posix::FolderEntry entry = at.value_or(Posix::FolderEntry{AT_FDCWD, Posix::native(pathOf(relativePath))});
    // A failed lstat leaves found false and no refusal; the act that relies on the item meets the
    // trouble.
    if (::fstatat(entry.folderFd, entry.name.constData(), &lookup.status, AT_SYMLINK_NOFOLLOW) != 0)
        return lookup;
    if (mTraits.foldsCase()) {
        // Found by a name that folds onto its own: its own, or another run's other spelling.
        const QString folder = folderOf(relativePath);
        const QString name = Posix::fileName(relativePath);
        const std::optional<QString> standing = standingName(folder, name);
        if (standing && *standing != name)
            lookup.refusal = caseRefusal(folder, *standing);
        // This also covers a name missing from the listing although lstat found it through
        // folding: not found, with no refusal.
        if (standing != name)
            return lookup;
    }
    lookup.found = true;
    return lookup;
}

Drive::Claim Drive::claim(const QString &relativePath, const std::optional<Posix::FolderEntry> &at)
{
    Claim claim;
    // On a drive that does not fold case, the claim is done with no lock taken.
    if (!claimsNames())
        return claim;
    const QString folder = folderOf(relativePath);
    const QString name = Posix::fileName(relativePath);
    // With a held folder, "." locks that very folder rather than whatever its path names now.
    claim.folderLock = Posix::lockedFolder(at ? Posix::FolderEntry{at->folderFd, "."}
                                              : Posix::FolderEntry{AT_FDCWD, Posix::native(pathOf(folder))});
    const Posix::FolderEntry entry = at.value_or(Posix::FolderEntry{AT_FDCWD, Posix::native(pathOf(relativePath))});
    struct stat status
    {};
    // Any other trouble is met when the copy is named.
    if (::fstatat(entry.folderFd, entry.name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return claim;
    // Only after the lock, so no other run that locks the folder can name a spelling between this
    // check and the naming.
    const std::optional<QString> standing = standingName(folder, name);
    if (standing && *standing != name)
        claim.answer = {caseRefusal(folder, *standing)};
    return claim;
}

std::optional<DriveRefusal> Drive::characterRefusal(QStringView relativePath) const
{
    const std::optional<QString> why = mTraits.nameRefusalOn(relativePath);
    return why ? std::optional(DriveRefusal::ofCharacter(mNaming.verb, *why)) : std::nullopt;
}

DriveRefusal Drive::caseRefusal(const QString &folder, const QString &standing) const
{
    return DriveRefusal::ofCase(mNaming.verb, mNaming.shownPath(folder + u'/' + standing));
}

std::optional<QString> Drive::standingName(const QString &folder, const QString &name)
{
    {
        QMutexLocker locker(&mLock);
        const auto listed = mListed.constFind(folder);
        // A cached hit is trusted only for the exact name. A miss always reads the folder again,
        // since another run may have named it since.
        if (listed != mListed.cend() && listed->contains(name))
            return name;
    }
    const QStringList names = Posix::namesIn(pathOf(folder));
    {
        QMutexLocker locker(&mLock);
        // The fresh listing replaces the cached one for the folder.
        mListed.insert(folder, QSet<QString>(names.cbegin(), names.cend()));
    }
    if (names.contains(name))
        return name;
    // Compared case-folded, and the first match in listing order is reported as the name standing.
    const QString folded = name.toCaseFolded();
    const auto other = std::find_if(names.cbegin(), names.cend(),
                                    [&](const QString &standing) { return standing.toCaseFolded() == folded; });
    return other == names.cend() ? std::nullopt : std::optional(*other);
}

std::optional<DriveRefusal> Drive::foldersStand(const QString &relativePath, bool *missing)
{
    *missing = false;
    if (!mTraits.foldsCase())
        return std::nullopt;
    // Only the folders above the item: for "/a/b/c", "/a" and "/a/b", each checked in its parent's
    // listing.
    for (const QString &folder : foldersDownTo(folderOf(relativePath))) {
        {
            QMutexLocker locker(&mLock);
            if (mStandingFolders.contains(folder))
                continue;
        }
        struct stat status
        {};
        const QString name = Posix::fileName(folder);
        // A name that cannot be statted, or is no folder, counts as missing and not as refused.
        const std::optional<QString> standing = Posix::lstatPath(pathOf(folder), &status) && S_ISDIR(status.st_mode)
                                                    ? standingName(folderOf(folder), name)
                                                    : std::nullopt;
        if (standing && *standing != name)
            return caseRefusal(folderOf(folder), *standing);
        if (!standing) {
            *missing = true;
            return std::nullopt;
        }
        QMutexLocker locker(&mLock);
        // Recorded so that later lookups and makeFolder calls skip this folder.
        mStandingFolders.insert(folder);
    }
    return std::nullopt;
}

QString Drive::pathOf(const QString &relativePath) const { return joinPath(mRoot, relativePath); }
