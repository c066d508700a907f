/*
 * Converts between seconds since the epoch and the fixed UTC form with std::chrono calendar types
 * and digits parsed by hand. write formats into a caller's buffer, and of wraps it in a QString.
 * secondsOf requires the " +0000" suffix before it parses the fields, while secondsOfListing
 * accepts the fields with or without it.
 */
#include "platform/JournalTime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace JournalTime {

namespace {

// The number in text[from, from + digits), all of them decimal digits; -1 otherwise.
int digitsAt(QStringView text, qsizetype from, qsizetype digits)
{
    int value = 0;
    for (qsizetype i = from; i < from + digits; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        // Each character is checked before it is used, so "2014" gives 2014 and "20a4" gives -1. A
        // field has at most four digits, so the value cannot overflow.
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The seconds of "yyyy-MM-dd HH:mm:ss", the whole text; none for any other.
std::optional<qint64> secondsOfFields(QStringView text)
{
    // The separators sit at fixed places, so "2014-5-06 10:11:12" (18 characters) already fails on
    // the length.
    if (text.size() != 19 || text.at(4) != u'-' || text.at(7) != u'-' || text.at(10) != u' ' || text.at(13) != u':' ||
        text.at(16) != u':')
        return std::nullopt;
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    const int hours = digitsAt(text, 11, 2);
    const int minutes = digitsAt(text, 14, 2);
    const int seconds = digitsAt(text, 17, 2);
    using namespace std::chrono;
    const year_month_day date{std::chrono::year(year), std::chrono::month(unsigned(month)),
                              std::chrono::day(unsigned(day))};
    // A -1 month or day becomes a huge unsigned value that fails ok(). ok() also rejects a day
    // past the month's end, such as 2014-02-30. A year of -1 is a valid chrono year, so it needs
    // its own check.
    if (year < 0 || !date.ok() || hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59)
        return std::nullopt;
    // Worked example: 1970-01-02 00:00:01 gives 86400 + 1 = 86401.
    const sys_seconds time =
        sys_days(date) + std::chrono::hours(hours) + std::chrono::minutes(minutes) + std::chrono::seconds(seconds);
    return qint64(time.time_since_epoch().count());
}

constexpr QStringView kZone = u" +0000";

}  // namespace

char *write(time_t secondsSinceEpoch, char *out)
{
    using namespace std::chrono;
    const sys_seconds time{seconds{secondsSinceEpoch}};
    // floor rounds toward earlier days, so a time before the epoch lands on the previous day: -1
    // gives 1969-12-31 23:59:59.
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss<seconds> clock{time - day};
    const int written = std::snprintf(out, kRoom, "%04d-%02u-%02u %02d:%02d:%02d +0000", int(date.year()),
                                      unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                                      int(clock.minutes().count()), int(clock.seconds().count()));
    // The clamp keeps the returned end inside the buffer if snprintf returns a negative count or a
    // cut text.
    return out + std::clamp(written, 0, int(kRoom) - 1);
}

QString of(qint64 secondsSinceEpoch)
{
    char text[kRoom];
    return QString::fromLatin1(text, write(time_t(secondsSinceEpoch), text) - text);
}

std::optional<qint64> secondsOf(QStringView text)
{
    if (!text.endsWith(kZone))
        return std::nullopt;
    return secondsOfFields(text.chopped(kZone.size()));
}

std::optional<qint64> secondsOfListing(QStringView text)
{
    // A text ending in the zone goes through secondsOf. Any other text is parsed as bare fields,
    // so "… +0100" fails on its length.
    return text.endsWith(kZone) ? secondsOf(text) : secondsOfFields(text);
}

}  // namespace JournalTime
