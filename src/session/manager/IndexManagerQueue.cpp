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
    const std::optional<QString> failure = index ? index->takeWriteFailure() : std::nullopt;
    if (!failure)
        return std::nullopt;
    // The rebuild is promised only where the note that brings it stands.
    using Kind = BackupEndRules::IndexRefusal::Kind;
    return BackupEndRules::IndexRefusal{index->unlistedFilesReason() ? Kind::RowsNoted : Kind::RowsNotNoted, *failure};
}

std::optional<QString> IndexManagerQueue::indexDamage()
{
    TarnixDBManager *index = indexManager();
    return index ? index->indexDamage() : std::nullopt;
}
