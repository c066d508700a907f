#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class ProgressReport;

// The figures of a session's progress reports that come from the engine's
// progress lines: the transfer mode, the average speed and the time left.
namespace ProgressFigures {

// "[Full Backup]", "[Incremental Restore]", ... from the line's trf_type; "[Sync File]" for anything else.
QString transferMode(QStringView trfType, bool isRestore);
inline const QString kSyncFileMode = QStringLiteral("[Sync File]");

// Seconds left at the pace so far: elapsed × remaining / done; 5 while nothing is done.
long calculateEstimatedTime(double remainingBytes, double doneBytes, long elapsedSeconds);

// A number field of a progress line ("1536", "12.5"); a field that is no number counts as 0.
double fieldNumber(QStringView text);

// A rate text of the engine ("1.20 MB/s") in bytes per second; a rate without a
// known unit counts as bytes per second.
double rateInBytesPerSecond(QStringView rate);

}  // namespace ProgressFigures

// The last ten transfer rates an engine reported; their average is the speed shown.
class TransferSpeedHistory
{
public:
    static constexpr int kSamples = 10;
    // Shown while no rate is known yet (400 Kb/s).
    static constexpr double kDefaultSpeed = 51200.0;

    void add(QStringView rate);
    // The mean of the samples kept, in bytes per second.
    double calulateAverageTransferSpeed() const;
    void clear();

private:
    QList<double> mTransferSpeedValueArray;  // bytes per second, each rate read once
    int transferSpeedAddCounter = 0;
    // The last rate text and its value: an engine repeats its rate over many lines.
    QString mLastRateText;
    double mLastRate = 0;
};

// The session's figures a window shows with a report (its percentage, the
// sizes, the speed and the time left), kept as numbers from line to line: their
// texts are made only for the report the window is left showing.
struct ShownFigures
{
    // The bytes done against the total with the speed shown, as of the last line with a rate.
    struct Transfer
    {
        double doneBytes = 0;
        double totalBytes = 0;
        quint64 bytesPerSecond = 0;
    };

    std::optional<double> percentage;  // these two while the total is known
    std::optional<double> totalBytes;
    std::optional<double> doneBytes;
    std::optional<Transfer> transfer;
    std::optional<long> secondsLeft;
    bool nothingLeft = false;  // every byte is done: an empty estimate

    // Sets the report's fields of the figures known, as texts.
    void addTextsTo(ProgressReport &report) const;
};
