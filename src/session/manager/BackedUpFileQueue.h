#pragma once

#include "common/transfer/BackedUpFile.h"
#include "session/errors/BackupEndRules.h"

#include <QString>

#include <optional>

// Where a backup session sends each file the engine reports as stored, so that
// the drive's index learns it: the index manager in the client, a fake in tests.
class BackedUpFileQueue
{
public:
    virtual ~BackedUpFileQueue() = default;
    // Called on the main thread.
    virtual void addBackedUpFile(const BackedUpFile &file) = 0;
    // A file added before that is no longer on the drive, or a folder gone from it (its
    // path ends in "/"): the index forgets it, and all below the folder. Main thread.
    virtual void withdrawBackedUpFile(const BackedUpFile &file) = 0;

    // At the session's end, which waits for its rows: what was added goes to the index now. Main thread.
    virtual void writeQueuedRowsNow() {}
    // Whether rows added so far are still on their way into the drive's index journals. Main thread.
    virtual bool rowsOnTheirWay() { return false; }
    // Why rows added since the last call did not all reach the drive's index journals; none when
    // they did. Main thread.
    virtual std::optional<BackupEndRules::IndexRefusal> takeRowsFailure() { return std::nullopt; }
    // Once the rows lie in journals: whether their merge into the index has ended and, when it left them
    // out, why and what brings them in. Main thread; it does not wait.
    struct RowsMerge
    {
        bool ended = true;
        std::optional<BackupEndRules::IndexRefusal> refusal;
    };
    virtual RowsMerge rowsMerge() { return {}; }
};
