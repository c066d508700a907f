#pragma once

#include <QString>
#include <QStringList>

// The files of journals. A journal is written as
// "<folder>/<UTC start time>_<sequence>-<process id>.qlt.progress" and becomes
// ".qlt" when finished; only finished journals are merged. The time reads
// "2014-05-06 10.11.12.345 +0000": dots, not colons, since FAT and exFAT drives
// refuse ":" in names; milliseconds, so that the journals of two processes
// started in one second still sort in the order they were started. The folder
// is shared by the machine's users: another user's journals, finished or not,
// are theirs, never named, counted or finished here.
namespace JournalFiles {

inline constexpr const char *kProgressExtension = ".progress";

// Creates a new, empty journal file in the folder and answers its standardised
// path, locked as being written; empty when none could be made. The sequence
// number is process-wide and the process id is part of the name, so writers of
// every thread and process get names of their own; the file is created only
// where none stands (O_EXCL), so a writer never takes over another's journal.
// It is made and locked under a name of its own ("….qlt.making") and only then
// moved to its journal name: no process ever finds it there unlocked and takes
// it for an ended writer's.
QString createJournal(const QString &folder);

// Every journal of this user's in the folder, finished or still written, by its
// finished name ("….qlt"): a name that drops out of it was merged or set aside.
QStringList journalNames(const QString &folder);

// A journal's writer holds an exclusive lock (flock) on the journal from its
// making until it is finished or removed; the kernel lets it go when the writer
// dies. So a journal being written is known by its lock, never by the process
// id in its name, which another program may carry by now. Journals of earlier
// versions, written without the lock, are taken as left by an ended writer.

// This user's journals of the folder still being written by another running
// process, by their finished names.
QStringList beingWrittenElsewhere(const QString &folder);

// Those of journalNames whose rows are still to come into the index: the
// finished ones, and the unfinished ones whose writer runs (here or elsewhere).
// A journal left unfinished by a writer that ended is not among them. A journal
// finished while they are looked for is among them, under one name or the other.
QStringList waitingNames(const QString &folder);

// Finishes the journals of this user's that a writer left unfinished because
// it ended (killed, crashed): nobody holds their lock. A transaction the writer
// left open is rolled back first, so its rows are lost to the index. Another
// user's files are never touched. Side files of this user's (SQLite's
// "-journal", "-wal", "-shm") whose journal is gone join the finished journal
// of that name, where there is one, and are removed otherwise; so is a journal
// an ended writer left while making it (empty). Answers the finished names of
// the journals it finished.
QStringList finishAbandoned(const QString &folder);

// One look at the folder: each of this user's journals listed once and classified, those an ended
// writer left finished as finishAbandoned does. Every journal of the listing waits, whoever writes it.
struct Look
{
    QStringList finished;  // the journals it finished, by their finished names
    QStringList waiting;   // as waitingNames: those whose rows are still to come, the ones it finished among them
};
Look finishAbandonedAndList(const QString &folder);

// Moves a journal with its side files: a rollback journal left beside it must
// stay with it, or the next open would read a half-written transaction as
// whole. Another user's file at the new name (or a side file's) is removed
// where the folder is this user's. False when the journal itself was not moved.
bool moveJournal(const QString &from, const QString &to);

// Removes a journal with its side files (and lets its lock go).
void removeJournal(const QString &path);

// Renames a journal being written to its finished name, then lets its lock go
// (the database connection to it must be closed by then). A rename that fails is
// logged and remembered; finishing any later journal tries it again, so no
// journal stays unmerged for good. Also retries the ones that failed before.
void finish(const QString &progressPath);

}  // namespace JournalFiles
