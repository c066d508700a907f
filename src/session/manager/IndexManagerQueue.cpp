/*
 * Forwards each queue call to the index manager that indexManager() returns at that moment. With
 * none, adds and withdrawals are dropped, no rows count as on their way, no failure is reported,
 * and the merge counts as ended with no refusal.
 */
#include "session/manager/IndexManagerQueue.h"

#include "index/manager/TarnixDBManager.h"

void IndexManagerQueue::addBackedUpFile(const BackedUpFile &file)
{
    if (TarnixDBManager *index = indexManager())
        index->addBackedUpFile(file);
}

void IndexManagerQueue::withdrawBackedUpFile(const BackedUpFile &file)
{
    if (TarnixDBManager *index = indexManager())
        index->withdrawBackedUpFile(file);
}

void IndexManagerQueue::writeQueuedRowsNow()
{
    if (TarnixDBManager *index = indexManager())
        index->writeQueuedRowsNow();
}

bool IndexManagerQueue::rowsOnTheirWay()
{
    TarnixDBManager *index = indexManager();
    return index && index->holdsRowsOnlyHere();
}

std::optional<BackupEndRules::IndexRefusal> IndexManagerQueue::takeRowsFailure()
{
    TarnixDBManager *index = indexManager();
    const std::optional<TarnixDBManager::WriteFailure> failure = index ? index->takeWriteFailure() : std::nullopt;
    if (!failure)
        return std::nullopt;
    // The rebuild is promised only where the note that brings it stands for the next program too.
    using Kind = BackupEndRules::IndexRefusal::Kind;
    // A noted failure becomes RowsNoted and any other becomes RowsNotNoted; the manager's reason
    // is passed on as it is.
    return BackupEndRules::IndexRefusal{failure->noted ? Kind::RowsNoted : Kind::RowsNotNoted, failure->reason};
}

BackedUpFileQueue::RowsMerge IndexManagerQueue::rowsMerge()
{
    TarnixDBManager *index = indexManager();
    if (!index)
        return {};
    // No outcome yet means the merge still runs: ended is false with no refusal. An outcome goes
    // through mergeRefusal, which may yield none.
    const std::optional<MergeOutcome> merge = index->rowsMergeOutcome();
    if (!merge)
        return {false, std::nullopt};
    return {true, BackupEndRules::mergeRefusal(*merge)};
}
