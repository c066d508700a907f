#pragma once

#include <QString>
#include <QStringList>

// The files and folders of a user's index, readied before SQLite or a journal
// opens them. The index lies in a folder of that user's alone (IndexFolderPlace),
// below the index folder the machine's users share on a drive; a file or folder
// is used only when it is this user's own, by the one rule of OwnFile.
namespace IndexFiles {

// True for this user's own file (OwnFile's rule), or for no file at all (it is
// then made by this user). A link is never followed: it counts as another user's file.
bool isOwnOrAbsent(const QString &path);

// The side files SQLite keeps beside a database file: its rollback journal, write-ahead log and
// shared memory ("<path>-journal", "-wal", "-shm"). They belong to the file: moved and removed with it.
QStringList sideFilesOf(const QString &path);

// The message for an index file that is refused because of its owner.
QString foreignFileText(const QString &path);

// Readies a file of this user's beside the index (one SQLite makes, a lock
// file): none is there, or it is this user's own file, kept 0600. Anything
// else (another user's file, a link, a file with a second name) is removed where the folder is this user's (it would
// block the index for good), and refused otherwise. False with the reason.
bool claimPrivateFile(const QString &path, QString *error);

// Readies a database file (an index or a journal) before SQLite opens it: the
// file must be this user's (else refused), is made when missing and `create`
// is set, and is kept 0600, which SQLite gives its side files too. Those side
// files ("-wal", "-shm", "-journal") are claimed as claimPrivateFile says. False with the reason.
bool claimDatabaseFile(const QString &path, bool create, QString *error);

// Readies the folder that holds this user's index, its side files, notes and
// journals, before anything there is opened: made when missing (below the
// shared index folder it names, or in a folder that is there), a real folder of this user's closed to others (0700,
// narrowed when wider). False with the reason when it is not so and cannot be
// made so. An index an earlier version left in the shared folder is moved into
// it first (EarlierIndexMove), while no other program of the user opens it.
// The shared index folder is made when missing: on a drive only below its brand
// folder, which the drive's first backup made, and on the drive's device;
// elsewhere only in a folder that is there. A drive that went away is never
// made again on the system disk. The folder is shared and sticky (1777), so
// that no user can remove or rename another's files in it. The index folder
// is refused when the shared one cannot be made, when it (or, on a drive, the
// user's folder above it) belongs to a user other than this one and root, or
// when root's folder lets others remove files (it cannot be mended). Each
// folder is made and checked in the one above it, held open.
bool ensureIndexFolder(const QString &folder, QString *error);

}  // namespace IndexFiles
