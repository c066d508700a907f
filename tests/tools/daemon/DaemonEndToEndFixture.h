#pragma once

// Scheduled backups end to end: records written by the monitor's store, the
// daemon (as its own program, or in process with a clock of the test's) backs
// them up through the session layer and the stand-in engine to the drive,
// the index learns the files, and the monitor hears of the end.

#include "tools/daemon/DaemonFixture.h"

#include "client/shell/FakeViews.h"
#include "client/shell/main/ProgramServices.h"
#include "client/shell/main/TXMainController.h"
#include "common/account/ComputerFolder.h"
#include "common/account/QuotaStatus.h"
#include "common/files/ApplicationStatusFile.h"
#include "common/files/IndexFolderPlace.h"
#include "common/files/RunLocks.h"
#include "common/files/TXSupportFileManager.h"
#include "common/login/StoredLoginDetails.h"
#include "common/scheduler/SchedulerPauseFiles.h"
#include "common/scheduler/SchedulerStateFile.h"
#include "common/scheduler/StoredItemsChangeLock.h"
#include "common/schedules/ScheduledBackupStatus.h"
#include "common/webservice/PrivateKeyCheck.h"
#include "daemon/BackupDaemon.h"
#include "desktop/logs/LogManager.h"
#include "desktop/logs/LogParseReceiver.h"
#include "engine/EngineTestSupport.h"
#include "engine/controllers/ControllerTexts.h"
#include "engine/controllers/QuotaReport.h"
#include "index/IndexHealth.h"
#include "index/IndexSchema.h"
#include "index/TXDatabaseWrapper.h"
#include "index/journals/JournalMergeLock.h"
#include "index/manager/TarnixDBManager.h"
#include "index/sqlite/FMDatabase.h"
#include "index/sqlite/FMResultSet.h"
#include "monitor/control/ScheduledJobControl.h"
#include "monitor/editor/ScheduleActionsController.h"
#include "monitor/editor/ScheduleEditorRules.h"
#include "platform/PathRoots.h"
#include "platform/ProcessTable.h"
#include "platform/ShellWord.h"
#include "platform/SidecarLock.h"
#include "session/SessionTestSupport.h"
#include "support/DaemonLock.h"
#include "support/DaemonProgram.h"
#include "support/DriveImage.h"
#include "support/EnginePauses.h"
#include "support/FakeApplicationDelegate.h"
#include "support/IsolatedRerun.h"
#include "support/KeyFileOpenToOthers.h"
#include "support/OtherUser.h"
#include "support/TimeBound.h"
#include "support/WebServiceStandIn.h"
#include "support/WriterProcesses.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

// Stands in for the log viewer: keeps the records the log manager delivers.
class LogRecords : public LogParseReceiver
{
public:
    void xmlParsed(const std::optional<QList<LogNode>> &records) override
    {
        if (records)
            nodes += *records;
        ++days;
    }
    QList<LogNode> nodes;
    int days = 0;
};

class DaemonEndToEndTest : public DaemonFixture
{
protected:
    // The records the log viewer lists.
    QList<LogNode> viewerRecords()
    {
        LogRecords receiver;
        LogManager manager(&receiver, SessionLogsFolder::fromApplicationFiles());
        manager.fetchAllLogs();
        waitUntil([&receiver] { return receiver.days > 0; }, 10000);
        return receiver.nodes;
    }

    QStringList indexedFiles()
    {
        FakeApplicationDelegate account;
        account.account.setUserName("ann");
        account.backupPath = dataRoot();
        TXSupportFileManager &files = TXSupportFileManager::txFileManager();
        files.setTarnixUserName("ann");
        bool changed = false;
        files.setDestinationDrive("Drive", &changed);
        {
            // Merges what the daemon left, as the next start does, before the index is read.
            TarnixDBManager merge;
            merge.setMainController(&account);
            merge.stopDBOperation();
            merge.waitUntilStopped();
        }
        TarnixDBManager index;
        index.setMainController(&account);
        const QString computerFolder = ComputerFolder::chosen("ann").value();  // as the client names it
        return index.getAllEntriesFromMainDBWithPathLike(computerFolder + tree(), computerFolder)
            .value_or(QStringList());
    }

    bool statusPlistNamesAJob() const
    {
        return PropertyList::readDictionary(QLLocalizedString("ApplicationStatusPath")).contains("Schedule");
    }

    struct SigtermEnd
    {
        bool inTime = false;  // ended within the bound
        qint64 bound = 0;
    };
    // SIGTERM to the daemon program, given the two seconds of its contract, stretched on a busy machine.
    // How long it took is printed for the record, also when it overran.
    static SigtermEnd sigterm(DaemonProgram &daemon, const char *during)
    {
        QElapsedTimer stopping;
        stopping.start();
        daemon.process().terminate();
        SigtermEnd end;
        end.bound = timeBound(2000);
        end.inTime = daemon.process().waitForFinished(int(end.bound));
        if (!end.inTime)
            daemon.process().waitForFinished(60000);
        std::printf("[ measured ] the daemon ended %lld ms after SIGTERM%s (bound %lld ms)\n", stopping.elapsed(),
                    during, end.bound);
        return end;
    }

    // The tree replaced by `files` one-line files, `perFolder` to a folder, and a one-off job due now saved.
    TarnixScheduleItem largeTreeAndAOneOffJob(int files, int perFolder)
    {
        QDir(tree()).removeRecursively();
        for (int i = 0; i < files; ++i)
            writeText(QStringLiteral("%1/part %2/f%3.txt").arg(tree()).arg(i / perFolder).arg(i), "x");
        const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
        EXPECT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
        return once;
    }

    // A one-off job due now, run by the daemon program to its end with the tree on the drive: the
    // notice of that end.
    void runOneOffJob(DaemonProgram &daemon, QVariantMap &notice)
    {
        const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
        ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
        ASSERT_TRUE(daemon.start());
        ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Completed; }, 60000))
            << "status " << statusOf(once);
        expectDriveHoldsTree();
        ASSERT_TRUE(waitUntil([&] { return !messagesOfType(IPCMessageType::DesktopNotification).isEmpty(); }, 10000));
        notice = messagesOfType(IPCMessageType::DesktopNotification).first().toMap();
    }
};

// The daemon in process, on the test's clock.
class DaemonClockTest : public DaemonFixture
{
protected:
    void SetUp() override
    {
        DaemonFixture::SetUp();
        timings.poll = std::chrono::hours(1);  // the test ticks
        timings.session = fastTimings();
        timings.index.tickInterval = std::chrono::hours(1);
        daemon = std::make_unique<BackupDaemon>(
            timings, [this] { return now; }, nullptr);
        // Held for the daemon's life, as its program holds it: the monitor sees its jobs run.
        daemonLock = holdDaemonLock(store().paths().archive);
        ASSERT_TRUE(daemonLock);
    }
    void TearDown() override
    {
        daemon.reset();
        messenger.reset();
        daemonLock.reset();
        DaemonFixture::TearDown();
    }

    void tickAndWait()
    {
        daemon->tick();
        ASSERT_TRUE(waitUntil([this] { return !daemon->isRunningJob(); }, 60000));
    }
    // Ann's daily job at 10:00 on 5 January 2026 stored, the daemon started a minute before it, and the clock
    // now five seconds past it: the job is due at the next tick.
    void dailyJobDue(TarnixScheduleItem &daily)
    {
        const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
        daily = record(TarnixScheduleItem::Daily, at);
        ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
        now = at.addSecs(-60);
        daemon->start();
        now = at.addSecs(5);
    }
    // The daemon made again, telling the monitor (the test listening in its place) as its program does.
    void tellTheMonitor()
    {
        listenAsMonitor();
        messenger = std::make_unique<MessageSendingModule>();
        const QString login =
            qEnvironmentVariable("USER").isEmpty() ? QDir::home().dirName() : qEnvironmentVariable("USER");
        ASSERT_TRUE(messenger->setupConnection(QStringLiteral("ClockDaemon"),
                                               MessageSendingModule::monitorName(QLUtility::machineID(), login)));
        daemon = std::make_unique<BackupDaemon>(
            timings, [this] { return now; }, messenger.get());
    }

    QDateTime now;
    BackupDaemon::Timings timings;
    std::unique_ptr<MessageSendingModule> messenger;
    std::unique_ptr<BackupDaemon> daemon;
    std::optional<SidecarLock> daemonLock;
};

// What a set-aside kept, whatever it is.
void removeSetAside(const QString &status);

// Every way a kill, a disk or a hand may leave the status file damaged, as the tests of both directions
// use it. A file a kill left empty is no damage: it reads as no entries, and is not set aside.
struct StatusDamage
{
    const char *name;
    void (*make)(const QString &status);
    bool setAside = true;
};
const QList<StatusDamage> &statusDamages();
