#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include "platform/UniqueFd.h"

#include <optional>

#include <sys/stat.h>

// Thin helpers over the C library for the hot paths, where Qt's file
// classes would cost more calls per file than the copy itself.
namespace Posix {

inline QByteArray native(const QString &path) { return QFile::encodeName(path); }
inline QString fromNative(const QByteArray &path) { return QFile::decodeName(path); }
QString errorText(int error);

bool statPath(const QString &path, struct stat *status);   // follows links
bool lstatPath(const QString &path, struct stat *status);  // does not
bool exists(const QString &path);
bool sameContentStamp(const struct stat &a, const struct stat &b);  // size and modification time
// The text of a link, not followed.
std::optional<QByteArray> readLink(const QString &path);
std::optional<QByteArray> readLinkAt(int folderFd, const QByteArray &name);
// Whether two items (as lstat saw them) hold the same: two regular files of
// the same size and modification time, or two links with the same text.
bool sameItemContent(const QString &pathA, const struct stat &a, const QString &pathB, const struct stat &b);
// A name in a folder open as a descriptor (AT_FDCWD: a path).
struct FolderEntry
{
    int folderFd;
    QByteArray name;
};
bool sameItemContent(const FolderEntry &entryA, const struct stat &a, const FolderEntry &entryB, const struct stat &b);
// Whether two regular files have other permission bits (a link's own mode means nothing here).
bool permissionsDiffer(const struct stat &a, const struct stat &b);
// Gives a regular file (not a link) the permission bits of `mode`; false with errno set.
bool setPermissions(const FolderEntry &entry, mode_t mode);

// Small whole-file reads and writes (markers); the write is one call. A read takes a regular
// file of at most maxBytes alone: a link, a device or a FIFO another user put at the name is
// neither followed nor waited on, nor is a file grown past the bound read whole.
std::optional<QByteArray> readSmall(const QString &path, qsizetype maxBytes);
bool writeSmall(const QString &path, const QByteArray &content);
std::optional<QByteArray> readSmall(const FolderEntry &entry, qsizetype maxBytes);
// modified: the modification time to give the file, when not now.
bool writeSmall(const FolderEntry &entry, const QByteArray &content, const struct timespec *modified = nullptr);
// Cuts the file open as `fd`, just written from its start, to `size` bytes where it is longer; errno set
// on failure. A file is rewritten so, never opened with O_TRUNC, which FAT through FUSE cannot honour.
bool cutTo(int fd, off_t size);
// Writes every byte of the file open as `from` into the file open as `to`, both from their start, and
// cuts `to` where the copy ends; errno set on failure.
bool copyAll(int from, int to);
// Whether the files open as `a` and `b` hold the same bytes, read from their start; false when either
// cannot be read.
bool sameBytes(int a, int b);

// The names in a folder, "." and ".." left out; none when it cannot be read.
QStringList namesIn(const QString &folder);

// Creates the folder and its missing parents with `mode` (less the umask);
// errno is set on failure.
bool makeFolders(const QString &path, mode_t mode = 0755);

// Makes a whole copy of the regular file or link at `from` at the fresh name `to` (made exclusively,
// on the same drive), with its modification time, on the drive before it returns: the source stays
// where it is. errno set on failure, and nothing is left at `to`.
bool duplicateFile(const QString &from, const QString &to);

// The folder, held locked (flock) until the descriptor closes: runs that make or read a file
// of it that cannot be put in place whole at once (a marker, a record on a drive without
// links) take turns. Invalid, and not locked, when the folder cannot be opened.
UniqueFd lockedFolder(const QString &folder);
// The same for `name` in the folder open as `folderFd` ("." for that folder itself, which may be open as O_PATH).
UniqueFd lockedFolder(const FolderEntry &folder);

// How many files this process may hold open, raised first to the most it is allowed.
qsizetype openFileLimit();

QString fileName(const QString &path);
QString parentOf(const QString &path);

}  // namespace Posix
