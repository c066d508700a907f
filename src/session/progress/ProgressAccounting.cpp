#include "session/progress/ProgressAccounting.h"

#include "common/transfer/FileTransferData.h"
#include "platform/JournalTime.h"

#include <algorithm>
#include <utility>

namespace {

quint64 byteCount(double bytes) { return quint64(std::max(0.0, bytes)); }

}  // namespace

ProgressAccounting::Read::Read(long filesConsidered)
{
    mReport.set(ProgressReport::TotalFileCount, QString::number(filesConsidered));
}

QList<ProgressReport> ProgressAccounting::Read::takeReports()
{
    if (!mSent.isEmpty())
        mSentFigures.addTextsTo(mSent.last());
    return std::exchange(mSent, {});
}

void ProgressAccounting::reset(bool restore, bool backupMode)
{
    mRestore = restore;
    mBackupMode = backupMode;
    mRuns = {};
    mSessionClock.start();
    mSpeedHistory.clear();
    mBlockCount = 0;
    mSuccessCount = mIncSuccessCount = mSyncFilesCountTheFly = 0;
    mSyncTotalBytes = 0;
}

void ProgressAccounting::engineLaunched(int engine, bool firstLaunch)
{
    EngineRun &run = mRuns[engine];
    if (!firstLaunch)
        run.tillPreviousRuns += run.thisRun;
    run.thisRun = 0;
}

bool ProgressAccounting::namesAFile(const FileTransferData &record) { return record.fname() != u"(null)"; }

double ProgressAccounting::bytesDone() const
{
    double done = mSyncTotalBytes;
    for (const EngineRun &run : mRuns)
        done += run.thisRun + run.tillPreviousRuns;
    return done;
}

const ProgressReport *ProgressAccounting::readLine(const FileTransferData &record, int engine, Read &read,
                                                   double totalBytes, const QString &syncParentFolder)
{
    ProgressReport &report = read.mReport;
    report.set(ProgressReport::FileTransferedStatus, ProgressReport::kInProgress);
    if (!namesAFile(record))
        return nullptr;
    EngineRun &run = mRuns[engine];
    report.set(ProgressReport::Filename, record.fname().isNull() ? QStringView(u"") : record.fname());
    const QString relativePath = report.value(ProgressReport::Filename);
    const double size = record.size().isNull() ? 0 : ProgressFigures::fieldNumber(record.size());
    const QString mode = ProgressFigures::transferMode(record.trf_type(), mRestore);
    const bool inSync = mode == ProgressFigures::kSyncFileMode;
    const bool completesFile = ProgressFigures::fieldNumber(record.per()) == 100.0;
    const bool alreadyCounted = run.countedFiles.contains(relativePath);

    // A line of a file this block already counted (a retried block) changes no totals.
    if (!alreadyCounted)
        run.thisRun = ProgressFigures::fieldNumber(record.tottrf_sz());
    if (completesFile && !mRestore) {
        report.set(ProgressReport::EncFilename, record.enc_name());
        report.set(ProgressReport::MpcName, record.mpc());
        report.set(ProgressReport::FolderID, record.folder_id());
    }
    if ((completesFile || inSync) && !alreadyCounted) {
        run.countedFiles.insert(relativePath);
        if (inSync) {
            ++mSyncFilesCountTheFly;
            ++mIncSuccessCount;
            mSyncTotalBytes += size;
        } else {
            ++mSuccessCount;
        }
    }
    if (completesFile || inSync)
        report.set(ProgressReport::FileTransferedStatus, ProgressReport::kDone);
    // A stored file's report tells the index the stored copy's time as the engine read it off the drive.
    report.setStoredTime((completesFile || inSync) && !mRestore ? JournalTime::secondsOf(record.mod_time())
                                                                : std::nullopt);

    // No size is shown as none ("0 B").
    report.setFileSize(byteCount(size));
    report.set(ProgressReport::TansferMode, mode);
    if (record.file_ver().isNull())
        report.set(ProgressReport::VersionNumber, QStringLiteral("1"));
    else
        report.set(ProgressReport::VersionNumber, record.file_ver());
    updateFigures(record, read.mFigures, totalBytes);

    // Every other in-progress line is reported; a completed file always is.
    if (!completesFile && mBlockCount % 2 != 0) {
        ++mBlockCount;
        return nullptr;
    }
    mBlockCount = 1;
    read.mSentFigures = read.mFigures;
    ProgressReport &sent = read.mSent.emplace_back(report);
    if (!mRestore && !mBackupMode) {
        sent.set(ProgressReport::RelativePath, relativePath);
        sent.set(ProgressReport::Filename, syncParentFolder + relativePath);
    }
    return &sent;
}

double ProgressAccounting::shownSpeed(double done) const
{
    if (!mRestore)
        return mSpeedHistory.calulateAverageTransferSpeed();
    // A restore's engine counts only its own copying, which leaves out the index search and
    // each run's start: the user is shown the bytes over the restore's own time.
    const qint64 elapsedMs = mSessionClock.elapsed();
    return done > 0 && elapsedMs > 0 ? done * 1000.0 / double(elapsedMs) : TransferSpeedHistory::kDefaultSpeed;
}

// The whole session: bytes done against the bytes found to back up.
void ProgressAccounting::updateFigures(const FileTransferData &record, ShownFigures &figures, double total)
{
    double done = bytesDone();
    if (total > 0) {
        const double percentage = std::min(100.0, done / total * 100.0);
        if (percentage >= 100.0)
            done = total;
        figures.percentage = percentage;
        figures.totalBytes = total;
    }
    figures.doneBytes = done;
    if (!record.rate_trf().isNull()) {
        figures.transfer = ShownFigures::Transfer{done, total, quint64(shownSpeed(done))};
        mSpeedHistory.add(record.rate_trf());
    }
    // Nothing left to do has no estimate (an empty one).
    const long elapsed = std::max<qint64>(1, mSessionClock.elapsed() / 1000);
    figures.nothingLeft = total > 0 && done >= total;
    figures.secondsLeft = ProgressFigures::calculateEstimatedTime(total - done, done, elapsed);
}
