/*
 * Runs restores of stored items from the destination tree and from the search results, and follows
 * version restores that run elsewhere. restoreInitialise builds a SessionDriver for the data root.
 * restoreItems settles the destination questions, then restoreSelection passes the index gate,
 * opens the session log and starts the driver. The driver calls back as the delegate to drive the
 * progress pane and the sidebar's mini progress, and every end goes through endCommon before the
 * counts, the log, the day's record and an alert. Both pages' views are disabled for the whole
 * run, whichever page started it.
 */
#include "client/browser/restore/RestoreController.h"

#include "client/browser/host/BrowserHost.h"
#include "client/browser/host/Workspace.h"
#include "client/browser/restore/RestoreRules.h"
#include "client/browser/restore/RestoreView.h"
#include "client/browser/tree/RemoteTreeController.h"
#include "client/browser/tree/RemoteTreeRules.h"
#include "client/browser/versions/VersionBrowser.h"
#include "client/common/destination/BackupDestination.h"
#include "client/common/logs/SessionLogText.h"
#include "common/account/ComputerFolder.h"
#include "common/account/User.h"
#include "common/files/TXSupportFileManager.h"
#include "common/logging/OnlineLogController.h"
#include "common/logging/SessionLogsFolder.h"
#include "common/messaging/DistributedNotificationNames.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "common/transfer/ProgressReport.h"
#include "common/utility/QLUtility.h"
#include "desktop/alerts/AlertPresenter.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

// The alerts at a restore's end carry the application's name as their title.
QString restoreAlertTitle() { return QLLocalizedString(FileKeys::kApplicationName); }

}  // namespace

// The destination helper gets three callbacks: one shows the chosen folder on every view, one
// hides or shows the destination controls, and one returns the checked contents of the tree.
RestoreController::RestoreController(BrowserHost &host, AlertPresenter &alerts, FolderChooser &chooser,
                                     Workspace &workspace, RemoteTreeController &tree, Services services,
                                     ProgressPaneTimings paneTimings, QObject *parent)
    : QObject(parent)
    , mHost(host)
    , mAlerts(alerts)
    , mWorkspace(workspace)
    , mTree(tree)
    , mServices(std::move(services))
    , mDestination(host, alerts, chooser,
                   {[this](const QString &path) {
                        forEachView([&path](RestoreView &view) { view.showRestoreDestination(path); });
                    },
                    [this](bool hidden) {
                        forEachView([hidden](RestoreView &view) { view.setDestinationControlsHidden(hidden); });
                    },
                    [this] { return treeSelection().contents; }})
    , mProgressViewController(paneTimings)
{
    // The controller receives the pane's stop and hide requests through stopProcess and
    // toggleProgressView.
    mProgressViewController.setDelegate(this);
}

RestoreController::~RestoreController() = default;

template <class Change>
void RestoreController::forEachView(Change &&change)
{
    // Pages whose view is not set are skipped.
    for (const PageViews &page : mPages)
        if (page.view)
            change(*page.view);
}

QString RestoreController::dataRoot()
{
    // The result is empty when no drive is chosen or its mount point is not a directory; otherwise
    // it is the root for this user and mode.
    const QString volume = BackupDestination::volumePath(mHost.currentDestinationDrive());
    if (volume.isEmpty() || !QFileInfo(volume).isDir())
        return {};
    return RemoteTreeRules::dataRoot(volume, mHost.userObject(), mHost.isAppInBackupMode());
}

QString RestoreController::executorPath()
{
    // The engine's key depends on the mode and on the kind of account.
    return QLLocalizedString(
        BackupDestination::executorKey(mHost.isAppInBackupMode(), mHost.userObject().isRuvoUser()));
}

void RestoreController::restoreInitialise()
{
    if (isRestoreRunning())
        return;  // the running restore keeps its driver to its end
    // Without a data root mDriver stays empty, and every later restore then stops with
    // kNoDataRootText.
    mDriver.reset();
    mRestoreFilesList.clear();
    const QString root = dataRoot();
    if (!root.isEmpty()) {
        SessionDriver::Setup setup;
        setup.backupMode = mHost.isAppInBackupMode();
        setup.applicationSupportFolder =
            TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::UserFolder);
        setup.destinationPath = root;
        // The injected factory makes the driver with this controller as its delegate.
        mDriver = mServices.makeDriver(setup, *this);
        mDriver->setuserInfo(mHost.userObject());
        mDriver->setExecutorPath(executorPath());
    }
    mDestination.canHideBrowseButton();
}

void RestoreController::inform(const QString &text) { mAlerts.inform(text); }

bool RestoreController::isRestoreRunning() const
{
    // A restore counts as running from restoreSelection until endCommon, while the driver runs, or
    // while the host runs a version restore.
    return mRestoreRunning || (mDriver && mDriver->isRunning()) || mHost.isVersionRestoreRunning();
}

RestoreRules::Selection RestoreController::treeSelection() const
{
    QList<RestoreRules::CheckedItem> items;
    // Each selected node becomes its tree path with a folder flag, and groupSelection builds the
    // selection's lists from them.
    for (const TreeViewNode *node : mTree.getAllSelectedNode())
        items.append({node->fullPath(), !node->isAFile()});
    return RestoreRules::groupSelection(items);
}

void RestoreController::RstoreFileFromServer()
{
    // This is the Restore page's button; an empty selection gets the request to select something.
    restoreItems(treeSelection(), Page::Restore,
                 QLLocalizedString(QStringLiteral("Please select a file/folder that you wish to restore.")));
}

void RestoreController::restoreItems(const RestoreRules::Selection &selection, Page page,
                                     const QString &nothingSelectedText)
{
    if (isRestoreRunning()) {
        // The Restore page's button waits quietly; the search results say why.
        if (page == Page::Search) {
            AlertRequest running;
            running.title = QLLocalizedString(QStringLiteral("Restore in progress"));
            running.message = QLLocalizedString(kRestoreRunningText);
            running.defaultButton = QLLocalizedString(QStringLiteral("OK"));
            mAlerts.inform(running);
        }
        return;
    }
    const bool prompt = mDestination.readPromptPreference();
    if (!mDriver) {
        inform(kNoDataRootText);
        return;
    }
    // A version picked in the page's version pane counts as a selection even when nothing is
    // checked.
    if (selection.contents.isEmpty() && !isVersionSelected(page)) {
        if (!nothingSelectedText.isEmpty())
            inform(nothingSelectedText);
        return;
    }
    // Read once for the whole restore, its questions too.
    const std::optional<QString> chosenFolder = mHost.computerFolderForOperation(mAlerts);
    if (!chosenFolder)
        return;
    const VersionBrowser *versions = mPages[pageIndex(page)].versions;
    const bool version = isVersionSelected(page);
    // settleForRestore gets the contents, whether a version is restored and that file's path, and
    // the folder as the index names it; a false result starts nothing.
    if (mDestination.settleForRestore(prompt,
                                      {selection.contents, version, version ? versions->restoredFilePath() : QString(),
                                       ComputerFolder::inIndex(*chosenFolder, mHost.isAppInBackupMode())}))
        restoreSelection(selection, page, *chosenFolder);
}

void RestoreController::restoreFiles()
{
    // The tree's selection is restored at once, without restoreItems' destination questions, and
    // the computer folder is still read once.
    if (const std::optional<QString> chosenFolder = mHost.computerFolderForOperation(mAlerts))
        restoreSelection(treeSelection(), Page::Restore, *chosenFolder);
}

bool RestoreController::restoreSelection(const RestoreRules::Selection &selection, Page page,
                                         const QString &chosenFolder)
{
    // The checks repeat here because restoreFiles arrives without passing restoreItems.
    if (!mDriver) {
        inform(kNoDataRootText);
        return false;
    }
    if (isRestoreRunning())
        return false;
    // Where the restore acts, after every question: the index may have changed while they were open.
    const bool version = isVersionSelected(page);
    // The index is only read; folders count only when a plain restore, not a version restore,
    // includes them.
    if (!mHost.indexLetsGo(mAlerts, IndexGate::Use::Read, !version && !selection.folders.isEmpty()))
        return false;
    VersionBrowser *versions = mPages[pageIndex(page)].versions;
    // A version restore is handed to the page's version pane with the chosen folder.
    if (version) {
        versions->performVersionRestore(chosenFolder);
        return true;
    }
    // For a plain restore the version pane closes first, when the page has one.
    if (versions)
        versions->closePane();
    // Nothing checked (the pane's version was unselected meanwhile): no empty restore.
    if (selection.contents.isEmpty())
        return false;
    beginRunOf(page);
    mProgressViewController.setHiddenPauseButton(true);
    // The list and the folder are kept for the end, where reapplyXattributes and landingFolder
    // read them.
    mRestoreFilesList = selection.contents;
    mRestoreComputerFolder = ComputerFolder::inIndex(chosenFolder, mHost.isAppInBackupMode());

    // The log is ready before the session starts: its first callbacks write to it.
    const QString sessionLogPath = SessionLogsFolder::fromApplicationFiles().newSessionLogPath(
        QStringLiteral("Restore"), QDateTime::currentDateTime());
    const QString startTime = QLUtility::getSessionLogTime();
    OnlineLogController::SharedOnlineLogController().setOperationStartTime(startTime);
    mSessionLog = std::make_unique<RestoreSessionLog>(sessionLogPath, mSyncDownLogger, page);
    mSessionLog->started(mHost.userObject().filesUserName(), startTime, restoreDestination(), mRestoreFilesList);

    mDriver->setExecutorPath(executorPath());
    mDriver->setuserInfo(mHost.userObject());
    // Both pages wait for this restore's end.
    forEachView([](RestoreView &view) {
        view.setRestoreButtonEnabled(false);
        view.setDestinationButtonEnabled(false);
    });
    mRestoreRunning = true;
    // The restore starts after the flag is set and the buttons are disabled, so callbacks that
    // arrive from startRestore already see a running restore.
    mDriver->startRestore({selection.folders, selection.indexPathsOfFiles(), restoreDestination()});

    // The sidebar marks a restore of the search results; endCommon clears the mark.
    mHost.setSearchInProgress(page == Page::Search);
    mProgressViewController.setPercentage(QStringLiteral("0"));
    // The Restore page shows its pane, while the search page shows the sidebar's mini progress
    // instead.
    if (page == Page::Restore)
        showProgressView();
    else
        mHost.setRestoreMiniProgressHidden(false);
    return true;
}

void RestoreController::showProgressView()
{
    if (!isRestoreRunning())
        return;
    // The pane stands in for the sidebar's box while it shows.
    mHost.setRestoreMiniProgressHidden(true);
    // The pane shown is the one of the page that runs the restore.
    if (RestoreView *view = runningView())
        view->setProgressPaneShown(true);
}

void RestoreController::stopAllOperations()
{
    // Only a running driver is cancelled; a version restore is stopped through stopProcess.
    if (mDriver && mDriver->isRunning())
        mDriver->CancelBackupProcess();
}

bool RestoreController::isVersionSelected(Page page) const
{
    const VersionBrowser *versions = mPages[pageIndex(page)].versions;
    // The result is false for a page without a version pane.
    return versions && versions->isVersionSelected();
}

void RestoreController::beginRunOf(Page page)
{
    mRunningPage = page;
    // Each run starts with no measured rate, so showEstimate holds back estimates until a speed
    // arrives.
    mRateMeasured = false;
    // The pane starts afresh before it shows: never with the last run's end and file.
    mProgressViewController.onOperationStart();
    // The running page's pane becomes the controller's view; a page without a pane leaves the
    // previous view set.
    if (ProgressView *pane = mPages[pageIndex(page)].pane)
        mProgressViewController.setView(pane);
}

// --- The version restore ---

void RestoreController::versionRestoreDidStart(Page page)
{
    // Version restores share the plain restore's pane setup but leave mRestoreRunning unset;
    // isRestoreRunning sees them through the host.
    beginRunOf(page);
    mProgressViewController.setHiddenPauseButton(true);
    // Both pages wait for its end.
    forEachView([](RestoreView &view) {
        view.setRestoreButtonEnabled(false);
        view.setDestinationButtonEnabled(false);
    });
}

void RestoreController::versionRestoreDidReceiveData(const ProgressReport &report)
{
    // The stop button shows and the pause button stays hidden, since restores offer no pause.
    mProgressViewController.setHiddenPauseAndStopButton(false);
    mProgressViewController.setHiddenPauseButton(true);
    if (report.has(ProgressReport::Percentage))
        mProgressViewController.setPercentage(report.value(ProgressReport::Percentage));
    showEstimate(report);
    mProgressViewController.showTransfer(report, QStringLiteral("Restore progress"));
}

void RestoreController::showEstimate(const ProgressReport &report)
{
    // An estimate from the first bytes alone, before any rate was measured, is wild.
    mRateMeasured = mRateMeasured || report.has(ProgressReport::Speed);
    // Once any report has carried a speed, the flag stays set for the run: a first report with
    // only an estimate is skipped, and later ones show theirs.
    if (mRateMeasured && report.has(ProgressReport::EstimatedTime))
        mProgressViewController.setEstimatedTime(report.value(ProgressReport::EstimatedTime));
}

void RestoreController::versionRestoreDidEnd()
{
    // The pane of the page that ran is hidden, then both pages get their controls back.
    if (RestoreView *view = runningView())
        view->setProgressPaneShown(false);
    forEachView([](RestoreView &view) {
        view.setRestoreButtonEnabled(true);
        view.setDestinationButtonEnabled(true);
    });
    mDestination.canHideBrowseButton();
}

// --- The pane ---

void RestoreController::toggleProgressView(ProgressViewController &, bool hidden)
{
    // Only a hide request acts; the pane then gives way to the sidebar's mini progress.
    if (!hidden)
        return;
    if (RestoreView *view = runningView())
        view->setProgressPaneShown(false);
    mHost.setRestoreMiniProgressHidden(false);
    mDestination.canHideBrowseButton();
}

void RestoreController::stopProcess(ProgressViewController &pane)
{
    pane.setProgressStatus(QStringLiteral("Stopping restore operation..."));
    pane.refreshView();
    // A version restore is cancelled through the host; otherwise the driver is cancelled, if there
    // is one.
    if (mHost.isVersionRestoreRunning())
        mHost.cancelVersionRestore();
    else if (mDriver)
        mDriver->CancelBackupProcess();
}

// --- The session ---

void RestoreController::operationDidStart(SessionDriver *)
{
    // The mini box starts at "0 %", and the pane resets again for the session's own start.
    mHost.setRestoreMiniPercentage(QStringLiteral("0 %"));
    mProgressViewController.onOperationStart();
    forEachView([](RestoreView &view) {
        view.setRestoreButtonEnabled(false);
        view.setDestinationButtonEnabled(false);
    });
    OnlineLogController::SharedOnlineLogController().SetSessionPath(OnlineLogController::userSessionUploadPath());
    // The host is told with this controller as the token, and endCommon clears it with the same
    // token.
    mHost.setOperationActive(this, true);
    mHost.setRestoreRunning(true);
}

void RestoreController::operationElapsedTimeString(const QString &elapsed)
{
    mProgressViewController.setElapsedTime(elapsed);
}

void RestoreController::operationDidReceiveData(const ProgressReport &report, SessionDriver *)
{
    mProgressViewController.setHiddenPauseAndStopButton(false);
    mProgressViewController.setHiddenPauseButton(true);
    if (report.has(ProgressReport::Percentage)) {
        mProgressViewController.setPercentage(report.value(ProgressReport::Percentage));
        // The same percentage goes to the pane as it came and to the sidebar with " %" added, so
        // "42" becomes "42 %".
        mHost.setRestoreMiniPercentage(QStringLiteral("%1 %").arg(report.value(ProgressReport::Percentage)));
    }
    showEstimate(report);
    mProgressViewController.showTransfer(report, QStringLiteral("Restore progress"));
    // A report of a finished file writes its mode, name and size to the session log.
    if (report.isDone() && mSessionLog)
        mSessionLog->fileDone(report.value(ProgressReport::TansferMode), report.value(ProgressReport::Filename),
                              report.value(ProgressReport::Filesize));
}

void RestoreController::operationStartedRetrying(SessionDriver *)
{
    mProgressViewController.setFilePath(QStringLiteral("Retrying..."));
}

void RestoreController::operationDidReceiveErrors(const QString &errors, const QString &, SessionDriver *)
{
    if (mSessionLog)
        mSessionLog->errorsReceived(errors);
}

RestoreSessionLog::Counts RestoreController::counts() const
{
    // The session's own count, not the last report's: the picks are listed one after another, and
    // the engines may have told of the first ones' files before the last ones were listed.
    return {int(mDriver->filesConsideredforOp()), int(mDriver->incSuccessFileCount()), int(mDriver->succesFileCount())};
}

void RestoreController::endCommon()
{
    // The pane is hidden as a user's hide would do it, which shows the mini box; the box is hidden
    // again just below.
    toggleProgressView(mProgressViewController, true);
    // The driver and the flag both become not running, so isRestoreRunning is false unless a
    // version restore runs.
    mDriver->setRunningState(false);
    mRestoreRunning = false;
    mHost.setRestoreMiniProgressHidden(true);
    // Every end gives both pages their controls back, a cancel too.
    forEachView([](RestoreView &view) {
        view.setRestoreButtonEnabled(true);
        view.setDestinationButtonEnabled(true);
    });
    mHost.setOperationActive(this, false);
    mHost.setRestoreRunning(false);
    // The sidebar's box no longer stands for a restore of the search results.
    mHost.setSearchInProgress(false);
}

void RestoreController::record(const QString &endTime, const RestoreSessionLog::Counts &counts)
{
    // Nothing is recorded when no session log was opened.
    if (mSessionLog)
        mHost.sendSessionLogInformation(mSessionLog->report(endTime, counts));
}

void RestoreController::reapplyXattributes()
{
    // Only the Restore page's restores put the attributes back.
    if (!mServices.resetXattributes || mRunningPage != Page::Restore)
        return;
    // Each restored path pairs its landing place under the destination with its path under the
    // driver's DestinationPath.
    QList<RestoredXattrs::Item> items;
    for (const QString &path : std::as_const(mRestoreFilesList))
        items.append({RestoreRules::restoredLocation(restoreDestination(), path, mRestoreComputerFolder),
                      mDriver->DestinationPath() + QLatin1Char('/') + path});
    RestoredXattrs::searchXattributesIn(items, mServices.resetXattributes);
}

QString RestoreController::withNotices(const QString &text)
{
    // What the engines noticed about the restored files (a drive others can read or change) is told
    // where the end is read: in the alert and the summary, not in the session log alone.
    const QStringList notices = mDriver->notices();
    // The notices also go into the session log's summary.
    if (mSessionLog)
        mSessionLog->noticesToSummary(notices);
    return SessionLogText::withNotices(text, notices);
}

void RestoreController::operationDidFinishSuccessfully(SessionDriver *)
{
    // The status is set before endCommon hides the pane.
    mProgressViewController.setProgressStatus(QStringLiteral("Restore completed successfully"));
    endCommon();
    const QString endTime = QLUtility::getSessionLogTime();
    // The counts are read after endCommon and before any alert, and the log and the record use
    // them alike.
    const RestoreSessionLog::Counts ended = counts();
    if (mSessionLog)
        mSessionLog->succeeded(endTime, ended);
    OnlineLogController::SharedOnlineLogController().setOperationStatus(QStringLiteral("Success"));
    // The attributes and the day's record come before the message, which waits for the user.
    reapplyXattributes();
    record(endTime, ended);
    AlertRequest done;
    done.title = restoreAlertTitle();
    done.message = withNotices(QLLocalizedString(QStringLiteral(
        "Restore operation has been completed successfully. Click the 'View' button to view the restored item(s).")));
    done.defaultButton = QLLocalizedString(QStringLiteral("View"));
    done.alternateButton = QLLocalizedString(QStringLiteral("OK"));
    // This is the folder the View button opens, worked out from the destination, the restored
    // paths and the computer folder.
    const QString landed = RestoreRules::landingFolder(restoreDestination(), mRestoreFilesList, mRestoreComputerFolder);
    // The View answer opens the folder; when the workspace cannot open it, the no-viewer alert
    // names it.
    if (mAlerts.runModalAlert(done) == AlertPresenter::kAnswerDefault)
        if (!mWorkspace.openFolder(landed))
            inform(QLLocalizedString(Workspace::kNoFileViewerText).arg(landed));
}

void RestoreController::operationDidFailWithError(const QString &message, SessionDriver *)
{
    endCommon();
    const QString endTime = QLUtility::getSessionLogTime();
    const RestoreSessionLog::Counts ended = counts();
    if (mSessionLog)
        mSessionLog->failed(message, endTime, ended);
    OnlineLogController::SharedOnlineLogController().setOperationStatus(QStringLiteral("Failure"));
    record(endTime, ended);
    tellUnfinished(message, ended);
    // After the alert, a key the driver refused is passed on to the host with the message.
    if (mDriver->isKeyRefused())
        mHost.privateKeyRefused(message);
}

void RestoreController::tellUnfinished(const QString &error, const RestoreSessionLog::Counts &counts)
{
    AlertRequest unfinished;
    unfinished.title = restoreAlertTitle();
    // Both the files that were already present and the files restored now count as restored.
    const int restored = counts.alreadyPresent + counts.restoredNow;
    // The counts tell the end when they show what is missing, followed by the session's reason (why the
    // files did not come back, in plain words); else the session's reason alone does.
    const bool filesMissing = counts.considered > 0 && restored < counts.considered;
    // With 10 considered, 4 present and 3 restored, 7 < 10, so the message is this text with 7 and
    // 10, followed by the trimmed error if there is one. With 0 considered, or all 10 back, the
    // failed text with the error is shown, with its whitespace simplified.
    const QString missing = QLLocalizedString(kUnfinishedText).arg(restored).arg(counts.considered);
    unfinished.message = withNotices(!filesMissing ? QLLocalizedString(kFailedText).arg(error.trimmed()).simplified()
                                     : error.trimmed().isEmpty() ? missing
                                                                 : missing + QStringLiteral("\n\n") + error.trimmed());
    unfinished.defaultButton = QLLocalizedString(QStringLiteral("OK"));
    unfinished.alternateButton = QLLocalizedString(QStringLiteral("Show Log"));
    // "Show Log" opens the log view; "OK" does nothing more.
    if (mAlerts.runModalAlert(unfinished) == AlertPresenter::kAnswerAlternate)
        mHost.displayLogView();
}

void RestoreController::operationDidCancel(SessionDriver *)
{
    endCommon();
    // A cancel gets no alert; only the session log and the day's record tell of it.
    OnlineLogController::SharedOnlineLogController().setOperationStatus(QStringLiteral("Cancelled"));
    const QString endTime = QLUtility::getSessionLogTime();
    const RestoreSessionLog::Counts ended = counts();
    if (mSessionLog)
        mSessionLog->cancelled(endTime, ended);
    record(endTime, ended);
}

void RestoreController::operationDidFailWithOverQuota(const QString &message)
{
    endCommon();
    const QString endTime = QLUtility::getSessionLogTime();
    const RestoreSessionLog::Counts ended = counts();
    if (mSessionLog)
        mSessionLog->overQuota(message, endTime, ended.considered);
    OnlineLogController::SharedOnlineLogController().setOperationStatus(QStringLiteral("Failure"));
    record(endTime, ended);
    tellUnfinished(message, ended);
}
