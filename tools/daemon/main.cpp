// txdaemon: the stand-in backup daemon of one user and brand. See README.md next to this file.
//
//   txdaemon [--brand Tarnix|Quellon] [--poll-ms N] [--missed-after-seconds N]

#include "daemon/BackupDaemon.h"
#include "daemon/StopSignals.h"

#include "common/context/ProgramContext.h"
#include "common/files/DirectiryCreation.h"
#include "common/logging/QLBackupProgressLogger.h"
#include "common/messaging/MessageSendingModule.h"
#include "common/scheduler/BackupDaemonLock.h"
#include "common/schedules/ScheduleArchive.h"
#include "common/texts/QLLocalizedString.h"
#include "common/utility/QLUtility.h"
#include "index/IndexHealth.h"
#include "platform/SidecarLock.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <cstdio>

namespace {

// What the index tells of itself (a damaged index) goes to the daemon's trace.
class DaemonIndexTrace : public IndexTraceLog
{
public:
    void trace(const QString &line) override { QLBackupProgressLogger::progressLogger().logDaemonTrace(line, true); }
};

QString loginName()
{
    const QString name = qEnvironmentVariable("USER");
    return name.isEmpty() ? QDir::home().dirName() : name;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs the scheduled backups of this user."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("poll-ms"), QStringLiteral("Milliseconds between two scans."), QStringLiteral("number"),
         QStringLiteral("5000")},
        {QStringLiteral("missed-after-seconds"), QStringLiteral("A job further behind than this was missed."),
         QStringLiteral("number"), QStringLiteral("120")},
        {QStringLiteral("brand"), QStringLiteral("The brand whose schedules it runs (Tarnix or Quellon)."),
         QStringLiteral("brand")},
    });
    parser.process(app);
    // The brand's texts name every file the daemon reads and writes; its name alone names no brand.
    if (parser.isSet(QStringLiteral("brand"))) {
        const QString brand = parser.value(QStringLiteral("brand"));
        if (brand != QLatin1String("Tarnix") && brand != QLatin1String("Quellon")) {
            std::fprintf(stderr, "txdaemon: no brand %s (Tarnix or Quellon)\n", qPrintable(brand));
            return 2;
        }
        qputenv("TX_BRAND", brand.toUtf8());
    }
    if (!ProgramContext::textTableReadable())
        return 1;
    ProgramContext program;
    Directiry_Creation::keepApplicationFoldersPrivate();
    DaemonIndexTrace indexTrace;
    program.setService<IndexTraceLog>(&indexTrace);

    // One daemon per user: a second one finds the lock taken and ends.
    const QString archive = ScheduleArchive::path();
    QString error;
    auto single = SidecarLock::tryAcquire(BackupDaemonLock::lockedPath(archive), &error);
    // The monitor takes the lock for a moment to learn whether a daemon runs: a second look tells.
    for (int tries = 0; !single && tries < 20; ++tries) {
        QThread::msleep(100);
        single = SidecarLock::tryAcquire(BackupDaemonLock::lockedPath(archive), &error);
    }
    if (!single) {
        std::fprintf(stderr, "txdaemon: another daemon runs for this user (%s)\n", qPrintable(error));
        return 1;
    }

    BackupDaemon::Timings timings;
    timings.poll = std::chrono::milliseconds(std::max(10, parser.value(QStringLiteral("poll-ms")).toInt()));
    timings.missedAfter =
        std::chrono::seconds(std::max(0, parser.value(QStringLiteral("missed-after-seconds")).toInt()));

    const QString machine = QLUtility::machineID();
    MessageSendingModule messenger;
    messenger.setupConnection(
        QStringLiteral("%1VidezudDaemon%2%3").arg(LocalizedText::brandFolderName(), machine, loginName()),
        MessageSendingModule::monitorName(machine, loginName()));

    BackupDaemon daemon(
        timings, [] { return QDateTime::currentDateTime(); }, &messenger);
    QObject::connect(&daemon, &BackupDaemon::stopped, &app, &QCoreApplication::quit);

    // The event loop turns the signal into an orderly stop at once (a running job ends as cancelled).
    StopSignals stopSignals;
    if (!stopSignals.install(&error)) {
        std::fprintf(stderr, "txdaemon: cannot watch for SIGTERM (%s)\n", qPrintable(error));
        return 1;
    }
    QObject::connect(&stopSignals, &StopSignals::received, &daemon, &BackupDaemon::stop, Qt::SingleShotConnection);

    daemon.start();
    std::printf("txdaemon running\n");
    std::fflush(stdout);
    const int status = app.exec();
    QLBackupProgressLogger::progressLogger().flushAll();
    return status;
}
