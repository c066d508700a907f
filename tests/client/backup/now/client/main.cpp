// The client's Backup Now as its own process, for a test to kill (SIGKILL) while it runs: the
// Backup tab's controller with the real session driver and engine, claiming the status file as the
// client window does. The account "ann" of the daemon's fixture; the roots come from the caller's
// environment. Arguments: the backup set file and the drive's name. Says "claimed" on its standard
// output once its backup runs, and runs until it ends, then says how it ended.

#include "client/backup/now/BackupNowFakes.h"

#include "client/backup/now/BackupViewController.h"
#include "common/context/ProgramContext.h"
#include "common/files/TXSupportFileManager.h"
#include "session/SessionTestSupport.h"
#include "session/manager/RuvoBackupManager.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: backup_now_client <backup set file> <drive name>\n");
        return 2;
    }
    ProgramContext program;
    TXSupportFileManager::txFileManager().setTarnixUserName("ann");
    FakeBackupMainController main;
    main.account.setUserName("ann");
    main.account.setRuvoServerIP("10.0.0.1");
    main.account.setMEncodedKey("TXE1:key");
    main.account.setMEncodedPassword("TXE1:pw");
    main.volumeName = arguments[2];
    ScriptedAlerts alerts;
    alerts.answers = {1};  // go on with a drive that is not on USB
    FakeBackupView view;
    BackupViewController controller(
        main, alerts, RuvoBackupManager::factory(fastTimings()),
        BackupViewController::Timings{std::chrono::milliseconds(1), {std::chrono::milliseconds(10)}});
    controller.setView(&view);
    controller.BackupSetSavedAtPath(arguments[1]);

    controller.backupNow();
    if (!controller.isBackupRunning()) {
        std::printf("refused: %s\n", qPrintable(alerts.texts().join(QLatin1Char('\n'))));
        return 1;
    }
    std::printf("claimed\n");
    std::fflush(stdout);
    QObject::connect(&controller, &BackupViewController::backupRunningChanged, &app, [&app](bool running) {
        if (!running)
            app.quit();
    });
    const int status = app.exec();
    std::printf("ended\n");
    return status;
}
