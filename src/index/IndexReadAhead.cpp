#include "index/IndexReadAhead.h"

#include "platform/FileReadAhead.h"

#include <thread>

void IndexReadAhead::start(const QString &indexPath)
{
    if (indexPath.isEmpty() || mRunning->exchange(true))
        return;
    // Detached: the thread keeps what it uses, and the reads it asked for go on without it.
    std::thread([running = mRunning, indexPath] {
        // Only a hint: a file that cannot be announced is read as the query comes to it,
        // and the query reports what it meets there.
        FileReadAhead::announceWholeFile(indexPath);
        running->store(false);
    }).detach();
}
