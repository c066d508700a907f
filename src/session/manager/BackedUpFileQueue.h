#pragma once

#include "common/transfer/BackedUpFile.h"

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
};
