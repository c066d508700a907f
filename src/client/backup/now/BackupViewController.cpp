#include "client/backup/now/BackupViewController.h"

#include "client/backup/now/BackupTreeActions.h"
#include "client/backup/now/BackupView.h"
#include "client/backup/now/BackupViewMainController.h"
#include "client/common/destination/BackupDestination.h"
#include "common/account/ComputerFolder.h"
#include "common/account/DestinationDriveFile.h"
#include "common/account/DisconnectMarker.h"
#include "common/account/User.h"
#include "common/backupset/BackupSetFiles.h"
#include "common/files/TXSupportFileManager.h"
#include "common/logging/SessionLogsFolder.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "common/texts/TextKeys.h"
#include "common/utility/QLUtility.h"
#include "desktop/alerts/AlertPresenter.h"
#include "platform/VolumeFacts.h"

#include <QDateTime>
#include <QFileInfo>
#include <QtDebug>

namespace {

const QString kReIndexUnderway = QStringLiteral("Unable to proceed as database re-indexing is underway.");
const QString kLastRunEnding =
    QStringLiteral("The last backup has not ended yet. Press Backup Now again once it has ended.");
const QString kNothingSelected =
    QStringLiteral("Nothing is selected for backup, and this home has none of the folders usually backed up. Select "
                   "files or folders in the list first; no backup was started.");

// The paths of a list file (the set file, a Time Machine list); empty when it is missing or not a list.
}  // namespace

BackupViewController::BackupViewController(BackupViewMainController &mainController, AlertPresenter &alerts,
                                           SessionDriver::Factory makeDriver, Timings timings, QObject *parent)
    : QObject(parent)
    , mMainController(mainController)
    , mAlerts(alerts)
    , mMakeDriver(std::move(makeDriver))
    , mTimings(timings)
    , mProgressViewController(timings.progress)
{
    mProgressViewController.setDelegate(this);
    mProgressViewController.setHidden(true);
    backupInitialise();
}

BackupViewController::~BackupViewController()
{
    // The program ends. As at a session's end, the claim goes only once the session's rows lie in the
    // drive's journals; the driver goes first, with whatever it still reports.
    if (mRun.stands()) {
        mDriver.reset();
        mRun.endWhenWritten(mMainController.indexManager(), true);
    }
}

void BackupViewController::backupInitialise()
{
    // A running session keeps its driver: it is replaced once the session has ended.
    if (isBackupRunning()) {
        mInitialiseAfterSession = true;
        return;
    }
    // Before a login there is no user folder: a driver would make its operation folder at the root.
    TXSupportFileManager &files = TXSupportFileManager::txFileManager();
    SessionDriver::Setup setup;
    setup.backupMode = mMainController.isAppInBackupMode();
    setup.applicationSupportFolder =
        files.TarnixUserName().isEmpty() ? QString() : files.pathForApplicationFile(ApplicationFile::UserFolder);
    // No destination until Backup Now has read the computer folder: it sets the driver's.
    const QStringList driverFor = {mMainController.userObject().filesUserName(), setup.applicationSupportFolder,
                                   mMainController.currentDestinationDrive(),
                                   setup.backupMode ? QStringLiteral("backup") : QStringLiteral("sync")};
    // The same account, mode and drive keep their driver (a sync confirmation tells the account again).
    if (mDriver && driverFor == mDriverFor)
        return;
    mDriver.reset();  // the old session's folder goes before the new one is made
    mDriverFor = driverFor;
    if (setup.applicationSupportFolder.isEmpty())
        return;
    mDriver = mMakeDriver(setup, *this);
    mDriver->setuserInfo(mMainController.userObject());
}

bool BackupViewController::isBackupRunning() const { return mDriver && mDriver->isRunning(); }

void BackupViewController::alert(const QString &text, const QString &title, const QString &image)
{
    AlertRequest request;
    request.title = title.isEmpty() ? QLLocalizedString(FileKeys::kApplicationName) : title;
    request.message = text;
    request.defaultButton = QLLocalizedString(QStringLiteral("OK"));
    request.image = image;
    mAlerts.runModalAlert(request);
}

bool BackupViewController::ask(const QString &text)
{
    AlertRequest request;
    request.title = QLLocalizedString(FileKeys::kApplicationName);
    request.message = text;
    request.defaultButton = QLLocalizedString(TextKeys::kYes);
    request.alternateButton = QLLocalizedString(TextKeys::kNo);
    return mAlerts.runModalAlert(request) == AlertPresenter::kAnswerDefault;
}

void BackupViewController::backupNow()
{
    if (mMainController.isReIndexInProgress()) {
        alert(kReIndexUnderway);
        return;
    }
    if (!mDriver)
        return;
    // A run that was asked to stop is still ending for a moment: a press meanwhile is told, not dropped.
    if (isBackupRunning()) {
        alert(kLastRunEnding);
        return;
    }
    if (const auto request = confirmBackup())
        startSession(*request);
}

std::optional<SessionDriver::BackupRequest> BackupViewController::confirmBackup()
{
    const QString volumeName = mMainController.currentDestinationDrive();
    const QString volumePath = BackupDestination::volumePath(volumeName);
    if (!destinationIsUsable(volumeName, volumePath))
        return std::nullopt;

    mCurrentDestinationDrive = volumeName;
    const QString question =
        QLUtility::isConnectedViaUSB(volumePath)
            ? QStringLiteral("You have selected '%1' volume for local backup. Would you like to proceed?")
            : QStringLiteral("WARNING: The selected volume '%1' for the local backup does not appear to be an "
                             "attached (portable) volume. Would you like to proceed?");
    if (!ask(question.arg(volumeName)))
        return std::nullopt;

    // Read once for the whole session: an unreadable choice stores nothing, rather than under the machine's name.
    QString refusal;
    const std::optional<QString> chosenFolder = mMainController.chosenComputerFolder(&refusal);
    if (!chosenFolder) {
        qWarning().noquote() << refusal;
        alert(refusal);
        return std::nullopt;
    }
    mProgressViewController.setHiddenPauseButton(false);
    mDriver->setuserInfo(mMainController.userObject());
    const bool backupMode = mMainController.isAppInBackupMode();
    const QString destination = BackupDestination::destinationFolder(
        volumePath, mMainController.userObject(), ComputerFolder::onDrive(*chosenFolder), backupMode);
    if (destination.isEmpty()) {
        // Without an account folder the engine would write beside other accounts' data.
        alert(QStringLiteral("Please select destination drive."));
        return std::nullopt;
    }
    // A drive that cannot be written would run a whole session that stores nothing.
    if (!BackupDestination::isWritableDestination(destination)) {
        alertNoAccess();
        return std::nullopt;
    }
    SessionDriver::BackupRequest request;
    request.destinationPath = destination;
    request.chosenComputerFolder = *chosenFolder;
    const QString userName = mMainController.userObject().filesUserName();
    request.keepVersions = mMainController.getPreferencesSettingForUser(userName).enableVersion();

    // A set or Time Machine list that cannot be read is no empty selection: Backup Now stops and says why.
    const std::optional<QStringList> selected = readableSelection();
    if (!selected)
        return std::nullopt;
    if (!destinationOutsideSet(volumeName, volumePath, *selected))
        return std::nullopt;
    const std::optional<QStringList> paths = selectionOrDefaultSet(*selected);
    if (!paths)
        return std::nullopt;
    request.paths = *paths;
    return request;
}

bool BackupViewController::destinationIsUsable(const QString &volumeName, const QString &volumePath)
{
    if (volumePath.isEmpty() || !QFileInfo::exists(volumePath)) {
        alert(volumeName.isEmpty() ? QStringLiteral("Please select destination drive.")
                                   : QStringLiteral("'%1' volume does not exist").arg(volumeName));
        return false;
    }
    if (!DestinationDriveFile::isStored(TXSupportFileManager::txFileManager().TarnixUserName())) {
        const QString chosenTitle = mFileSysController ? mFileSysController->selectedVolumeTitle() : QString();
        const QString chosenPath = BackupDestination::volumePath(chosenTitle);
        if (!chosenPath.isEmpty() && QLUtility::isWritableFileAtPath(chosenPath))
            alert(QLLocalizedString(QStringLiteral("Please select destination Volume")));
        else
            alertNoAccess();
        return false;
    }
    return true;
}

void BackupViewController::alertNoAccess()
{
    alert(QLLocalizedString(QStringLiteral("You do not have sufficient access rights for this volume. "
                                           "Please select another volume for local backup.")),
          QLLocalizedString(QStringLiteral("Permission denied!")), QStringLiteral("alert_icon_small.png"));
}

bool BackupViewController::destinationOutsideSet(const QString &volumeName, const QString &volumePath,
                                                 const QStringList &set)
{
    if ((VolumeFacts::isStartupVolume(volumePath) && set.contains(QStringLiteral("/"))) || set.contains(volumePath)) {
        alert(QStringLiteral("You cannot select '%1' volume as your portable backup location.Reason: The selected "
                             "volume is part of your backup set.")
                  .arg(volumeName));
        return false;
    }
    return true;
}

std::optional<QStringList> BackupViewController::readableSelection()
{
    if (mFileSysController)
        mFileSysController->finishSaving();
    const QString userName = mMainController.userObject().filesUserName();
    QString unreadable;
    const std::optional<BackupSetFiles::Selection> selected = BackupSetFiles::readSelection(
        mBackupSetFilePath, BackupSetFiles::timeMachineListPath(userName, mMainController.isAppInBackupMode()),
        &unreadable);
    if (!selected) {
        alert(unreadable);
        return std::nullopt;
    }
    mLeftOut = selected->leftOut;
    return selected->paths;
}

std::optional<QStringList> BackupViewController::selectionOrDefaultSet(const QStringList &paths)
{
    if (!paths.isEmpty())
        return paths;
    const QString question = QStringLiteral("There are no files/ folders selected for backup. Would you like %1 to "
                                            "automatically select the files/ folders for backup?")
                                 .arg(QLLocalizedString(FileKeys::kApplicationName));
    if (!ask(question))
        return std::nullopt;
    if (mFileSysController)
        mFileSysController->addDefaultBackupset();
    // A home without any of the default folders leaves the set empty: nothing to back up.
    const std::optional<QStringList> defaults = readableSelection();
    if (!defaults)
        return std::nullopt;
    if (defaults->isEmpty()) {
        alert(kNothingSelected);
        return std::nullopt;
    }
    if (!ask(QStringLiteral("Would you like to start Backup Now?")))
        return std::nullopt;
    return defaults;
}

bool BackupViewController::claimBackupRun()
{
    // The monitor, the daemon and every window's index gate learn from the status file that this user's
    // backup runs, while the lock kept with the claim shows this client alive; the claim looks at a
    // scheduled job, another window's backup and a change of the user's stored items in the same locked
    // step, so that never two run.
    const IndexWriterRun::Claim claim = mRun.claim(mMainController.userObject().filesUserName());
    if (!claim.claimed) {
        alert(claim.heldBy.isEmpty()
                  ? QStringLiteral("The backup was not started: the backup status file cannot be written (%1).")
                        .arg(claim.error)
                  : QLLocalizedString(claim.heldBy));
        return false;
    }
    // Whether it took the claim or goes on under the last session's, the drive is asked now: it may have
    // been changed since.
    TarnixDBManager *index = mMainController.indexManager();
    if (const std::optional<QString> refusal = mRun.checkDrive(index)) {
        mRun.endOnceRowsHandedOver(index);
        logRefusal(*refusal);
        alert(QStringLiteral("The backup was not started. %1").arg(*refusal));
        return false;
    }
    return true;
}

void BackupViewController::startSession(SessionDriver::BackupRequest request)
{
    if (!claimBackupRun())
        return;
    mSessionFilePath = SessionLogsFolder::fromApplicationFiles().newSessionLogPath(QStringLiteral("Backup"),
                                                                                   QDateTime::currentDateTime());
    mSessionLog = std::make_unique<BackupSessionLog>(mSessionFilePath, mSyncUpLogger);
    mSelection = request.paths;
    mTotalFiles = 0;
    const bool backupMode = mMainController.isAppInBackupMode();
    mDriver->setExecutorPath(
        QLLocalizedString(BackupDestination::executorKey(backupMode, mMainController.userObject().isRuvoUser())));
    request.index = mMainController.backedUpFileQueue();
    mDriver->startBackup(request);
    emit backupRunningChanged(true);
    mMainController.setBackupMiniProgressHidden(false);
    mProgressViewController.setPercentage(QStringLiteral("0"));
}

void BackupViewController::setBackupNowButtonState()
{
    const bool disconnected = DisconnectMarker::isThere(mMainController.userObject().filesUserName());
    if (mView)
        mView->setBackupButtonEnabled(!disconnected);
}

void BackupViewController::BackupSetSavedAtPath(const QString &path)
{
    mBackupSetFilePath = path;
    emit backupSetSaved(path, mProgressViewController.isHidden());
}

std::optional<QStringList> BackupViewController::backupSet(QString *unreadable) const
{
    if (mFileSysController)
        mFileSysController->finishSaving();
    return BackupSetFiles::readList(mBackupSetFilePath, unreadable);
}

void BackupViewController::setControlsStatus(bool enabled)
{
    if (mView) {
        mView->setBackupButtonEnabled(enabled);
        mView->setVolumeChooserEnabled(enabled);
    }
    emit controlsStatusChanged(enabled);
}

void BackupViewController::showProgressView()
{
    mProgressViewController.setHidden(false);
    if (mView)
        mView->showProgressPane();
    mMainController.setBackupMiniProgressHidden(true);
    mProgressViewController.refreshView();
}

void BackupViewController::showBackupsetView()
{
    mProgressViewController.setHidden(true);
    if (mView)
        mView->showSetList(mMainController.isAppInBackupMode());
}

void BackupViewController::toggleProgressView(ProgressViewController &, bool hidden)
{
    if (!hidden)
        return;
    showBackupsetView();
    mMainController.setBackupMiniProgressHidden(false);
}

void BackupViewController::pauseProcess(ProgressViewController &) { mDriver->pause(true); }

void BackupViewController::resumeProcess(ProgressViewController &) { mDriver->pause(false); }

void BackupViewController::stopProcess(ProgressViewController &pane)
{
    pane.setProgressStatus(QStringLiteral("Stopping backup operation..."));
    pane.refreshView();
    mDriver->CancelBackupProcess();
}
