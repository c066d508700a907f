// The second brand's daemon beside the first brand's.

#include "tools/daemon/DaemonEndToEndFixture.h"

namespace {

// The second brand's monitor writes its own schedules archive: the daemon started for that
// brand runs it, beside the first brand's daemon, as scripts/run starts them.
class DaemonSecondBrandTest : public DaemonEndToEndTest
{
protected:
    DaemonSecondBrandTest() { mBrand = "QuellonVidezudMonitor"; }
};

TEST_F(DaemonSecondBrandTest, ASecondBrandScheduleRunsBesideTheFirstBrandsDaemon)
{
    listenAsMonitor();
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    ASSERT_TRUE(QLLocalizedString("SchedulerSettingsFile").contains("/QuellonVidezud/"));

    // Started as scripts/run starts them: the brand by the argument alone.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("TX_BRAND");
    DaemonProgram first, second;
    first.process().setProcessEnvironment(environment);
    second.process().setProcessEnvironment(environment);
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start({"--brand", "Quellon"})) << second.describe();
    ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Completed; }, 60000))
        << "status " << statusOf(once) << ", " << second.describe();
    expectDriveHoldsTree();
    EXPECT_FALSE(QFileInfo::exists(drive() + "/TarnixVidezud")) << "nothing of the first brand's";
    ASSERT_TRUE(waitUntil([&] { return !messagesOfType(IPCMessageType::DesktopNotification).isEmpty(); }, 10000));
    EXPECT_EQ(first.stop(), 0);
    EXPECT_EQ(second.stop(), 0);
}

}  // namespace
