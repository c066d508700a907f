// The client killed (SIGKILL) during its Backup Now leaves the status file naming its user: the
// entry counts only while its client lives, so the user's scheduled job is not held for good. The
// running daemon finds the client gone at its next look, clears the entry, runs the job to its end
// and stores the set, with no restart and no hand on the file.

#include "tools/daemon/DaemonFixture.h"

#include "common/files/ApplicationStatusFile.h"
#include "support/DaemonProgram.h"
#include "support/EventLoopWait.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

class KilledBackupNowTest : public DaemonFixture
{
protected:
    // The client's Backup Now in its own process (client/main.cpp); true once its backup runs.
    bool startBackupNow()
    {
        client.setProgram(QCoreApplication::applicationDirPath() + "/backup_now_client");
        client.setArguments({backupSet(), QFileInfo(drive()).fileName()});
        client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client.start();
        if (!client.waitForStarted(10000))
            return false;
        while (!client.canReadLine())
            if (!client.waitForReadyRead(60000))
                return false;
        return client.readLine() == "claimed\n";
    }

    QProcess client;
};

TEST_F(KilledBackupNowTest, TheUsersJobRunsOnceTheClientIsGone)
{
    // The client's engine holds its run after two files; the job's engine, once the hold is gone, does not.
    const QString hold = holdEngineAfterFiles(2);
    ASSERT_TRUE(startBackupNow()) << client.readAll().toStdString();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(hold + ".reached"); }, 60000)) << "the client's engine runs";
    ASSERT_EQ(ApplicationStatusFile::names(ApplicationStatusFile::read(), "Interactive"), QStringList{"ann"});

    // The job comes due while the client's Backup Now runs; then the client is killed mid-backup.
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    const TarnixScheduleItem job = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(job).saved());
    client.kill();
    ASSERT_TRUE(client.waitForFinished(10000));
    EXPECT_EQ(client.exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(client.readAll().contains("ended")) << "killed while its backup ran";
    ASSERT_TRUE(QFile::remove(hold));

    ASSERT_TRUE(waitUntil([&] { return statusOf(job) == TarnixScheduleItem::Completed; }, 120000))
        << "job status " << statusOf(job) << ", " << daemon.describe() << "\n"
        << daemonTrace().right(2000).toStdString();
    expectDriveHoldsTree();
    EXPECT_EQ(ApplicationStatusFile::read(), QVariantMap()) << "the dead client's entry was cleared";
    EXPECT_TRUE(daemonTrace().contains("The status file named the Backup Now of ann whose client is gone"))
        << daemonTrace().toStdString();
    EXPECT_EQ(daemon.stop(), 0);
}

}  // namespace
