#include "platform/OwnFile.h"

#include "platform/ErrorSlot.h"
#include "platform/NoReplaceRename.h"
#include "platform/UniqueFd.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include <acl/libacl.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OwnFile {
namespace {

constexpr mode_t kPrivateMode = 0600;

QString systemError(const QString &path, int error)
{
    // ELOOP is what O_NOFOLLOW answers for a link; ENXIO a FIFO no one reads.
    if (error == ELOOP)
        return QStringLiteral("%1 is a link, which is never followed").arg(path);
    if (error == ENXIO)
        return QStringLiteral("%1 is not a regular file").arg(path);
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

// As refusalOf, leaving the file's status in `info`.
QString refusalOf(int fd, const QString &path, struct stat &info)
{
    switch (verdictOf(fd, &info)) {
    case Verdict::Own:
        break;
    case Verdict::Unreadable:
        return systemError(path, errno);
    case Verdict::Foreign:
        return QStringLiteral("%1 belongs to another user").arg(path);
    case Verdict::NotRegular:
        return QStringLiteral("%1 is not a regular file but %2").arg(path, kindText(info));
    case Verdict::SecondName:
        return QStringLiteral("%1 has another name as well").arg(path);
    }
    return {};
}

// Whether an account other than this user has the group as its primary group: a member of it, though
// the group lists none. Where the accounts cannot all be read, one may.
bool anotherAccountHasAsPrimary(gid_t gid)
{
    // The C library walks the accounts with one cursor per process.
    static std::mutex walk;
    const std::lock_guard lock(walk);
    std::array<char, 4096> buffer{};
    passwd entry{};
    passwd *found = nullptr;
    int result = 0;
    bool another = false;
    ::setpwent();
    while (!another && (result = ::getpwent_r(&entry, buffer.data(), buffer.size(), &found)) == 0 && found)
        another = found->pw_gid == gid && found->pw_uid != ::geteuid();
    ::endpwent();
    return another || (result != 0 && result != ENOENT);
}

// Whether the group is this user's private one: the user's primary group, of the user's own name,
// listing no member, and no other account's primary group.
bool isPrivateGroup(gid_t gid)
{
    std::array<char, 4096> userBuffer{};
    std::array<char, 4096> groupBuffer{};
    passwd user{};
    passwd *userFound = nullptr;
    group entry{};
    group *groupFound = nullptr;
    if (::getpwuid_r(::geteuid(), &user, userBuffer.data(), userBuffer.size(), &userFound) != 0 || !userFound ||
        user.pw_gid != gid)
        return false;
    if (::getgrgid_r(gid, &entry, groupBuffer.data(), groupBuffer.size(), &groupFound) != 0 || !groupFound)
        return false;
    return std::strcmp(entry.gr_name, user.pw_name) == 0 && (!entry.gr_mem || !entry.gr_mem[0]) &&
           !anotherAccountHasAsPrimary(gid);
}

// The /proc link of a descriptor: it names the very file or folder held, a path descriptor's too,
// for the calls that take a path alone.
QByteArray procPathOf(int fd) { return "/proc/self/fd/" + QByteArray::number(fd); }

struct AccessListFree
{
    void operator()(void *object) const { ::acl_free(object); }
};
using AccessList = std::unique_ptr<std::remove_pointer_t<acl_t>, AccessListFree>;

// Whether one entry of an access list lets a user other than this one and root write: a named user's,
// a named group's or the owning group's (`owningGroup`) but this user's private group. The mask is
// not looked at here: where a list has one, it is the folder's group bits.
bool letsAnotherWrite(acl_entry_t entry, gid_t owningGroup)
{
    acl_tag_t tag = ACL_UNDEFINED_TAG;
    acl_permset_t permissions = nullptr;
    if (::acl_get_tag_type(entry, &tag) != 0 || ::acl_get_permset(entry, &permissions) != 0)
        return true;
    if (::acl_get_perm(permissions, ACL_WRITE) != 1)
        return false;
    if (tag == ACL_GROUP_OBJ)
        return !isPrivateGroup(owningGroup);
    if (tag != ACL_USER && tag != ACL_GROUP)
        return false;
    const std::unique_ptr<void, AccessListFree> qualifier(::acl_get_qualifier(entry));
    if (!qualifier)
        return true;
    if (tag == ACL_GROUP)
        return !isPrivateGroup(*static_cast<const gid_t *>(qualifier.get()));
    const uid_t user = *static_cast<const uid_t *>(qualifier.get());
    return user != ::geteuid() && user != 0;
}

// Whether the group class of the folder open at fd lets a user other than this one and root write,
// its group bits showing write: by its access list, which a folder without one shows made of its mode
// bits alone; where the list cannot be read, by its owning group.
bool groupClassLetsOthersWrite(int fd, gid_t owningGroup)
{
    const AccessList list(::acl_get_file(procPathOf(fd).constData(), ACL_TYPE_ACCESS));
    if (!list)
        return !isPrivateGroup(owningGroup);
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; ::acl_get_entry(list.get(), which, &entry) == 1; which = ACL_NEXT_ENTRY)
        if (letsAnotherWrite(entry, owningGroup))
            return true;
    return false;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// Opens for writing with the flags given; the descriptor only when it holds this user's regular file.
// Why an open failed goes to *reason, and its errno to *openError.
UniqueFd openForWriting(const QString &path, int flags, QString *reason, int *openError = nullptr)
{
    UniqueFd fd(::open(QFile::encodeName(path).constData(),
                       O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | flags, kPrivateMode));
    if (!fd.isValid()) {
        const int error = errno;
        if (openError)
            *openError = error;
        ErrorSlot::fill(reason, systemError(path, error));
        return {};
    }
    struct stat info
    {};
    if (const QString refusal = refusalOf(fd.get(), path, info); !refusal.isEmpty()) {
        ErrorSlot::fill(reason, refusal);
        return {};
    }
    return fd;
}

bool writeTo(const UniqueFd &fd, const QString &path, const QByteArray &bytes, QString *reason)
{
    if (writeAll(fd.get(), bytes))
        return true;
    ErrorSlot::fill(reason, systemError(path, errno));
    return false;
}

}  // namespace

Verdict verdictOf(int fd, struct stat *status)
{
    struct stat info
    {};
    const int statError = ::fstat(fd, &info) == 0 ? 0 : errno;
    if (status)
        *status = info;
    if (statError != 0) {
        errno = statError;
        return Verdict::Unreadable;
    }
    if (info.st_uid != ::geteuid())
        return Verdict::Foreign;
    if (!S_ISREG(info.st_mode))
        return Verdict::NotRegular;
    // A second name may be another user's, who could then change the file.
    if (info.st_nlink > 1)
        return Verdict::SecondName;
    return Verdict::Own;
}

QString refusalOf(int fd, const QString &path)
{
    struct stat info
    {};
    return refusalOf(fd, path, info);
}

bool isOwnFolder(int fd, struct stat *status)
{
    struct stat info
    {};
    const bool own = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
    if (status)
        *status = info;
    return own;
}

bool hasTrustedOwner(const struct stat &status) { return status.st_uid == 0 || status.st_uid == ::geteuid(); }

bool othersMayChange(int fd, const struct stat &folder)
{
    if (folder.st_mode & S_ISVTX)
        return false;
    return (folder.st_mode & S_IWOTH) || ((folder.st_mode & S_IWGRP) && groupClassLetsOthersWrite(fd, folder.st_gid));
}

QString ownerText(const struct stat &status)
{
    passwd entry{};
    passwd *found = nullptr;
    std::array<char, 4096> buffer{};
    if (::getpwuid_r(status.st_uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QStringLiteral("%1, user id %2").arg(QString::fromLocal8Bit(found->pw_name)).arg(status.st_uid);
    return QStringLiteral("user id %1").arg(status.st_uid);
}

QString standingAt(const QString &path)
{
    struct stat info
    {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("nothing");
    return QStringLiteral("%1 of %2, mode %3")
        .arg(kindText(info), ownerText(info))
        .arg(info.st_mode & 07777, 4, 8, QChar(u'0'));
}

QString removerOf(const QString &path)
{
    const QFileInfo place(path);
    const UniqueFd folder(::open(QFile::encodeName(place.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat info
    {};
    if (folder.isValid())
        ::fstatat(folder.get(), QFile::encodeName(place.fileName()).constData(), &info, AT_SYMLINK_NOFOLLOW);
    return removerText(info, folder.get());
}

QString kindText(const struct stat &status)
{
    // What a refusal calls each kind of entry; any other is a special file (a device, a socket).
    constexpr std::array<std::pair<mode_t, const char *>, 4> kKinds{
        {{S_IFREG, "a file"}, {S_IFLNK, "a link"}, {S_IFIFO, "a FIFO"}, {S_IFDIR, "a folder"}}};
    for (const auto &[type, name] : kKinds)
        if ((status.st_mode & S_IFMT) == type)
            return QString::fromLatin1(name);
    return QStringLiteral("a special file");
}

QString whoseText(const struct stat &status)
{
    if (status.st_uid == ::geteuid())
        return QStringLiteral("yours");
    if (status.st_uid == 0)
        return QStringLiteral("root's");
    return QStringLiteral("another user's (%1)").arg(ownerText(status));
}

QString removerText(const struct stat &status, int folderFd)
{
    struct stat folder
    {};
    // The kernel's own check of this user's rights in the folder, its access list included.
    const bool mayWrite = ::fstat(folderFd, &folder) == 0 &&
                          ::faccessat(AT_FDCWD, procPathOf(folderFd).constData(), W_OK | X_OK, AT_EACCESS) == 0;
    const uid_t self = ::geteuid();
    // The folder's owner may open it to themselves first.
    const bool ownsFolder = S_ISDIR(folder.st_mode) && folder.st_uid == self;
    const bool stickyKeeps = (folder.st_mode & S_ISVTX) && self != 0 && folder.st_uid != self && status.st_uid != self;
    if (ownsFolder || (mayWrite && !stickyKeeps))
        return QStringLiteral("you");
    if (status.st_uid == 0 || status.st_uid == self)
        return QStringLiteral("an administrator");
    return QStringLiteral("that user or an administrator");
}

bool setMode(int fd, mode_t mode) { return ::chmod(procPathOf(fd).constData(), mode) == 0; }

Content read(const QString &path, qint64 limit)
{
    const UniqueFd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.isValid()) {
        const int error = errno;
        if (error == ENOENT)
            return {};
        // A link or a FIFO is refused for what it is; any other failure tells nothing of the file.
        const auto state = error == ELOOP || error == ENXIO ? Content::State::Refused : Content::State::Unreadable;
        return {state, {}, systemError(path, error), 0, error == ELOOP};
    }
    struct stat info
    {};
    if (const QString refusal = refusalOf(fd.get(), path, info); !refusal.isEmpty())
        return {Content::State::Refused, {}, refusal};
    // One byte past the bound tells a longer file from one of exactly the bound; a large bound is
    // not taken up front, as the file's size may change before it is read.
    constexpr qint64 kChunk = 64 * 1024;
    QByteArray bytes;
    while (bytes.size() <= limit) {
        const qsizetype done = bytes.size();
        bytes.resize(done + qMin(kChunk, limit + 1 - done));
        const ssize_t got = ::read(fd.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR) {
            bytes.truncate(done);
            continue;
        }
        if (got < 0)
            return {Content::State::Unreadable, {}, systemError(path, errno)};
        bytes.truncate(done + got);
        if (got == 0)
            break;
    }
    if (bytes.size() > limit)
        return {Content::State::Unreadable, {}, QStringLiteral("%1 is longer than %2 bytes").arg(path).arg(limit)};
    return {Content::State::Read, bytes, {}, mode_t(info.st_mode & 07777)};
}

bool append(const QString &path, const QByteArray &bytes, QString *reason)
{
    const UniqueFd fd = openForWriting(path, O_APPEND, reason);
    return fd.isValid() && writeTo(fd, path, bytes, reason);
}

Made makeNew(const QString &path, const QByteArray &bytes, QString *reason)
{
    // Written whole under a name of this process's own, then named without replacing anything: a
    // reader finds no file or all of it, never one begun and not yet written.
    const QString draft = QStringLiteral("%1.%2-%3.draft")
                              .arg(path)
                              .arg(::getpid())
                              .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
    const UniqueFd fd = openForWriting(draft, O_EXCL, reason);
    if (!fd.isValid())
        return Made::Failed;
    const QByteArray nativeDraft = QFile::encodeName(draft);
    if (!writeTo(fd, draft, bytes, reason)) {
        ::unlink(nativeDraft.constData());
        return Made::Failed;
    }
    if (NoReplaceRename::placeWithoutReplacing(AT_FDCWD, nativeDraft, AT_FDCWD, QFile::encodeName(path)))
        return Made::Made;
    const int error = errno;
    ::unlink(nativeDraft.constData());
    // EEXIST comes before any check of what stands there, links included.
    if (error == EEXIST)
        return Made::Exists;
    ErrorSlot::fill(reason, systemError(path, error));
    return Made::Failed;
}

}  // namespace OwnFile
