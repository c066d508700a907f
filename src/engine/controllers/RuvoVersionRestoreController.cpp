/*
 * Restores one chosen version of a file. versionRestore prepares a temp folder under the user
 * folder, resets the cancel file, opens a session log and writes a one-line list naming the
 * target. It then copies that list to SourceA and starts the engine. While the engine runs,
 * progress lines become reports for the delegate and any error text marks the run as failed.
 * processFinishedOfEngine ends the run either in success or through fail(). cancelRestore writes
 * to the cancel file, stops the engine and ends the run at once. mRunOutstanding blocks a new
 * start until the previous engine's finish has arrived.
 */
#include "engine/controllers/RuvoVersionRestoreController.h"

#include "common/delegate/QLApplicationDelegate.h"
#include "common/files/TXSupportFileManager.h"
#include "common/files/TextFile.h"
#include "common/logging/OnlineLogController.h"
#include "common/texts/QLLocalizedString.h"
#include "common/transfer/FileTransferData.h"
#include "common/utility/QLUtility.h"
#include "engine/command/EngineCommandLines.h"
#include "engine/controllers/VersionRestoreProtocol.h"
#include "engine/parsing/QLSYNCParser.h"
#include "platform/LinkFreeRemoval.h"
#include "platform/PathStandardizer.h"

#include <QDir>
#include <QFile>

namespace {

constexpr int kProgressOutputType = 0;
const QString kOperationName = QStringLiteral("version");
const QString kNoEngineText = QStringLiteral("The engine could not be given its list of files.");

// This path is passed to the engine among its files. It is written with "0" when a run starts and
// with "3" when the run is cancelled.
QString cancelFilePath()
{
    return PathStandardizer::standardizePath(QLLocalizedString(QStringLiteral("VersionRestoreCancelCheck")));
}

}  // namespace

RuvoVersionRestoreController::RuvoVersionRestoreController(TarnixProcessLibTimings timings,
                                                           VersionRestoreProgress::Draw draw)
    : mEngineOne(this, nullptr, timings)
    , mDraw(std::move(draw))
{}

// The previous operation folder is handed to LinkFreeRemoval before the paths are rebuilt. For
// example, user folder "/U" gives "/U/Operation/version" and "/U/Operation/version/SourceA". The
// paths are set even when this returns false, which happens when the support path is empty or
// mkpath fails.
bool RuvoVersionRestoreController::createTempFilePaths()
{
    if (!mApplicationSupportFolderPath.isEmpty())
        LinkFreeRemoval::remove(mApplicationSupportFolderPath, mBackupRuvoTempPath);
    mApplicationSupportFolderPath =
        TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::UserFolder);
    mBackupRuvoTempPath = mApplicationSupportFolderPath + QStringLiteral("/Operation/") + kOperationName;
    mSourceA = mBackupRuvoTempPath + QStringLiteral("/SourceA");
    mErrorA = mBackupRuvoTempPath + QStringLiteral("/ErrorA");
    return !mApplicationSupportFolderPath.isEmpty() && QDir().mkpath(mBackupRuvoTempPath);
}

void RuvoVersionRestoreController::versionRestore()
{
    // The finish of a cancelled run may still be on its way: it must not end this one.
    if (mIsRestoring || mRunOutstanding)
        return;
    // The state is set even when preparation fails, so that fail() below closes a session that was
    // actually opened.
    const bool prepared = createTempFilePaths();
    mIsRestoring = true;
    mIsCancelled = false;
    mVersionRestoreDidFail = false;
    mFirstError.clear();
    mStartTime = QDateTime::currentDateTime();
    // Overwrites any "3" left in the file by an earlier cancel before the engine reads it.
    TextFile::write(cancelFilePath(), QStringLiteral("0"));
    mPathForRestore = mVersionFilepath;
    const QString target = VersionRestoreProgress::targetName(mVersionFilepath, mSelectedVersionObj.version().toInt());
    mVersionFileSize = QLUtility::formatedFileSizeAsString(quint64(mSelectedVersionObj.SizeinBytes()));
    mVersionFileVersion = mSelectedVersionObj.version();
    writeStartOfSessionLog();
    const QString listFile = mBackupRuvoTempPath + u'/' + kOperationName;
    const bool listWritten = prepared && TextFile::write(listFile, target);
    // The delegate hears of the start even when the run then fails at once; fail() follows
    // immediately in that case.
    if (mDelegate)
        mDelegate->willStartVersionRestoreforPath(mPathForRestore, mSelectedVersionObj.versionID(), mRestoreFilePath);
    // Without its list the engine is not started, and the run ends here.
    if (!listWritten || !RuvofireBackupProcessForEngine(listFile))
        return fail(kNoEngineText);
    if (mDelegate)
        mDelegate->operationDidStart(this);
}

void RuvoVersionRestoreController::writeStartOfSessionLog()
{
    // "Restore" is appended with no separator, and mkdir creates only this last level. The session
    // file is named by the current log time.
    const QString folder =
        TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::SessionLogsFolderPath) +
        QStringLiteral("Restore");
    QDir().mkdir(folder);
    mRestoreSessionFilePath = folder + u'/' + QLUtility::getLogTime();
    log(QStringLiteral("Restore Operation"));
    log(QStringLiteral("Username: %1").arg(mUserObject.UserName()));
    const QString startTime = QLUtility::getSessionLogTime();
    log(QStringLiteral("Start Time: %1").arg(startTime), false);
    OnlineLogController &onlineLog = OnlineLogController::SharedOnlineLogController();
    onlineLog.SetSessionPath(OnlineLogController::userSessionUploadPath());
    // closeSession later computes the session duration from this start time.
    onlineLog.setOperationStartTime(startTime);
    log(QStringLiteral("Restore location: %1\n").arg(mRestoreFilePath), false);
    log(QStringLiteral("Restore Content: \n(\n    %1\n)\n").arg(mDisplayFilePath), false);
    log(QStringLiteral("Version Restore File Name: %1  | File Version: %2 | File Size: %3 ")
            .arg(mDisplayFilePath, mVersionFileVersion, mVersionFileSize));
}

bool RuvoVersionRestoreController::RuvofireBackupProcessForEngine(const QString &listFile)
{
    reloadProxySettings();
    const QString outputFile = mBackupRuvoTempPath + QStringLiteral("/OutData.txt");
    const QString errorFile = mBackupRuvoTempPath + QStringLiteral("/ErrorData.txt");
    mEngineOne.setOutDataText(outputFile);
    mEngineOne.setErrorDataText(errorFile);
    // QFile::copy does not overwrite an existing file, so the old copy is removed first. When the
    // copy fails, no engine starts and mRunOutstanding stays false.
    QFile::remove(mSourceA);
    if (!QFile::copy(listFile, mSourceA))
        return false;
    const EngineCommandLines::VersionRestoreFiles files{mErrorA,   mBackupRuvoTempPath, outputFile,
                                                        errorFile, mDestinationFolder,  cancelFilePath(),
                                                        mSourceA,  mRestoreFilePath};
    mEngineOne.setArguments(
        EngineCommandLines::versionRestore(mTXSExecutorPath, mUserObject, mProxyObject.proxyArgument(), files));
    mEngineOne.cumulativeSizeForSession = 0;
    mRunOutstanding = true;
    mEngineOne.startProcess();
    return true;
}

// One call may carry several lines. Each line that parses yields its own report, and lines with a
// negative parse result are skipped. Elapsed time is kept at one second or more, so a record in
// the first second still counts as one second.
void RuvoVersionRestoreController::updateProgress(const QString &lines, TarnixProcessLib *engine)
{
    if (lines.isEmpty() || !engine || mIsCancelled)
        return;
    FileTransferData record;
    ProgressReport progress;
    for (const QString &line : lines.split(u'\n')) {
        if (line.isEmpty() || QLSYNCParser::ParseLineStr(line, record, kProgressOutputType) < 0)
            continue;
        mEngineOne.cumulativeSizeForSession = record.tottrf_sz().toDouble();
        const qint64 elapsed = std::max<qint64>(mStartTime.secsTo(QDateTime::currentDateTime()), 1);
        VersionRestoreProgress::update(progress, record, mSelectedVersionObj, mEngineOne.cumulativeSizeForSession,
                                       elapsed, mDraw);
        if (mDelegate)
            mDelegate->operationDidReceiveData(progress, this);
    }
}

// Every error line is logged, but only the first one becomes the failure text.
void RuvoVersionRestoreController::getError(const QString &text, TarnixProcessLib *engine)
{
    if (engine != &mEngineOne || text.isEmpty())
        return;
    mVersionRestoreDidFail = true;
    if (mFirstError.isEmpty())
        mFirstError = text.trimmed();
    log(QStringLiteral("Version Restore: %1").arg(text));
}

void RuvoVersionRestoreController::processFinishedOfEngine(TarnixProcessLib *engine)
{
    if (engine != &mEngineOne)
        return;
    // Cleared before the cancel check, so a cancelled run's finish still lets versionRestore start
    // again.
    mRunOutstanding = false;
    if (mIsCancelled || !mIsRestoring)
        return;
    // An engine that reported an error restored nothing that can be trusted.
    if (mVersionRestoreDidFail)
        return fail(mFirstError);
    closeSession(QStringLiteral("Success"), QStringLiteral("Restored successfully"), true);
    mIsRestoring = false;
    if (mDelegate)
        mDelegate->didFinishVersionRestoreforPath(mVersionFilepath, mSelectedVersionObj.versionID(), mRestoreFilePath);
}

// The delegate is told of the cancel at once, without waiting for the engine to end. The engine's
// later finish then returns early on mIsCancelled.
void RuvoVersionRestoreController::cancelRestore()
{
    if (!mIsRestoring)
        return;
    TextFile::write(cancelFilePath(), QStringLiteral("3"));
    closeSession(QStringLiteral("Cancelled"), QStringLiteral("Version Restore: Operation canceled"), false);
    mIsRestoring = false;
    mIsCancelled = true;
    if (mEngineOne.isRunning())
        mEngineOne.stopProcess();
    if (mDelegate)
        mDelegate->versionRestoreDidCancel(this);
}

// Leaves mRunOutstanding as it is. When called from versionRestore, no engine was started.
void RuvoVersionRestoreController::fail(const QString &error)
{
    closeSession(QStringLiteral("Failed"), QStringLiteral("Version Restore failed: %1").arg(error), false);
    mIsRestoring = false;
    if (mDelegate)
        mDelegate->versionRestoreDidFail(error, this);
}

void RuvoVersionRestoreController::closeSession(const QString &status, const QString &lastLine, bool restored)
{
    OnlineLogController &onlineLog = OnlineLogController::SharedOnlineLogController();
    onlineLog.setOperationStatus(status);
    const QString endTime = QLUtility::getSessionLogTime();
    log(QStringLiteral("End Time: %1\n").arg(endTime));
    log(lastLine);
    const QString summary = mRestoreSessionFilePath + QStringLiteral(".summary");
    // The summary always counts one file considered and none already present. The restored count
    // is 1 or 0.
    mSessionLogger.writeSessionLog(QStringLiteral("Files considered for restore: 1"), summary, true);
    mSessionLogger.writeSessionLog(QStringLiteral("Files already present in the restore location: 0"), summary, true);
    mSessionLogger.writeSessionLog(QStringLiteral("Files restored  now: %1").arg(restored ? 1 : 0), summary, true);
    // Uses the main controller that was set, or else QLApplicationDelegate::current(). If neither
    // exists, no session information is sent.
    QLApplicationDelegate *mainController = mMainController ? mMainController : QLApplicationDelegate::current();
    if (mainController) {
        mainController->sendSessionLogInformation(
            QStringLiteral("Restore"), 1, 0, mRestoreSessionFilePath,
            QLUtility::getSessionDurationWithStartDate(onlineLog.operationStartTime(), endTime));
    }
}

void RuvoVersionRestoreController::log(const QString &line, bool flush)
{
    mSessionLogger.writeSessionLog(line, mRestoreSessionFilePath, flush);
}
