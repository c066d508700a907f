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

std::optional<QString> IndexManagerQueue::takeRowsFailure()
{
    TarnixDBManager *index = indexManager();
    return index ? index->takeWriteFailure() : std::nullopt;
}
