#pragma once

#include <QProcess>
#include <QStringList>

#include <string>

// The stand-in backup daemon as its own program (from TX_BIN_DIR), started and
// stopped by a test; it scans every 100 ms.
class DaemonProgram
{
public:
    ~DaemonProgram()
    {
        if (mProcess.state() != QProcess::NotRunning) {
            mProcess.kill();
            mProcess.waitForFinished(5000);
        }
    }

    bool start(const QStringList &arguments = {})
    {
        mProcess.setProgram(qEnvironmentVariable("TX_BIN_DIR") + "/txdaemon");
        mProcess.setArguments(QStringList{"--poll-ms", "100"} + arguments);
        mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mProcess.start();
        if (!mProcess.waitForStarted(5000))
            return false;
        while (!mProcess.canReadLine())
            if (!mProcess.waitForReadyRead(10000))
                return false;
        return mProcess.readLine().startsWith("txdaemon running");
    }

    // SIGTERM, then the exit status.
    int stop()
    {
        mProcess.terminate();
        if (!mProcess.waitForFinished(30000))
            return -1;
        return mProcess.exitStatus() == QProcess::NormalExit ? mProcess.exitCode() : -1;
    }

    QProcess &process() { return mProcess; }

    // For a failure message: whether the daemon still runs, or how it ended.
    std::string describe()
    {
        if (mProcess.state() != QProcess::NotRunning && !mProcess.waitForFinished(0))
            return "the daemon runs";
        return mProcess.exitStatus() == QProcess::CrashExit
                   ? "the daemon crashed"
                   : "the daemon ended with status " + std::to_string(mProcess.exitCode());
    }

private:
    QProcess mProcess;
};
