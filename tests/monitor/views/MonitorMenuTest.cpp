// The status menu's help, account and switch items, the notification window's
// Upgrade and the client's disconnect notice, in the monitor as its main()
// builds it, with the stand-in web service where a page needs a token.

#include "MonitorProgramFixture.h"

#include "common/categories/QuellonExtension.h"
#include "common/context/ProgramContext.h"
#include "common/messaging/DistributedNotificationNames.h"
#include "common/texts/TextTable.h"
#include "desktop/alerts/views/AlertPaneWindowController.h"
#include "desktop/errorreport/views/SendErrorReportController.h"
#include "desktop/kit/views/TXMainTableView.h"
#include "engine/controllers/QuotaReport.h"
#include "monitor/app/MonitorMenuTags.h"
#include "monitor/views/GeneralViewController.h"
#include "monitor/views/PreferencesWindowView.h"
#include "monitor/views/notify/NotificationWindow.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/PathStandardizer.h"
#include "support/WebServiceStandIn.h"

#include <QCheckBox>
#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextEdit>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

namespace Notices = DistributedNotificationNames;
namespace Tags = MonitorMenuTags;

// Builds the monitor as its main() does and drives its status menu, windows and incoming notices.
class MonitorMenuTest : public MonitorProgramFixture
{
protected:
    StatusItem &statusItem() { return mProgram->windows().statusItem(); }
    // An item must be both in the menu and visible, since the plan rule hides items without
    // removing them.
    bool shows(int tag) { return statusItem().isInMenu(tag) && menuItem(tag)->isVisible(); }

    // Another program of the user posts a notice, as the client and the daemon do.
    void post(const QString &name) { mPoster.postNotificationName(name); }

    static QString alertText()
    {
        // No alert may be open, in which case the text is empty.
        AlertPaneWindowController *alert = AlertPaneWindowController::current();
        QStringList texts;
        if (alert)
            for (const QLabel *label : alert->window()->findChildren<QLabel *>())
                texts << label->text();
        return texts.join('\n');
    }

    // The token requests the stand-in received, as "uid:op_type".
    static QStringList tokenRequests(const WebServiceStandIn &service)
    {
        // Only token requests are collected; each must also carry the masked form of "demo
        // password", checked inside the loop so a mismatch fails the calling test.
        QStringList requests;
        for (const QJsonObject &entry : service.requests())
            if (entry["path"].toString() == "/tarnix/desktop/getToken") {
                const QJsonObject fields = entry["fields"].toObject();
                EXPECT_EQ(fields["pwd"].toString(), WebServiceStandIn::maskedSecret("demo password"));
                requests << fields["uid"].toString() + ":" + fields["op_type"].toString();
            }
        return requests;
    }

    // The account "demo" of the stand-in as the client leaves it after a login it remembers.
    void logInDemo()
    {
        // An encrypted password with the remember flag set, written to both the last-login file
        // and demo's own login file.
        const QVariantMap login{{"TarnixUsername", "demo"},
                                {"Username", "demo"},
                                {"Password", quellonExtension::encryptedString("demo password")},
                                {"RememberDetails", 1}};
        writePlist(QLLocalizedString("LastUserLoginDetailsFilePath"), login);
        writePlist(PathTemplate::fillTemplate(QLLocalizedString("LoginDetailsFilePath"), {"demo"}), login);
    }

    // A separate center, so the notices come from outside the monitor as another program's would.
    DistributedNotificationCenter mPoster;
};

TEST_F(MonitorMenuTest, TheMenuOffersHelpTheAccountPagesAndBothSwitches)
{
    startMonitor();
    for (int tag :
         {Tags::kReferral, Tags::kUpgrade, Tags::kAccountHome, Tags::kRemoteManagement, Tags::kContinuousProtection})
        EXPECT_TRUE(shows(tag)) << tag;
    // The continuous-protection item sits at index 5 among the menu's actions.
    EXPECT_EQ(statusItem().menu().actions().indexOf(menuItem(Tags::kContinuousProtection)), 5);
    EXPECT_TRUE(menuItem(Tags::kRemoteManagement)->isEnabled()) << "ann is logged in";
    // A left click on the tray icon is simulated, and the menu must open for it as well.
    emit statusItem().trayIcon().activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(statusItem().menu().isVisible()) << "a left click opens the menu too";
    statusItem().menu().hide();

    menuItem("Online Help")->trigger();
    ASSERT_EQ(mOpenedURLs.size(), 1);
    EXPECT_EQ(mOpenedURLs[0].toString(), WebServiceStandIn::kConfiguredAddress + "/videzud/help/mac/default.htm");
    menuItem(QLLocalizedString("ApplicationName") + " Help")->trigger();
    ASSERT_EQ(mOpenedURLs.size(), 2);
    EXPECT_TRUE(mOpenedURLs[1].isLocalFile());
    EXPECT_TRUE(mOpenedURLs[1].toLocalFile().endsWith("/TarnixHelp/index.html"));
    EXPECT_TRUE(QFileInfo::exists(mOpenedURLs[1].toLocalFile())) << "the resources ship the help book";

    // The daemon takes the continuous-protection item away and gives it back, once.
    post("RemoveCDPItem");
    // Each notice is handled asynchronously, so the events are pumped until the item has gone.
    ASSERT_TRUE(pumpUntil([&] { return !statusItem().isInMenu(Tags::kContinuousProtection); }));
    post("AddCDPItem");
    post("AddCDPItem");
    ASSERT_TRUE(pumpUntil([&] { return statusItem().isInMenu(Tags::kContinuousProtection); }));
    // After the item is back, pumping a while longer lets the second add be handled before the
    // items are counted.
    pumpFor(300);
    int items = 0;
    // Items are counted by their tag property; two adds must still leave exactly one, back at
    // index 5.
    for (QAction *action : statusItem().menu().actions())
        items += action->property("tag").toInt() == Tags::kContinuousProtection;
    EXPECT_EQ(items, 1);
    EXPECT_EQ(statusItem().menu().actions().indexOf(menuItem(Tags::kContinuousProtection)), 5);
}

TEST_F(MonitorMenuTest, TheSecondBrandsMenuHasHelpAndRemoteManagementButNoAccountItems)
{
    qputenv("TX_BRAND", "QuellonVidezud");
    ProgramContext::current().texts().reload();
    // At the end of the test the program and context are destroyed while the second brand's texts
    // are still loaded, then the first brand is restored for later tests.
    const auto firstBrandAgain = qScopeGuard([this] {
        mProgram.reset();
        mContext.reset();
        qunsetenv("TX_BRAND");
        ProgramContext::current().texts().reload();
    });
    // The second brand reads the logged-in user from a different key in the same login record.
    writePlist(QLLocalizedString("LastUserLoginDetailsFilePath"), QVariantMap{{"QuellonUserName", "ann"}});
    startMonitor();
    for (int tag : {Tags::kReferral, Tags::kUpgrade, Tags::kAccountHome, Tags::kContinuousProtection})
        EXPECT_FALSE(statusItem().isInMenu(tag)) << tag;
    EXPECT_TRUE(shows(Tags::kRemoteManagement));
    EXPECT_TRUE(menuItem(Tags::kRemoteManagement)->isEnabled()) << "ann is logged in";
    // The continuous-protection notice is ignored under the second brand.
    post("AddCDPItem");
    pumpFor(300);
    EXPECT_FALSE(statusItem().isInMenu(Tags::kContinuousProtection)) << "the daemon's item is the first brand's";

    menuItem("Online Help")->trigger();
    menuItem(QLLocalizedString("ApplicationName") + " Help")->trigger();
    ASSERT_EQ(mOpenedURLs.size(), 2);
    EXPECT_EQ(mOpenedURLs[0].path(), "/help-center/videzud-mac/default.htm");
    EXPECT_TRUE(mOpenedURLs[1].toLocalFile().endsWith("/QuellonHelp/index.html"));
    EXPECT_TRUE(QFileInfo::exists(mOpenedURLs[1].toLocalFile()));

    menuItem("Preferences...")->trigger();
    EXPECT_TRUE(mProgram->windows().preferences()->upgradeButton()->isHidden());
}

TEST_F(MonitorMenuTest, AccountItemsHideForTheBusinessAndPersonalPlansOnly)
{
    startMonitor();
    const struct
    {
        const char *plan;
        bool shown;
    } cases[] = {{"Business", false}, {"Family", true}, {"Personal", false}, {"", true}};
    for (const auto &c : cases) {
        writeText(userFile("PlanFilePath"), c.plan);
        // The notice makes the monitor reread the plan file, as it does after a login in the
        // client.
        post(Notices::kEnablePreferences);  // a login in the client
        EXPECT_TRUE(pumpUntil([&] { return menuItem(Tags::kUpgrade)->isVisible() == c.shown; })) << c.plan;
        EXPECT_EQ(menuItem(Tags::kReferral)->isVisible(), c.shown) << c.plan;
        EXPECT_EQ(menuItem(Tags::kAccountHome)->isVisible(), c.shown) << c.plan;
    }
}

TEST_F(MonitorMenuTest, AccountPagesOpenWithATokenFromTheMenuAndTheNotification)
{
    // A local web service answering for the demo account, started before the monitor so the token
    // requests reach it.
    auto service = WebServiceStandIn::startForClient(root() + "/webservice", WebServiceStandIn::demoAccount());
    ASSERT_TRUE(service);
    logInDemo();
    startMonitor();

    // Each account item must request a token and then open exactly one page.
    for (int tag : {Tags::kReferral, Tags::kUpgrade, Tags::kAccountHome}) {
        const qsizetype opened = mOpenedURLs.size();
        menuItem(tag)->trigger();
        ASSERT_TRUE(pumpUntil([&] { return mOpenedURLs.size() == opened + 1; })) << tag;
    }
    // The notification window's Upgrade, for the user it shows.
    mProgram->controller().showStatusWindow();
    NotificationWindow &notification = mProgram->notificationWindow();
    ASSERT_TRUE(notification.isVisible());
    // With no known plan the notification window offers the upgrade.
    ASSERT_TRUE(notification.isUpgradeBlockVisible()) << "no known plan: the offer shows";
    EXPECT_EQ(notification.userText(), "demo");
    notification.upgradeButton()->click();
    ASSERT_TRUE(pumpUntil([&] { return mOpenedURLs.size() == 4; }));

    // Four token requests in order: one for each menu item, then the notification's upgrade.
    EXPECT_EQ(tokenRequests(*service), (QStringList{"demo:referral", "demo:upgrade", "demo:home", "demo:upgrade"}));
    // Every opened page is the same secure page, carrying a non-empty token.
    for (const QUrl &page : mOpenedURLs) {
        EXPECT_EQ(page.scheme(), "https");
        EXPECT_EQ(page.path(), "/tarnix/desktop/Auto");
        EXPECT_FALSE(QUrlQuery(page).queryItemValue("token").isEmpty()) << page.toString().toStdString();
    }
}

TEST_F(MonitorMenuTest, TheSwitchesRecordTheChoiceInTheirFiles)
{
    startMonitor();
    const QString state = PathStandardizer::standardizePath(QLLocalizedString("WebmanagementFilePath"));
    QAction *remote = menuItem(Tags::kRemoteManagement);
    // Turning the switch on stores "1" for ann; turning it off leaves the dictionary empty.
    remote->trigger();
    EXPECT_TRUE(remote->isChecked());
    EXPECT_EQ(PropertyList::readDictionary(state), (QVariantMap{{"ann", "1"}}));
    remote->trigger();
    EXPECT_FALSE(remote->isChecked());
    EXPECT_TRUE(PropertyList::readDictionary(state).isEmpty());

    // The helper reports a failed login while the switch is on: off, and the user is told.
    remote->trigger();
    writePlist(PathStandardizer::standardizePath(QLLocalizedString("WebmanagementFilePathTemp")),
               QVariantMap{{"ann", QVariantMap{{"User_State", "2"}}}});
    // The next status check reads the helper's report: the switch goes off, ann's entry is removed
    // and the user is alerted.
    mProgram->controller().checkForTotalQuota();
    EXPECT_FALSE(remote->isChecked());
    EXPECT_FALSE(PropertyList::readDictionary(state).contains("ann"));
    EXPECT_TRUE(alertText().contains("Authentication failed. Login to Tarnix with your updated credentials."));

    // Continuous protection: asked, then stored for the backup daemon; a "No" changes nothing.
    const QString cdp = userFile("CDPFilePath");
    QAction *continuous = menuItem(Tags::kContinuousProtection);
    // The confirmation alert runs its own event loop inside trigger(), so the click on OK is
    // queued before it to run once that loop starts.
    QTimer::singleShot(0, [] { AlertPaneWindowController::current()->okButton()->click(); });
    continuous->trigger();
    EXPECT_TRUE(continuous->isChecked());
    EXPECT_EQ(PropertyList::readDictionary(cdp),
              (QVariantMap{{"Enabled", "1"}, {"Frequency", "1"}, {"Username", "ann"}}));
    // Cancel leaves the switch on and the stored choice unchanged.
    QTimer::singleShot(0, [] { AlertPaneWindowController::current()->cancelButton()->click(); });
    continuous->trigger();
    EXPECT_TRUE(continuous->isChecked());
    EXPECT_EQ(PropertyList::readDictionary(cdp).value("Enabled"), "1");

    menuItem("Preferences...")->trigger();
    // The preferences pane reads the same stored choice as the tray item.
    EXPECT_TRUE(mProgram->windows().preferences()->generalPane()->cdpCheckBox()->isChecked())
        << "the pane shows the tray's choice";
}

// At a login the client's notice unlocks the monitor: the continuous-protection item shows
// the user's choice then, not at the next status refresh (an hour away here).
TEST_F(MonitorMenuTest, AtALoginTheContinuousProtectionItemFollowsAtTheNotice)
{
    MonitorTimings timings;
    // The refresh is an hour away, so only the login notice can update the item within the test.
    timings.statusRefresh = std::chrono::hours(1);
    startMonitor(timings);
    QAction *continuous = menuItem(Tags::kContinuousProtection);
    ASSERT_FALSE(continuous->isChecked());
    writePlist(userFile("CDPFilePath"), QVariantMap{{"Enabled", "1"}, {"Frequency", "1"}, {"Username", "ann"}});
    post(Notices::kEnablePreferences);
    EXPECT_TRUE(pumpUntil([&] { return continuous->isChecked(); }));
    writePlist(userFile("CDPFilePath"), QVariantMap{{"Enabled", "0"}, {"Frequency", "1"}, {"Username", "ann"}});
    post(Notices::kEnablePreferences);
    EXPECT_TRUE(pumpUntil([&] { return !continuous->isChecked(); }));
}

TEST_F(MonitorMenuTest, TheClientsDisconnectLocksAnOpenPreferencesWindowUntilTheNextLogin)
{
    startMonitor();
    menuItem("Preferences...")->trigger();
    PreferencesWindowView *preferences = mProgram->windows().preferences();
    ASSERT_TRUE(preferences->sidebar()->isEnabled());

    // The disconnect notice disables the sidebar, the pane's controls and the upgrade button.
    post(Notices::kDisablePreferences);
    ASSERT_TRUE(pumpUntil([&] { return !preferences->sidebar()->isEnabled(); }));
    EXPECT_FALSE(preferences->generalPane()->showHiddenFilesButton()->isEnabled());
    EXPECT_FALSE(preferences->upgradeButton()->isEnabled());
    preferences->close();
    // Reopening keeps the lock, so it is held by the monitor rather than by the window's lifetime.
    menuItem("Preferences...")->trigger();
    EXPECT_FALSE(preferences->sidebar()->isEnabled()) << "opened again, still locked";

    // The next login's notice unlocks everything again.
    post(Notices::kEnablePreferences);
    ASSERT_TRUE(pumpUntil([&] { return preferences->sidebar()->isEnabled(); }));
    EXPECT_TRUE(preferences->generalPane()->showHiddenFilesButton()->isEnabled());
}

TEST_F(MonitorMenuTest, TheMonitorsReportCarriesItsOwnHeading)
{
    auto service = WebServiceStandIn::startForClient(root() + "/webservice", {});
    ASSERT_TRUE(service);
    startMonitor();
    menuItem("Send error report...")->trigger();
    SendErrorReportController *report = mProgram->windows().errorReport();
    ASSERT_NE(report, nullptr);
    report->userEmailIdField()->setText("ann@example.org");
    report->messageTextArea()->setPlainText("The tray menu");
    // "Report sent successfully" waits for its OK, once the request has ended.
    QTimer dismiss;
    QObject::connect(&dismiss, &QTimer::timeout, [] {
        if (AlertPaneWindowController *alert = AlertPaneWindowController::current();
            alert && alert->window()->isVisible())
            alert->okButton()->click();
    });
    dismiss.start(20);
    ASSERT_TRUE(report->sendErrorReport());
    // The report text is the CONTENT field of the last request the service received.
    const QString content = service->requests().last()["fields"].toObject()["CONTENT"].toString();
    EXPECT_TRUE(content.startsWith("<<< USER FEEDBACK FROM TARNIX VIDEZUD version ")) << content.toStdString();
    EXPECT_TRUE(content.contains("\nTarnix Username: ann \n")) << content.toStdString();
}

TEST_F(MonitorMenuTest, TheNotificationShowsTheQuotaTheClientShows)
{
    // The client stores the engine's figures of the account and shows their percentage.
    const QuotaReport measured{18.24 * 1024 * 1024, 5120.0 * 1024 * 1024};
    ASSERT_TRUE(measured.store("ann"));
    startMonitor();
    mProgram->controller().showStatusWindow();
    NotificationWindow &notification = mProgram->notificationWindow();
    ASSERT_TRUE(notification.isVisible());
    EXPECT_EQ(notification.levelPercentage(), measured.percentage());
    // 18.24 / 5120 is about 0.36%, yet the level shows 1, so any use shows at least one percent.
    EXPECT_EQ(notification.levelPercentage(), 1) << "any use shows";
    EXPECT_EQ(notification.quotaText(), "18.24 MB out of 5 GB");
}

}  // namespace
