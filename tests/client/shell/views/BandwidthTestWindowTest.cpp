/*
 * Runs the bandwidth test window against an engine whose behaviour each test chooses through a
 * scenario property list. The fixture logs a Ruvo account into the window's controller before each
 * test. setScenario points the TXRUVO_SCENARIO variable at the scenario, which TearDown unsets
 * again. Each test clicks a test button, waits until the controller stops testing and its queued
 * calls are delivered, and then checks the views, the buttons and the alerts shown through
 * ScriptedAlerts.
 */
#include "client/shell/views/bandwidth/BandWidthTestView.h"
#include "client/shell/views/bandwidth/BandwidthTestWindowView.h"
#include "common/account/User.h"
#include "engine/EngineTestSupport.h"
#include "platform/PropertyList.h"
#include "support/SandboxFixture.h"
#include "support/ScriptedAlerts.h"

#include <QLabel>
#include <QPushButton>

namespace {

// The window over the stand-in engine, whose scenario each test sets.
class BandwidthTestWindowTest : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        User account;
        account.setUserName("Ann");
        account.setPassword("secret");
        account.setPrivateKey("key");
        account.setRuvoServerIP("10.0.0.1");
        account.setRuvoUser(true);
        // The account is given to the window's controller before any test button is clicked, so
        // each run starts with these credentials.
        window.controller().setUserInfo(account);
    }
    void TearDown() override
    {
        qunsetenv("TXRUVO_SCENARIO");
        SandboxFixture::TearDown();
    }

    void setScenario(const QVariantMap &scenario)
    {
        // The scenario is written into the sandbox root and found through the environment
        // variable, which is set only once the file exists.
        const QString path = root() + "/scenario.plist";
        ASSERT_TRUE(PropertyList::write(path, scenario));
        qputenv("TXRUVO_SCENARIO", path.toUtf8());
    }
    bool waitForTheTestsEnd()
    {
        // The run's end is told from the event loop, after the engine is gone.
        return waitUntil([this] { return !window.controller().isTesting(); }) && queuedCallsDelivered();
    }

    // alerts is declared before window, so it is constructed first and already exists when the
    // window takes it.
    ScriptedAlerts alerts;
    BandwidthTestWindowView window{alerts};
};

TEST_F(BandwidthTestWindowTest, ATestShowsItsProgressThenTheRateAndTheTimeForOneGigabyte)
{
    // While the run is in progress, the processing view and message show, the upload button is
    // disabled, and the download button is checked.
    setScenario({{"transferRate", 1024}});
    window.uploadTestButton()->click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.processingView()->isVisible());
    EXPECT_FALSE(window.resultView()->isVisible());
    EXPECT_EQ(window.processingMessage()->text(), "Upload bandwidth test is in progress...");
    EXPECT_FALSE(window.uploadTestButton()->isEnabled());
    EXPECT_TRUE(window.downloadTestButton()->isChecked());

    ASSERT_TRUE(waitForTheTestsEnd());
    EXPECT_TRUE(window.resultView()->isVisible());
    EXPECT_FALSE(window.processingView()->isVisible());
    EXPECT_EQ(window.windowTitle(), "Upload Speed");
    EXPECT_EQ(window.message()->text(), "Your current upload speed is:");
    // A rate of 1024 is shown times eight, as 8192.00 Kb/sec. One gigabyte is 1048576 at that
    // rate, which takes 1024 seconds, or 17 mins 4 sec.
    EXPECT_EQ(window.resultText()->text(), "8192.00 Kb/sec");
    EXPECT_EQ(window.ratePerHour()->text(), "It will take 17 mins 4 sec to upload 1GB of data");
    EXPECT_TRUE(window.uploadTestButton()->isEnabled() && window.downloadTestButton()->isEnabled());
    EXPECT_TRUE(alerts.shown.isEmpty());
}

TEST_F(BandwidthTestWindowTest, AnEngineErrorShowsOneAlertAndClosesTheWindow)
{
    // The engine reports an error and exits. The user sees exactly one alert with the reworded
    // text, and the window closes with both buttons usable again.
    setScenario({{"errorText", "account is under maintenance"}, {"stopMode", "exit"}});
    window.downloadTestButton()->click();
    ASSERT_TRUE(waitForTheTestsEnd());
    EXPECT_EQ(alerts.texts(), QStringList{"Your account is under maintenance. Try later."});
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.uploadTestButton()->isEnabled() && window.downloadTestButton()->isEnabled());
}

TEST_F(BandwidthTestWindowTest, ClosingTheWindowStopsTheTestWithoutAnAlert)
{
    // With "hang" the run never ends by itself, so only closing the window can stop it, and that
    // close must show no alert.
    setScenario({{"stopMode", "hang"}});
    window.uploadTestButton()->click();
    ASSERT_TRUE(window.controller().isTesting());
    window.close();
    ASSERT_TRUE(waitForTheTestsEnd());
    EXPECT_TRUE(alerts.shown.isEmpty());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.uploadTestButton()->isEnabled());
}

}  // namespace
