// scripts/run starts a daemon for each brand in its sandbox and stops them when it ends.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DaemonRunScriptTest, TheScriptsDaemonsOfBothBrandsRunInItsSandboxAndEndWithIt)
{
    QTemporaryDir sandbox;
    ASSERT_TRUE(sandbox.isValid());
    const QString script = QStringLiteral(R"SH(set -euo pipefail
source "$TX_SOURCE_DIR/scripts/lib/sandbox.sh"
enter_sandbox "$1"
start_daemon "$1" "$(dirname "$TX_BIN_DIR")"
echo "${daemon_pids[@]}"
)SH");
    QProcess bash;
    // "run" becomes $0 of the inline script, and the sandbox path becomes its $1, which both
    // enter_sandbox and start_daemon receive.
    bash.start("bash", {"-c", script, "run", sandbox.path()});
    // Waits at most 30 seconds; a timeout fails the test before the exit code is read.
    ASSERT_TRUE(bash.waitForFinished(30000));
    ASSERT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
    // echo joins the daemon_pids array with spaces and ends with a newline, so the last entry
    // keeps it until trimmed below.
    const QStringList pids = QString::fromUtf8(bash.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(pids.size(), 2) << "one daemon for each brand";
    for (const QString &pid : pids)
        EXPECT_FALSE(QFileInfo::exists("/proc/" + pid.trimmed() + "/exe")) << "stopped with the script";
    for (const QString brand : {"Tarnix", "Quellon"}) {
        QFile output(sandbox.path() + "/daemon-" + brand + ".out");
        ASSERT_TRUE(output.open(QIODevice::ReadOnly)) << brand.toStdString();
        EXPECT_TRUE(output.readAll().startsWith("txdaemon running"));
        // Its files stayed inside the sandbox, in its brand's folder.
        EXPECT_TRUE(
            QFileInfo::exists(sandbox.path() + "/home/.local/share/" + brand + "Videzud/Schedules.archive.daemon.lock"))
            << brand.toStdString();
    }
}

}  // namespace
