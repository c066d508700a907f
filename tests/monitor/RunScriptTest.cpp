// scripts/run leaves the sandbox's tray monitor, backup daemon and web service
// running when the client ends; its stop word, or quitting the monitor, ends
// them, and no program of another sandbox.

#include "support/EventLoopWait.h"
#include "support/TimeBound.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

const QStringList kPrograms = {"TarnixVidezudMonitor", "txdaemon", "txwebservice"};

// The programs of this user that carry a sandbox's mark, by program name; an
// ended process not yet reaped counts as gone.
QMap<QString, QList<qint64>> programsOf(const QString &sandbox)
{
    QMap<QString, QList<qint64>> found;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QString program = QFileInfo(QFileInfo("/proc/" + entry + "/exe").symLinkTarget()).fileName();
        if (!kPrograms.contains(program))
            continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly) || stat.readAll().split(')').last().trimmed().startsWith('Z'))
            continue;
        QFile environment("/proc/" + entry + "/environ");
        if (environment.open(QIODevice::ReadOnly) &&
            environment.readAll().split('\0').contains(("TX_RUN_SANDBOX=" + sandbox).toUtf8()))
            found[program] << pid;
    }
    return found;
}

class RunScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mFolder.isValid());
        mSandbox = QDir(mFolder.path()).canonicalPath() + "/sandbox";
        mOther = QDir(mFolder.path()).canonicalPath() + "/other";
    }

    void TearDown() override
    {
        for (const QString &sandbox : {mSandbox, mOther})
            for (const QList<qint64> &pids : programsOf(sandbox))
                for (const qint64 pid : pids)
                    ::kill(pid_t(pid), SIGKILL);
    }

    // scripts/run's start in a sandbox, with a client that ends at once.
    void runSandbox(const QString &sandbox)
    {
        const QString script = QStringLiteral(R"SH(set -euo pipefail
source "$TX_SOURCE_DIR/scripts/lib/sandbox.sh"
TX_WEBSERVICE_PORT=0 run_sandbox "$1" "$(dirname "$TX_BIN_DIR")" true
)SH");
        QProcess bash;
        bash.start("bash", {"-c", script, "run", sandbox});
        ASSERT_TRUE(bash.waitForFinished(int(timeBound(60000))));
        ASSERT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
        EXPECT_TRUE(bash.readAllStandardOutput().contains("scripts/run stop"));
    }

    bool runsAll(const QString &sandbox) { return programsOf(sandbox).size() == kPrograms.size(); }

    QTemporaryDir mFolder;
    QString mSandbox;
    QString mOther;
};

TEST_F(RunScriptTest, TheSandboxRunsOnAfterTheClientAndEndsOnTheStopWord)
{
    runSandbox(mOther);
    runSandbox(mSandbox);
    ASSERT_TRUE(waitUntil([this] { return runsAll(mSandbox); }, 30000))
        << programsOf(mSandbox).keys().join(", ").toStdString();
    QThread::msleep(200);
    EXPECT_TRUE(runsAll(mSandbox)) << "the monitor, the daemon and the web service outlive the client";
    EXPECT_EQ(programsOf(mSandbox).value("txdaemon").size(), 2) << "a daemon for each brand's schedules";

    // Run again while they run: the client starts beside them, nothing else does.
    const auto before = programsOf(mSandbox);
    runSandbox(mSandbox);
    EXPECT_EQ(programsOf(mSandbox), before);

    QProcess stop;
    stop.start("bash", {qEnvironmentVariable("TX_SOURCE_DIR") + "/scripts/run", "stop", mSandbox});
    ASSERT_TRUE(stop.waitForFinished(int(timeBound(60000))));
    EXPECT_EQ(stop.exitCode(), 0) << stop.readAllStandardError().toStdString();
    EXPECT_TRUE(programsOf(mSandbox).isEmpty()) << "the stop word ends all three before it returns";
    EXPECT_TRUE(runsAll(mOther)) << "another sandbox runs on";
}

// A daemon of the sandbox died (killed, say) while the monitor runs on: the next run starts that
// daemon again, of its brand, and leaves what runs as it is.
TEST_F(RunScriptTest, ARunAfterADaemonDiedStartsWhatIsMissingAndNothingElse)
{
    runSandbox(mSandbox);
    ASSERT_TRUE(
        waitUntil([this] { return runsAll(mSandbox) && programsOf(mSandbox).value("txdaemon").size() == 2; }, 30000))
        << programsOf(mSandbox).keys().join(", ").toStdString();
    const auto before = programsOf(mSandbox);
    const qint64 killed = before.value("txdaemon").first();
    ::kill(pid_t(killed), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return programsOf(mSandbox).value("txdaemon").size() == 1; }, 30000));

    runSandbox(mSandbox);
    const auto after = programsOf(mSandbox);
    EXPECT_EQ(after.value("txdaemon").size(), 2) << "a daemon for each brand's schedules again";
    EXPECT_FALSE(after.value("txdaemon").contains(killed));
    for (const qint64 daemon : before.value("txdaemon")) {
        if (daemon != killed) {
            EXPECT_TRUE(after.value("txdaemon").contains(daemon)) << "the other brand's daemon runs on";
        }
    }
    EXPECT_EQ(after.value("TarnixVidezudMonitor"), before.value("TarnixVidezudMonitor"));
    EXPECT_EQ(after.value("txwebservice"), before.value("txwebservice"));
}

TEST_F(RunScriptTest, QuittingTheMonitorEndsTheDaemonAndTheWebService)
{
    runSandbox(mSandbox);
    ASSERT_TRUE(waitUntil([this] { return runsAll(mSandbox); }, 30000));
    for (const qint64 pid : programsOf(mSandbox).value("TarnixVidezudMonitor"))
        ::kill(pid_t(pid), SIGTERM);
    EXPECT_TRUE(waitUntil([this] { return programsOf(mSandbox).isEmpty(); }, 30000))
        << programsOf(mSandbox).keys().join(", ").toStdString();
}

}  // namespace
