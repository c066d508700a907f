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
// | writer                         | alive while it holds                          | dead, it leaves                  |
// |--------------------------------|-----------------------------------------------|----------------------------------|
// | a journal writer (any program) | the lock of its journal file                  | an unfinished journal            |
// | the daemon's scheduled job     | its job lock beside the status plist           | the "Schedule" entry | | a
// window's Backup Now          | its Backup Now lock beside the status plist    | its note beside the index        |
//
// What a dead writer leaves is turned into the note that the index may lack files the drive holds
// (IndexHealth::unlistedFilesFound) by whoever finds it first, so every gate holds and the index is
// rebuilt from the drive. The gate, the index manager's ticks and the rebuild all ask here.
namespace IndexWriters {

// The runs of the account that write its index now, asked of their locks in one look under the
// status plist's lock.
using Runs = ScheduledBackupStatus::Runs;
Runs runningFor(const QString &account);

// Notes every writer of the context's index that died (each journal it left is finished as it is), so
// that the index is known to lack what it may have stored. Answers the finished journals still to merge,
// from the same listing of the folder; none when the context is not usable.
QStringList noteDead(const IndexContext &context);

// Notes that a scheduled job of the context's account ended with its daemon (found so by the daemon that
// started next).
void noteScheduledJobDied(const IndexContext &context);

// Why the index at the path may lack files the drive holds, once a window's Backup Now that died has been
// noted (the rebuild asks with no manager's context); none when every writer of it lives or ended whole.
std::optional<QString> unlistedFilesReason(const QString &indexPath);

}  // namespace IndexWriters
