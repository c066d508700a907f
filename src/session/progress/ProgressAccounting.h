#pragma once

#include "common/transfer/ProgressReport.h"
#include "session/progress/ProgressFigures.h"

#include <QElapsedTimer>
#include <QList>
#include <QSet>
#include <QString>

#include <array>

class FileTransferData;

// The progress accounting of one backup or restore session: it reads the
// engines' progress lines into progress reports, decides which are sent, and
// keeps the session's file counts, its bytes done and the transfer speed.
// Each file counts once per session, however often a retried block reports
// it; a file lies in one block only, so what was counted is kept per block.
// Main thread only.
class ProgressAccounting
{
public:
    static constexpr int kEngines = 2;

    // The reports of one read of an engine's output (thousands of lines can
    // come in one read). A field set for one line keeps its value for the next
    // lines of the read until it is set again.
    class Read
    {
    public:
        // `filesConsidered`: the session's file count, which every report carries.
        explicit Read(long filesConsidered);

        // The reports to send, in the order of their lines. Only the last carries
        // the texts of the figures (percentage, sizes, speed, time left), as they
        // stood at its line: a window shows the last report of a read, and every
        // report a file's name, mode and size.
        QList<ProgressReport> takeReports();

    private:
        friend class ProgressAccounting;

        ProgressReport mReport;     // the fields carried from line to line
        ShownFigures mFigures;      // the figures likewise, as numbers
        ShownFigures mSentFigures;  // those of the last report to send
        QList<ProgressReport> mSent;
    };

    // A fresh session; its clock starts now.
    void reset(bool restore, bool backupMode);
    // The engine starts a run on a new block.
    void blockHandedOver(int engine) { mRuns[engine].countedFiles.clear(); }
    // The engine starts a run (the first, the next block's or a retry's).
    void engineLaunched(int engine, bool firstLaunch);

    // Reads one parsed progress line of the engine into the read. Returns the
    // report to send, kept in the read (valid until the next line is read),
    // when this line is one to send.
    // `totalBytes`: the bytes the session found to back up or restore;
    // `syncParentFolder`: in sync mode, the folder the engine's block hangs from.
    const ProgressReport *readLine(const FileTransferData &record, int engine, Read &read, double totalBytes,
                                   const QString &syncParentFolder);

    // Whether a progress line names a file (the engine writes "(null)" for none).
    static bool namesAFile(const FileTransferData &record);

    long successCount() const { return mSuccessCount; }
    long incSuccessCount() const { return mIncSuccessCount; }
    // Stored items the end found gone from the drive count as stored no more.
    void withdrawStored(long copied, long inSync)
    {
        mSuccessCount -= copied;
        mIncSuccessCount -= inSync;
    }
    long syncFileCount() const { return mSyncFilesCountTheFly; }

private:
    // What one engine's runs have moved in this session.
    struct EngineRun
    {
        double thisRun = 0;           // bytes of the running block so far, as the engine counts them
        double tillPreviousRuns = 0;  // bytes of its earlier runs
        QSet<QString> countedFiles;   // the files of its block counted so far, stored or in sync
    };

    double bytesDone() const;
    // The rate shown, in bytes per second, with `done` bytes done so far.
    double shownSpeed(double done) const;
    void updateFigures(const FileTransferData &record, ShownFigures &figures, double totalBytes);

    bool mRestore = false;
    bool mBackupMode = true;
    std::array<EngineRun, kEngines> mRuns;
    QElapsedTimer mSessionClock;  // not the wall clock: reading that per line costs a time-zone lookup
    TransferSpeedHistory mSpeedHistory;
    long mBlockCount = 0;
    long mSuccessCount = 0;
    long mIncSuccessCount = 0;
    long mSyncFilesCountTheFly = 0;
    double mSyncTotalBytes = 0;  // of the files found in sync
};
