/*
 * Checks the controller that runs the engine to measure upload or download bandwidth and drives a
 * bandwidth test window. WindowRecorder turns each window call into one line, so a test compares
 * the whole call sequence at once, and starting() puts the opening of an upload or download test
 * in front of the expected rest. The static helpers are called directly. The fixture tests set an
 * engine scenario, start a test and read the calls after finishTest.
 */
#include "engine/controllers/ControllerTestSupport.h"

#include "engine/controllers/BandwidthTestWindow.h"
#include "engine/controllers/DataTransferRateController.h"

namespace {

// The window as the controller drives it, one line per call.
class WindowRecorder : public BandwidthTestWindow
{
public:
    void launchWindowWithName(const QString &title, const QString &message) override
    {
        // The title is quoted so that an empty title and a one-space title stay apart, as the two
        // openings below differ only there.
        calls << "progress '" + title + "' " + message;
    }
    void upDateResult(const QString &rate, const QString &time, const QString &message, const QString &title) override
    {
        calls << "result " + title + " | " + message + " | " + rate + " | " + time;
    }
    void setTestButtonStates(bool downloadOn, bool uploadOn) override
    {
        calls << QStringLiteral("download %1, upload %2").arg(downloadOn ? "on" : "off", uploadOn ? "on" : "off");
    }
    void setTestButtonsEnabled(bool enabled) override { calls << (enabled ? "enabled" : "disabled"); }
    void showAlert(const QString &text) override { calls << "alert " + text; }
    void hideWindow() override { calls << "hidden"; }

    QStringList calls;
};

// An upload opens with download on and upload off, the buttons disabled and a progress window with
// an empty title; a download swaps the buttons and uses a one-space title.
const QString kUploadStart[] = {"download on, upload off", "disabled",
                                "progress '' Upload bandwidth test is in progress..."};
const QString kDownloadStart[] = {"download off, upload on", "disabled",
                                  "progress ' ' Download bandwidth test is in progress..."};

// Only an array of exactly three fits the parameter, so the opening is always complete.
QStringList starting(const QString (&start)[3], const QStringList &then)
{
    return QStringList{start[0], start[1], start[2]} + then;
}

class DataTransferRateControllerTest : public StandInAccountFixture
{
protected:
    void SetUp() override
    {
        StandInAccountFixture::SetUp();
        controller.setUserInfo(account());
    }

    // Waits until the test's engine run has ended and the window was told.
    void finishTest()
    {
        // The controller stops testing before the window hears of the run's end, so the recorded
        // calls may still lack their last lines at this point.
        ASSERT_TRUE(waitUntil([this] { return !controller.isTesting(); }));
        ASSERT_TRUE(queuedCallsDelivered());  // the run's end is told from the event loop
    }

    WindowRecorder window;
    // The window is declared first, so it is built before the controller it is given to and
    // destroyed after it.
    DataTransferRateController controller{window};
};

TEST(BandwidthFiguresTest, RatesAndTheTimeForOneGigabyte)
{
    const struct
    {
        double rate;
        const char *shown;
        const char *time;
    } cases[] = {
        {1024, "8192.00 Kb/sec", "17 mins 4 sec"}, {0, "8.00 Kb/sec", "291 hours 16 mins"},
        {16, "128.00 Kb/sec", "18 hours 12 mins"}, {16384, "131072.00 Kb/sec", "1 mins 4 sec"},
        {262144, "2097152.00 Kb/sec", "4 sec"},    {17476.2666, "139810.13 Kb/sec", "1 mins"},
        {291.2711, "2330.17 Kb/sec", "1 hours"},
    };
    // The shown rate is eight times the KB/s rate, and the time is 1048576 KB divided by it. For
    // 1024 that is 1024 seconds, shown as 17 mins 4 sec; for 16 it is 65536 seconds, shown as 18
    // hours 12 mins without the seconds. A rate of 0 gets the figures of a rate of 1.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(DataTransferRateController::dataRateText(c.rate), c.shown);
        EXPECT_EQ(DataTransferRateController::calulateTimePerGBForSpeed(c.rate), c.time);
    }
    EXPECT_EQ(DataTransferRateController::rateNumber("1024.00KB/s"), 1024.0);
    // A number must lead the text and be followed by the unit, as these cases expect.
    for (const char *noNumber : {"KB/s", "", "abcKB/s", "1.2x"})
        EXPECT_EQ(DataTransferRateController::rateNumber(noNumber), std::nullopt) << noNumber;
    // The later transfer line's trf_rate wins, and other lines between the two are passed over.
    EXPECT_EQ(DataTransferRateController::lastRate("<transfer trf_type=\"upload\" trf_rate=\"1.00KB/s\"/>\nnoise\n"
                                                   "<transfer trf_type=\"upload\" trf_rate=\"2.00KB/s\"/>\n"),
              "2.00KB/s");
    EXPECT_EQ(DataTransferRateController::lastRate("[1][2]\n<transfer trf_type=\"upload\"/>"), std::nullopt);
}

TEST(BandwidthFiguresTest, TheFirstKnownPhraseOfTheErrorTextChoosesTheAlert)
{
    const struct
    {
        const char *errors;
        const char *alertStart;
    } cases[] = {
        {"account is under maintenance", "Your account is under maintenance. Try later."},
        {"@ERROR: protocol version mismatch\nencryption verification failed", "Enter a valid encryption Key"},
        {"@ERROR: protocol version mismatch",
         "You are currently using an older version of the application. Download and install the latest version from "},
        {"Connection refused", "Unable to retrieve the information. Try later."},
        {"Account Is Under Maintenance", "Unable to retrieve the information. Try later."},
    };
    // Matching is case-sensitive, so the capitalised maintenance text gets the generic alert. When
    // the protocol mismatch and the encryption failure both appear, the key alert wins.
    for (const auto &c : cases)
        EXPECT_TRUE(DataTransferRateController::alertForError(c.errors).startsWith(c.alertStart)) << c.errors;
}

TEST_F(DataTransferRateControllerTest, AMeasuredRateIsShownWithTheTimeForOneGigabyte)
{
    // A success ends with the buttons enabled and leaves the window shown.
    setScenario({{"transferRate", 1024}});
    controller.getUploadRate();
    finishTest();
    EXPECT_EQ(window.calls,
              starting(kUploadStart, {"result Upload Speed | Your current upload speed is: | 8192.00 Kb/sec | "
                                      "It will take 17 mins 4 sec to upload 1GB of data",
                                      "enabled"}));

    // Measured for real: only the wording is known.
    setScenario({});
    window.calls.clear();
    // With the scenario unset the engine measures for real, so only the wording of the result can
    // be checked.
    controller.getDownloadRate();
    finishTest();
    // Five calls: the three-call opening, the result at index 3, then enabled.
    ASSERT_EQ(window.calls.size(), 5) << window.calls.join("\n").toStdString();
    EXPECT_TRUE(window.calls.at(3).startsWith("result Download Speed | Your current download speed is: | "));
    EXPECT_TRUE(window.calls.at(3).endsWith(" to download 1GB of data"));
}

TEST_F(DataTransferRateControllerTest, AnErrorOrAMissingRateShowsOneAlertAndClosesTheWindow)
{
    const struct
    {
        const char *name;
        QVariantMap scenario;
        QString alert;
    } cases[] = {
        {"under maintenance",
         {{"errorText", "account is under maintenance"}, {"stopMode", "exit"}},
         "alert Your account is under maintenance. Try later."},
        {"wrong key", {{"privateKey", "other"}}, "alert Enter a valid encryption Key"},
        {"no rate line", {{"lineForm", "bracket"}}, "alert Unable to retrieve the information. Try later."},
        {"died without a word", {{"stopMode", "crash"}}, "alert Unable to retrieve the information. Try later."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setScenario(c.scenario);
        // The same controller serves every case, so it must accept a new test after each failure.
        window.calls.clear();
        controller.getUploadRate();
        finishTest();
        // Every failure ends with the alert, the buttons enabled and the window hidden.
        EXPECT_EQ(window.calls, starting(kUploadStart, {c.alert, "enabled", "hidden"}));
    }
}

TEST_F(DataTransferRateControllerTest, ATestEndedByTheUserShowsNothingAndTheNextTestsErrorStillShows)
{
    setScenario({{"stopMode", "hang"}});
    controller.getUploadRate();
    ASSERT_TRUE(controller.isTesting());
    // Closing the window while the engine hangs ends the test with neither a result nor an alert.
    controller.closeWindow();
    finishTest();
    EXPECT_EQ(window.calls, starting(kUploadStart, {"enabled", "hidden"}));

    // A new test stops the one that runs, which then tells nothing.
    controller.getUploadRate();
    // The upload run above started under the hanging scenario; the new scenario applies to the
    // download run started next.
    setScenario({{"errorText", "account is under maintenance"}, {"stopMode", "exit"}});
    window.calls.clear();
    controller.getDownloadRate();
    finishTest();
    EXPECT_EQ(window.calls,
              starting(kDownloadStart, {"alert Your account is under maintenance. Try later.", "enabled", "hidden"}));
}

}  // namespace
