#pragma once

#include "common/schedules/ScheduledBackupStatus.h"
#include "index/manager/IndexContext.h"

#include <QString>
#include <QStringList>

#include <optional>

// The ledger of an index's writers: who may write the drive's index of an account, how each proves it
// is alive, and what it leaves when it dies. A proof is a lock the kernel drops with its holder, never a
// name in a shared file:
//
// | writer                         | alive while it holds                           | dead, it leaves               |
// |--------------------------------|------------------------------------------------|-------------------------------|
// | a journal writer (any program) | the lock of its journal file                   | an unfinished journal         |
// | the daemon's scheduled job     | its job lock beside the status plist           | the "Schedule" entry          |
// | a window's Backup Now          | its Backup Now lock beside the status plist    | its note beside the index     |
//
// A dead run also told no end: its "Interrupted" record goes on the Log page (InterruptedRunLog) as it is found.
//
// What a dead writer leaves is turned into the note that the index may lack files the drive holds
// (IndexHealth::unlistedFilesFound) by whoever finds it first, so every gate holds and the index is
// rebuilt from the drive. Every reader (the gate, the index manager's ticks and merges, the rebuild, a
// Backup Now's claim) asks here once and gets one answer, looked at under the status plist's lock, under
// which the runs' locks are taken and tried: no run claims, and no dead one's leavings are taken, meanwhile.
// A run's own life, from its claim to its end, is one object that the window and the daemon hold
// (IndexWriterRun).
namespace IndexWriters {

using Runs = ScheduledBackupStatus::Runs;

struct Answer
{
    Runs runs;            // the account's scheduled job and Backup Now, by their locks
    QStringList waiting;  // the index's journals whose rows are still to be merged
    // Why the index may lack files the drive holds (a writer died), until a rebuild; none when it does not.
    std::optional<QString> unlistedFilesReason;
};

// Every writer of the account's index, in the order a run's rows move (see the .cpp): its runs, then the
// journals of the index folder (those a writer that ended left finished as they are), then the leavings of
// a dead job and of a dead window's Backup Now, each noted, then the note they make. Without a usable
// index (none, or no folder yet) only the runs; where the status plist's lock cannot be had, a job is taken
// as running while a daemon runs and a Backup Now as not (traced), and no dead run's leavings are taken.
Answer look(const QString &account, const std::optional<IndexContext> &index);

// The rebuild's look at the index at the path: why it may lack files the drive holds, once a window's
// Backup Now that died has been noted; none when every writer of it lives or ended whole.
std::optional<QString> unlistedFilesReason(const QString &indexPath);

// A Backup Now's claim of the index (BackupNowNote::started), holding the account's Backup Now lock: a
// dead client's note is told first, another account's live note is kept and the claim refused with why.
bool noteBackupNowStarts(const QString &indexPath, const QString &account, QString *error = nullptr);

// Writes the "Interrupted" record of the account's scheduled job that ended with its daemon, on the Log page
// (InterruptedRunLog), by the one that found it so.
void scheduledJobInterrupted(const QString &account);

// Notes that a scheduled job of the context's account ended with its daemon (found so by the daemon that
// started next).
void noteScheduledJobDied(const IndexContext &context);

}  // namespace IndexWriters
