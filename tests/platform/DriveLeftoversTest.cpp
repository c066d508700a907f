#include "support/DriveImageSet.h"
#include "support/EventLoopWait.h"
#include "support/IsolatedRerun.h"
#include "support/SandboxFixture.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QThread>

#include <array>

// A test program killed mid-run (at its time limit, say) runs no destructor: what its drives hold
// is released by the next test program to start.
namespace {

// Set in the run that mounts its drives and waits to be killed: the file it makes once they are.
constexpr char kMountedSignal[] = "TX_TEST_DRIVES_MOUNTED_SIGNAL";

class DriveLeftoversTest : public SandboxFixture
{
protected:
    QString killedRunFolder() const { return root() + "/killed run"; }

    // This test program, run again with the given arguments and extra environment.
    void start(QProcess &run, const QStringList &arguments, const QMap<QString, QString> &extra = {}) const
    {
        QProcessEnvironment environment = environmentForOneTest();
        for (auto it = extra.begin(); it != extra.end(); ++it)
            environment.insert(it.key(), it.value());
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(), arguments);
    }

    // What the kernel still holds of the killed run: its mounts, and its loop devices
    // ("/dev/loop3 /path/drive.img", "(deleted)" once the image went).
    QStringList mountsOfTheKilledRun() const
    {
        QStringList found;
        for (const QString &line : QString::fromUtf8(readText("/proc/self/mountinfo")).split('\n'))
            if (line.section(' ', 4, 4).replace("\\040", " ").startsWith(killedRunFolder()))
                found << line;
        return found;
    }
    QStringList loopDevicesOfTheKilledRun() const
    {
        QProcess list;
        list.start("losetup", {"--list", "--noheadings", "--output", "NAME,BACK-FILE"});
        EXPECT_TRUE(list.waitForFinished(60000));
        QStringList found;
        for (const QString &line : QString::fromLocal8Bit(list.readAllStandardOutput()).split('\n'))
            if (line.contains(killedRunFolder()))
                found << line.trimmed();
        return found;
    }

    // The killed run's part: its drives of every kind, mounted until the kill.
    static void mountAndWaitForTheKill(const QString &signal)
    {
        constexpr std::array kinds{DriveImage::FileSystem::Ext4, DriveImage::FileSystem::Exfat,
                                   DriveImage::FileSystem::Fat32};
        const DriveImageSet drives(kinds);
        for (const DriveImage::FileSystem kind : kinds)
            ASSERT_TRUE(drives[kind].isMounted()) << drives[kind].reason().toStdString();
        writeText(signal, "mounted");
        for (;;)
            QThread::sleep(1);
    }
};

TEST_F(DriveLeftoversTest, AProgramKilledMidRunLeavesNoMountNorLoopDeviceOnceTheNextProgramStarted)
{
    if (qEnvironmentVariableIsSet(kMountedSignal))
        return mountAndWaitForTheKill(qEnvironmentVariable(kMountedSignal));

    const QString signal = root() + "/mounted";
    QDir().mkpath(killedRunFolder());
    QProcess killed;
    // Its images and mount folders go below a temporary folder of its own, which only a program
    // given the same folder sweeps: no other test program that starts meanwhile takes them.
    start(killed, {"--gtest_filter=DriveLeftoversTest.*"}, {{kMountedSignal, signal}, {"TMPDIR", killedRunFolder()}});
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(signal) || killed.state() == QProcess::NotRunning; }, 180000));
    ASSERT_TRUE(QFileInfo::exists(signal)) << killed.readAll().toStdString();
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(60000));
    ASSERT_EQ(mountsOfTheKilledRun().size(), 3) << mountsOfTheKilledRun().join('\n').toStdString();
    ASSERT_EQ(loopDevicesOfTheKilledRun().size(), 3) << loopDevicesOfTheKilledRun().join('\n').toStdString();

    QProcess next;
    start(next, {"--gtest_filter=-*"}, {{"TMPDIR", killedRunFolder()}});
    ASSERT_TRUE(next.waitForFinished(180000));
    EXPECT_EQ(next.exitCode(), 0) << next.readAll().toStdString();
    EXPECT_EQ(mountsOfTheKilledRun(), QStringList()) << "no mount is left";
    // A loop device a FUSE driver had open is detached as the driver, its drive unmounted, ends.
    EXPECT_TRUE(waitUntil([&] { return loopDevicesOfTheKilledRun().isEmpty(); }, 60000))
        << loopDevicesOfTheKilledRun().join('\n').toStdString();
    QStringList images;
    for (QDirIterator it(killedRunFolder(), {"*.img"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        images << it.next();
    EXPECT_EQ(images, QStringList()) << "the images are removed";
}

}  // namespace
