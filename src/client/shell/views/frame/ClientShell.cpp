/*
 * Builds the client's windows, the view adapters, the error-report and bandwidth helpers and the
 * main controller, then wires their signals together. The controller is built from the view
 * adapters and the shared alert presenter, so it depends on them. The connect methods route
 * actions from the login form, account menu, sidebar and tabs to the login or main controller, and
 * route controller signals back to the windows and to the monitor's notices. mSpaceUsed walks the
 * current backup path and feeds its byte count to the sidebar.
 */
#include "client/shell/views/frame/ClientShell.h"

#include "client/shell/login/AccountHosts.h"
#include "client/shell/main/TXMainController.h"
#include "client/shell/views/account/AccountMenuView.h"
#include "client/shell/views/bandwidth/BandwidthTestWindowView.h"
#include "client/shell/views/frame/ClientWindows.h"
#include "client/shell/views/frame/MainWindowView.h"
#include "client/shell/views/frame/TXMainWindow.h"
#include "client/shell/views/login/EncryptionSetupView.h"
#include "client/shell/views/login/LoginFormView.h"
#include "client/shell/views/login/LoginWindows.h"
#include "client/shell/views/login/LoginWindowsView.h"
#include "client/shell/views/login/PrivateKeyView.h"
#include "client/shell/views/sidebar/Sidebar.h"
#include "client/shell/views/sidebar/TXTabViewController.h"
#include "common/messaging/DistributedNotificationNames.h"
#include "common/messaging/MonitorLaunchWord.h"
#include "common/texts/Brand.h"
#include "common/texts/QLLocalizedString.h"
#include "desktop/errorreport/views/SendErrorReportController.h"
#include "index/IndexQueryKeys.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

// mLoginWindows is given the main window and login button of mWindows, so it relies on mWindows
// being built already.
ClientShell::ClientShell(TXMainControllerServices services)
    : mWindows(std::make_unique<ClientWindows>())
    , mLoginWindows(
          std::make_unique<LoginWindows>(mWindows->mainWindow(), mWindows->tabViewController()->loginButton()))
    , mLoginView(std::make_unique<LoginWindowsView>(*mLoginWindows))
    , mMainView(std::make_unique<MainWindowView>(*mWindows))
    , mErrorReport(std::make_unique<SendErrorReportController>(mWindows->alerts(), ErrorReport::clientHeading()))
    , mBandwidthTest(std::make_unique<BandwidthTestWindowView>(mWindows->alerts()))
    , mMainController(
          std::make_unique<TXMainController>(*mMainView, *mLoginView, mWindows->alerts(), std::move(services)))
{
    // The connections are made only after every member exists, because the lambdas capture the
    // login controller owned by mMainController.
    connectLoginWindows();
    connectMainWindow();
    connectSidebar();
    connectMonitorNotices();
}

ClientShell::~ClientShell()
{
    // A walk of the drive stops before the windows it reports to go.
    mSpaceUsed.stop();
    // The controller goes first: it may still speak to its views while it stops.
    mMainController.reset();
}

// The window is shown before awakeFromNib, so the controller's start-up runs with the window
// already on screen.
void ClientShell::start()
{
    mWindows->mainWindow()->show();
    mMainController->awakeFromNib();
}

void ClientShell::connectLoginWindows()
{
    // This reference stays valid only as long as mMainController holds the controller.
    LoginViewController &login = mMainController->loginViewController();
    LoginFormView *form = mLoginWindows->loginForm();
    connect(form, &LoginFormView::performLogin, this, [&login] { login.performLogin(); });
    connect(form, &LoginFormView::rememberMe, this, [&login] { login.rememberMe(); });
    connect(form, &LoginFormView::emailAccountChosen, this,
            [&login](const QString &name) { login.onEmailBoxClick(name); });
    connect(form, &LoginFormView::linkActivated, this,
            [](const QString &link) { QDesktopServices::openUrl(QUrl(link)); });
    connect(form, &LoginFormView::forgotPassword, this, [&login] { login.forgotPasswordHandling(); });
    connect(form, &LoginFormView::signUp, this, [&login] { login.signupForm(); });
    // Closing the login form quits the whole application.
    connect(form, &LoginFormView::closeButtonClicked, this, [] { QCoreApplication::quit(); });

    EncryptionSetupView *setup = mLoginWindows->setupPage();
    connect(setup, &EncryptionSetupView::configureAccount, this, [&login] { login.configureAccount(); });
    connect(setup, &EncryptionSetupView::closeButtonClicked, this, [&login] { login.closeSetupPage(); });
    PrivateKeyView *keyPage = mLoginWindows->privateKeyPage();
    connect(keyPage, &PrivateKeyView::privatekeyAcceptanceValidation, this,
            [&login] { login.privatekeyAcceptanceValidation(); });
    connect(keyPage, &PrivateKeyView::closeButtonClicked, this, [&login] { login.closeSetupPage(); });

    AccountMenuView *menu = mLoginWindows->accountMenu();
    // The notice that disables preferences is posted before the account is disconnected.
    connect(menu, &AccountMenuView::disconnectAccount, this, [this, &login] {
        mNotices.post(DistributedNotificationNames::kDisablePreferences);
        login.DisconnectAccount();
    });
    connect(menu, &AccountMenuView::showAccountSettings, this, [&login] { login.showAccountSettings(); });
    connect(menu, &AccountMenuView::displayHelp, this, [&login] { login.DisplayHelp(); });
    connect(menu, &AccountMenuView::sendErrorReport, this, &ClientShell::sendErrorReport);
    connect(menu, &AccountMenuView::openPreferences, this, &ClientShell::openPreferences);
    // Both speed menu items go through testSpeed, which differs only in the rate it requests.
    connect(menu, &AccountMenuView::uploadSpeed, this, [this] { testSpeed(DataTransferRateController::Test::Upload); });
    connect(menu, &AccountMenuView::downloadSpeed, this,
            [this] { testSpeed(DataTransferRateController::Test::Download); });
}

void ClientShell::connectMainWindow()
{
    TXMainController &controller = *mMainController;
    TXTabViewController *tabs = mWindows->tabViewController();
    Sidebar *sidebar = mWindows->sidebar();
    connect(sidebar, &Sidebar::upgrade, this, [&controller] { controller.upgrade(); });
    connect(sidebar, &Sidebar::reCalculateQuota, this, [&controller] { controller.calQuota(); });
    connect(tabs, &TXTabViewController::openProductPage, this, [] {
        QDesktopServices::openUrl(
            AccountHosts::page(AccountHosts::brandWebSite(), Brand::pick(QStringLiteral("/tarnix-videzud.htm"),
                                                                         QStringLiteral("/quellon-videzud.htm"))));
    });
    connect(sidebar, &Sidebar::openDesktopApplication, this, &ClientShell::openDesktopApplication);
    // The login button opens the login window, or the account menu once a user is logged in.
    connect(tabs, &TXTabViewController::loginButtonClicked, this, [this] {
        if (mMainController->isLoggedIn())
            mLoginWindows->showDisconnectWindow();
        else
            mLoginWindows->displayFloatingWindow();
    });
    TXMainWindow *window = mWindows->mainWindow();
    // The window closes only when the controller agrees; TXMainWindow::closeEvent ignores the
    // close otherwise.
    window->setShouldCloseHook([&controller] { return controller.windowShouldClose(); });
    // Any left or right press inside the main window closes the account menu window.
    window->setMouseDownHook([this] { mLoginWindows->closeDisconnectWindow(); });
    // Each floating window is shown again only if it is already visible, so a resize repositions
    // it but never opens one.
    connect(window, &TXMainWindow::resized, this, [this] {
        if (mLoginWindows->isFloatingWindowVisible())
            mLoginWindows->displayFloatingWindow();
        if (mLoginWindows->isDisconnectWindowVisible())
            mLoginWindows->showDisconnectWindow();
    });
    // The name comes from userObject, which onSuccessfulLogin fills before it emits
    // accountDidChange.
    connect(&controller, &TXMainController::accountDidChange, this,
            [this] { mWindows->setLoggedInUserName(mMainController->userObject().filesUserName()); });
}

void ClientShell::connectSidebar()
{
    TXTabViewController *tabs = mWindows->tabViewController();
    connect(tabs, &TXTabViewController::backupOrSyncSetViewChanged, mMainController.get(),
            &TXMainController::setBackupORSyncSetView);
    connect(mWindows->sidebar(), &Sidebar::spaceUsedCalculationRequested, this, &ClientShell::measureSpaceUsed);
    connect(mWindows->sidebar(), &Sidebar::modeNotSwitched, this,
            [this](const QString &reason) { mWindows->alerts().inform(reason); });
    connect(mMainController.get(), &TXMainController::reIndexInProgressChanged, mWindows.get(),
            &ClientWindows::setReIndexInProgress);
    connect(tabs, &TXTabViewController::reIndexAlertRequested, this,
            [this](const QString &message) { mWindows->alerts().inform(message); });
    // A search from the field goes through the main controller to the Search page.
    connect(tabs, &TXTabViewController::displaySearchRequested, mMainController.get(),
            &TXMainController::displaySearchView);
    connect(mMainController.get(), &TXMainController::searchViewRequested, mWindows->sidebar(),
            &Sidebar::hideSwitchModeHelp);
    // Another account's figure would be shown as this one's.
    connect(mMainController.get(), &TXMainController::accountDidChange, this,
            [this] { mSpaceUsed.keepOnlyFor(mMainController->currentBackupPath()); });
}

void ClientShell::connectMonitorNotices()
{
    // This is the third accountDidChange connection made in this file; for connections in the same
    // thread Qt calls them in the order they were made, so the name and the space-used walk are
    // updated before preferences are re-enabled.
    connect(mMainController.get(), &TXMainController::accountDidChange, this,
            [this] { mNotices.post(DistributedNotificationNames::kEnablePreferences); });
    connect(mWindows->sidebar(), &Sidebar::modeSwitched, this,
            [this] { mNotices.post(DistributedNotificationNames::kShouldEnableVersionsButton); });
}

void ClientShell::openPreferences()
{
    mLoginWindows->closeDisconnectWindow();
    // A monitor started now reads its command file first: its preferences stay disabled until it hears.
    if (mMainController->startMonitor() == TXMainController::MonitorStart::Started && !Brand::isTarnix())
        MonitorLaunchWord::leave(MonitorLaunchWord::kDisablePreferencesWord);
    // Preferences are disabled before the open request is sent, whether or not the monitor was
    // just started.
    mNotices.post(DistributedNotificationNames::kDisablePreferences);
    mNotices.post(DistributedNotificationNames::kOpenPreferences);
}

void ClientShell::sendErrorReport()
{
    mLoginWindows->closeDisconnectWindow();
    // The local report window is shown only when the monitor failed to start; in every other case
    // the request goes to the monitor as a notice.
    if (mMainController->startMonitor() == TXMainController::MonitorStart::Failed) {
        mErrorReport->showErrorReportWindow();
        return;
    }
    mNotices.post(DistributedNotificationNames::kOpenPreferences, DistributedNotificationNames::kSendErrorReport);
}

void ClientShell::openDesktopApplication()
{
    // The maker's desktop application when it is installed, else its home page.
    const QString application =
        QStandardPaths::findExecutable(Brand::pick(QStringLiteral("Tarnix"), QStringLiteral("Quellon")));
    // findExecutable searches the PATH; if nothing is found, or the launch fails, the brand's web
    // site opens instead.
    if (application.isEmpty() || !QProcess::startDetached(application, {}))
        QDesktopServices::openUrl(AccountHosts::brandWebSite());
}

void ClientShell::testSpeed(DataTransferRateController::Test test)
{
    mLoginWindows->closeDisconnectWindow();
    DataTransferRateController &rates = mBandwidthTest->controller();
    // The user is set before each test, so the rate is measured for the account that is logged in
    // now.
    rates.setUserInfo(mMainController->userObject());
    if (test == DataTransferRateController::Test::Upload)
        rates.getUploadRate();
    else
        rates.getDownloadRate();
}

void ClientShell::measureSpaceUsed()
{
    Sidebar *sidebar = mWindows->sidebar();
    // The result carries FileCount "1", so spaceUsedText reads the size as bytes, not kB; for
    // example, a 2048-byte walk is shown as 2048 bytes.
    mSpaceUsed.start(mMainController->userObject(), mMainController->currentBackupPath(), sidebar,
                     [sidebar](quint64 bytes) {
                         sidebar->folderSizeCalculationDidFinish({{IndexQueryKeys::kFolderSize, QString::number(bytes)},
                                                                  {IndexQueryKeys::kFileCount, QStringLiteral("1")}});
                     });
}
