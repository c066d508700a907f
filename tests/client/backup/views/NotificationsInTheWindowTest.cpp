/*
 * Listens on the session bus through its own DistributedNotificationCenter and records each notice
 * as its name, or as name:object. The tests drive the client (login, a mode switch, account menu
 * signals, a disconnect, a log period) and poll that record with waitUntil, since delivery is not
 * immediate. A period posted from outside must be taken up by the Log page.
 */
#include "LoggedInClientFixture.h"

#include "client/shell/account/MonitorNotices.h"
#include "client/shell/views/account/AccountMenuView.h"
#include "common/messaging/DistributedNotificationNames.h"
#include "desktop/logs/LogViewRules.h"
#include "desktop/logs/views/LogViewController.h"
#include "platform/DistributedNotificationCenter.h"

// What the monitor hears from the client as the user works in the window, on the
// session bus: its preferences enabled after a login and disabled at a disconnect, opened
// from the account menu, the versions button after a mode switch, and the log period.
class NotificationsInTheWindowTest : public LoggedInClientFixture
{
protected:
    void SetUp() override
    {
        LoggedInClientFixture::SetUp();
        ASSERT_TRUE(monitor.isConnected());
        QObject::connect(&monitor, &DistributedNotificationCenter::notificationReceived,
                         [this](const QString &name, const QString &object, const QVariantMap &) {
                             // A notice that carries an object is stored as name:object, which is
                             // the form the error-report check looks for. A notice with no object
                             // keeps only its name.
                             heard.append(object.isEmpty() ? name : name + ":" + object);
                         });
    }

    bool hears(const QString &notification)
    {
        return waitUntil([&] { return heard.contains(notification); });
    }

    static TXMainControllerServices servicesStartingAMonitor()
    {
        TXMainControllerServices services = ClientWindow::servicesWithoutMonitor();
        // A startProgram that always reports success replaces the empty one of the default
        // services. The first test opens with it and expects the enable-preferences notice after
        // login.
        services.startProgram = [](const QString &) { return true; };
        return services;
    }

    DistributedNotificationCenter monitor;  // where the monitor listens
    QStringList heard;
};

TEST_F(NotificationsInTheWindowTest, TheMonitorHearsWhatTheUserDoes)
{
    open(nullptr, servicesStartingAMonitor());
    logIn();
    EXPECT_TRUE(hears(DistributedNotificationNames::kEnablePreferences));

    TXTabViewController &tabs = *client->shell.windows().tabViewController();
    tabs.sidebar()->showSwitchMode();
    tabs.sidebar()->switchModeButton()->click();
    EXPECT_TRUE(hears(DistributedNotificationNames::kShouldEnableVersionsButton));

    AccountMenuView &menu = *client->shell.loginWindows().accountMenu();
    emit menu.openPreferences();
    EXPECT_TRUE(hears(DistributedNotificationNames::kDisablePreferences));
    EXPECT_TRUE(hears(DistributedNotificationNames::kOpenPreferences));
    emit menu.sendErrorReport();
    EXPECT_TRUE(
        hears(DistributedNotificationNames::kOpenPreferences + ":" + DistributedNotificationNames::kSendErrorReport));

    // The list is cleared first because kDisablePreferences was already heard after
    // openPreferences. Without this, the disconnect check would pass on that earlier entry.
    heard.clear();
    emit menu.disconnectAccount();
    EXPECT_TRUE(hears(DistributedNotificationNames::kDisablePreferences));
}

TEST_F(NotificationsInTheWindowTest, ALogPeriodChosenInAnyViewerIsFollowed)
{
    openLoggedIn();
    LogViewController &logs = *client->logTab.logs;
    logs.sortLogs(LogViewRules::kLastTwoWeeks);
    EXPECT_TRUE(hears("LastTwoWeeks"));
    EXPECT_TRUE(waitUntil([&] { return logs.selectedPeriod() == LogViewRules::kLastTwoWeeks; }));

    // The monitor's viewer chose another.
    monitor.postNotificationName("FromTheBeginning");
    // The period is posted with no object, so it arrives as a bare name. The controller's selected
    // period is expected to change to match it.
    EXPECT_TRUE(waitUntil([&] { return logs.selectedPeriod() == LogViewRules::kFromTheBeginning; }));
}
