#pragma once

#include "session/manager/BackedUpFileQueue.h"

class TarnixDBManager;

// Sends each stored file to the index manager that serves now, asked afresh each time (the
// client's is replaced at each login and drive change); nothing is sent while there is none, and
// no rows are on their way to it then.
class IndexManagerQueue : public BackedUpFileQueue
{
public:
    void addBackedUpFile(const BackedUpFile &file) override;
    void withdrawBackedUpFile(const BackedUpFile &file) override;
    void writeQueuedRowsNow() override;
    bool rowsOnTheirWay() override;
    std::optional<BackupEndRules::IndexRefusal> takeRowsFailure() override;
    RowsMerge rowsMerge() override;

protected:
    // The manager that serves now; none when there is none.
    virtual TarnixDBManager *indexManager() = 0;
};
