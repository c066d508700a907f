#pragma once

#include <QByteArray>
#include <QString>

namespace NoReplaceRename {

// Moves the file or folder `from` (in the folder open as fromFd, or AT_FDCWD) to `to` (in
// toFd), on one file system, but never onto an existing name: false with errno EEXIST when one
// stands there, and both stay as they were; false with errno set on any other failure.
// Atomic where the file system can refuse a name; where it cannot (FAT and exFAT drives through
// FUSE), a file's name is first claimed by an exclusive create that the rename then replaces, and
// a folder's name is looked at first and then taken, which is safe only where no one else makes
// names there meanwhile: the caller holds the folder's lock, or the name is one only this process
// makes. On a drive that folds letter case, a new spelling of the item's own name in its folder
// ("a.txt" to "A.txt") is no other name: the item takes it.
bool placeWithoutReplacing(int fromFd, const QByteArray &from, int toFd, const QByteArray &to);

// The same for a caller that holds the lock of the folder `to` lies in, which every run that makes
// names there takes: where the file system cannot refuse a name, the name is looked at first and
// then taken, so that a kill on the way never leaves an empty claim under it.
bool placeInLockedFolder(int fromFd, const QByteArray &from, int toFd, const QByteArray &to);

// The same for two paths. Returns the reason of a failure ("File exists"), or an empty text on success.
QString renameNoReplace(const QString &from, const QString &to);

// Swaps what stands at the two paths in one step, on one file system, whatever each is (neither is
// followed nor opened). False with errno set: EINVAL, ENOSYS or EOPNOTSUPP where the file system cannot.
bool exchange(const QByteArray &first, const QByteArray &second);

}  // namespace NoReplaceRename
