#pragma once

#include "support/ParentProcess.h"
#include "support/TimeBound.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <csignal>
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
        if (!mProcess.waitForStarted(int(timeBound(5000))))
            return false;
        while (!mProcess.canReadLine())
            if (!mProcess.waitForReadyRead(int(timeBound(10000))))
                return false;
        return mProcess.readLine().startsWith("txdaemon running");
    }

    // SIGTERM, then the exit status.
    int stop()
    {
        mProcess.terminate();
        if (!mProcess.waitForFinished(int(timeBound(30000))))
            return -1;
        return mProcess.exitStatus() == QProcess::NormalExit ? mProcess.exitCode() : -1;
    }

    // SIGKILL to the daemon and to the engine it runs, as a crash of the user's session leaves
    // them; true once both are gone.
    bool killWithEngine()
    {
        const QList<qint64> engines = childrenOf(mProcess.processId());
        mProcess.kill();
        if (!mProcess.waitForFinished(int(timeBound(10000))))
            return false;
        for (const qint64 engine : engines) {
            ::kill(pid_t(engine), SIGKILL);
            const QDeadlineTimer deadline(timeBound(10000));
            while (QFileInfo::exists(QStringLiteral("/proc/%1/exe").arg(engine)))
                if (deadline.hasExpired())
                    return false;
                else
                    QThread::msleep(10);
        }
        return true;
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
    static QList<qint64> childrenOf(qint64 pid)
    {
        QList<qint64> children;
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 child = entry.toLongLong(&number);
            if (!number)
                continue;
            if (parentProcessOf(child) == pid)
                children << child;
        }
        return children;
    }

    QProcess mProcess;
};
