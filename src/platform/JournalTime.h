#pragma once

#include <QString>
#include <QStringView>

#include <optional>

#include <ctime>

// The time form the engine writes in its output lines and the client keeps in its
// journals and its index, in UTC: "2014-05-06 10:11:12 +0000". Written and read
// without the locale and time zone machinery: a backup writes and reads one for
// every item stored. The engine and the client both use this module.
namespace JournalTime {

// The room write() needs at `out`.
inline constexpr qsizetype kRoom = 40;

// Writes the form of a time at `out`, which has room for kRoom bytes; answers the end of what was written.
char *write(time_t secondsSinceEpoch, char *out);

// The form of a time.
QString of(qint64 secondsSinceEpoch);

// Seconds since the epoch; none for any other text or an impossible date.
std::optional<qint64> secondsOf(QStringView text);

// The same of a date a listing shows: the form above, or the listing's own form without the zone
// ("2014-05-06 10:11:12"), whose fields are the time as stored, in UTC.
std::optional<qint64> secondsOfListing(QStringView text);

}  // namespace JournalTime
