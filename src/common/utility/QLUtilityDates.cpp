/*
 * Formats and reads the dates and durations shown to the user and used in log names. Elapsed time
 * is built digit by digit without a format string. Listing dates go through JournalTime and are
 * shown in UTC, and re-index dates are cut apart at fixed positions. Session stamps are written
 * and parsed with one shared pattern, so a duration can be measured between two of them.
 */
#include "common/utility/QLUtility.h"

#include "platform/DateFormat.h"
#include "platform/JournalTime.h"

#include <QHash>

#include <array>
#include <charconv>

namespace {

const QString kLogTimePattern = QStringLiteral("LL-dd-yyyy-HH-mm-ss");
// getSessionLogTime writes with this pattern and getSessionDurationWithStartDate parses with it,
// so a change here changes which stamps can be read back.
const QString kSessionLogTimePattern = QStringLiteral("LL/dd/yyyy hh:mm:ss a");
const QString kNoDuration = QStringLiteral("--:--:--");

// Re-index dates are read by position; the separators are not checked.
constexpr qsizetype kReindexDateLength = 24;  // Fri Apr  5 06:07:08 2013

// At least two digits: a leading zero below 10; negative numbers as they are.
char *appendTwoDigits(char *out, char *end, int value)
{
    // Negatives skip the padding: to_chars writes -3 as "-3".
    if (value >= 0 && value <= 9)
        *out++ = '0';
    return std::to_chars(out, end, value).ptr;
}

QString displayDate(const QString &month, const QString &day, const QString &year, const QString &time)
{
    return QStringLiteral("%1/%2/%3 %4").arg(month, day, year, time);
}

}  // namespace

QString QLUtility::timeDisplayFormatHour(int hour, int minute, int seconds)
{
    // Made for every progress report: put together in a buffer, no format string.
    std::array<char, 40> buffer{};  // three ints of up to 11 characters and two colons
    char *const end = buffer.data() + buffer.size();
    char *at = appendTwoDigits(buffer.data(), end, hour);
    *at++ = ':';
    at = appendTwoDigits(at, end, minute);
    *at++ = ':';
    at = appendTwoDigits(at, end, seconds);
    // Hour 5, minute 7 and seconds 30 give "05:07:30"; hours are not capped, so 100 gives
    // "100:07:30".
    return QString::fromLatin1(buffer.data(), at - buffer.data());
}

QString QLUtility::remoteDateFormatStr(const QString &listingDate)
{
    const std::optional<qint64> seconds = JournalTime::secondsOfListing(listingDate);
    if (!seconds)
        return {};
    // The time as stored, in UTC.
    return QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC).toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"));
}

QString QLUtility::remoteDateFormatStrAfterReindex(const QString &reindexDate)
{
    static const QHash<QString, QString> kMonths{{"jan", "01"}, {"feb", "02"}, {"mar", "03"}, {"apr", "04"},
                                                 {"may", "05"}, {"jun", "06"}, {"jul", "07"}, {"aug", "08"},
                                                 {"sep", "09"}, {"oct", "10"}, {"nov", "11"}, {"dec", "12"}};
    // Shorter texts are refused before mid() reads its fixed offsets, so every cut below lies
    // inside the text.
    if (reindexDate.size() < kReindexDateLength)
        return {};
    // Characters 4 to 6 name the month in any letter case: "Apr" becomes "04", and an unknown name
    // gives an empty value.
    const QString month = kMonths.value(reindexDate.mid(4, 3).toLower());
    if (month.isEmpty())
        return {};
    // In "Fri Apr  5 06:07:08 2013" the day is " 5" at 8, the time starts at 11 and the year at
    // 20, giving "04/ 5/2013 06:07:08".
    return displayDate(month, reindexDate.mid(8, 2), reindexDate.mid(20, 4), reindexDate.mid(11, 8));
}

QString QLUtility::getLogTime() { return DateFormat::format(QDateTime::currentDateTime(), kLogTimePattern); }

QString QLUtility::getSessionLogTime()
{
    return DateFormat::format(QDateTime::currentDateTime(), kSessionLogTimePattern);
}

QString QLUtility::getSessionDurationWithStartDate(const QString &start, const QString &end)
{
    const QDateTime from = DateFormat::parse(start, kSessionLogTimePattern);
    const QDateTime to = DateFormat::parse(end, kSessionLogTimePattern);
    if (!from.isValid() || !to.isValid())
        return kNoDuration;
    // Milliseconds are cut toward zero, so an end less than one second after the start also gives
    // no duration.
    const qint64 seconds = from.msecsTo(to) / 1000;
    if (seconds <= 0)
        return kNoDuration;
    // 3725 seconds give "01:02:05"; hours do not wrap at 24, so 90000 seconds give "25:00:00".
    return QString::asprintf("%02lld:%02lld:%02lld", seconds / 3600, seconds % 3600 / 60, seconds % 60);
}
