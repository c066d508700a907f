/*
 * Builds the tray program's parts and wires them together. The windows come first, then the
 * display over the notification window, then the monitor controller over both, then the account
 * and switch controllers. The constructor binds the three controllers to the status item and
 * routes two controller signals. start() either hands over to a monitor already running or shows
 * the tray item and starts each controller.
 */
#include "monitor/views/MonitorProgram.h"

#include "desktop/alerts/views/AlertPanePresenter.h"
#include "monitor/context/MonitorContext.h"
#include "monitor/views/StatusItem.h"

#include <QDesktopServices>
#include <QUrl>

// Members are built in declaration order, so mWindows and mNotificationWindow exist before the
// display and controllers take them; reordering the members in the header would hand those
// constructors unbuilt objects. An empty openURL falls back to openURLWithDesktop.
MonitorProgram::MonitorProgram(MonitorContext &context, OpenFile openWithTextEditor,
                               MonitorAccountController::OpenURL openURL)
    : mWindows(context.timings(), context.notifications(), context.schedules(), context.messaging(),
               std::move(openWithTextEditor))
    , mDisplay(mNotificationWindow)
    , mController(context, mWindows, mDisplay, mWindows.alerts())
    , mAccount(
          mWindows, context.notifications(),
          openURL ? std::move(openURL) : [this](const QUrl &url) { openURLWithDesktop(url); })
    , mSwitches(mWindows, mWindows.alerts(), context.notifications())
{
    mWindows.statusItem().bind(mController);
    mWindows.statusItem().bind(mAccount);
    mWindows.statusItem().bind(mSwitches);
    mNotificationWindow.setOpenLogs([this] { mController.openLogfile(); });
    mNotificationWindow.setUpgradeAccount([this](const QString &userName) { mAccount.upgradeAccount(userName); });
    QObject::connect(&mController, &TarnixMonitorController::preferencesRequested, &mWindows,
                     [this](bool exclusionPane) { mWindows.showPreferences(exclusionPane); });
    // After every status refresh, the web-management state and the account menu items are read
    // again.
    QObject::connect(&mController, &TarnixMonitorController::statusRefreshed, &mSwitches, [this] {
        mSwitches.checkWebmanagementState();
        mAccount.updateAccountItems();
    });
}

bool MonitorProgram::start()
{
    // On a handover nothing is shown or started, and the caller is told to end.
    if (mController.handOverToRunningMonitor())
        return false;
    mWindows.statusItem().show();
    mAccount.start();
    mSwitches.start();
    mController.start();
    return true;
}

bool MonitorProgram::openWithDesktop(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void MonitorProgram::openURLWithDesktop(const QUrl &url)
{
    // Example: a page that fails to open gives an alert reading "The page <url> could not be
    // opened."
    if (!QDesktopServices::openUrl(url))
        mWindows.displayWindowWithAlertMsg(QStringLiteral("The page %1 could not be opened.").arg(url.toString()));
}
