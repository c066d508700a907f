// Renders the monitor's tray menu, tray images and windows of the running brand to PNG
// files in a folder, for a person to look at; scripts/screenshots runs it once per brand
// under Xvfb inside a sandbox. Usage: txmonitorshots <folder>
#include "common/account/QuotaStatus.h"
#include "common/logging/OnlineLogController.h"
#include "common/logging/SessionLogsFolder.h"
#include "common/login/StoredLoginDetails.h"
#include "common/messaging/DesktopNotificationKeys.h"
#include "common/messaging/DistributedNotificationNames.h"
#include "common/messaging/IPCMessage.h"
#include "common/schedules/ScheduleArchive.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "desktop/alerts/views/AlertPaneWindowController.h"
#include "desktop/logs/SessionLogXmlFile.h"
#include "monitor/context/MonitorContext.h"
#include "monitor/prefs/ContinuousProtection.h"
#include "monitor/schedules/TarnixSchedulerController.h"
#include "monitor/views/LogFileWindow.h"
#include "monitor/views/MonitorArtwork.h"
#include "monitor/views/MonitorProgram.h"
#include "monitor/views/StatusItem.h"
#include "monitor/views/TrayHelpBalloon.h"
#include "monitor/views/drawing/ProgressView.h"
#include "monitor/views/sessionlogs/SessionLogListWindow.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/PathStandardizer.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

#include <sys/stat.h>

namespace {

void settle(int milliseconds = 150)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool save(const QString &folder, const QString &name, const QPixmap &picture)
{
    const QString path = folder + '/' + name + QStringLiteral(".png");
    if (picture.save(path)) {
        std::printf("%s\n", qPrintable(path));
        return true;
    }
    std::fprintf(stderr, "txmonitorshots: cannot save %s\n", qPrintable(path));
    return false;
}

QString key(const QString &name) { return PathStandardizer::standardizePath(QLLocalizedString(name)); }

void writeText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
}

// The demo account after a login in the client, a few of the daemon's logs, the install marker.
void writeDemoAccount()
{
    StoredLoginDetails::writeLastUserDetails(
        QVariantMap{{StoredLoginDetails::kTarnixUsername, "demo"}, {StoredLoginDetails::kUsername, "demo"}});
    QuotaStatus::storeQuotaDetails("demo", {51200, 19456});
    QuotaStatus::storePlan("demo", "Personal");
    const QString logs = key(FileKeys::kSessionLogsFolderPath);
    writeText(logs + "/Backup 12-09-2026-22-00-05",
              "Scheduled backup completed.\n1284 files considered, 84 backed up.\n");
    writeText(logs + "/Backup 12-10-2026-22-00", "Scheduled backup completed.\n");
    writeText(logs + "/Backup 12-11-2026-09-30-12", "Scheduled backup failed: the backup drive is not attached.\n");
    // Earlier nights, enough for the list to scroll; each also a record of the log viewer's day files.
    const SessionLogsFolder folder = SessionLogsFolder::fromApplicationFiles();
    for (int night = 1; night <= 14; ++night) {
        const QDateTime when = QDateTime(QDate::currentDate().addDays(-night), QTime(22, 0, 5));
        const QString log = logs + "/Backup " + when.toString("MM-dd-yyyy-HH-mm-ss");
        writeText(log, "Scheduled backup completed.\n");
        OnlineLogController::SharedOnlineLogController().setOperationStatus(night == 3 ? "Failure" : "Success");
        SessionLogXmlFile day(
            folder, [] { return QStringLiteral("demo"); }, [when] { return when; });
        day.sendSessionLogInformationWithOperation("Scheduled Backup", 1280 + night, 1200, log,
                                                   "00:03:1" + QString::number(night % 10));
    }
    writeText(key(QStringLiteral("TrayHelpMarkerFilePath")), "");
}

// The tray item's images side by side on a light and a dark bar, as a tray shows them.
QPixmap trayImages()
{
    const QStringList names = {QLLocalizedString("ApplicationIcon"), QLLocalizedString("ApplicationAlternateIcon"),
                               QStringLiteral("TarnixUpgradeMenuIcon"), QStringLiteral("TarnixPauseMenuIcon")};
    QPixmap bar(QSize(44 * names.size(), 64));
    bar.fill(Qt::white);
    QPainter painter(&bar);
    painter.fillRect(QRect(0, 32, bar.width(), 32), QColor(0x30, 0x30, 0x30));
    for (int i = 0; i < names.size(); ++i) {
        const QPixmap image = MonitorArtwork::image(names[i]);
        painter.drawPixmap(QRect(11 + 44 * i, 5, 22, 22), image);
        painter.drawPixmap(QRect(11 + 44 * i, 37, 22, 22), image);
    }
    return bar;
}

// The daemon's message after a backup, as the monitor receives it.
QVariantList notice(const QVariantMap &details)
{
    return *IPCMessage::build(details, IPCMessageType::DesktopNotification, QString(), QString());
}

// Its counts, and the account's quota and plan from the record, as the daemon tells them after a job.
QVariantMap backupNotice(const QString &logPath)
{
    using namespace DesktopNotificationKeys;
    QVariantMap details = QuotaStatus::constructDetailsforDesktopNotificationWindowForUser(
        "demo", QuotaStatus::getQuotaDetailsForUser("demo"), QuotaStatus::getPlanForUser("demo"));
    details.insert({{kSuccessCount, "84"},
                    {kSyncFileCount, "1200"},
                    {kFailureCount, "3"},
                    {kTotalCount, "1287"},
                    {kSessionLogPath, logPath},
                    {kNextScheduledItem, "Sat Dec 12 2026 10:00:00 PM"}});
    return details;
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: txmonitorshots <folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    if (!ProgramContext::textTableReadable())
        return 1;
    MonitorContext monitor;
    writeDemoAccount();
    MonitorProgram program(monitor, [](const QString &) { return false; });
    program.start();
    settle();
    bool saved = true;

    saved &= save(folder, QStringLiteral("monitor-1-tray-images"), trayImages());
    ProgressView bar;
    bar.resize(115, 12);
    bar.setProgressValue(45);
    saved &= save(folder, QStringLiteral("monitor-11-quota-bar-45"), bar.grab());
    if (TrayHelpBalloon *balloon = program.windows().trayHelp())
        saved &= save(folder, QStringLiteral("monitor-2-tray-help"), balloon->grab());

    StatusItem &item = program.windows().statusItem();
    item.menu().popup(QPoint(1200, 30));
    settle();
    saved &= save(folder, QStringLiteral("monitor-3-status-menu"), item.menu().grab());
    item.schedulerMenu().popup(QPoint(1200, 120));
    settle();
    saved &= save(folder, QStringLiteral("monitor-4-scheduler-menu"), item.schedulerMenu().grab());
    item.schedulerMenu().hide();
    item.menu().hide();
    // Without the Personal or Business plan the first brand's menu offers the account pages.
    QuotaStatus::storePlan("demo", QString());
    program.account().updateAccountItems();
    item.menu().popup(QPoint(1200, 30));
    settle();
    saved &= save(folder, QStringLiteral("monitor-3-status-menu-account-pages"), item.menu().grab());
    item.menu().hide();
    // A login whose user chose continuous protection: the item follows at the client's notice.
    ContinuousProtection(monitor.notifications()).setEnabled(QStringLiteral("demo"), true);
    monitor.notifications().postNotificationName(DistributedNotificationNames::kEnablePreferences);
    settle();
    item.menu().popup(QPoint(1200, 30));
    settle();
    saved &= save(folder, QStringLiteral("monitor-3-status-menu-at-unlock"), item.menu().grab());
    item.menu().hide();
    ContinuousProtection(monitor.notifications()).setEnabled(QStringLiteral("demo"), false);
    QuotaStatus::storePlan("demo", "Personal");
    program.account().updateAccountItems();

    program.controller().showStatusWindow();
    settle();
    saved &= save(folder, QStringLiteral("monitor-5-status-window"), program.notificationWindow().grab());

    // The notice of Backup now, which the end of its job takes away.
    program.windows().showImmediateBackupNotice(QLLocalizedString(TarnixSchedulerController::kImmediateScheduledKey));
    settle();
    if (AlertPaneWindowController *scheduled = AlertPaneWindowController::current())
        saved &= save(folder, QStringLiteral("monitor-13-immediate-backup-notice"), scheduled->window()->grab());
    program.windows().closeImmediateBackupNotice();

    const QString log = key(FileKeys::kSessionLogsFolderPath) + "/Backup 12-09-2026-22-00-05";
    program.controller().handleIPCMessage(notice(backupNotice(log)));
    settle();
    saved &= save(folder, QStringLiteral("monitor-6-notification"), program.notificationWindow().grab());

    // A job's end with the engine's notice in place of the next job: shown whole.
    QVariantMap noticed = backupNotice(log);
    noticed.insert(DesktopNotificationKeys::kStatusMessage,
                   "Other users of this computer can read, change and remove the backups on this drive "
                   "(/media/demo/STICK: it keeps no modes of its own, and is mounted so that every file "
                   "on it shows one that lets others write). Another user can also make the next job rebuild the "
                   "index or start a full backup, by a note beside the index or by renaming the backup folder");
    program.controller().handleIPCMessage(notice(noticed));
    settle();
    saved &= save(folder, QStringLiteral("monitor-6-notification-notice"), program.notificationWindow().grab());

    // The daemon's notice after its quota query failed: the quota is unknown, with no level bar.
    QVariantMap noQuota = backupNotice(log);
    noQuota.remove(DesktopNotificationKeys::kUsedQuota);
    noQuota.remove(DesktopNotificationKeys::kTotalQuota);
    program.controller().handleIPCMessage(notice(noQuota));
    settle();
    saved &= save(folder, QStringLiteral("monitor-6-notification-quota-unknown"), program.notificationWindow().grab());

    QVariantMap failed = backupNotice(log);
    failed.insert(DesktopNotificationKeys::kErrorMessage,
                  "The backup failed: the backup drive is not attached.\n\n"
                  "Attach the drive and start the backup again from the status menu.");
    failed.insert(DesktopNotificationKeys::kPercentageQuota, "100");
    program.controller().handleIPCMessage(notice(failed));
    settle();
    saved &= save(folder, QStringLiteral("monitor-7-notification-error"), program.notificationWindow().grab());
    program.notificationWindow().hide();

    // A job left In progress by a daemon that is gone (none runs here): told once at the next refresh,
    // and Show status says why no scheduled backup runs.
    TarnixScheduleItem interrupted;
    interrupted.setUsername("demo");
    interrupted.setTarnixUserName("demo");
    interrupted.setScheduleTime(QDateTime::currentDateTime());
    interrupted.setStatus(TarnixScheduleItem::InProgress);
    ScheduleArchive::write(monitor.schedules().paths().archive, {{interrupted}, {}, {}});
    program.controller().checkForTotalQuota();
    settle();
    saved &= save(folder, QStringLiteral("monitor-12-job-interrupted"), program.notificationWindow().grab());
    program.controller().showStatusWindow();
    settle();
    saved &= save(folder, QStringLiteral("monitor-12-status-daemon-stopped"), program.notificationWindow().grab());
    program.notificationWindow().hide();
    // A FIFO in the schedules file's place: Show status says that no job runs, why, and what to do.
    const QString archive = monitor.schedules().paths().archive;
    QFile::remove(archive);
    if (::mkfifo(QFile::encodeName(archive).constData(), 0600) == 0) {
        program.controller().showStatusWindow();
        settle();
        saved &=
            save(folder, QStringLiteral("monitor-12-status-schedules-unreadable"), program.notificationWindow().grab());
        program.notificationWindow().hide();
        QFile::remove(archive);
    }
    ScheduleArchive::write(archive, ScheduleArchive::Contents{});

    program.controller().viewLog();
    settle();
    saved &= save(folder, QStringLiteral("monitor-8-session-log-list"), program.windows().sessionLogList().grab());
    program.windows().sessionLogList().openSelectedSessionLogs();
    settle();
    saved &= save(folder, QStringLiteral("monitor-9-log-file"), program.windows().logFileWindow().grab());

    program.controller().viewSessionLog();
    settle(1500);
    if (QWidget *viewer = program.windows().sessionLogWindow())
        saved &= save(folder, QStringLiteral("monitor-10-session-log-viewer"), viewer->grab());
    return saved ? 0 : 1;
}
