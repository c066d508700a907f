#pragma once

#include <QByteArray>
#include <QString>

// The schedules archive a fuzzed property list stands for, so that the
// readers above the archive decoder get whole archives with fuzzed records.
// The list is the "Schedules" array itself, or a dictionary of root entries
// holding it. A dictionary in that array is a schedule record; anywhere, a
// dictionary with a "$class" text is an object of that class (its other
// entries its fields). Every other value is archived as it is.
namespace ScheduleArchiveInput {

// Replaces the file with the archive; false when the bytes are no property list
// or the file cannot be written.
bool write(const QByteArray &plistBytes, const QString &archivePath);

}  // namespace ScheduleArchiveInput
