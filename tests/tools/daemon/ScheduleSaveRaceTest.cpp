// A schedule saved again and again while its job runs starts no extra run.

#include "tools/daemon/DaemonEndToEndFixture.h"

namespace {

// The monitor's saves meet the daemon's rewrite of the same record: a save takes the user's
// change onto the file's record as it is then, so a run the daemon has just made and moved on
// is never written back as due.
class ScheduleSaveRaceTest : public DaemonEndToEndTest
{
protected:
    int startsOfAnn() const { return daemonTrace().count("Starting the scheduled backup of ann"); }
    // A daily job due at once, behind the others in the archive: once it has run, the daemon has
    // scanned the archive since the saves, and a job before it that was due would have run first.
    void runAMarkerJob()
    {
        const TarnixScheduleItem marker = record(TarnixScheduleItem::Daily, QDateTime::currentDateTime());
        ASSERT_TRUE(store().tarnixaddSchedulerDetails(marker).saved());
        ASSERT_TRUE(waitUntil([&] { return statusOf(marker) == TarnixScheduleItem::Completed; }, 60000));
    }
    static QDateTime wholeSeconds(const QDateTime &time) { return time.addMSecs(-time.time().msec()); }
};

TEST_F(ScheduleSaveRaceTest, TheInlinePanelSavingAnEmailAgainAndAgainAcrossADailyRunStartsItOnce)
{
    const QString scenario = root() + "/scenario.plist";
    ASSERT_TRUE(PropertyList::write(scenario, QVariantMap{{"lineDelayMs", 100}}));
    qputenv("TXRUVO_SCENARIO", scenario.toUtf8());
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start({"--poll-ms", "20"}));
    const QDateTime due = wholeSeconds(QDateTime::currentDateTime().addSecs(2));
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, due);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());

    ScheduleActionsController actions(store());
    SchedulePanel panel = SchedulePanelRules::panelFor(*archived(daily));
    int saves = 0;
    // The user keeps changing the address while the job comes due, runs and ends.
    for (int tries = 1; tries % 20 != 0 || statusOf(daily) != TarnixScheduleItem::Completed; ++tries) {
        panel.emailOn = true;
        panel.emails = QStringLiteral("ann%1@example.com").arg(saves % 2);
        if (actions.savePanel("ann", daily.identityKey(), panel, QDateTime::currentDateTime()).saved())
            ++saves;
        ASSERT_LT(QDateTime::currentDateTime(), due.addSecs(60)) << daemon.describe();
    }
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(actions.savePanel("ann", daily.identityKey(), panel, QDateTime::currentDateTime()).saved());
    runAMarkerJob();

    EXPECT_EQ(startsOfAnn(), 2) << "the daily job once, then the marker";
    EXPECT_EQ(archived(daily)->scheduleTime(), due.addDays(1));
    EXPECT_EQ(archived(daily)->emailids(), panel.emails);
    EXPECT_GT(saves, 0);
    EXPECT_EQ(daemon.stop(), 0);
}

TEST_F(ScheduleSaveRaceTest, AnHourlyJobsEditSheetOpenAcrossTheRunAndSavedWithAnEmailStartsNoExtraRun)
{
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    const QDateTime due = wholeSeconds(QDateTime::currentDateTime().addSecs(2));
    const TarnixScheduleItem hourly = record(TarnixScheduleItem::Hourly, due);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(hourly).saved());

    // The sheet opens on the job as it is before its run, its picker on the job's time.
    const TarnixScheduleItem opened = *archived(hourly);
    TarnixScheduleItem edited = opened;
    const ScheduleEditorState sheet = ScheduleEditorRules::open(edited);
    ASSERT_EQ(sheet.checkedRow, ScheduleEditorState::HourlyRow);
    ASSERT_TRUE(waitUntil([&] { return statusOf(hourly) == TarnixScheduleItem::Completed; }, 60000))
        << daemon.describe();

    // Update, with an address added and the time left as the picker showed it.
    edited.setSendEmailNotification(true);
    edited.setEmailids("ann@example.com");
    ASSERT_TRUE(
        ScheduleEditorRules::applyChoice(sheet, edited, opened.scheduleTime(), 0, QDateTime::currentDateTime()));
    ScheduleActionsController actions(store());
    ASSERT_TRUE(actions.saveEdit(opened, edited, false).saved());
    runAMarkerJob();

    EXPECT_EQ(startsOfAnn(), 2) << "the hourly job once, then the marker";
    EXPECT_EQ(archived(hourly)->scheduleTime(), due.addSecs(3600));
    EXPECT_EQ(archived(hourly)->emailids(), "ann@example.com");
    EXPECT_EQ(daemon.stop(), 0);
}

}  // namespace
