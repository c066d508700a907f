/*
 * Answers the bandwidth test: it takes the scenario's rate if set, otherwise measures one by
 * moving a buffer through a scratch file, and writes it as a single transfer line through the
 * shared AnswerRun. begin, write and finish on the run frame the answer, and any status they
 * return ends the operation.
 */
#include "txruvo/operations/TransferRateOperation.h"

#include "platform/PathRoots.h"

#include <QElapsedTimer>
#include <QTemporaryFile>

#include <algorithm>
#include <unistd.h>

namespace {

const QString kUploadOption = QStringLiteral("--trf-uprate");
// A move faster than the clock can tell still takes this long.
constexpr double kShortestSeconds = 1e-6;

}  // namespace

int TransferRateOperation::run()
{
    if (const std::optional<int> status = mRun.begin())
        return *status;
    const bool upload = mRun.commandLine().has(kUploadOption);
    std::optional<double> rate = mRun.scenario().transferRate;
    QString error;
    // A scenario rate skips the measurement entirely.
    if (!rate)
        rate = measure(upload, &error);
    if (!rate)
        return mRun.fail(QStringLiteral("txruvo error: error in file IO (%1)").arg(error));
    const AnswerLine answer{
        QStringLiteral("transfer"),
        {{QStringLiteral("trf_type"), upload ? QStringLiteral("upload") : QStringLiteral("download")},
         {QStringLiteral("trf_rate"), QString::asprintf("%.2fKB/s", *rate)}},
        {}};
    if (const std::optional<int> stop = mRun.write(answer))
        return *stop;
    return mRun.finish();
}

std::optional<double> TransferRateOperation::measure(bool upload, QString *error) const
{
    QTemporaryFile scratch(PathRoots::temporaryRoot() + QStringLiteral("/.txruvo-bandwidth-XXXXXX"));
    if (!scratch.open()) {
        *error = scratch.errorString();
        return std::nullopt;
    }
    const QByteArray buffer(kBufferBytes, 'x');
    QElapsedTimer clock;
    clock.start();
    // The upload timing covers the write, the flush to the descriptor and the fsync together.
    const bool written = scratch.write(buffer) == kBufferBytes && scratch.flush() && ::fsync(scratch.handle()) == 0;
    const qint64 writeNanoseconds = clock.nsecsElapsed();
    if (!written) {
        *error = scratch.errorString();
        return std::nullopt;
    }
    qint64 nanoseconds = writeNanoseconds;
    // A download times only the read after seeking back to the start, not the write before it.
    if (!upload) {
        scratch.seek(0);
        clock.restart();
        const bool read = scratch.read(kBufferBytes).size() == kBufferBytes;
        nanoseconds = clock.nsecsElapsed();
        if (!read) {
            *error = scratch.errorString();
            return std::nullopt;
        }
    }
    // The floor keeps a zero reading from dividing by zero. Example: 1048576 bytes in 0.5 s gives
    // 1048576 / 1024 / 0.5 = 2048 KB/s.
    const double seconds = std::max(double(nanoseconds) / 1e9, kShortestSeconds);
    return double(kBufferBytes) / 1024 / seconds;
}
