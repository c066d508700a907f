// The backup session as the Backup tab follows it: start, progress and the four ends.
#include "client/backup/now/BackupViewController.h"

#include "client/backup/now/BackupView.h"
#include "client/backup/now/BackupViewMainController.h"
#include "client/common/logs/SessionLogText.h"
#include "common/account/User.h"
#include "common/backupset/LeftOutList.h"
#include "common/logging/OnlineLogController.h"
#include "common/logging/SessionLogsFolder.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "common/texts/TextKeys.h"
#include "common/transfer/ProgressReport.h"
#include "common/utility/QLUtility.h"
#include "desktop/alerts/AlertPresenter.h"
#include "session/errors/BackupEndRules.h"

#include <QTimer>

#include <utility>

// Puts the pane and the sidebar into the scanning phase: percentages stay hidden until the size
// calculation ends, and Backup Now and the volume chooser stay disabled until the session's end
// hands them back through restoreControls and setBackupNowButtonState.
void BackupViewController::operationDidStart(SessionDriver *)
{
    shouldDisplayBackupPercentage = false;
    mMainController.setBackupMiniPercentage(QString());
    mProgressViewController.startIndeterminateProgressIndicator();
    mProgressViewController.onOperationStart();
    mMainController.setOperationActive(this, true);
    if (mView) {
        mView->setBackupButtonEnabled(false);
        mView->setVolumeChooserEnabled(false);
    }
    // One time stamp serves as both the online log's start and the session log's start, so the two
    // records agree.
    const QString startTime = QLUtility::getSessionLogTime();
    OnlineLogController &onlineLog = OnlineLogController::SharedOnlineLogController();
    onlineLog.SetSessionPath(OnlineLogController::userSessionUploadPath());
    onlineLog.setOperationStartTime(startTime);
    // Without a session log the start goes unrecorded; mSelection is the set and Time Machine list
    // as read when the session started.
    if (mSessionLog)
        mSessionLog->operationDidStart(mMainController.userObject().filesUserName(), startTime,
                                       mCurrentDestinationDrive, mSelection);
}

// Ends the scanning phase: from here on, progress reports show percentages and estimated times
// instead of the scanning message.
void BackupViewController::backupsetSizeCalculationDidFinishSuccessfully()
{
    mProgressViewController.setMessage(QString());
    mProgressViewController.stopIndeterminateProgressIndicator();
    shouldDisplayBackupPercentage = true;
}

void BackupViewController::operationElapsedTimeString(const QString &elapsed)
{
    mProgressViewController.setElapsedTime(elapsed);
}

// Every report, even an empty one, shows the pause and stop buttons again and re-marks the
// operation as active before anything is read from it.
void BackupViewController::operationDidReceiveData(const ProgressReport &report, SessionDriver *)
{
    mProgressViewController.setHiddenPauseAndStopButton(false);
    mMainController.setOperationActive(this, true);
    if (report.isEmpty())
        return;
    if (report.has(ProgressReport::Percentage)) {
        // Before the size calculation ends, a percentage is not shown. For example, after the
        // calculation a Percentage of "42" sets the pane to 42, shows "42 %" in the sidebar and
        // clears the message.
        if (shouldDisplayBackupPercentage) {
            const QString percentage = report.value(ProgressReport::Percentage);
            mProgressViewController.setPercentage(percentage);
            mMainController.setBackupMiniPercentage(QStringLiteral("%1 %").arg(percentage));
            mProgressViewController.setMessage(QString());
        } else {
            mProgressViewController.setMessage(QStringLiteral("File scanning is in progress..."));
        }
    }
    if (shouldDisplayBackupPercentage && report.has(ProgressReport::EstimatedTime))
        mProgressViewController.setEstimatedTime(report.value(ProgressReport::EstimatedTime));
    mProgressViewController.showTransfer(report, QStringLiteral("Backup progress"));
    // mTotalFiles changes only with reports that name a file; counts() gives it to the session log
    // at the end.
    if (report.has(ProgressReport::Filename))
        mTotalFiles = report.value(ProgressReport::TotalFileCount).toInt();
    // The session itself queues the stored file for the drive's index.
    if (report.isDone() && mSessionLog)
        mSessionLog->fileDone(report.value(ProgressReport::TansferMode), report.value(ProgressReport::Filename),
                              report.value(ProgressReport::Filesize));
}

void BackupViewController::operationStartedRetrying(SessionDriver *)
{
    mProgressViewController.setFilePath(QStringLiteral("Retrying..."));
}

// Errors go only to the session log; the file argument is not used.
void BackupViewController::operationDidReceiveErrors(const QString &errors, const QString &, SessionDriver *)
{
    if (mSessionLog)
        mSessionLog->errorsReceived(errors);
}

// Dereferences mDriver, so it needs a driver. The order is the total seen in progress reports,
// then the driver's two success counts.
BackupSessionLog::Counts BackupViewController::counts() const
{
    return {mTotalFiles, int(mDriver->incSuccessFileCount()), int(mDriver->succesFileCount())};
}

// Goes through the delegate method, the same path the user's own toggle takes.
void BackupViewController::hideProgress() { toggleProgressView(mProgressViewController, true); }

// The tab's backup button is left to setBackupNowButtonState, which callers call next. A pending
// re-initialisation is queued rather than called because the end handlers still use mDriver after
// this returns (follow-up, temp files, notices); replacing the driver at once would destroy it
// under them.
void BackupViewController::restoreControls()
{
    mMainController.setBackupMiniProgressHidden(true);
    mDriver->setRunningState(false);
    emit backupRunningChanged(false);
    if (mView) {
        mView->setBackupPathLabelHidden(false);
        mView->setVolumeChooserEnabled(true);
    }
    // A change of account or drive during the session: the driver is replaced once the
    // session's end, still reading it, is over.
    if (std::exchange(mInitialiseAfterSession, false))
        QMetaObject::invokeMethod(this, &BackupViewController::backupInitialise, Qt::QueuedConnection);
}

// Queued files reach the index first, so the quota measured after quotaDelay (5000 ms by default)
// counts them. The timer's context is this object, so Qt drops the call if the controller is
// destroyed first.
void BackupViewController::scheduleQuota()
{
    mMainController.indexQueuedFilesNow();
    QTimer::singleShot(mTimings.quotaDelay, this, [this] { mMainController.calQuota(); });
}

// Nothing is sent when there is no session log.
void BackupViewController::report(const QString &endTime)
{
    if (mSessionLog)
        mMainController.sendSessionLogInformation(mSessionLog->report(endTime, counts()));
}

// Builds a session log for a Backup Now refused before any engine started. It replaces mSessionLog
// and mSessionFilePath, so mBackupSessionFilePath then names this refusal's log. Start, failure
// and end share one time, with an empty selection and empty counts.
void BackupViewController::logRefusal(const QString &reason)
{
    const QString time = QLUtility::getSessionLogTime();
    OnlineLogController &onlineLog = OnlineLogController::SharedOnlineLogController();
    onlineLog.setOperationStartTime(time);
    onlineLog.setOperationStatus(QStringLiteral("Failure"));
    mSessionFilePath = SessionLogsFolder::fromApplicationFiles().newSessionLogPath(QStringLiteral("Backup"),
                                                                                   QDateTime::currentDateTime());
    mSessionLog = std::make_unique<BackupSessionLog>(mSessionFilePath, mSyncUpLogger);
    mSessionLog->operationDidStart(mMainController.userObject().filesUserName(), time, mCurrentDestinationDrive, {});
    mSessionLog->failed(reason, 0, {});
    mSessionLog->failedSessionEnded(time);
    mMainController.sendSessionLogInformation(mSessionLog->report(time, {}));
}

// Dereferences mDriver for its notices. The notices go into the summary and are appended to the
// alert's text. Choosing View Log opens the Log page.
void BackupViewController::offerLog(const QString &text)
{
    if (text.isEmpty())
        return;
    // What the engines noticed about the user's backups (a drive others can read, coarse times) is told
    // where the end is read: in the alert and the summary, not in the session log alone.
    const QStringList notices = mDriver->notices();
    if (mSessionLog)
        mSessionLog->noticesToSummary(notices);
    AlertRequest message;
    message.title = QLLocalizedString(FileKeys::kApplicationName);
    message.message = SessionLogText::withNotices(text, notices);
    message.defaultButton = QStringLiteral("View Log");
    message.alternateButton = QStringLiteral("OK");
    if (mAlerts.runModalAlert(message) == AlertPresenter::kAnswerDefault)
        mMainController.displayLogView();
}

void BackupViewController::runFollowUp()
{
    if (mFollowUp)
        mFollowUp(*mDriver);
}

// The status is set before report() sends the session's information, so that the record carries
// this session's status. Index rows are flushed first so that the writer's claim can end once they
// reach the index manager, which may be null.
void BackupViewController::endSession(const QString &status)
{
    OnlineLogController::SharedOnlineLogController().setOperationStatus(status);
    mMainController.indexQueuedFilesNow();
    mRun.endOnceRowsHandedOver(mMainController.indexManager());
}

// The end time is taken before anything else, so the modal alert further down does not move it.
// The session log is finished before restoreControls, while the driver still counts as running.
void BackupViewController::operationDidFinishSuccessfully(SessionDriver *)
{
    const QString endTime = QLUtility::getSessionLogTime();
    mProgressViewController.setProgressStatus(QStringLiteral("Backup completed successfully"));
    hideProgress();
    mMainController.setOperationActive(this, false);
    if (mSessionLog)
        mSessionLog->finishedSuccessfully(endTime, counts(), mDriver->isExcludedFromBackupSet(),
                                          int(mDriver->excludedFilesCount()));
    restoreControls();
    runFollowUp();
    endSession(QStringLiteral("Success"));
    report(endTime);
    // The refresh guide appears only when at least one file was stored.
    if (mDriver->succesFileCount() != 0)
        mMainController.setDisplayRefreshGuide(true);
    scheduleQuota();
    // Temporary files are removed before the modal alert, so they do not wait on the user.
    mDriver->removeTempFilePaths();
    // The success message is built from the failure count, and the note on what mLeftOut left out
    // is appended.
    offerLog(LeftOutList::withLeftOut(
        BackupEndRules::endMessage(BackupEndRules::End::Success, mDriver->failureFileCount(), QString()), mLeftOut));
    // Backup Now comes back only after the alert is closed.
    setBackupNowButtonState();
}

// The failure and its counts are recorded before the controls are restored. The end time is taken
// after the follow-up and endSession, so it includes their time.
void BackupViewController::operationDidFailWithError(const QString &message, SessionDriver *)
{
    if (mSessionLog)
        mSessionLog->failed(message, int(mDriver->failureFileCount()), counts());
    hideProgress();
    restoreControls();
    setBackupNowButtonState();
    mMainController.setOperationActive(this, false);
    scheduleQuota();
    runFollowUp();
    endSession(QStringLiteral("Failure"));
    const QString endTime = QLUtility::getSessionLogTime();
    if (mSessionLog)
        mSessionLog->failedSessionEnded(endTime);
    report(endTime);
    mDriver->removeTempFilePaths();
    offerLog(LeftOutList::withLeftOut(
        BackupEndRules::endMessage(BackupEndRules::End::Failure, mDriver->failureFileCount(), message), mLeftOut));
    // Checked after the alert: the engine's message goes on to the main controller's handling of a
    // refused key.
    if (mDriver->isKeyRefused())
        mMainController.privateKeyRefused(message);
}

// A cancel runs no follow-up, does not schedule the quota, shows no alert and leaves temporary
// files in place.
void BackupViewController::operationDidCancel(SessionDriver *)
{
    hideProgress();
    mMainController.setOperationActive(this, false);
    restoreControls();
    setBackupNowButtonState();
    endSession(QStringLiteral("Cancelled"));
    const QString endTime = QLUtility::getSessionLogTime();
    if (mSessionLog)
        mSessionLog->cancelled(endTime, counts());
    report(endTime);
}

// The engine's message is not used. The pane stays until the user answers Upgrade or Continue.
void BackupViewController::operationDidFailWithOverQuota(const QString &)
{
    // The day file's record tells this session's status, not the previous one's;
    // and the backup is over before the user answers the alert.
    endSession(QStringLiteral("Failure"));
    AlertRequest message;
    message.title = QLLocalizedString(TextKeys::kQuotaExceeded);
    message.message = QLLocalizedString(
        QStringLiteral("You have utilized the allocated storage space. For further backups, upgrade your account."));
    message.defaultButton = QLLocalizedString(QStringLiteral("Upgrade"));
    message.alternateButton = QLLocalizedString(QStringLiteral("Continue"));
    if (mAlerts.runModalAlert(message) == AlertPresenter::kAnswerDefault)
        mMainController.upgrade();
    hideProgress();
    mMainController.setBackupMiniProgressHidden(true);
    mMainController.setOperationActive(this, false);
    // Taken after the alert closes, so the logged end includes the time the user spent answering.
    const QString endTime = QLUtility::getSessionLogTime();
    if (mSessionLog)
        mSessionLog->overQuota(endTime);
    restoreControls();
    setBackupNowButtonState();
    runFollowUp();
    scheduleQuota();
    report(endTime);
}
