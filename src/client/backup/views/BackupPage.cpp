/*
 * Builds and wires the Backup tab: the tab's view controller, the controllers of the backup and
 * sync set lists, the archive cleanup with its deleter and windows, and the extended-attribute
 * follow-up after a session. The main controller's signals drive what happens next. A change of
 * account re-reads the account's files, cleanup preferences and backup path; a change of mode does
 * the same without the preferences and shows the set view; a change of destination only refreshes
 * the path. useFilesOfAccount, loadPrefrences and showBackupPath each read the current account and
 * mode from mHost, so they give the right result only after backupInitialise has run.
 */
#include "client/backup/views/BackupPage.h"

#include "client/backup/views/ArchiveCleanupWindows.h"
#include "client/backup/views/BackupPageView.h"
#include "client/backup/views/SetListView.h"
#include "client/common/destination/BackupDestination.h"
#include "client/shell/account/MonitorProgram.h"
#include "client/shell/main/TXMainController.h"
#include "client/shell/views/sidebar/TXTabViewController.h"
#include "common/account/ComputerFolder.h"
#include "common/account/User.h"
#include "common/backupset/BackupSetFiles.h"
#include "common/files/TXSupportFileManager.h"
#include "common/login/UserFiles.h"
#include "common/messaging/MonitorLaunchWord.h"
#include "common/preferences/PreferenceFile.h"
#include "common/texts/QLLocalizedString.h"
#include "engine/controllers/RuvoDeleteController.h"
#include "session/manager/RuvoBackupManager.h"

#include <QPushButton>

// When the alerts are shared, everything below reports through the same AlertPresenter.
BackupPage::BackupPage(TXMainController &mainController, TXTabViewController &tabs, QWidget *mainWindow,
                       AlertPresenter &alerts)
    : mAlerts(alerts)
    , mHost(mainController, tabs)
    , mController(mHost, mAlerts, RuvoBackupManager::factory())
    , mBackupsetViewController(mAlerts)
    , mSyncsetViewController(mAlerts)
    , mCleanup(mHost, mAlerts,
               {[this](QString *unreadable) { return mController.backupSet(unreadable); },
                [this] { return mController.isBackupRunning(); }})
    , mCleanupDeleter(
          *mainController.deleteController(),
          [&mainController](RuvoDeleteController &deletion) { mainController.fillEngineController(deletion); })
    // No manager given: the follow-up saves and uploads through the program's shared extended-attribute
    // manager. Its work folder is the logged-in user's (set with the account).
    , mXattrFollowUp(QString(), nullptr)
    , mPage(new BackupPageView(mController))
    , mCleanupWindows(new ArchiveCleanupWindows(mCleanup, mainWindow))
{
    // The page takes the two set list widgets into its lower pane; the backup set's list comes
    // first and is the one shown.
    mPage->setSetListViews(new SetListView(mBackupsetViewController), new SetListView(mSyncsetViewController));
    // Both set lists use one link to the monitor program: how to check whether it runs, how to
    // launch it, and the path from MonitorLaunchWord.
    const BackupsetViewController::MonitorLink monitor{
        &MonitorProgram::isRunning, [&mainController] { mainController.launchMonitor(); }, MonitorLaunchWord::path()};
    mBackupsetViewController.setMonitorLink(monitor);
    mSyncsetViewController.setMonitorLink(monitor);
    // mHost serves the cleanup both as its host and as its index.
    mCleanup.setIndex(&mHost);
    mCleanup.setDeleter(&mCleanupDeleter);
    // Cleanup Now starts the cleanup on its controller; this has no effect on the backup
    // controller.
    QObject::connect(mPage->cleanupButton(), &QPushButton::clicked, &mCleanup, &ArchiveCleanupController::onSync);
    // After a set file is saved, only the list of the current mode re-reads it; the bool argument
    // is ignored.
    QObject::connect(
        &mController, &BackupViewController::backupSetSaved, &mController, [this](const QString &path, bool) {
            (mHost.isAppInBackupMode() ? mBackupsetViewController : mSyncsetViewController).readBackupSetFromFile(path);
        });
    // One switch enables or disables both set lists, the Cleanup Now button and the tree together.
    QObject::connect(&mController, &BackupViewController::controlsStatusChanged, &mController, [this](bool enabled) {
        mBackupsetViewController.setControlsStatus(enabled);
        mSyncsetViewController.setControlsStatus(enabled);
        mPage->cleanupButton()->setEnabled(enabled);
        mPage->setTreeEnabled(enabled);
    });
    // When the main controller turns views on or off, the change goes through setControlsStatus
    // and so reaches the lambda above as well.
    QObject::connect(&mainController, &TXMainController::enableViewsChanged, &mController,
                     &BackupViewController::setControlsStatus);
    QObject::connect(&tabs, &TXTabViewController::showBackupProgress, &mController,
                     &BackupViewController::showProgressView);
    // The order matters: the controller is initialised for the new account first, and then the
    // files, the cleanup preferences and the path are read for it.
    QObject::connect(&mainController, &TXMainController::accountDidChange, &mController, [this] {
        mController.backupInitialise();
        useFilesOfAccount();
        loadPrefrences();
        showBackupPath();
    });
    // The preferences do not depend on the mode, so they are not reloaded here; the set files and
    // the path do.
    QObject::connect(&mainController, &TXMainController::modeDidChange, &mController, [this] {
        mController.backupInitialise();
        useFilesOfAccount();
        showBackupPath();
        mController.showBackupsetView();
    });
    QObject::connect(&mainController, &TXMainController::destinationDidChange, &mController, [this] {
        mController.backupInitialise();
        showBackupPath();
    });
    // Stops a running backup; nothing happens if none is running.
    QObject::connect(&mainController, &TXMainController::stopAllOperations, &mController, [this] {
        if (mController.isBackupRunning())
            mController.mBackupManager()->CancelBackupProcess();
    });
    // The follow-up runs with the driver of the finished session. The executor key depends on the
    // mode and on whether the account is a Ruvo user, and the destination path comes from the
    // driver.
    mController.setFollowUp([this, &mainController](const SessionDriver &driver) {
        const User &account = mainController.userObject();
        // The session's own selection: the set file may have changed, or been damaged, since it started.
        mXattrFollowUp.backupXattributes(
            mController.sessionSelection(), account,
            QLLocalizedString(BackupDestination::executorKey(mainController.isAppInBackupMode(), account.isRuvoUser())),
            driver.DestinationPath());
    });
}

// Deleting the windows runs their destructor, which clears the view held by mCleanup.
BackupPage::~BackupPage()
{
    // The windows outlive the page in the main window; they must not reach the controllers.
    delete mCleanupWindows;
}

// Points both set lists at the current account's files and tells the controller which set file
// belongs to the current mode. The backup set's size file is an application file, while the sync
// set's size file is a per-user file named "SyncsetSizePath".
void BackupPage::useFilesOfAccount()
{
    const QString user = mHost.userObject().filesUserName();
    TXSupportFileManager &files = TXSupportFileManager::txFileManager();
    const BackupsetViewController::Files backupSet{BackupSetFiles::setFilePath(user, true),
                                                   files.pathForApplicationFile(ApplicationFile::BackupsetSizePath),
                                                   BackupSetFiles::timeMachineListPath(user, true)};
    const BackupsetViewController::Files syncSet{BackupSetFiles::setFilePath(user, false),
                                                 UserFiles::path(QStringLiteral("SyncsetSizePath"), user),
                                                 BackupSetFiles::timeMachineListPath(user, false)};
    setSetListFiles(backupSet, syncSet);
    // From here on, the follow-up works in the logged-in user's folder.
    mXattrFollowUp.setUserFolder(files.pathForApplicationFile(ApplicationFile::UserFolder));
    mController.BackupSetSavedAtPath(mHost.isAppInBackupMode() ? backupSet.setFile : syncSet.setFile);
}

// Shows the account's stored cleanup preferences and installs the callback that saves the user's
// later changes.
void BackupPage::loadPrefrences()
{
    const QString file = PreferenceFile::path();
    const QString user = mHost.userObject().filesUserName();
    const bool ruvo = mHost.userObject().isRuvoUser();
    mCleanupWindows->setPreferences(
        ArchiveCleanupPreferences::loadPrefrences(file, user, ruvo), ruvo,
        [this, file, user, ruvo](const ArchiveCleanupPreferences &preferences) {
            QString error;
            // A failed save only informs the user; the controls keep showing the new values.
            if (!preferences.savePreferences(file, user, ruvo, &error))
                mAlerts.inform(QStringLiteral("The cleanup settings could not be saved: %1").arg(error));
        });
}

void BackupPage::showBackupPath()
{
    // While the computer folder setting cannot be read, nothing goes anywhere: the label says why.
    QString refusal;
    // When chosenFolder is set, the path is built from the current drive's volume, the account,
    // the chosen folder on that drive and the mode. Otherwise the label shows the refusal text.
    const std::optional<QString> chosenFolder = mHost.chosenComputerFolder(&refusal);
    mPage->setBackupPath(chosenFolder
                             ? BackupDestination::destinationFolder(
                                   BackupDestination::volumePath(mHost.currentDestinationDrive()), mHost.userObject(),
                                   ComputerFolder::onDrive(*chosenFolder), mHost.isAppInBackupMode())
                             : refusal);
}

// Both set list controllers share one set of tree actions, and the tree widget goes into the
// page's tree slot.
void BackupPage::setTree(QWidget *treeView, BackupTreeActions *treeActions, SetListTreeActions *setListActions)
{
    mPage->setTreeView(treeView);
    mController.setFileSystemObject(treeActions);
    mBackupsetViewController.setTree(setListActions);
    mSyncsetViewController.setTree(setListActions);
}

void BackupPage::setSetListFiles(const BackupsetViewController::Files &backupSet,
                                 const BackupsetViewController::Files &syncSet)
{
    mBackupsetViewController.setFiles(backupSet);
    mSyncsetViewController.setFiles(syncSet);
}
