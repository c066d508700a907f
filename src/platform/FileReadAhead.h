#pragma once

#include <QString>

// Asks the system to bring a file's pages into its cache ahead of a reader
// (posix_fadvise WILLNEED): the device then reads them in large requests,
// side by side, where a reader that walks a b-tree would otherwise wait for
// one page after another.
namespace FileReadAhead {

// Announces the whole file. The reads go on after the call returns, but the
// call itself may wait while the device takes the requests of a large file:
// call it off any thread that must answer. Returns why the file could not be
// announced, or "".
QString announceWholeFile(const QString &path);

}  // namespace FileReadAhead
