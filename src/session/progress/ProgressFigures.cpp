/*
 * Turns the engines' text fields into modes, numbers and rates, keeps a rolling average of
 * transfer speeds, and formats the shown figures into a report's texts. fieldNumber is the common
 * number reader for sizes, percentages and rates, with a fast path for plain decimals.
 */
#include "session/progress/ProgressFigures.h"

#include "common/transfer/ProgressReport.h"
#include "common/utility/QLUtility.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace ProgressFigures {

namespace {

// Compared in line: every progress line's type comes here.
bool startsWith(QStringView text, QStringView prefix)
{
    // Compares UTF-16 code units exactly, so the match is case-sensitive.
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin());
}

}  // namespace

QString transferMode(QStringView trfType, bool isRestore)
{
    if (startsWith(trfType, u"FULL") || startsWith(trfType, u"Full Backup"))
        return isRestore ? QStringLiteral("[Full Restore]") : QStringLiteral("[Full Backup]");
    if (startsWith(trfType, u"INCREMENTAL") || startsWith(trfType, u"Incremental Backup"))
        return isRestore ? QStringLiteral("[Incremental Restore]") : QStringLiteral("[Incremental Backup]");
    // Any other type, including an empty one, is the sync mode.
    return kSyncFileMode;
}

long calculateEstimatedTime(double remainingBytes, double doneBytes, long elapsedSeconds)
{
    constexpr long kNothingDoneYet = 5;
    if (doneBytes <= 0)
        return kNothingDoneYet;
    // The time left grows in proportion to the time so far: 10 s elapsed, 200 bytes done and 600
    // left give 30 s. Under 1 s, or out of range, falls back to 5.
    const double seconds = double(elapsedSeconds) * remainingBytes / doneBytes;
    if (!std::isfinite(seconds) || seconds < 1 || seconds > double(std::numeric_limits<long>::max()))
        return kNothingDoneYet;
    return long(seconds);
}

double fieldNumber(QStringView text)
{
    // Plain decimals, nearly every field and rate, are read here rather than
    // by the general conversion: a session reads thousands of lines a second.
    // Anything else (blanks, exponents, a sign "+") goes to the general one.
    std::array<char, 32> plain;
    const qsizetype length = text.size();
    if (length == 0 || length > qsizetype(plain.size()))
        return text.toDouble();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = text[i].unicode();
        // Only digits, '.' and '-' take the fast path: "12.5" does, "1e3" does not.
        if ((c < u'0' || c > u'9') && c != u'.' && c != u'-')
            return text.toDouble();
        plain[i] = char(c);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + length, value, std::chars_format::fixed);
    // A partial parse such as "1-2", which stops at '-', also falls back.
    if (error != std::errc() || end != plain.data() + length)
        return text.toDouble();
    return value;
}

double rateInBytesPerSecond(QStringView rate)
{
    const QStringView text = rate.trimmed();
    // Units are binary multiples taken from the suffix, and the number is whatever comes before
    // the first blank: "2.5 MB/s" gives 2621440. An unrecognised suffix keeps a factor of 1.
    double factor = 1;
    if (text.endsWith(QLatin1String("kB/s")))
        factor = 1024.0;
    else if (text.endsWith(QLatin1String("MB/s")))
        factor = 1024.0 * 1024.0;
    else if (text.endsWith(QLatin1String("GB/s")))
        factor = 1024.0 * 1024.0 * 1024.0;
    const qsizetype blank = text.indexOf(u' ');
    const QStringView number = blank < 0 ? text : text.left(blank);
    return fieldNumber(number) * factor;
}

}  // namespace ProgressFigures

void TransferSpeedHistory::add(QStringView rate)
{
    // A ring of kSamples values: the list grows until it is full, then the oldest slot is
    // overwritten. A repeated rate text reuses its last parsed value.
    const int slot = transferSpeedAddCounter % kSamples;
    if (mLastRateText.isNull() || rate != mLastRateText) {
        mLastRateText = rate.toString();
        mLastRate = ProgressFigures::rateInBytesPerSecond(rate);
    }
    const double value = mLastRate;
    if (slot < mTransferSpeedValueArray.size())
        mTransferSpeedValueArray[slot] = value;
    else
        mTransferSpeedValueArray.append(value);
    ++transferSpeedAddCounter;
}

double TransferSpeedHistory::calulateAverageTransferSpeed() const
{
    double sum = 0;
    for (const double rate : mTransferSpeedValueArray)
        sum += rate;
    // With no samples, or only zero samples, the default speed is used.
    return sum > 0 ? sum / double(mTransferSpeedValueArray.size()) : kDefaultSpeed;
}

void TransferSpeedHistory::clear()
{
    mTransferSpeedValueArray.clear();
    transferSpeedAddCounter = 0;
}

namespace {

QString sizeText(double bytes) { return QLUtility::formatedFileSizeAsString(quint64(std::max(0.0, bytes))); }

}  // namespace

void ShownFigures::addTextsTo(ProgressReport &report) const
{
    // Unset figures leave the report's field as it was.
    if (percentage)
        report.set(ProgressReport::Percentage, QString::number(*percentage, 'f', 0));
    if (totalBytes)
        report.set(ProgressReport::Totalsize, sizeText(*totalBytes));
    if (doneBytes)
        report.set(ProgressReport::Cumulativetransfersize, sizeText(*doneBytes));
    if (transfer) {
        const QString rate = QLUtility::formatedFileSizeInBits(transfer->bytesPerSecond) + QStringLiteral("/s");
        report.set(ProgressReport::TransferSpeed, sizeText(transfer->doneBytes) + QLatin1String(" out of ") +
                                                      sizeText(transfer->totalBytes) + QLatin1String(" (") + rate +
                                                      u')');
        report.set(ProgressReport::Speed, rate);
    }
    // When nothing is left, the estimate is emptied even if seconds are known; otherwise 3725 s
    // shows as 1 h, 2 min, 5 s.
    if (nothingLeft)
        report.set(ProgressReport::EstimatedTime, QString(""));
    else if (secondsLeft)
        report.set(ProgressReport::EstimatedTime,
                   QLUtility::timeDisplayFormatHour(int(*secondsLeft / 3600), int(*secondsLeft % 3600 / 60),
                                                    int(*secondsLeft % 60)));
}
