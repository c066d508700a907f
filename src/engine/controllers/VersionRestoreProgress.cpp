/*
 * Fills a ProgressReport for one version restore from an engine progress line, the version's
 * metadata and the bytes transferred so far: status, name, size, mode, percentage, sizes, speed
 * and time left. The time left scales elapsed time by remaining over transferred bytes. Estimates
 * past twelve hours are replaced by a value from the Draw passed in, so a caller can pass
 * uniformDraw or a fixed function.
 */
#include "engine/controllers/VersionRestoreProgress.h"

#include "common/transfer/FileTransferData.h"
#include "common/utility/QLUtility.h"
#include "engine/parsing/TXVersion.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kUnknownEstimate = 5;
constexpr qint64 kLongestEstimate = 43200;  // 12 hours
constexpr qint64 kLongLow = 28800;          // 8 hours
constexpr qint64 kLongHigh = 43199;

QString transferMode(QStringView type)
{
    if (type.startsWith(u"FULL") || type.startsWith(u"Full Restore"))
        return QStringLiteral("[Full Restore]");
    if (type.startsWith(u"INCREMENTAL") || type.startsWith(u"Incremental Restore"))
        return QStringLiteral("[Incremental Restore]");
    return QStringLiteral("[Sync File]");
}

}  // namespace

QString VersionRestoreProgress::targetName(const QString &storedPath, int version)
{
    // The version is padded to three digits: ("/a.txt", 7) gives "/a.txt_QLVER007", and a version
    // above 999 keeps all of its digits.
    return storedPath + QStringLiteral("_QLVER") + QStringLiteral("%1").arg(version, 3, 10, QLatin1Char('0'));
}

qint64 VersionRestoreProgress::uniformDraw(qint64 low, qint64 high)
{
    // bounded excludes its upper bound, hence high + 1, so both low and high can come out.
    return QRandomGenerator::global()->bounded(low, high + 1);
}

qint64 VersionRestoreProgress::calculateEstimatedTime(double remaining, double transferred, qint64 elapsed,
                                                      const Draw &draw)
{
    // Example: 60 s elapsed with 30 MB done and 60 MB remaining gives 60 * 60 / 30 = 120 s;
    // nothing transferred gives infinity or NaN, which falls back to 5 s like any estimate under
    // one second.
    const double quotient = double(elapsed) * remaining / transferred;
    if (!std::isfinite(quotient) || quotient < 1)
        return kUnknownEstimate;
    // A quotient of 43201 s or more is replaced by a draw from 28800 to 43199 s.
    if (quotient >= double(kLongestEstimate + 1))
        return draw(kLongLow, kLongHigh);
    return qint64(quotient);
}

void VersionRestoreProgress::update(ProgressReport &progress, const FileTransferData &line, const TXVersion &version,
                                    double transferred, qint64 elapsed, const Draw &draw)
{
    progress.set(ProgressReport::FileTransferedStatus,
                 line.per().toDouble() == 100 ? ProgressReport::kDone : ProgressReport::kInProgress);
    if (!line.fname().isEmpty())
        progress.set(ProgressReport::Filename, line.fname());
    if (!version.size().isEmpty())
        progress.set(ProgressReport::Filesize, version.size());
    progress.set(ProgressReport::TansferMode, transferMode(line.trf_type()));

    const quint64 total = quint64(version.SizeinBytes());
    double done = transferred;
    // A zero total reads as 0%; otherwise the share is capped at 100, and done is then set to
    // total so the done text never exceeds the total text.
    const float percentage = total == 0 ? 0 : std::min(float(done / double(total) * 100), 100.0f);
    if (percentage >= 100)
        done = double(total);
    const QString doneText = QLUtility::formatedFileSizeAsString(quint64(done));
    const QString totalText = QLUtility::formatedFileSizeAsString(total);
    progress.set(ProgressReport::Percentage, QString::asprintf("%.0f", double(percentage)));
    progress.set(ProgressReport::Cumulativetransfersize, doneText);
    progress.set(ProgressReport::Totalsize, totalText);
    // Speed is shown only when the line carries a rate and the total is known.
    if (!line.rate_trf().isNull() && total != 0) {
        const QString speed =
            QLUtility::formatedFileSizeInBits(quint64(line.rate_trf().trimmed().toDouble())) + QStringLiteral("/s");
        progress.set(ProgressReport::Speed, speed);
        progress.set(ProgressReport::TransferSpeed,
                     QStringLiteral("%1 out of %2 (%3)").arg(doneText, totalText, speed));
    }
    // Elapsed is at least one second, so a first report still divides sensibly.
    const qint64 left = calculateEstimatedTime(double(total) - done, done, std::max<qint64>(elapsed, 1), draw);
    // The seconds left are split into hours, minutes and seconds: 3725 gives 1, 2 and 5.
    progress.set(ProgressReport::EstimatedTime,
                 QLUtility::timeDisplayFormatHour(int(left / 3600), int(left % 3600 / 60), int(left % 60)));
}
