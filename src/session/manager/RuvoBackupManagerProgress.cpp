// The engines' progress lines turned into progress reports for the delegate
// (see ProgressAccounting) and stored files for the drive's index.

#include "session/manager/RuvoBackupManager.h"

#include "common/transfer/FileTransferData.h"
#include "engine/command/TarnixProcessLib.h"
#include "engine/parsing/QLSYNCParser.h"
#include "session/enumeration/FolderByFolderStat.h"
#include "session/manager/BackedUpFileQueue.h"
#include "session/manager/RuvoBackupRestoreHandlerProtocol.h"
#include "session/progress/ProgressFigures.h"

#include <sys/stat.h>

namespace {

// Shorter lines are no progress lines of the engine.
constexpr qsizetype kShortestProgressLine = 76;
constexpr int kBackupColumns = 0;
constexpr int kRestoreColumns = 7;

// A stored file whose line did not give the stored copy's time: its size and time are
// looked up on the drive, so that the index learns them even when the local file is gone
// before its next tick.
void lookUpStoredCopy(BackedUpFile &file, const QString &storedPath, FolderByFolderStat &folders)
{
    struct stat item
    {};
    if (folders.lstat(storedPath, item) && (S_ISREG(item.st_mode) || S_ISLNK(item.st_mode))) {
        file.size = item.st_size;
        file.modificationTime = item.st_mtime;
    }
}

}  // namespace

// What the lines of one read share: the record each line is parsed into, the
// reports and the folder of the stored copies (the engine reports the files of a
// folder one after the other). The record keeps its room from line to line.
struct RuvoBackupManager::LinesRead
{
    explicit LinesRead(long filesConsidered)
        : reports(filesConsidered)
    {}

    FileTransferData record;
    ProgressAccounting::Read reports;
    FolderByFolderStat storedFolders;
};

void RuvoBackupManager::updateProgress(const QString &lines, TarnixProcessLib *engine)
{
    if (lines.isEmpty() || !mIsRunning)
        return;
    EngineSlot &slot = slotOf(engine);
    LinesRead read(mFilesConsideredforOp);
    // Each line is read in place: the record keeps copies of its values. The
    // line breaks are found with the library's character search, which scans
    // many characters at a time.
    for (qsizetype start = 0; start < lines.size();) {
        qsizetype end = lines.indexOf(u'\n', start);
        if (end < 0)
            end = lines.size();
        if (end - start >= kShortestProgressLine)
            reportLine(QString::fromRawData(lines.constData() + start, end - start), slot, read);
        start = end + 1;
    }
    // One posted call per read rather than per line: thousands of lines can come in one read.
    QList<ProgressReport> sent = read.reports.takeReports();
    if (!sent.isEmpty())
        notify([this, sent = std::move(sent)](RuvoBackupRestoreHandlerProtocol &d) {
            for (const ProgressReport &each : sent)
                d.operationDidReceiveData(each, this);
        });
}

void RuvoBackupManager::reportLine(const QString &line, EngineSlot &slot, LinesRead &read)
{
    FileTransferData &record = read.record;
    if (QLSYNCParser::ParseLineStr(line, record, isRestore ? kRestoreColumns : kBackupColumns) != QLSYNCParser::Parsed)
        return;
    const ProgressReport *toSend =
        mProgress.readLine(record, slot.index(), read.reports, double(mTotalBytes), slot.process->mParentFoldePath());
    // A line that names a file shows the engine is moving again.
    if (ProgressAccounting::namesAFile(record))
        slot.retryFlag = false;
    if (toSend && !isRestore && toSend->isDone()) {
        const QString pathBelowRoot =
            toSend->value(mBackupMode ? ProgressReport::Filename : ProgressReport::RelativePath);
        BackedUpFile file = BackedUpFile::of(*toSend);
        if (!toSend->storedTime())
            lookUpStoredCopy(file, mStoredItems.drivePathOf(pathBelowRoot), read.storedFolders);
        file.chosenComputerFolder = mChosenComputerFolder;
        mStoredItems.noteStored(pathBelowRoot, file,
                                toSend->value(ProgressReport::TansferMode) == ProgressFigures::kSyncFileMode);
        mBackedUpFileQueue->addBackedUpFile(file);
        mRowsHandedToIndex = true;
    }
}
