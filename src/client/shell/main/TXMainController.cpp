/*
 * Drives the client's main window: it starts the login flow, reads the logged-in account from its
 * LoginViewController, talks to the monitor program over a message channel, and owns the index
 * worker. awakeFromNib registers it as the current engine application delegate, resets its state
 * and starts automatic login; the login controller then reports back through the delegate calls
 * that switch views and state. The index worker is replaced away from the main thread, and the
 * destructor closes the monitor channel before stopping the current and retiring index managers at
 * a safe point. The services are handed in, so a worker maker or program launcher may be absent.
 */
#include "client/shell/main/TXMainController.h"

#include "client/shell/account/MonitorProgram.h"
#include "client/shell/login/LoginView.h"
#include "client/shell/main/TXMainView.h"
#include "common/account/ComputerFolder.h"
#include "common/account/DisconnectMarker.h"
#include "common/files/DirectiryCreation.h"
#include "common/files/TXSupportFileManager.h"
#include "common/files/TextFile.h"
#include "common/logging/QLBackupProgressLogger.h"
#include "common/login/StoredLoginDetails.h"
#include "common/login/UserFiles.h"
#include "common/messaging/MessageSendingModule.h"
#include "common/preferences/PreferenceFile.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "common/utility/QLUtility.h"
#include "common/volumes/DriveFolders.h"
#include "engine/command/TXEngineController.h"
#include "engine/controllers/RuvoDeleteController.h"
#include "engine/controllers/RuvoVersionRestoreController.h"
#include "index/manager/TarnixDBManager.h"
#include "platform/MainThread.h"
#include "platform/PathRoots.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>

#include <unistd.h>

namespace {

// Resolves an application file to its path through the shared support-file manager.
QString pathOf(ApplicationFile file) { return TXSupportFileManager::txFileManager().pathForApplicationFile(file); }

QString loginName()
{
    // The login name comes from USER, or from the home folder's name when that variable is empty
    // or unset.
    const QString name = qEnvironmentVariable("USER");
    return name.isEmpty() ? QDir::home().dirName() : name;
}

}  // namespace

void TXMainController::trace(const QString &text)
{
    QLBackupProgressLogger::progressLogger().logInteractiveTrace(text, true);
}

TXMainController::TXMainController(TXMainView &view, LoginView &loginView, AlertPresenter &alerts,
                                   TXMainControllerServices services, TXMainControllerTimings timings)
    : mView(view)
    , mAlerts(alerts)
    , mServices(std::move(services))
    , mTimings(timings)
    , mLoginViewController(loginView, *this, timings.login)
    , mDeleteController(std::make_unique<RuvoDeleteController>())
    , mVersionRestoreController(std::make_unique<RuvoVersionRestoreController>())
    , mUpgradeToken([&view](const QUrl &url) { view.openURL(url); }, timings.tokenRequest)
    , mSessionLogXml(SessionLogsFolder::fromApplicationFiles(), [this] { return mUserObj.filesUserName(); })
    , syncUserPwdInfo(ScriptControllerTimings{timings.syncRequest})
    , SyncUserDetailsInfo(ScriptControllerTimings{timings.syncRequest})
{
    // Both sync script controllers report to this controller as their delegate.
    syncUserPwdInfo.setDelegate(this);
    SyncUserDetailsInfo.setDelegate(this);
    // Cancels any delete and a restore in progress; both didDisconnect and windowShouldClose emit
    // this signal.
    connect(this, &TXMainController::stopAllOperations, this, [this] {
        mDeleteController->cancelDelete();
        if (mVersionRestoreController->isRestoring())
            mVersionRestoreController->cancelRestore();
    });
}

TXMainController::~TXMainController()
{
    // Cleared only while it still points here, so a delegate registered later stays in place.
    if (TXEngineApplicationDelegate::current() == this)
        TXEngineApplicationDelegate::setCurrent(nullptr);
    // The message channel goes first: no monitor message may arrive for a controller that is gone.
    mIPCWithMonitor.reset();
    // The program ends at once: the managers write what they hold without pauses, and a merge
    // under way stops at a safe point and resumes at the next start.
    if (TarnixDBManager *index = dbManager())
        index->stopAtSafePoint();
    {
        // The lock guards mRetiring against the worker threads, which remove their entries when
        // they are done.
        std::lock_guard lock(mRetiringLock);
        for (const auto &retiring : mRetiring)
            if (TarnixDBManager *index = (*retiring)->dbManager())
                index->stopAtSafePoint();
    }
    // Waits until each retiring worker has destroyed its manager before the current manager is
    // reset.
    mRetiringIndexWorkers.waitForDone();
    mDBManager.reset();
}

// A launcher entry for the desktop, once: the desktop finds the program through it.
void TXMainController::createShortcut()
{
    // The marker records that the entry was written; while it exists nothing is written again,
    // even if the entry itself is gone.
    const QString marker = pathOf(ApplicationFile::ShortcutPreferencePath);
    if (QFileInfo::exists(marker))
        return;
    QString program = QCoreApplication::applicationFilePath();
    // Backslashes are escaped before double quotes, so the backslashes added before quotes are not
    // doubled again: a"b becomes a\"b inside the quoted Exec value.
    program.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    // A percent sign is doubled, since the desktop entry's Exec key reads a single one as a field
    // code.
    program.replace(QLatin1Char('%'), QStringLiteral("%%"));
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=\"%2\"\nTerminal=false\n")
                              .arg(QLLocalizedString(FileKeys::kApplicationName), program);
    // The marker, holding the application version, is written only when the entry was, so a failed
    // write is tried again at the next start.
    if (TextFile::write(pathOf(ApplicationFile::ShortcutPath), entry))
        TextFile::write(marker, QCoreApplication::applicationVersion());
}

void TXMainController::awakeFromNib()
{
    // Registered first, so the engine's delegate calls reach this controller during everything
    // that follows.
    TXEngineApplicationDelegate::setCurrent(this);
    createShortcut();
    Directiry_Creation::createPrivateDirectoryHierarchyAtPath(pathOf(ApplicationFile::LogsFolderPath));
    // The user, the key flag and the quota message flag are reset before autoLogin, which may
    // report back at once.
    mUserObj = User();
    isPvtKeyValidatedcalledOnce = false;
    // The views stay disabled until a login succeeds.
    setEnableViews(false);
    mView.displayGuide(false);
    mView.displayBackupView();
    shouldDisplayQuotaMessageOnce = true;
    // Where the other programs of this user find the home folder; private to the user.
    const QString root = pathOf(ApplicationFile::ApplicationRootFolderPath);
    TextFile::write(root + QStringLiteral("/userhomePath.txt"), PathRoots::homeFolder());
    // Started last, when the views and state it reports into are ready.
    mLoginViewController.autoLogin();
}

// --- Application delegate ---

UserPreferences TXMainController::getPreferencesSettingForUser(const QString &userName)
{
    // Reads the named user's preference file; it needs no controller state.
    return PreferenceFile::user(userName);
}

std::optional<QString> TXMainController::chosenComputerFolder(QString *error) const
{
    return ComputerFolder::chosen(TXSupportFileManager::txFileManager().TarnixUserName(), error);
}

QString TXMainController::brandFolder() { return DriveFolders::brandFolderName(); }

QString TXMainController::currentBackupPath() const
{
    // Without a destination drive there is no backup path; otherwise it is drive/brand/user, as
    // /media/d with brand X and user u gives /media/d/X/u.
    if (mDestinationDrive.isEmpty())
        return {};
    return mDestinationDrive + QLatin1Char('/') + brandFolder() + QLatin1Char('/') +
           TXSupportFileManager::txFileManager().TarnixUserName();
}

void TXMainController::sendSessionLogInformation(const QString &operation, int totalFileCount, int syncFileCount,
                                                 const QString &sessionLogFilePath, const QString &duration)
{
    mSessionLogXml.sendSessionLogInformationWithOperation(operation, totalFileCount, syncFileCount, sessionLogFilePath,
                                                          duration);
}

std::optional<QString> TXMainController::currentquellonUserName() const
{
    // An absent key gives an empty string, not an empty optional; the same holds for the tarnix
    // name below.
    return mLoginViewController.loggedInUserDetails().value(StoredLoginDetails::kQuellonUserName).toString();
}

std::optional<QString> TXMainController::currenttarnixUserName() const
{
    return mLoginViewController.loggedInUserDetails().value(StoredLoginDetails::kTarnixUsername).toString();
}

// Null when there is no worker, and also when the worker holds no manager.
TarnixDBManager *TXMainController::dbManager() { return mDBManager ? mDBManager->dbManager() : nullptr; }

void TXMainController::fillEngineController(TXEngineController &controller)
{
    // From scratch: nothing of an earlier account (its sync credentials above all) stays behind.
    controller.userInfo() = User();
    setUserAndProxyToObject(controller);
}

// --- Login flow ---

TXMainController::MonitorStart TXMainController::startMonitor()
{
    // A monitor already running is left alone.
    if (MonitorProgram::isRunning())
        return MonitorStart::AlreadyRunning;
    const QString program = QLLocalizedString(FileKeys::kMonitorExecPath);
    // A missing launcher counts as a failure and is traced like a failed start.
    if (mServices.startProgram && mServices.startProgram(program))
        return MonitorStart::Started;
    trace(QStringLiteral("The monitor could not be started: %1").arg(program));
    return MonitorStart::Failed;
}

void TXMainController::willLoginForFirstTime() { mView.displayGuide(true); }

// The details are not read here; the login controller keeps them and they are read through
// loggedInUserDetails.
void TXMainController::loginSuccessfulWithDetails(const QVariantMap &, const QVariantMap &)
{
    mView.setWindowTitle(QString());
    onSuccessfulLogin();
    mLoginViewController.setIsDisconnected(false);
}

void TXMainController::loginFailed() { mView.setWindowTitle(QString()); }

void TXMainController::willNeedToConfigureAccountForUser(const QString &) {}

void TXMainController::configureAccountFailed(const QString &, const QString &) {}

void TXMainController::rememberMe(bool remember) { StoredLoginDetails::setRememberDetails(remember); }

void TXMainController::displayGuide(bool shown) { mView.displayGuide(shown); }

void TXMainController::setLoginButtonTitle(const QString &title) { mView.setLoginButtonTitle(title); }

void TXMainController::didDisconnect()
{
    // The pending encoding of the sync password is cancelled, so its result is not applied to a
    // disconnected account.
    mIsLoggedIn = false;
    mSyncPasswordEncoding.cancel();
    mView.displayBackupView();
    setEnableViews(false);
    emit stopAllOperations();
    mView.setSwitchModeVisible(false);
    // The disconnect marker: the monitor and the Backup page read it.
    QString error;
    // A marker that cannot be made is only traced; the disconnect still stands.
    if (!DisconnectMarker::make(TXSupportFileManager::txFileManager().TarnixUserName(), &error))
        trace(error);
}

void TXMainController::setEnableViews(bool enabled)
{
    mView.setEnableViews(enabled);
    // The signal passes the enabled state on to listeners beyond the main view.
    emit enableViewsChanged(enabled);
}

bool TXMainController::windowShouldClose()
{
    QString question;
    // An active backup or restore is asked about before re-indexing; at most one question is
    // shown.
    if (isOperationActive())
        question = QStringLiteral("This action will stop the backup / restore operation which is currently in "
                                  "progress. Would you like to proceed?");
    else if (isReIndexInProgressValue)
        question = QStringLiteral("This action will stop the re-indexing operation which is currently in progress. "
                                  "Would you like to proceed?");
    if (!question.isEmpty()) {
        const AlertRequest alert{QLLocalizedString(FileKeys::kApplicationName),
                                 question,
                                 QStringLiteral("No"),
                                 QStringLiteral("Yes"),
                                 {},
                                 {}};
        // When confirm returns true, the window stays open and no operation is stopped.
        if (mAlerts.confirm(alert))
            return false;
    }
    // Reached with no question or with confirm returning false: operations are stopped before the
    // close is allowed.
    emit stopAllOperations();
    return true;
}

// --- Monitor messages ---

void TXMainController::initiateConnections()
{
    // Both channel names come from the machine ID and the login name, so a client and its monitor
    // pair up per user and machine.
    const QString machine = QLUtility::machineID();
    mIPCWithMonitor = std::make_unique<MessageSendingModule>();
    mIPCWithMonitor->setupConnection(MessageSendingModule::clientName(machine, loginName()),
                                     MessageSendingModule::monitorName(machine, loginName()));
    mIPCWithMonitor->setDelegate(this);
    // The Hello opens the exchange; the monitor's Hello or HelloAnswer comes back through
    // didReceiveIPCMessage.
    mIPCWithMonitor->sendIPCMessage(QString(), IPCMessageType::Hello, true);
}

void TXMainController::didReceiveIPCMessage(const QVariantList &message)
{
    // Messages arrive on the channel's own thread; the views are the main thread's.
    MainThread::runInThreadOf(this, [this, message] { handleMonitorMessage(message); });
}

void TXMainController::handleMonitorMessage(const QVariantList &message)
{
    const std::optional<IPCMessageType> type = IPCMessage::typeOf(message);
    // A Hello from the monitor is answered with a Hello only while the channel exists; either
    // greeting hands the message's first element to the view.
    if (type == IPCMessageType::Hello && mIPCWithMonitor)
        mIPCWithMonitor->sendIPCMessage(QString(), IPCMessageType::Hello, true);
    if (type == IPCMessageType::Hello || type == IPCMessageType::HelloAnswer)
        mView.canHideBrowseButton(message.at(0).toString());
}

// --- Index manager ---

void TXMainController::replaceIndexWorker(bool startNew)
{
    // The index lives on the destination drive: without a drive there is none to keep.
    mIndexWorkerWanted = startNew && mServices.makeIndexWorker && !mDestinationDrive.isEmpty();
    // startWanted reads mIndexWorkerWanted when it runs, not when it is made, so a later call that
    // cleared the wish stops a delayed start; it also does nothing while a manager exists.
    const auto startWanted = [this] {
        if (!mIndexWorkerWanted || mDBManager)
            return;
        mDBManager = mServices.makeIndexWorker();
        // The maker may return null, and then no worker is started.
        if (mDBManager)
            mDBManager->start(*this);
    };
    // With no manager to retire, the new one starts at once.
    if (!mDBManager) {
        startWanted();
        return;
    }
    // The old manager is destroyed, which waits until its thread and writers have ended, away
    // from the main thread; the new one starts its merge only after that.
    auto retiring = std::make_shared<std::unique_ptr<IndexWorker>>(std::move(mDBManager));
    {
        std::lock_guard lock(mRetiringLock);
        // The entry is registered so that the destructor can stop this manager at a safe point
        // while it is retiring.
        mRetiring.push_back(retiring);
    }
    // Runs on the retiring pool: the old manager is stopped and waited for before it is destroyed.
    mRetiringIndexWorkers.start([this, retiring, startWanted] {
        if (TarnixDBManager *index = (*retiring)->dbManager()) {
            index->stopDBOperation();
            index->waitUntilStopped();
        }
        {
            std::lock_guard lock(mRetiringLock);
            // The entry leaves the list under the lock before the reset, so the destructor never
            // reaches a manager being destroyed.
            mRetiring.remove(retiring);
        }
        retiring->reset();
        // Back on the main thread, the new worker starts only after the old one is gone, so their
        // merges never overlap.
        MainThread::runInThreadOf(this, startWanted);
    });
}
