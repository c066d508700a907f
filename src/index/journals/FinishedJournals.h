#pragma once

#include <QString>
#include <QStringList>

// The finished journals of an index folder: files whose extension is exactly
// "qlt" (journals still being written end in ".qlt.progress"). A journal is
// named after when it was started, "2014-05-06 10.11.12.345 +0000_7-42.qlt": the
// time with its zone offset, then the writer's sequence number and process id.
// The time may also be written with colons or without milliseconds, as older
// writers did.
namespace FinishedJournals {

// The names, oldest first: by the instant of the time, then by the sequence
// number. Names of another form come first, by name, as their age is unknown.
// Only this user's journals are named; a folder that cannot be read has none.
QStringList namesOldestFirst(const QString &folder);

// Those of namesOldestFirst that may be merged now: the ones older than every
// journal another running process (the client, the backup daemon) is still
// writing, so that no journal of that process is merged after a newer one,
// which could bring back a file the newer one deleted. This process's own
// writers keep merging each journal as it is finished, beside the writing of
// the next: held back, a large backup's merge would wait for its last journal.
QStringList mergeableOldestFirst(const QString &folder);

}  // namespace FinishedJournals
