#pragma once

#include "index/journals/MergeOutcome.h"

#include <QString>

#include <optional>

// What the user is told at the end of a backup session, by the client and by the daemon. The alert follows how the
// session really ended: a session that stored nothing is never called completed. (A
// session the user stopped ends without an alert.)
//
//   endMessage(End::Success, 0, "")          -> "Backup operation has completed. Click the 'View Log' button for
//   details." endMessage(End::Success, 3, "")          -> "Backup operation has completed, but 3 file(s) could not be
//   backed up. ..." endMessage(End::Failure, 0, "Permission denied")
//                                            -> "Backup operation has failed: Permission denied ..."
namespace BackupEndRules {

enum class End
{
    Success,
    Failure
};

// The text of the alert that offers the log at a session's end. An error text of one character or less says nothing and
// is left out.
QString endMessage(End end, long failedFiles, const QString &errorText);
// Why a backup session failed, as its end message says it: the error text, else the count
// of files that could not be backed up, else "" when nothing says why.
QString failureReason(long failedFiles, const QString &errorText);

// Why the rows of what a backup stored did not reach a whole index, and so what brings them into it.
struct IndexRefusal
{
    enum class Kind
    {
        RowsNoted,     // the rows reached no journal; the index's lack is noted, so the Restore page rebuilds it
        RowsNotNoted,  // the rows reached no journal, and the lack could be noted nowhere
        IndexDamaged,  // the main index is damaged: only a re-index takes them
        MergeFailed,   // the rows wait in journals for the next merge
    };
    Kind kind;
    QString reason;
};

// Why the merge of a run's rows left them out of the index, as the run's end tells it: the damaged index
// a re-index rebuilds, else the journals that wait for the next merge; none when the merge took them (or
// left them to another merge, which takes them).
std::optional<IndexRefusal> mergeRefusal(const MergeOutcome &merge);

// A backup's end whose files are on the drive but whose rows are not in its index, as the client's Backup
// Now and the daemon's job both tell it: "The backup completed, but the index could not take the rows: ..."
// with what brings them into the index.
QString indexRefusalText(const IndexRefusal &refusal);
// A merge of rows that a run left, told apart from any backup's end: "the backed-up files are on the drive,
// but its index could not take them (...): ..." with what brings them into it.
QString mergeRefusalText(const QString &reason, bool indexDamaged);

}  // namespace BackupEndRules
