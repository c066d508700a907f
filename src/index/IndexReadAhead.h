#pragma once

#include <QString>

#include <atomic>
#include <memory>

// Brings an index file into the system's cache ahead of a search, on a thread
// of its own. A search of an index that is not in the cache would otherwise
// read its name indexes, then the rows they point to, one page after another:
// seconds on a large index, where the same pages asked for together take a
// small part of that. The whole file is announced: the name indexes lie in
// many ranges that only a walk of the file would tell, and the rows of a
// common key are spread over the rest. One announcement at a time: a search
// started while one still runs leaves it to go on.
class IndexReadAhead
{
public:
    // Announces the file ("" for none) unless an announcement started here still runs.
    void start(const QString &indexPath);

private:
    std::shared_ptr<std::atomic<bool>> mRunning = std::make_shared<std::atomic<bool>>(false);
};
