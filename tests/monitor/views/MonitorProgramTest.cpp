// The tray program as its main() builds it: messages of the client and the
// daemon, the status menu, the quota warning and the session logs.

#include "MonitorProgramFixture.h"

#include "common/account/QuotaStatus.h"
#include "common/messaging/MessageSendingModule.h"
#include "common/schedules/ScheduleArchive.h"
#include "common/utility/QLUtility.h"
#include "monitor/app/MonitorMenuTags.h"
#include "monitor/control/ScheduledJobControl.h"
#include "monitor/notify/NotificationRules.h"
#include "monitor/views/ExcludeViewController.h"
#include "monitor/views/GeneralViewController.h"
#include "monitor/views/LogFileWindow.h"
#include "monitor/views/PreferencesWindowView.h"
#include "monitor/views/TrayHelpBalloon.h"
#include "monitor/views/notify/NotificationWindow.h"
#include "monitor/views/schedules/ScheduleWindow.h"
#include "monitor/views/sessionlogs/SessionLogListWindow.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/PathStandardizer.h"
#include "platform/ShellWord.h"
#include "support/DaemonLock.h"
#include "support/DaemonProgram.h"
#include "support/DriveImage.h"
#include "support/OtherUser.h"
#include "tools/daemon/SchedulesInPlace.h"

#include "desktop/alerts/views/AlertPaneWindowController.h"
#include "desktop/errorreport/views/SendErrorReportController.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>

#include <QPushButton>
#include <QTableWidget>
#include <csignal>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using namespace NotificationRules;

// A program of this user that talks to the monitor: the client, or the daemon.
class Peer
{
public:
    explicit Peer(const QString &ownName)
    {
        mModule.setDelegate(&mMessages);
        mModule.setupConnection(
            ownName, MessageSendingModule::monitorName(QLUtility::machineID(), MessageSendingModule::loginName()));
    }
    void send(const QVariant &payload, IPCMessageType type) { mModule.sendIPCMessage(payload, type, false); }
    int countOfType(IPCMessageType type) const
    {
        int count = 0;
        for (const QVariant &message : mMessages.messages())
            count += IPCMessage::typeOf(message.toList()) == type;
        return count;
    }

private:
    IPCMessageRecorder mMessages;
    MessageSendingModule mModule;
};

class MonitorProgramTest : public MonitorProgramFixture
{
protected:
    static QString clientName()
    {
        return MessageSendingModule::clientName(QLUtility::machineID(), MessageSendingModule::loginName());
    }
    static QString daemonName()
    {
        return "TarnixVidezudDaemon" + QLUtility::machineID() + MessageSendingModule::loginName();
    }
    NotificationWindow &notification() { return mProgram->notificationWindow(); }
    // The backup daemon of this user, polling its requests every 100 ms.
    static bool startDaemon(QProcess &daemon)
    {
        daemon.setProgram(qEnvironmentVariable("TX_BIN_DIR") + "/txdaemon");
        daemon.setArguments({"--poll-ms", "100"});
        daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        daemon.start();
        return daemon.waitForStarted(5000);
    }
};

TEST_F(MonitorProgramTest, TheClientsHelloIsAnsweredOnce)
{
    Peer client(clientName());
    startMonitor();
    ASSERT_TRUE(pumpUntil([&] { return client.countOfType(IPCMessageType::Hello) == 1; }))
        << "the monitor greets the client at its start";

    client.send(QString(), IPCMessageType::Hello);
    ASSERT_TRUE(pumpUntil([&] { return client.countOfType(IPCMessageType::HelloAnswer) == 1; }));
    pumpFor(500);
    EXPECT_EQ(client.countOfType(IPCMessageType::HelloAnswer), 1);
    EXPECT_EQ(client.countOfType(IPCMessageType::Hello), 1)
        << "a hello is answered with another type, never with a hello";
}

TEST_F(MonitorProgramTest, DaemonMessagesReachTheWindowsAndNeverRunCommands)
{
    const QString sessionLog =
        PathStandardizer::standardizePath(QLLocalizedString("SessionLogsFolderPath")) + "/Backup 01-02-2013-10-15-30";
    writeText(sessionLog, "Scheduled backup completed");
    startMonitor();
    Peer daemon(daemonName());

    const QString witness = root() + "/ran";
    daemon.send("touch " + witness, IPCMessageType::ShellCommand);
    daemon.send("touch " + witness, IPCMessageType::ShellCommandOther);
    daemon.send("Start", IPCMessageType::ClientRunState);
    daemon.send("Scheduled backup is in progress", IPCMessageType::ToolTip);
    daemon.send(QVariantMap{{kUsername, "ann"},
                            {kSuccessCount, "5"},
                            {kSyncFileCount, "1"},
                            {kFailureCount, "2"},
                            {kTotalCount, "8"},
                            {kUsedQuota, "1.5 GB"},
                            {kTotalQuota, "2 GB"},
                            {kPercentageQuota, "75"},
                            {kAccountType, "Personal"},
                            {kSessionLogPath, sessionLog}},
                IPCMessageType::DesktopNotification);
    ASSERT_TRUE(pumpUntil([&] { return notification().isVisible(); }));
    EXPECT_EQ(notification().userText(), "ann");
    EXPECT_EQ(notification().countText(kSuccessCount), "5 files");
    EXPECT_EQ(notification().countText(kSyncFileCount), "1 files");
    EXPECT_EQ(notification().countText(kFailureCount), "2 files");
    EXPECT_EQ(notification().countText(kTotalCount), "8 files");
    EXPECT_TRUE(notification().isFailureRowVisible());
    EXPECT_TRUE(notification().isCountBlockVisible());
    EXPECT_FALSE(notification().isUpgradeBlockVisible());
    EXPECT_EQ(notification().quotaText(), "1.5 GB out of 2 GB");
    EXPECT_EQ(notification().levelPercentage(), 75);
    EXPECT_TRUE(mProgram->controller().isOperationInProgress());
    EXPECT_EQ(mProgram->windows().statusItem().toolTip(), "Scheduled backup is in progress");
    EXPECT_FALSE(QFile::exists(witness)) << "a received text is never run";
    // On screen, at its top right.
    const QRect available = notification().availableGeometry();
    EXPECT_TRUE(available.contains(notification().geometry())) << "on the usable area";

    // The window's View Log shows the daemon's log of that backup.
    notification().findChild<QPushButton *>("viewLog")->click();
    LogFileWindow &log = mProgram->windows().logFileWindow();
    EXPECT_TRUE(log.isVisible());
    EXPECT_EQ(log.text(), "Scheduled backup completed");

    daemon.send("Terminate", IPCMessageType::ClientRunState);
    ASSERT_TRUE(pumpUntil([&] { return !mProgram->controller().isOperationInProgress(); }));
}

TEST_F(MonitorProgramTest, BackupNowFromTheMenuIsBackedUpByTheDaemon)
{
    startMonitor();
    menuItem("Backup now")->trigger();
    EXPECT_EQ(store().schedulerState(), "2") << "the request the daemon takes";
    const auto records = store().tarnixSchedulerDetailsForAllUsers().value_or(QList<TarnixScheduleItem>());
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].frequency(), 0);
    EXPECT_EQ(records[0].processReferenceFile(), backupSet());

    QProcess daemon;
    ASSERT_TRUE(startDaemon(daemon));

    ASSERT_TRUE(pumpUntil([&] { return statusOf(records[0]) == TarnixScheduleItem::Completed; }, 60000))
        << "status " << statusOf(records[0]);
    expectDriveHoldsTree();
    // The daemon's notice of the finished backup shows.
    ASSERT_TRUE(pumpUntil([&] { return notification().isVisible(); }));
    EXPECT_EQ(notification().countText(kSuccessCount), QString("%1 files").arg(treeFiles().size()));
    EXPECT_FALSE(mProgram->controller().lastNotifiedSessionLog().isEmpty());

    daemon.terminate();
    EXPECT_TRUE(daemon.waitForFinished(30000));
}

// The texts of each window of the program as it comes up, in order.
class ShownWindows : public QObject
{
public:
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    QStringList texts;

    // The texts of the windows on screen now.
    static QStringList visible()
    {
        QStringList shown;
        for (const QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible())
                shown << textOf(window);
        return shown;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            texts << textOf(static_cast<QWidget *>(watched));
        return false;
    }

private:
    static QString textOf(const QWidget *window)
    {
        QStringList labels;
        for (const QLabel *label : window->findChildren<QLabel *>())
            if (label->isVisibleTo(window) && !label->text().isEmpty())
                labels << label->text();
        return labels.join(" | ");
    }
};

// The tray's Backup now on a drive the daemon refuses (missing, one whose driver cannot keep files, a user
// folder another user made): the user is told that the backup is scheduled, then, in its place, that it
// failed and why; once the failure shows, nothing on screen says that it is about to begin. Each next
// Backup now is taken again.
TEST_F(MonitorProgramTest, BackupNowOnARefusedDriveIsToldScheduledThenFailedAndWhy)
{
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    startMonitor();
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    const QString scheduled = QLLocalizedString(TarnixSchedulerController::kImmediateScheduledKey);
    const auto backupNowIsToldFailed = [&](const QString &why) {
        notification().hide();
        const ShownWindows shown;
        menuItem("Backup now")->trigger();
        ASSERT_TRUE(pumpUntil([&] { return notification().isVisible(); }, 60000)) << daemon.describe();
        ASSERT_EQ(shown.texts.size(), 2) << shown.texts.join('\n').toStdString();
        EXPECT_TRUE(shown.texts[0].contains(scheduled)) << shown.texts[0].toStdString();
        const QString failed = notification().nextJobText();
        EXPECT_TRUE(failed.startsWith("The backup failed: ") && failed.contains(why)) << failed.toStdString();
        EXPECT_TRUE(shown.texts[1].contains(failed)) << shown.texts[1].toStdString();
        EXPECT_TRUE(ShownWindows::visible().filter(scheduled).isEmpty())
            << ShownWindows::visible().join('\n').toStdString();
    };

    ASSERT_TRUE(QDir(drive()).removeRecursively());
    ASSERT_NO_FATAL_FAILURE(backupNowIsToldFailed("is not attached"));
    {
        const DriveImage image(DriveImage::FileSystem::Fat32, drive(),
                               DriveImage::userDriveOptions(DriveImage::FileSystem::Fat32));
        ASSERT_TRUE(image.isMounted()) << qPrintable(image.reason());
        ASSERT_NO_FATAL_FAILURE(backupNowIsToldFailed("cannot keep backups"));
    }
    const QString brand = drive() + "/TarnixVidezud";
    ASSERT_TRUE(QDir().mkpath(brand));
    ASSERT_EQ(::chmod(QFile::encodeName(brand).constData(), 01777), 0);
    OtherUser::openPathTo(brand);
    ASSERT_EQ(OtherUser::run({"mkdir", "-m", "0755", brand + "/ann"}), 0);
    ASSERT_NO_FATAL_FAILURE(backupNowIsToldFailed(brand + "/ann belongs to another user"));
    EXPECT_EQ(daemon.stop(), 0);
}

TEST_F(MonitorProgramTest, BackupNowTwiceAsksToWait)
{
    startMonitor();
    menuItem("Backup now")->trigger();
    menuItem("Backup now")->trigger();
    EXPECT_EQ(store().tarnixSchedulerDetailsForAllUsers().value_or(QList<TarnixScheduleItem>()).size(), 1);
    EXPECT_EQ(store().schedulerState(), "2");
}

TEST_F(MonitorProgramTest, UsedUpQuotaBlinksAndRecoveryStopsIt)
{
    const QString quota = QDir::cleanPath(PathTemplate::fillTemplate(QLLocalizedString("UserDetailsPath"), {"ann"}));
    writePlist(quota, QVariantMap{{"TOTALQUOTASIZE", 100.0}, {"USEDQUOTASIZE", 89.6}});
    MonitorTimings timings;
    timings.blink = std::chrono::milliseconds(20);
    startMonitor(timings);
    StatusItem &item = mProgram->windows().statusItem();
    ASSERT_TRUE(mProgram->controller().isBlinking());
    EXPECT_TRUE(pumpUntil([&] { return item.image() == "TarnixUpgradeMenuIcon"; }));
    EXPECT_TRUE(pumpUntil([&] { return item.image() == "Portable_tray1"; }));
    EXPECT_TRUE(item.toolTip().startsWith("You have exceeded the allocated quota limit"));

    // A login in the client resets the tray item; the next refresh warns again.
    mContext->notifications().postNotificationName("TarnixPortableEnablePreferencesNotification");
    ASSERT_TRUE(pumpUntil([&] { return !mProgram->controller().isBlinking(); }));
    EXPECT_EQ(item.image(), "Portable_tray1");
    mProgram->controller().checkForTotalQuota();
    EXPECT_TRUE(mProgram->controller().isBlinking());

    writePlist(quota, QVariantMap{{"TOTALQUOTASIZE", 100.0}, {"USEDQUOTASIZE", 89.4}});
    emit item.menu().aboutToShow();  // opening the menu refreshes it
    EXPECT_FALSE(mProgram->controller().isBlinking());
    pumpFor(100);
    EXPECT_EQ(item.image(), "Portable_tray1");
    EXPECT_EQ(item.toolTip(), "You have no scheduled jobs");
}

// Where the daemon and the monitor meet on the quota record: the daemon's quota run after a
// job stores what the engine measured, and the monitor's next refresh reads it and warns.
TEST_F(MonitorProgramTest, TheQuotaTheDaemonStoresAfterAJobIsWhatTheTrayWarnsOf)
{
    ASSERT_TRUE(QuotaStatus::storeQuotaDetails("ann", {5120, 1}));  // the client's figures at the login
    storeStorageServerLogin("TXE1:pw", "TXE1:key");
    // The engine measures an account of 10 MB: with this job's files stored, 10 MB or less remain.
    ASSERT_TRUE(PropertyList::write(
        scenarioFile(),
        QVariantMap{{"accountSize", 10 * 1024 * 1024}, {"password", "TXE1:pw"}, {"privateKey", "TXE1:key"}}));
    qputenv("TXRUVO_SCENARIO", scenarioFile().toUtf8());
    startMonitor();
    ASSERT_FALSE(mProgram->controller().isBlinking());

    menuItem("Backup now")->trigger();
    QProcess daemon;
    ASSERT_TRUE(startDaemon(daemon));
    // The daemon tells the job's end once its quota run has stored the figures.
    ASSERT_TRUE(pumpUntil([&] { return notification().isVisible(); }, 60000));
    EXPECT_TRUE(notification().quotaText().endsWith(" out of 10 MB")) << notification().quotaText().toStdString();
    const std::optional<QuotaStatus::Quota> stored = QuotaStatus::readQuota("ann");
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->totalMB, 10);

    StatusItem &item = mProgram->windows().statusItem();
    emit item.menu().aboutToShow();  // opening the menu refreshes it
    EXPECT_TRUE(mProgram->controller().isBlinking());
    EXPECT_TRUE(item.toolTip().startsWith("You have exceeded the allocated quota limit"))
        << item.toolTip().toStdString();

    daemon.terminate();
    EXPECT_TRUE(daemon.waitForFinished(30000));
}

TEST_F(MonitorProgramTest, ViewLogListsTheDaemonsLogsNewestFirst)
{
    const QString folder = PathStandardizer::standardizePath(QLLocalizedString("SessionLogsFolderPath"));
    writeText(folder + "/Backup 01-02-2013-10-15-30", "second of January");
    writeText(folder + "/Backup 01-03-2013-09-05", "third of January");
    writeText(folder + "/.DS_Store", "x");
    QDir().mkpath(folder + "/LOGXML");
    startMonitor();

    menuItem("View Log")->trigger();
    SessionLogListWindow &list = mProgram->windows().sessionLogList();
    ASSERT_TRUE(list.isVisible());
    ASSERT_EQ(list.table()->rowCount(), 2);
    list.openSelectedSessionLogs();  // the first row is selected
    EXPECT_EQ(mProgram->windows().logFileWindow().text(), "third of January");

    menuItem("Session logs")->trigger();
    ASSERT_NE(mProgram->windows().sessionLogWindow(), nullptr);
    EXPECT_TRUE(mProgram->windows().sessionLogWindow()->isVisible());
}

TEST_F(MonitorProgramTest, SchedulerItemsWriteTheControlFiles)
{
    const QString status = QLLocalizedString("SchedulerStatus");
    writeText(status, "0");
    startMonitor();
    QAction *disable = menuItem(MonitorMenuTags::kDisableAllSchedules);
    EXPECT_EQ(disable->text(), "Enable all scheduled jobs") << "read at start";
    disable->trigger();
    EXPECT_EQ(readText(status), "1");
    disable->trigger();
    EXPECT_EQ(readText(status), "0");

    QAction *pause = menuItem(MonitorMenuTags::kPauseResume);
    EXPECT_FALSE(pause->isEnabled()) << "no scheduled job runs";
    EXPECT_FALSE(menuItem(MonitorMenuTags::kStopScheduledJob)->isEnabled());
    pause->trigger();  // a disabled item does nothing
    EXPECT_EQ(pause->text(), "Pause the scheduled job");
    mProgram->controller().pauseResume(MonitorMenuTags::kPauseResume);
    EXPECT_EQ(pause->text(), "Resume the scheduled job");
    EXPECT_EQ(mProgram->windows().statusItem().image(), "TarnixPauseMenuIcon");
    mProgram->controller().pauseResume(MonitorMenuTags::kDisableAllSchedules);  // another tag changes nothing
    EXPECT_EQ(pause->text(), "Resume the scheduled job");

    // A monitor started during the pause offers to resume.
    mProgram.reset();
    mContext.reset();
    startMonitor();
    EXPECT_EQ(menuItem(MonitorMenuTags::kPauseResume)->text(), "Resume the scheduled job");
}

TEST_F(MonitorProgramTest, LaunchWordAndTrayHelpActOnceAtStart)
{
    const QString launch = PathStandardizer::standardizePath(QLLocalizedString("MonitorLaunchFilePath"));
    const QString marker = PathStandardizer::standardizePath(QLLocalizedString("TrayHelpMarkerFilePath"));
    writeText(launch, "ViewExclude");
    writeText(marker, "");
    startMonitor();
    EXPECT_EQ(mProgram->controller().launchFileAction(), MonitorLaunchWord::Action::OpenExclusionPreferences);
    EXPECT_FALSE(QFile::exists(launch));
    ASSERT_NE(mProgram->windows().preferences(), nullptr);
    EXPECT_TRUE(mProgram->windows().preferences()->isVisible());
    EXPECT_TRUE(mProgram->windows().preferences()->excludePane()->isVisible());
    ASSERT_NE(mProgram->windows().trayHelp(), nullptr);
    EXPECT_TRUE(mProgram->windows().trayHelp()->isVisible());
    EXPECT_FALSE(QFile::exists(marker));
}

TEST_F(MonitorProgramTest, ErrorReportWordOpensTheReportOnly)
{
    writeText(PathStandardizer::standardizePath(QLLocalizedString("MonitorLaunchFilePath")), "sendErrorReport");
    startMonitor();
    ASSERT_NE(mProgram->windows().errorReport(), nullptr);
    EXPECT_TRUE(mProgram->windows().errorReport()->sendErrorReportWindow()->isVisible());
    EXPECT_EQ(mProgram->windows().errorReport()->quellonUserNameField()->text(), "ann");

    mProgram->windows().errorReport()->sendErrorReportWindow()->hide();
    menuItem("Send error report...")->trigger();
    EXPECT_TRUE(mProgram->windows().errorReport()->sendErrorReportWindow()->isVisible());
}

// The word the client leaves when it starts the monitor from its account menu, through the one module
// both use: the preferences open locked, though ann is logged in.
TEST_F(MonitorProgramTest, TheClientsLockedPreferencesWordOpensThemLocked)
{
    ASSERT_TRUE(MonitorLaunchWord::leave(MonitorLaunchWord::kDisablePreferencesWord));
    startMonitor();
    EXPECT_EQ(mProgram->controller().launchFileAction(), MonitorLaunchWord::Action::LockAndOpenPreferences);
    EXPECT_FALSE(QFile::exists(MonitorLaunchWord::path())) << "taken once";
    ASSERT_NE(mProgram->windows().preferences(), nullptr);
    EXPECT_TRUE(mProgram->windows().preferences()->isVisible());
    EXPECT_FALSE(mProgram->windows().preferences()->sidebar()->isEnabled());
}

TEST_F(MonitorProgramTest, ManageSchedulesOpensTheScheduleWindow)
{
    startMonitor();
    EXPECT_EQ(mProgram->windows().scheduleWindow(), nullptr);
    menuItem("Manage schedules...")->trigger();
    ASSERT_NE(mProgram->windows().scheduleWindow(), nullptr);
    EXPECT_TRUE(mProgram->windows().scheduleWindow()->isVisible());
}

TEST_F(MonitorProgramTest, PreferencesOpenOnTheGeneralPane)
{
    startMonitor();
    EXPECT_EQ(mProgram->windows().preferences(), nullptr);
    menuItem("Preferences...")->trigger();
    ASSERT_NE(mProgram->windows().preferences(), nullptr);
    EXPECT_TRUE(mProgram->windows().preferences()->isVisible());
    EXPECT_TRUE(mProgram->windows().preferences()->generalPane()->isVisible());
}

TEST_F(MonitorProgramTest, NoMarkerNoTrayHelp)
{
    startMonitor();
    EXPECT_EQ(mProgram->windows().trayHelp(), nullptr);
    EXPECT_EQ(mProgram->controller().launchFileAction(), MonitorLaunchWord::Action::None);
}

// The text of the newest alert window.
QString alertText()
{
    AlertPaneWindowController *alert = AlertPaneWindowController::current();
    if (!alert)
        return {};
    QStringList texts;
    for (const QLabel *label : alert->window()->findChildren<QLabel *>())
        texts << label->text();
    return texts.join('\n');
}

TEST_F(MonitorProgramTest, StatusWindowSummarisesTheAccount)
{
    writePlist(QDir::cleanPath(PathTemplate::fillTemplate(QLLocalizedString("UserDetailsPath"), {"ann"})),
               QVariantMap{{"TOTALQUOTASIZE", 1000.0}, {"USEDQUOTASIZE", 250.0}});
    startMonitor();
    menuItem("Show status")->trigger();
    ASSERT_TRUE(notification().isVisible());
    EXPECT_FALSE(notification().isCountBlockVisible()) << "no counts on request";
    EXPECT_EQ(notification().levelPercentage(), 25);
    EXPECT_TRUE(notification().isLevelVisible());
    EXPECT_TRUE(notification().quotaText().contains(" out of ")) << notification().quotaText().toStdString();
    EXPECT_EQ(notification().nextJobText(), "You have no scheduled jobs");
    EXPECT_EQ(notification().userText(), "ann");

    Peer daemon(daemonName());
    const auto daemonLock = holdDaemonLock(store().paths().archive);  // the daemon that tells its job runs
    daemon.send("Start", IPCMessageType::ClientRunState);
    ASSERT_TRUE(pumpUntil([&] { return mProgram->controller().isOperationInProgress(); }));
    menuItem("Show status")->trigger();
    EXPECT_EQ(notification().nextJobText(), "Scheduled backup is in progress");
}

// Schedules that cannot be read run no job: Show status says so and what to do, as the tool tip does, never
// that there are no jobs; once the file is whole the next job is told again.
TEST_F(MonitorProgramTest, StatusWindowTellsSchedulesThatCannotBeRead)
{
    const auto daemonLock = holdDaemonLock(store().paths().archive);
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, QDateTime::currentDateTime().addDays(1));
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    const QString archive = store().paths().archive;
    const QString whole = root() + "/whole-schedules";
    ASSERT_TRUE(QFile::copy(archive, whole));
    startMonitor();
    for (const SchedulesInPlace &thing : thingsInTheSchedulesPlace()) {
        SCOPED_TRACE(thing.name);
        ASSERT_TRUE(QFile::remove(archive));
        ASSERT_TRUE(thing.make(archive, whole));
        menuItem("Show status")->trigger();
        const QString told = notification().nextJobText();
        EXPECT_TRUE(told.startsWith("The schedules file cannot be read, so your scheduled backups do not run"))
            << told.toStdString();
        EXPECT_TRUE(told.contains(thing.told)) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("move it aside (mv %1 %2)")
                                      .arg(ShellWord::quoted(archive), ShellWord::quoted(archive + ".old"))))
            << told.toStdString();
        ASSERT_TRUE(QFile::remove(archive));
        ASSERT_TRUE(QFile::copy(whole, archive));
    }
    menuItem("Show status")->trigger();
    EXPECT_EQ(notification().nextJobText(), "Your next scheduled backup will start on " + daily.scheduleTimeString());
}

TEST_F(MonitorProgramTest, StatusWithADamagedQuotaRecordSaysTheQuotaIsUnknown)
{
    const QString record = QDir::cleanPath(PathTemplate::fillTemplate(QLLocalizedString("UserDetailsPath"), {"ann"}));
    writeText(record, "<plist><dict><key>TOTALQUOTASIZE");
    startMonitor();
    menuItem("Show status")->trigger();
    ASSERT_TRUE(notification().isVisible());
    EXPECT_EQ(notification().quotaText(), "Quota unknown");
    EXPECT_FALSE(notification().isLevelVisible()) << "no level for an unknown quota";
    EXPECT_EQ(readText(record), "<plist><dict><key>TOTALQUOTASIZE") << "the damaged record is left as it is";
}

// A cut backup set or Time Machine list: the menu's Backup now says which file and what to do,
// stores no job and leaves the file as it is.
TEST_F(MonitorProgramTest, BackupNowOverACutSelectionFileTellsWhyAndStoresNothing)
{
    const QByteArray cut = "<?xml version=\"1.0\"?><plist><array><string>/home";
    const QString list =
        QDir::cleanPath(PathTemplate::fillTemplate(QLLocalizedString("TimeMachineBackupReferencePath"), {"ann"}));
    const struct
    {
        QString file;
        QString told;
    } cases[] = {{backupSet(), "The backup set cannot be read: "}, {list, "The Time Machine list cannot be read: "}};
    startMonitor();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        writeText(backupSet(), "<?xml version=\"1.0\"?><plist><array><string>/home/ann</string></array></plist>");
        writeText(c.file, cut);
        menuItem("Backup now")->trigger();
        EXPECT_TRUE(alertText().contains(c.told + c.file)) << alertText().toStdString();
        EXPECT_TRUE(alertText().contains("move it away")) << alertText().toStdString();
        EXPECT_TRUE(store().tarnixSchedulerDetailsForAllUsers().value_or(QList<TarnixScheduleItem>()).isEmpty());
        EXPECT_NE(store().schedulerState(), "2") << "no request for the daemon";
        EXPECT_EQ(readText(c.file), cut);
        QFile::remove(c.file);
    }
}

TEST_F(MonitorProgramTest, ShowProgressWithNothingRunningSaysSo)
{
    startMonitor();
    menuItem("Show progress")->trigger();
    EXPECT_TRUE(alertText().contains("No backup operation is in progress")) << alertText().toStdString();
    EXPECT_FALSE(QFile::exists(QLLocalizedString("SchedulerProgress")));
}

TEST_F(MonitorProgramTest, StopFromTheSubmenuAsksThenStopsTheRunningJob)
{
    TarnixScheduleItem running = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    running.setStatus(TarnixScheduleItem::InProgress);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(running).saved());
    const auto daemon = holdDaemonLock(store().paths().archive);  // as the daemon running it holds it
    startMonitor();
    QAction *stop = menuItem(MonitorMenuTags::kStopScheduledJob);
    ASSERT_TRUE(stop->isEnabled()) << "a scheduled job runs";
    EXPECT_TRUE(menuItem(MonitorMenuTags::kPauseResume)->isEnabled());

    QTimer::singleShot(0, [] { AlertPaneWindowController::current()->cancelButton()->click(); });
    stop->trigger();
    EXPECT_NE(store().schedulerState(), "3") << "Cancel stops nothing";

    QTimer::singleShot(0, [] { AlertPaneWindowController::current()->okButton()->click(); });
    stop->trigger();
    EXPECT_EQ(store().schedulerState(), "3");
}

// The job ends on its own while the tray's question is open: the question closes with it,
// and no stop is left for the next job.
TEST_F(MonitorProgramTest, StopQuestionClosesWhenTheJobEndsMeanwhile)
{
    TarnixScheduleItem running = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    running.setStatus(TarnixScheduleItem::InProgress);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(running).saved());
    const auto daemon = holdDaemonLock(store().paths().archive);
    startMonitor();
    bool asked = false;
    QTimer::singleShot(0, [&] {
        asked = AlertPaneWindowController::current() && AlertPaneWindowController::current()->window()->isVisible();
        // The daemon writes the job's end, as it does when the job ends.
        auto contents = ScheduleArchive::read(store().paths().archive);
        ASSERT_TRUE(contents);
        contents->records[0].setStatus(TarnixScheduleItem::Completed);
        ASSERT_TRUE(ScheduleArchive::write(store().paths().archive, *contents));
    });
    // Were the question never to close, this answers it after a minute, and the test fails.
    bool answeredByTheTest = false;
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [&] {
        answeredByTheTest = true;
        AlertPaneWindowController::current()->okButton()->click();
    });
    safety.start(60000);
    menuItem(MonitorMenuTags::kStopScheduledJob)->trigger();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(answeredByTheTest) << "the question stayed open after the job ended";
    EXPECT_NE(store().schedulerState(), "3");
}

// The real daemon killed (SIGKILL, with its engine) during a job runs nothing more. Without a
// restart of the monitor, the job is told as interrupted, the user is told once why no scheduled
// backup runs and what to do, and the schedule editor and Backup now are free again; a daemon
// started again runs the interrupted job, and the tray no longer says that backups are stopped.
TEST_F(MonitorProgramTest, ADaemonKilledDuringAJobFreesTheEditorAndBackupNowAndSaysWhy)
{
    const QString hold = holdEngineAfterFiles(1);
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, QDateTime::currentDateTime().addDays(1));
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    MonitorTimings timings;
    timings.statusRefresh = std::chrono::milliseconds(100);
    startMonitor(timings);
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(pumpUntil([&] { return QFileInfo::exists(hold + ".reached"); }, 30000)) << daemon.describe();
    ASSERT_TRUE(pumpUntil([&] { return mProgram->controller().isOperationInProgress(); }));

    menuItem("Manage schedules...")->trigger();
    ScheduleWindow *window = mProgram->windows().scheduleWindow();
    ASSERT_NE(window, nullptr);
    const auto statusShown = [window](const TarnixScheduleItem &item) {
        window->ReloadSchedules();
        for (int row = 0; row < window->table()->rowCount(); ++row)
            if (window->table()->item(row, 0)->data(Qt::UserRole).toString() == item.identityKey())
                return window->table()->item(row, 3)->text();
        return QString();
    };
    const QString stopped = QLLocalizedString(TarnixSchedulerController::kDaemonStoppedKey);
    ASSERT_TRUE(stopped.contains("/txdaemon --brand Tarnix")) << "the brand's text says what to do";

    // While the job runs, it holds the editor and Backup now.
    EXPECT_EQ(statusShown(once), "In progress");
    window->selectRecord(once.identityKey());
    EXPECT_FALSE(window->panelMissedBox()->isEnabled());
    EXPECT_EQ(window->noteText()->text(), SchedulePanelRules::kInProgressNote);
    menuItem("Backup now")->trigger();
    EXPECT_TRUE(alertText().contains(ScheduledJobControl::kJobRunsText)) << alertText().toStdString();

    ASSERT_TRUE(daemon.killWithEngine());

    // Told once, at the next refresh, in the tray's notice; the tray's tip says it while it lasts.
    ASSERT_TRUE(pumpUntil([&] { return notification().isVisible(); }));
    EXPECT_EQ(notification().nextJobText(), "The scheduled backup of ann was interrupted. " + stopped);
    EXPECT_FALSE(mProgram->controller().isOperationInProgress());
    ASSERT_TRUE(pumpUntil([&] { return mProgram->windows().statusItem().toolTip() == stopped; }));
    notification().hide();
    pumpFor(500);
    EXPECT_FALSE(notification().isVisible()) << "told once, not at every refresh";
    EXPECT_FALSE(menuItem(MonitorMenuTags::kStopScheduledJob)->isEnabled()) << "nothing runs to be stopped";

    // The schedule window tells the record as interrupted and why, and its changes are saved.
    EXPECT_EQ(statusShown(once), "Interrupted");
    EXPECT_TRUE(window->stoppedNote()->isVisibleTo(window));
    EXPECT_EQ(window->stoppedNote()->text(), stopped);
    window->selectRecord(daily.identityKey());
    ASSERT_TRUE(window->panelMissedBox()->isEnabled());
    window->panelMissedBox()->click();
    EXPECT_TRUE(archived(daily)->shouldStartMissedScheduleBackup()) << window->noteText()->text().toStdString();
    EXPECT_EQ(statusOf(once), TarnixScheduleItem::InProgress) << "the record stays the daemon's to run again";
    window->selectRecord(once.identityKey());
    emit window->scheduleMenu()->aboutToShow();
    for (QAction *item : window->scheduleMenu()->actions())
        EXPECT_EQ(item->isEnabled(), item->text() != "Stop Transfer") << item->text().toStdString();

    // Show status says why; Backup now stores its job and says when it starts.
    menuItem("Show status")->trigger();
    EXPECT_EQ(notification().nextJobText(), stopped);
    menuItem("Backup now")->trigger();
    EXPECT_TRUE(alertText().contains("The immediate backup has been scheduled, but it does not start yet. " + stopped))
        << alertText().toStdString();
    const QList<TarnixScheduleItem> jobs =
        store().tarnixSchedulerDetailsForAllUsers().value_or(QList<TarnixScheduleItem>());
    ASSERT_EQ(jobs.size(), 3) << "the tray's one-off job beside the two";

    // A daemon started again runs the interrupted job, and the tray's tip no longer says it is stopped.
    QFile::remove(hold);
    DaemonProgram again;
    ASSERT_TRUE(again.start());
    ASSERT_TRUE(pumpUntil([&] { return statusOf(once) == TarnixScheduleItem::Completed; }, 60000)) << statusOf(once);
    ASSERT_TRUE(pumpUntil([&] { return statusOf(jobs.last()) == TarnixScheduleItem::Completed; }, 60000));
    ASSERT_TRUE(pumpUntil([&] { return mProgram->windows().statusItem().toolTip() != stopped; }));
    EXPECT_EQ(statusShown(once), "Completed");
    EXPECT_FALSE(window->stoppedNote()->isVisibleTo(window));
    EXPECT_EQ(again.stop(), 0);
}

// The tray's Backup now promises that its job commences in a few seconds: once its daemon is killed during the
// job and the interruption is told, that promise no longer stands on screen beside it.
TEST_F(MonitorProgramTest, BackupNowsScheduledNoticeClosesWhenItsDaemonIsToldKilled)
{
    const QString hold = holdEngineAfterFiles(1);
    MonitorTimings timings;
    timings.statusRefresh = std::chrono::milliseconds(100);
    startMonitor(timings);
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    const QString scheduled = QLLocalizedString(TarnixSchedulerController::kImmediateScheduledKey);
    menuItem("Backup now")->trigger();
    ASSERT_TRUE(pumpUntil([&] { return !ShownWindows::visible().filter(scheduled).isEmpty(); }));
    ASSERT_TRUE(pumpUntil([&] { return QFileInfo::exists(hold + ".reached"); }, 30000)) << daemon.describe();
    notification().hide();

    ASSERT_TRUE(daemon.killWithEngine());
    ASSERT_TRUE(pumpUntil([&] { return notification().isVisible(); }));
    EXPECT_TRUE(notification().nextJobText().startsWith("The scheduled backup of ann was interrupted."))
        << notification().nextJobText().toStdString();
    EXPECT_TRUE(ShownWindows::visible().filter(scheduled).isEmpty())
        << ShownWindows::visible().join('\n').toStdString();
}

TEST_F(MonitorProgramTest, OpenTheClientStartsIt)
{
    startMonitor();
    menuItem("Open " + QLLocalizedString("ApplicationName"))->trigger();
    // The client of this test's sandbox: the program, with this test's home.
    const QString client = QFileInfo(QLLocalizedString("ApplicationExecPath")).canonicalFilePath();
    const QByteArray home = "HOME=" + qgetenv("HOME");
    qint64 started = 0;
    ASSERT_TRUE(pumpUntil([&] {
        for (const QFileInfo &entry : QDir("/proc").entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            const qint64 pid = entry.fileName().toLongLong(&number);
            if (!number || QFileInfo(entry.filePath() + "/exe").canonicalFilePath() != client)
                continue;
            QFile environment(entry.filePath() + "/environ");
            if (environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(home))
                started = pid;
        }
        return started != 0;
    }));
    ::kill(pid_t(started), SIGKILL);
}

}  // namespace
