// Scheduled backups end to end: records written by the monitor's store, the
// daemon (as its own program, or in process with a clock of the test's) backs
// them up through the session layer and the stand-in engine to the drive,
// the index learns the files, and the monitor hears of the end.

#include "common/files/IndexFolderPlace.h"
#include "tools/daemon/DaemonFixture.h"

#include "daemon/BackupDaemon.h"

#include "client/shell/FakeViews.h"
#include "client/shell/main/ProgramServices.h"
#include "client/shell/main/TXMainController.h"
#include "common/account/ComputerFolder.h"
#include "common/account/QuotaStatus.h"
#include "common/files/ApplicationStatusFile.h"
#include "common/files/RunLocks.h"
#include "common/files/TXSupportFileManager.h"
#include "common/login/StoredLoginDetails.h"
#include "common/scheduler/SchedulerPauseFiles.h"
#include "common/scheduler/SchedulerStateFile.h"
#include "common/scheduler/StoredItemsChangeLock.h"
#include "common/schedules/ScheduledBackupStatus.h"
#include "common/webservice/PrivateKeyCheck.h"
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

#include <cstdio>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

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

    QString mainIndexOnTheDrive() const
    {
        return IndexFolderPlace::privateFolder(drive() + "/TarnixVidezud/ann/.index") + "/ann.qlenc";
    }
    // How many files of the tree the drive's index holds now, read without merging anything.
    qint64 filesInIndex() const
    {
        FMDatabase index(mainIndexOnTheDrive());
        if (!QFileInfo::exists(index.databasePath()) || !index.open())
            return -1;
        auto rows = index.executeQuery("SELECT count(*) FROM qlfile WHERE NAME LIKE '%.txt%'");
        return rows && rows->next() ? rows->longLongIntForColumnIndex(0) : -1;
    }

    bool statusPlistNamesAJob() const
    {
        return PropertyList::readDictionary(QLLocalizedString("ApplicationStatusPath")).contains("Schedule");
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

TEST_F(DaemonEndToEndTest, ImmediateRecordIsBackedUpToTheDriveAndTheIndex)
{
    listenAsMonitor();
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime().addSecs(45));
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    ASSERT_TRUE(store().writeSchedulerState("2"));

    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Completed; }, 60000))
        << "status " << statusOf(once);
    EXPECT_EQ(store().schedulerState(), "0") << "the request was taken";
    expectDriveHoldsTree();
    EXPECT_FALSE(statusPlistNamesAJob());

    ASSERT_TRUE(waitUntil([&] { return !messagesOfType(IPCMessageType::DesktopNotification).isEmpty(); }, 10000));
    const QVariantMap notice = messagesOfType(IPCMessageType::DesktopNotification).first().toMap();
    const QString count = QString::number(treeFiles().size());
    EXPECT_EQ(notice.value("SuccessCount"), count);
    EXPECT_EQ(notice.value("TotalCount"), count);
    EXPECT_EQ(notice.value("FailureCount"), "0");
    EXPECT_EQ(notice.value("Username"), "ann");
    EXPECT_FALSE(notice.contains("ErrorMessage"));
    EXPECT_FALSE(notice.contains("ShouldForceHide"));
    const QString sessionLog = notice.value("SessionLogPath").toString();
    EXPECT_TRUE(QFileInfo(sessionLog).fileName().startsWith("Backup ")) << sessionLog.toStdString();
    EXPECT_TRUE(readText(sessionLog).contains("Scheduled backup completed")) << readText(sessionLog).toStdString();
    ASSERT_TRUE(waitUntil([&] { return messagesOfType(IPCMessageType::ClientRunState).size() == 2; }, 10000));
    EXPECT_EQ(messagesOfType(IPCMessageType::ClientRunState), (QVariantList{"Start", "Terminate"}));
    EXPECT_TRUE(messagesOfType(IPCMessageType::ShellCommand).isEmpty() &&
                messagesOfType(IPCMessageType::ShellCommandOther).isEmpty());

    const QList<LogNode> records = viewerRecords();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].logfile, sessionLog);
    EXPECT_EQ(records[0].optype, "2") << "a scheduled backup";
    EXPECT_EQ(records[0].status, "Success");
    EXPECT_EQ(records[0].files, count);

    EXPECT_EQ(daemon.stop(), 0);
    // Named as the client names them: no computer folder chosen, none in front.
    QStringList indexed = indexedFiles().filter(QRegularExpression("\\.txt$"));
    indexed.sort();
    EXPECT_EQ(indexed, treeFiles());
}

// With a computer folder chosen in the multiple-computer state, the job stores
// its files in that folder and the index names them below it, as the client's
// Backup Now does; the record's destination label plays no part.
TEST_F(DaemonEndToEndTest, AChosenComputerFolderNamesTheDriveFolderAndTheIndexPathsAsTheClientDoes)
{
    const QString state =
        TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::MultiplePCStateFilePath);
    QDir().mkpath(QFileInfo(state).path());
    ASSERT_TRUE(PropertyList::write(state, QVariantMap{{"ann", QVariantMap{{"MultipleMacFolderName", "Studio"},
                                                                           {"EnableMultipleMacBackupKey", "1"}}}}));
    ASSERT_EQ(ComputerFolder::chosen("ann"), "/Studio");
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());

    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Completed; }, 60000))
        << "status " << statusOf(once) << ", " << daemon.describe();
    EXPECT_EQ(daemon.stop(), 0);
    QStringList expected;
    for (const QString &file : treeFiles()) {
        EXPECT_TRUE(QFileInfo::exists(drive() + "/TarnixVidezud/ann/Studio" + file)) << file.toStdString();
        expected << "/Studio" + file;
    }
    EXPECT_FALSE(QFileInfo::exists(dataRoot())) << "nothing in the computer's own folder";
    QStringList indexed = indexedFiles().filter(QRegularExpression("\\.txt$"));
    indexed.sort();
    EXPECT_EQ(indexed, expected);
}

// A damaged file the job reads (the computer-folder file in each damaged shape, the Time Machine
// list) is no choice of the machine's own folder and no narrower selection: the job stores
// nothing, fails with the reason the user is told, and the file is left for the user to mend.
TEST_F(DaemonEndToEndTest, ADamagedFileTheJobReadsRefusesTheJobWithTheReasonAndStoresNothing)
{
    listenAsMonitor();
    const QString state =
        TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::MultiplePCStateFilePath);
    const QString list = userFile("TimeMachineBackupReferencePath");
    const QByteArray chosen = readText(state);  // the fixture's choice of "Office"
    const struct
    {
        const char *name;
        QString file;
        QByteArray bytes;  // empty: a link to a file that is not there
        QString told;
    } cases[] = {
        {"a cut computer-folder file", state, "<?xml version=\"1.0\"?><plist><dict><key>ann</key><dict><key>Multiple",
         "The computer folder setting cannot be read"},
        {"a computer-folder entry of the wrong type", state,
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>ann</key><string>Studio</string></dict></plist>",
         "The computer folder setting cannot be read"},
        {"a dangling link at the computer-folder file", state, {}, "The computer folder setting cannot be read"},
        {"a cut Time Machine list", list, "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>/ho",
         "The Time Machine list cannot be read: " + list},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype told = messagesOfType(IPCMessageType::DesktopNotification).size();
        QDir().mkpath(QFileInfo(c.file).path());
        if (c.bytes.isEmpty())
            ASSERT_TRUE(QFile::link(root() + "/nowhere.plist", c.file));
        else
            writeText(c.file, c.bytes);
        const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
        ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());

        DaemonProgram daemon;
        ASSERT_TRUE(daemon.start());
        ASSERT_TRUE(waitUntil([&] { return messagesOfType(IPCMessageType::DesktopNotification).size() > told; }, 60000))
            << daemon.describe();
        EXPECT_EQ(daemon.stop(), 0);
        const QString error = messagesOfType(IPCMessageType::DesktopNotification)
                                  .at(told)
                                  .toMap()
                                  .value(DesktopNotificationKeys::kErrorMessage)
                                  .toString();
        EXPECT_TRUE(error.contains(c.told)) << error.toStdString();
        EXPECT_NE(statusOf(once), TarnixScheduleItem::Completed);
        EXPECT_FALSE(QFileInfo::exists(drive() + "/TarnixVidezud/ann")) << "nothing stored under any computer folder";
        if (c.bytes.isEmpty())
            EXPECT_TRUE(QFileInfo(c.file).isSymLink()) << "the link is left as it is";
        else
            EXPECT_EQ(readText(c.file), c.bytes);
        QFile::remove(c.file);
        if (c.file == state && !chosen.isEmpty())
            writeText(state, chosen);
    }
}

// The stop acts while the job runs, not at the next scan: the scans here are ten minutes apart.
TEST_F(DaemonEndToEndTest, StopRequestEndsTheRunningJobAsCancelled)
{
    listenAsMonitor();
    const QString scenario = root() + "/scenario.plist";
    ASSERT_TRUE(PropertyList::write(scenario, QVariantMap{{"stopAfterFiles", 1}, {"stopMode", "hang"}}));
    qputenv("TXRUVO_SCENARIO", scenario.toUtf8());
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());

    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start({"--poll-ms", "600000"}));
    ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::InProgress; }, 30000));
    EXPECT_TRUE(statusPlistNamesAJob());
    EXPECT_EQ(store().tarnixaddSchedulerDetails(record(2, QDateTime::currentDateTime())).result,
              TarnixSchedulerController::Saved::HeldBack);
    ASSERT_TRUE(store().requestStopOfRunningJob());
    ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Canceled; }, 30000))
        << "status " << statusOf(once) << ", " << daemon.describe() << "\n"
        << readText(QLLocalizedString("DaemonTraceFilePath")).toStdString()
        << readText(QLLocalizedString("InteractiveTraceFilePath")).right(3000).toStdString();
    EXPECT_EQ(store().schedulerState(), "0");
    ASSERT_TRUE(waitUntil([&] { return !messagesOfType(IPCMessageType::DesktopNotification).isEmpty(); }, 10000));
    EXPECT_TRUE(messagesOfType(IPCMessageType::DesktopNotification).first().toMap().contains("ErrorMessage"));
    EXPECT_EQ(daemon.stop(), 0);
}

// A damaged status file holds the jobs for one poll: the monitor hears once that they are held and
// why, then the daemon sets the file aside itself and the job runs.
TEST_F(DaemonEndToEndTest, AJobHeldByADamagedStatusFileIsToldOnceAndRunsOnceTheDaemonMendsTheFile)
{
    listenAsMonitor();
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    const QString status = QLLocalizedString("ApplicationStatusPath");
    writeText(status, "<plist><dict><key>Interactive");
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Completed; }, 60000))
        << "status " << statusOf(once) << "\n"
        << daemonTrace().toStdString();
    ASSERT_TRUE(waitUntil([&] { return messagesOfType(IPCMessageType::DesktopNotification).size() >= 2; }, 60000))
        << daemonTrace().toStdString();
    const QVariantList notices = messagesOfType(IPCMessageType::DesktopNotification);
    const QString held = notices.first().toMap().value(DesktopNotificationKeys::kErrorMessage).toString();
    EXPECT_TRUE(held.startsWith("Scheduled backups are held: the backup status file cannot be read (damaged"))
        << held.toStdString();
    EXPECT_FALSE(notices.last().toMap().contains(DesktopNotificationKeys::kErrorMessage)) << "the job's own end";
    EXPECT_EQ(readText(status + ".damaged"), "<plist><dict><key>Interactive");
    EXPECT_FALSE(statusPlistNamesAJob());
    EXPECT_EQ(daemon.stop(), 0);
}

// What may stand in the status file's place that no program can open as its own file: a FIFO (which a
// blocking open would wait on for good), a folder, and a file of root's that only root may read, as a
// run under sudo leaves it (made by root, read by this user: the test runs again as another user).
struct StatusInPlace
{
    const char *name;
    QString told;  // how the reason names it, with whose it is
    std::function<bool(const QString &status)> make;
    mode_t type;  // the kind of the thing moved aside
};

QList<StatusInPlace> thingsInTheStatusFilesPlace(const QString &rootsFiles)
{
    QList<StatusInPlace> things{
        {"a FIFO", "a FIFO of ",
         [](const QString &status) { return ::mkfifo(QFile::encodeName(status).constData(), 0600) == 0; }, S_IFIFO},
        {"a folder", "a folder of ", [](const QString &status) { return QDir().mkpath(status + "/inside"); }, S_IFDIR},
    };
    if (!rootsFiles.isEmpty())
        things.append({"root's file", "a file of root, user id 0, mode 0600",
                       [rootsFiles](const QString &status) {
                           // One of the files root made, each taken once.
                           const QStringList left = QDir(rootsFiles).entryList(QDir::Files);
                           return !left.isEmpty() &&
                                  ::rename(QFile::encodeName(rootsFiles + "/" + left.first()).constData(),
                                           QFile::encodeName(status).constData()) == 0;
                       },
                       S_IFREG});
    return things;
}

// What a set-aside kept, whatever it is.
void removeSetAside(const QString &status)
{
    const QString aside = status + ".damaged";
    if (QFileInfo(aside).isDir() && !QFileInfo(aside).isSymLink())
        QDir(aside).removeRecursively();
    else
        QFile::remove(aside);
}

mode_t typeAt(const QString &path)
{
    struct stat info
    {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

// Whatever stands in the status file's place, no program waits on it: Backup Now sets it aside and
// claims; where the folder refuses the move, the refusal says whose it is and what clears it; the daemon
// tells the monitor the jobs are held and whose the thing is, sets it aside at its next check and runs the
// job, and ends within its bound on SIGTERM.
TEST_F(DaemonEndToEndTest, WhateverStandsInTheStatusFilesPlaceHoldsNoProgramAndIsSetAside)
{
    const QString rootsFiles = qEnvironmentVariable("TX_TEST_ROOTS_STATUS_FILES");
    if (rootsFiles.isEmpty() && OtherUser::available()) {
        // Root's files in a folder of the other user's, who moves each into its status file's place.
        QTemporaryDir folder(QDir::tempPath() + "/roots-status-XXXXXX");
        ASSERT_TRUE(folder.isValid());
        for (int i = 0; i < 2; ++i) {
            const QString file = folder.filePath(QStringLiteral("status%1.plist").arg(i));
            writeText(file, "<plist><dict/></plist>");
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
        }
        ASSERT_EQ(::chown(QFile::encodeName(folder.path()).constData(), OtherUser::kUid, OtherUser::kUid), 0);
        ASSERT_TRUE(rerunAsAnotherUser({{"TX_TEST_ROOTS_STATUS_FILES", folder.path()}}));
        return;
    }
    const QString status = QLLocalizedString("ApplicationStatusPath");
    const QString aside = status + ".damaged";
    const auto place = [&](const StatusInPlace &thing) {
        QFile::remove(status);
        return thing.make(status);
    };
    listenAsMonitor();
    for (const StatusInPlace &thing : thingsInTheStatusFilesPlace(rootsFiles)) {
        SCOPED_TRACE(thing.name);
        removeSetAside(status);
        ASSERT_TRUE(place(thing));
        QString reason;
        EXPECT_FALSE(ApplicationStatusFile::entries(&reason));
        EXPECT_TRUE(reason.contains(thing.told)) << reason.toStdString();

        // Backup Now, with no daemon: the thing goes aside whole and the claim is made.
        ScheduledBackupStatus::BackupNowClaim ann = ScheduledBackupStatus::claimForBackupNow("ann");
        ASSERT_TRUE(ann.claim.claimed) << ann.claim.error.toStdString();
        EXPECT_EQ(typeAt(aside), thing.type);
        EXPECT_EQ(ApplicationStatusFile::names(ApplicationStatusFile::read(), "Interactive"), QStringList{"ann"});
        EXPECT_TRUE(ScheduledBackupStatus::endBackupNow(ann));
        removeSetAside(status);

        // The daemon: held and told, then set aside at its next check, and the job runs. Placed once the
        // daemon's start has written the file (a writer sets it aside).
        QFile::remove(status);
        const qsizetype noticesBefore = messagesOfType(IPCMessageType::DesktopNotification).size();
        DaemonProgram daemon;
        ASSERT_TRUE(daemon.start());
        ASSERT_TRUE(waitUntil([&] { return typeAt(status) == S_IFREG; }, 10000)) << daemon.describe();
        ASSERT_TRUE(place(thing));
        const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
        ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
        ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Completed; }, 60000))
            << daemon.describe() << "\n"
            << daemonTrace().right(2000).toStdString();
        ASSERT_TRUE(waitUntil(
            [&] { return messagesOfType(IPCMessageType::DesktopNotification).size() >= noticesBefore + 2; }, 10000))
            << messagesOfType(IPCMessageType::DesktopNotification).size() << " notices\n"
            << daemonTrace().right(2000).toStdString();
        const QString held = messagesOfType(IPCMessageType::DesktopNotification)
                                 .at(noticesBefore)
                                 .toMap()
                                 .value(DesktopNotificationKeys::kErrorMessage)
                                 .toString();
        EXPECT_TRUE(held.startsWith("Scheduled backups are held: the backup status file cannot be read"))
            << held.toStdString();
        EXPECT_TRUE(held.contains(thing.told)) << held.toStdString();
        EXPECT_EQ(typeAt(aside), thing.type);
        QElapsedTimer stopping;
        stopping.start();
        EXPECT_EQ(daemon.stop(), 0);
        EXPECT_LT(stopping.elapsed(), timeBound(2000));
        removeSetAside(status);
    }

    // A folder that refuses the move (root's would not): the claim is refused, naming the thing and what
    // clears it, once.
    const StatusInPlace fifo = thingsInTheStatusFilesPlace({}).first();
    ASSERT_TRUE(place(fifo));
    const QByteArray folder = QFile::encodeName(QFileInfo(status).absolutePath());
    ASSERT_EQ(::chmod(folder.constData(), 0500), 0);
    const ScheduledBackupStatus::BackupNowClaim refused = ScheduledBackupStatus::claimForBackupNow("ann");
    ::chmod(folder.constData(), 0700);
    EXPECT_FALSE(refused.claim.claimed);
    const QString error = refused.claim.error;
    EXPECT_TRUE(error.contains(fifo.told)) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("rename or remove it (mv \"%1\"").arg(status))) << error.toStdString();
    EXPECT_EQ(error.count("left as it is"), 0) << error.toStdString();
    EXPECT_EQ(typeAt(status), S_IFIFO) << "left where it was";
}

// The monitor's "disable all", as its status menu writes it, read by the daemon program: of two
// records due, the timed one first in the archive, only the one-off runs.
TEST_F(DaemonEndToEndTest, TheMonitorsDisableAllHoldsADueTimedJobWhileADueOneOffRuns)
{
    ScheduledJobControl menu(store(), nullptr);
    menu.removeAllSchedules(true);
    const QDateTime due = QDateTime::currentDateTime();
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, due);
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, due);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    const QDateTime dailyTime = archived(daily)->scheduleTime();

    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start({"--missed-after-seconds", "600"}));
    ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Completed; }, 60000))
        << "status " << statusOf(once) << ", " << daemon.describe();
    EXPECT_EQ(statusOf(daily), 0) << "disabled: not run";
    EXPECT_EQ(archived(daily)->scheduleTime(), dailyTime) << "nor moved on as missed";
    EXPECT_EQ(daemon.stop(), 0);
}

TEST_F(DaemonEndToEndTest, AJobDueWhileAnotherRunsIsRunAfterIt)
{
    // Each job takes longer than the missed-after limit of one second.
    const QString scenario = root() + "/scenario.plist";
    ASSERT_TRUE(PropertyList::write(scenario, QVariantMap{{"lineDelayMs", 400}}));
    qputenv("TXRUVO_SCENARIO", scenario.toUtf8());
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start({"--missed-after-seconds", "1"}));
    const QDateTime soon = QDateTime::currentDateTime().addSecs(2);
    const TarnixScheduleItem first = record(TarnixScheduleItem::Daily, soon);
    // The second comes due a moment later, as the first runs (two due at the same moment run once).
    const QDateTime then = soon.addSecs(1);
    const TarnixScheduleItem second = record(TarnixScheduleItem::Daily, then);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(first).saved());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(second).saved());

    ASSERT_TRUE(waitUntil([&] { return statusOf(first) == TarnixScheduleItem::Completed; }, 60000))
        << "status " << statusOf(first) << ", " << daemon.describe();
    ASSERT_TRUE(waitUntil([&] { return statusOf(second) == TarnixScheduleItem::Completed; }, 60000))
        << "status " << statusOf(second) << ", " << daemon.describe() << "\n"
        << readText(QLLocalizedString("DaemonTraceFilePath")).toStdString();
    const auto tomorrowAt = [](const QDateTime &time) { return time.addMSecs(-time.time().msec()).addDays(1); };
    EXPECT_EQ(archived(first)->scheduleTime(), tomorrowAt(soon)) << "once, then tomorrow at its time";
    EXPECT_EQ(archived(second)->scheduleTime(), tomorrowAt(then)) << "once, then tomorrow at its time";
    EXPECT_EQ(daemon.stop(), 0);
}

// The monitor's saves meet the daemon's rewrite of the same record: a save takes the user's
// change onto the file's record as it is then, so a run the daemon has just made and moved on
// is never written back as due.
class ScheduleSaveRaceTest : public DaemonEndToEndTest
{
protected:
    int startsOfAnn() const { return daemonTrace().count("Starting the scheduled backup of ann"); }
    // A daily job due at once, behind the others in the archive: once it has run, the daemon has
    // scanned the archive since the saves, and a job before it that was due would have run first.
    void runAMarkerJob()
    {
        const TarnixScheduleItem marker = record(TarnixScheduleItem::Daily, QDateTime::currentDateTime());
        ASSERT_TRUE(store().tarnixaddSchedulerDetails(marker).saved());
        ASSERT_TRUE(waitUntil([&] { return statusOf(marker) == TarnixScheduleItem::Completed; }, 60000));
    }
    static QDateTime wholeSeconds(const QDateTime &time) { return time.addMSecs(-time.time().msec()); }
};

TEST_F(ScheduleSaveRaceTest, TheInlinePanelSavingAnEmailAgainAndAgainAcrossADailyRunStartsItOnce)
{
    const QString scenario = root() + "/scenario.plist";
    ASSERT_TRUE(PropertyList::write(scenario, QVariantMap{{"lineDelayMs", 100}}));
    qputenv("TXRUVO_SCENARIO", scenario.toUtf8());
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start({"--poll-ms", "20"}));
    const QDateTime due = wholeSeconds(QDateTime::currentDateTime().addSecs(2));
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, due);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());

    ScheduleActionsController actions(store());
    SchedulePanel panel = SchedulePanelRules::panelFor(*archived(daily));
    int saves = 0;
    // The user keeps changing the address while the job comes due, runs and ends.
    for (int tries = 1; tries % 20 != 0 || statusOf(daily) != TarnixScheduleItem::Completed; ++tries) {
        panel.emailOn = true;
        panel.emails = QStringLiteral("ann%1@example.com").arg(saves % 2);
        if (actions.savePanel("ann", daily.identityKey(), panel, QDateTime::currentDateTime()).saved())
            ++saves;
        ASSERT_LT(QDateTime::currentDateTime(), due.addSecs(60)) << daemon.describe();
    }
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(actions.savePanel("ann", daily.identityKey(), panel, QDateTime::currentDateTime()).saved());
    runAMarkerJob();

    EXPECT_EQ(startsOfAnn(), 2) << "the daily job once, then the marker";
    EXPECT_EQ(archived(daily)->scheduleTime(), due.addDays(1));
    EXPECT_EQ(archived(daily)->emailids(), panel.emails);
    EXPECT_GT(saves, 0);
    EXPECT_EQ(daemon.stop(), 0);
}

TEST_F(ScheduleSaveRaceTest, AnHourlyJobsEditSheetOpenAcrossTheRunAndSavedWithAnEmailStartsNoExtraRun)
{
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    const QDateTime due = wholeSeconds(QDateTime::currentDateTime().addSecs(2));
    const TarnixScheduleItem hourly = record(TarnixScheduleItem::Hourly, due);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(hourly).saved());

    // The sheet opens on the job as it is before its run, its picker on the job's time.
    const TarnixScheduleItem opened = *archived(hourly);
    TarnixScheduleItem edited = opened;
    const ScheduleEditorState sheet = ScheduleEditorRules::open(edited);
    ASSERT_EQ(sheet.checkedRow, ScheduleEditorState::HourlyRow);
    ASSERT_TRUE(waitUntil([&] { return statusOf(hourly) == TarnixScheduleItem::Completed; }, 60000))
        << daemon.describe();

    // Update, with an address added and the time left as the picker showed it.
    edited.setSendEmailNotification(true);
    edited.setEmailids("ann@example.com");
    ASSERT_TRUE(
        ScheduleEditorRules::applyChoice(sheet, edited, opened.scheduleTime(), 0, QDateTime::currentDateTime()));
    ScheduleActionsController actions(store());
    ASSERT_TRUE(actions.saveEdit(opened, edited, false).saved());
    runAMarkerJob();

    EXPECT_EQ(startsOfAnn(), 2) << "the hourly job once, then the marker";
    EXPECT_EQ(archived(hourly)->scheduleTime(), due.addSecs(3600));
    EXPECT_EQ(archived(hourly)->emailids(), "ann@example.com");
    EXPECT_EQ(daemon.stop(), 0);
}

// The second brand's monitor writes its own schedules archive: the daemon started for that
// brand runs it, beside the first brand's daemon, as scripts/run starts them.
class DaemonSecondBrandTest : public DaemonEndToEndTest
{
protected:
    DaemonSecondBrandTest() { mBrand = "QuellonVidezudMonitor"; }
};

TEST_F(DaemonSecondBrandTest, ASecondBrandScheduleRunsBesideTheFirstBrandsDaemon)
{
    listenAsMonitor();
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    ASSERT_TRUE(QLLocalizedString("SchedulerSettingsFile").contains("/QuellonVidezud/"));

    // Started as scripts/run starts them: the brand by the argument alone.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("TX_BRAND");
    DaemonProgram first, second;
    first.process().setProcessEnvironment(environment);
    second.process().setProcessEnvironment(environment);
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start({"--brand", "Quellon"})) << second.describe();
    ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Completed; }, 60000))
        << "status " << statusOf(once) << ", " << second.describe();
    expectDriveHoldsTree();
    EXPECT_FALSE(QFileInfo::exists(drive() + "/TarnixVidezud")) << "nothing of the first brand's";
    ASSERT_TRUE(waitUntil([&] { return !messagesOfType(IPCMessageType::DesktopNotification).isEmpty(); }, 10000));
    EXPECT_EQ(first.stop(), 0);
    EXPECT_EQ(second.stop(), 0);
}

// After a boot or a login: two jobs due just before the daemon starts. The first holds the
// engine until the second is further behind than the missed-after limit; the second was on
// time when the daemon began watching, so it waits its turn and runs.
TEST_F(DaemonEndToEndTest, TwoJobsDueJustBeforeTheDaemonStartsBothRun)
{
    const QString hold = holdEngineAfterFiles(1);
    const QDateTime start = QDateTime::currentDateTime();
    const TarnixScheduleItem first = record(TarnixScheduleItem::Daily, start.addSecs(-2));
    const TarnixScheduleItem second = record(TarnixScheduleItem::Daily, start.addSecs(-1));
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(first).saved());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(second).saved());

    // The limit leaves the daemon three seconds to start on a busy machine.
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start({"--missed-after-seconds", "5"}));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(hold + ".reached"); }, 60000)) << daemon.describe();
    ASSERT_TRUE(waitUntil([&] { return QDateTime::currentDateTime() > start.addSecs(6); }, 60000));
    ASSERT_TRUE(PropertyList::write(scenarioFile(), QVariantMap{}));
    QFile::remove(hold);

    for (const TarnixScheduleItem &job : {first, second})
        ASSERT_TRUE(waitUntil([&] { return statusOf(job) == TarnixScheduleItem::Completed; }, 60000))
            << "status " << statusOf(job) << ", " << daemon.describe() << "\n"
            << readText(QLLocalizedString("DaemonTraceFilePath")).toStdString();
    EXPECT_FALSE(readText(QLLocalizedString("DaemonTraceFilePath")).contains("Missed"));
    EXPECT_EQ(daemon.stop(), 0);
}

// A drive pulled (its folder removed) or renamed while the daemon's job has
// the engine held: the job fails with the message and counts nothing as
// backed up, nothing is made in the drive's place (no folder, no index), and
// the renamed drive's index names only files that are on it.
TEST_F(DaemonEndToEndTest, ADriveRemovedOrRenamedMidBackupFailsTheJob)
{
    listenAsMonitor();
    const QString moved = drive() + " 1";
    const struct
    {
        const char *name;
        std::function<bool()> takeAway;
    } cases[] = {
        // Not at once as a pulled drive goes: the run may write meanwhile, and the removal goes on until all is gone.
        {"removed", [&] { return waitUntil([&] { return QDir(drive()).removeRecursively(); }, 10000); }},
        {"renamed", [&] { return QDir().rename(drive(), moved); }},
    };
    const QString release = holdEngineAfterFiles(2);
    const auto storedFiles = [this] {
        QDirIterator it(dataRoot() + tree(), QDir::Files, QDirIterator::Subdirectories);
        int count = 0;
        for (; it.hasNext(); it.next())
            ++count;
        return count;
    };
    for (const auto &c : cases) {
        QDir(moved).removeRecursively();
        QDir().mkpath(drive());
        writeText(release, "");  // the run holds while it is there
        const qsizetype endsBefore = messagesOfType(IPCMessageType::DesktopNotification).size();
        const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
        ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
        DaemonProgram daemon;
        ASSERT_TRUE(daemon.start());
        ASSERT_TRUE(waitUntil([&] { return storedFiles() >= 1; }, 60000)) << c.name << ", " << daemon.describe();
        ASSERT_TRUE(c.takeAway()) << c.name;
        QFile::remove(release);
        ASSERT_TRUE(
            waitUntil([&] { return messagesOfType(IPCMessageType::DesktopNotification).size() > endsBefore; }, 60000))
            << c.name;
        const QVariantMap notice = messagesOfType(IPCMessageType::DesktopNotification).last().toMap();
        EXPECT_TRUE(notice.value(DesktopNotificationKeys::kErrorMessage)
                        .toString()
                        .contains("The backup drive was disconnected."))
            << c.name << ": " << notice.value(DesktopNotificationKeys::kErrorMessage).toString().toStdString();
        EXPECT_EQ(notice.value("SuccessCount"), "0") << c.name;
        EXPECT_EQ(statusOf(once), TarnixScheduleItem::Canceled) << c.name << ": a failed run is not completed";
        EXPECT_EQ(daemon.stop(), 0) << c.name;
        EXPECT_FALSE(QFileInfo::exists(drive())) << c.name << ": nothing is made in the drive's place";
    }
    TXDatabaseWrapper renamedIndex(IndexTimings{});
    ASSERT_TRUE(renamedIndex.initializeDatabaseAtPath(
        IndexFolderPlace::privateFolder(moved + "/TarnixVidezud/ann/.index"), "ann", TXDatabaseWrapper::kListingMode));
    for (const QString &path : renamedIndex.getAllFilesInside(tree()).value_or(QStringList()))
        EXPECT_TRUE(QFileInfo::exists(moved + "/TarnixVidezud/ann/Office" + path)) << path.toStdString();
}

// The job's computer folder emptied while the engine is held (its contents
// removed, the folder itself left): the job fails naming the stored files that
// are gone, counts as backed up only what is on the drive, and the drive's
// index names no file that is not on it.
TEST_F(DaemonEndToEndTest, AComputerFolderEmptiedMidBackupFailsTheJobAndCountsWhatIsOnTheDrive)
{
    listenAsMonitor();
    const QString release = holdEngineAfterFiles(2);
    const auto storedFiles = [this] {
        QStringList files;
        for (QDirIterator it(dataRoot() + tree(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            if (const QString path = it.next(); !path.endsWith("_.chk"))  // the engine's markers beside them
                files << path.mid(dataRoot().size());
        return files;
    };
    QDir().mkpath(drive());
    writeText(release, "");  // the run holds while it is there
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(waitUntil([&] { return !storedFiles().isEmpty(); }, 60000)) << daemon.describe();
    // Until all is gone: the run may write meanwhile.
    ASSERT_TRUE(waitUntil([&] { return emptyFolder(dataRoot()); }, 10000));
    QFile::remove(release);
    ASSERT_TRUE(waitUntil([&] { return !messagesOfType(IPCMessageType::DesktopNotification).isEmpty(); }, 60000));
    const QVariantMap notice = messagesOfType(IPCMessageType::DesktopNotification).last().toMap();
    const QString message = notice.value(DesktopNotificationKeys::kErrorMessage).toString();
    EXPECT_TRUE(message.contains("no longer on the backup drive.")) << message.toStdString();
    EXPECT_EQ(notice.value("SuccessCount").toString(), QString::number(storedFiles().size())) << message.toStdString();
    EXPECT_EQ(statusOf(once), TarnixScheduleItem::Canceled) << "a failed run is not completed";
    EXPECT_EQ(daemon.stop(), 0);
    TXDatabaseWrapper driveIndex(IndexTimings{});
    ASSERT_TRUE(
        driveIndex.initializeDatabaseAtPath(IndexFolderPlace::privateFolder(drive() + "/TarnixVidezud/ann/.index"),
                                            "ann", TXDatabaseWrapper::kListingMode));
    for (const QString &path : driveIndex.getAllFilesInside(tree()).value_or(QStringList()))
        EXPECT_TRUE(QFileInfo::exists(dataRoot() + path)) << path.toStdString();
}

// A Time Machine list another local user wrote is never backed up as the
// user's own: one planted in the machine-wide folder, where the lists used to
// be kept, is not read at all, and one in the user's own place (a folder left
// open to others) is refused, its reason in the session log.
TEST_F(DaemonEndToEndTest, ATimeMachineListAnotherUserWroteIsNotBackedUp)
{
    if (!OtherUser::available())
        GTEST_SKIP() << "acting as another user needs root";
    listenAsMonitor();
    const QString theirs = root() + "/theirs";
    writeText(theirs + "/secret.txt", "planted");
    const QString list = root() + "/list.plist";
    ASSERT_TRUE(PropertyList::write(list, QVariantList{theirs}, PropertyList::kOwnerReadWrite | QFile::ReadOther));
    const QString machineWide = PathRoots::machineSupportRoot() + "/TarnixVidezud/ann";
    const QString own = userFile("TimeMachineBackupReferencePath");
    for (const QString &folder : {machineWide, QFileInfo(own).path()}) {
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 01777);
        OtherUser::openPathTo(folder);
    }
    OtherUser::openPathTo(list);
    ASSERT_EQ(OtherUser::run({"cp", list, machineWide + "/TimeMachinebackupReferenceFile.plist"}), 0);
    ASSERT_EQ(OtherUser::run({"cp", list, own}), 0);

    DaemonProgram daemon;
    QVariantMap notice;
    ASSERT_NO_FATAL_FAILURE(runOneOffJob(daemon, notice));
    EXPECT_FALSE(QFileInfo::exists(dataRoot() + theirs)) << "the planted folder is not backed up";
    const QString sessionLog = readText(notice.value("SessionLogPath").toString());
    EXPECT_TRUE(sessionLog.contains("Time Machine list left out: ") && sessionLog.contains("belongs to another user"))
        << sessionLog.toStdString();
    EXPECT_EQ(notice.value("StatusMessage").toString(),
              "The Time Machine list is not backed up: " + own + " belongs to another user and is left out.")
        << "the job's end says what was left out";
    EXPECT_EQ(daemon.stop(), 0);
}

// A link in the place of the Time Machine list (here pointing nowhere) is told as a link, not as
// another user's list: the job backs up the set and its end says what was left out and why.
TEST_F(DaemonEndToEndTest, ALinkInTheTimeMachineListsPlaceIsLeftOutAndToldAtTheJobsEnd)
{
    listenAsMonitor();
    const QString own = userFile("TimeMachineBackupReferencePath");
    QDir().mkpath(QFileInfo(own).path());
    ASSERT_TRUE(QFile::link(root() + "/nowhere.plist", own));
    DaemonProgram daemon;
    QVariantMap notice;
    ASSERT_NO_FATAL_FAILURE(runOneOffJob(daemon, notice));
    EXPECT_EQ(notice.value("StatusMessage").toString(),
              "The Time Machine list is not backed up: a link stands in the place of " + own + " and is left out.");
    EXPECT_FALSE(notice.contains("ErrorMessage"));
    EXPECT_EQ(daemon.stop(), 0);
}

// A drive shared by the machine's users, on which another user made the
// user's folder first: the scheduled job stores nothing there and fails with
// the reason, where it used to complete while the index kept none of it.
TEST_F(DaemonEndToEndTest, AUserFolderAnotherUserMadeFirstFailsTheJobWithTheReason)
{
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    listenAsMonitor();
    const QString brand = drive() + "/TarnixVidezud";
    const QString userFolder = brand + "/ann";
    ASSERT_TRUE(QDir().mkpath(brand));
    ASSERT_EQ(::chmod(QFile::encodeName(brand).constData(), 01777), 0);
    OtherUser::openPathTo(brand);
    ASSERT_EQ(OtherUser::run({"mkdir", "-m", "0755", userFolder}), 0);

    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(waitUntil([&] { return !messagesOfType(IPCMessageType::DesktopNotification).isEmpty(); }, 60000))
        << daemon.describe();
    const QString error = messagesOfType(IPCMessageType::DesktopNotification)
                              .first()
                              .toMap()
                              .value(DesktopNotificationKeys::kErrorMessage)
                              .toString();
    EXPECT_TRUE(error.contains(userFolder + " belongs to another user")) << error.toStdString();
    EXPECT_NE(statusOf(once), TarnixScheduleItem::Completed);
    EXPECT_TRUE(QDir(userFolder).isEmpty()) << "nothing is stored in another user's folder";
    EXPECT_EQ(daemon.stop(), 0);
}

TEST_F(DaemonEndToEndTest, SigtermRightAfterALargeJobEndsAtOnceAndTheNextStartMergesWhatWasLeft)
{
    // Today's paced merge of 20,000 files holds the daemon for most of a minute.
    constexpr int kFiles = 20000;
    QDir(tree()).removeRecursively();
    for (int i = 0; i < kFiles; ++i)
        writeText(QStringLiteral("%1/part %2/f%3.txt").arg(tree()).arg(i / 1000).arg(i), "x");
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    ASSERT_TRUE(store().writeSchedulerState("2"));

    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Completed; }, 240000))
        << "status " << statusOf(once) << ", " << daemon.describe();
    const qint64 indexedAtTheEnd = filesInIndex();
    QElapsedTimer stopping;
    stopping.start();
    EXPECT_EQ(daemon.stop(), 0);
    // The stop takes well under a second on a quiet machine; the bound leaves room for a busy
    // one, while the paced journals and merge of the job held the daemon for most of a minute.
    EXPECT_LT(stopping.elapsed(), timeBound(10000)) << indexedAtTheEnd << " files were indexed at the job's end";

    DaemonProgram again;
    ASSERT_TRUE(again.start());
    EXPECT_TRUE(waitUntil([&] { return filesInIndex() == kFiles; }, 240000))
        << filesInIndex() << " of " << kFiles << " files indexed after the next start";
    EXPECT_EQ(again.stop(), 0);
}

// SIGTERM (a logout) while the job's engine runs: the daemon reads what the engine wrote
// at once, without the waits that serve a run that goes on, and ends within
// the two seconds of its contract (a bound on the wait for its end); every file the job stored
// reaches the index. The one-off job was not the user's to stop: it stays In progress, its
// notification says it runs again, and the next start runs it to its end (the index needs no
// rebuild: nothing was lost).
TEST_F(DaemonEndToEndTest, SigtermWhileAJobRunsEndsTheDaemonWithinTwoSecondsLosesNothingAndTheJobRunsAtTheNextStart)
{
    listenAsMonitor();
    // The engine is held once it has reported its first two files: a file on the drive may not
    // be reported yet, and what was never reported is not the daemon's to index.
    const QString held = holdEngineAfterFiles(2);
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    // The tree's files the job stored, without the engine's side files.
    const auto stored = [this] {
        QStringList files;
        for (QDirIterator it(dataRoot() + tree(), {"*.txt"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            files << it.next().mid(dataRoot().size());
        files.sort();
        return files;
    };

    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(waitUntil(
        [&] { return statusOf(once) == TarnixScheduleItem::InProgress && QFileInfo::exists(held + ".reached"); },
        60000))
        << "status " << statusOf(once) << ", " << daemon.describe();
    QElapsedTimer stopping;
    stopping.start();
    daemon.process().terminate();
    // Two seconds on a quiet machine, longer on a busy one.
    const qint64 bound = timeBound(2000);
    const bool endedInTime = daemon.process().waitForFinished(int(bound));
    // How long it took, for the record, also when it overran.
    if (!endedInTime)
        daemon.process().waitForFinished(30000);
    std::printf("[ measured ] the daemon ended %lld ms after SIGTERM (bound %lld ms)\n", stopping.elapsed(), bound);
    ASSERT_TRUE(endedInTime) << "the daemon still ran " << bound << " ms after SIGTERM";
    EXPECT_EQ(daemon.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(daemon.process().exitCode(), 0);
    EXPECT_EQ(statusOf(once), TarnixScheduleItem::InProgress) << "kept for the next start";
    EXPECT_FALSE(ApplicationStatusFile::entries()
                     .value_or(QVariantMap{{"damaged", true}})
                     .contains(ApplicationStatusFile::kSchedulerBackupStatusKey))
        << "the job's entry in the status file is cleared";
    const auto toldToRunAgain = [this] {
        for (const QVariant &payload : messagesOfType(IPCMessageType::DesktopNotification))
            if (payload.toMap().value(DesktopNotificationKeys::kErrorMessage) == BackupDaemon::kCutByProgramEndText)
                return true;
        return false;
    };
    EXPECT_TRUE(waitUntil(toldToRunAgain, 30000)) << "the job's notification says it runs again";
    qunsetenv("TXRUVO_SCENARIO");
    QStringList indexed = indexedFiles().filter(QRegularExpression("\\.txt$"));
    indexed.sort();
    EXPECT_EQ(indexed, stored()) << "each file on the drive is indexed once";

    QFile::remove(held);
    DaemonProgram again;
    ASSERT_TRUE(again.start());
    ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Completed; }, 60000))
        << "status " << statusOf(once) << ", " << again.describe();
    expectDriveHoldsTree();
    EXPECT_FALSE(IndexHealth::unlistedFilesReason(mainIndexOnTheDrive()).has_value());
    EXPECT_EQ(again.stop(), 0);
}

// What a kill and a damage leave in the drive's index folder, and what the index holds.
// Another user's program exchanging two names over and over (one atomic exchange each time) while it runs.
class OtherUsersExchange
{
public:
    OtherUsersExchange(const QString &mine, const QString &theirs)
        : mMine(mine)
        , mTheirs(theirs)
    {}
    ~OtherUsersExchange() { stop(); }

    bool start()
    {
        mTold.clear();
        mProgram.start("setpriv", {QStringLiteral("--reuid=%1").arg(OtherUser::kUid),
                                   QStringLiteral("--regid=%1").arg(OtherUser::kUid), "--clear-groups",
                                   qEnvironmentVariable("TX_BIN_DIR") + "/tx_exchange_names", mMine, mTheirs});
        return mProgram.waitForStarted(5000);
    }
    // Whether the program told `told` ("exchanged", "refused: Operation not permitted") before long.
    bool waitFor(const QByteArray &told)
    {
        return waitUntil(
            [&] {
                mProgram.waitForReadyRead(10);
                mTold += mProgram.readAllStandardOutput();
                return mTold.contains(told);
            },
            30000);
    }
    const QByteArray &told() const { return mTold; }
    // Stops it, with this user's own entry at its name again.
    void stop()
    {
        if (mProgram.state() == QProcess::NotRunning)
            return;
        mProgram.kill();
        mProgram.waitForFinished(5000);
        struct stat info
        {};
        if (::lstat(QFile::encodeName(mMine).constData(), &info) == 0 && info.st_uid != ::geteuid())
            ::renameat2(AT_FDCWD, QFile::encodeName(mMine).constData(), AT_FDCWD,
                        QFile::encodeName(mTheirs).constData(), RENAME_EXCHANGE);
    }

private:
    const QString mMine;
    const QString mTheirs;
    QProcess mProgram;
    QByteArray mTold;
};

class DaemonIndexTest : public DaemonEndToEndTest
{
protected:
    QString indexFolder() const
    {
        TXSupportFileManager &files = TXSupportFileManager::txFileManager();
        files.setTarnixUserName("ann");
        bool changed = false;
        files.setDestinationDrive("Drive", &changed);
        return files.pathForApplicationFile(ApplicationFile::LDBFolder);
    }
    QString mainIndex() const { return IndexSchema::mainIndexPath(indexFolder(), "ann"); }
    QStringList journals() const { return QDir(indexFolder()).entryList({"*.qlt"}, QDir::Files, QDir::Name); }
    // The index's own rows, read without merging anything.
    int indexedFilesNamed(const QString &name) const
    {
        FMDatabase index(mainIndex());
        if (!index.openWithFlags(FMDatabase::kOpenExistingFlags))
            return -1;
        auto rows = index.executeQuery("SELECT count(*) FROM qlfile WHERE NAME = ?", {"'" + name + "'"});
        return rows && rows->next() ? rows->intForColumnIndex(0) : -1;
    }
    // Another user's folder `theirs`, open to all, and at `twinUser` a twin of the user's folder made by
    // that user: open to all, with an index folder of links into `theirs` at the index's names and a
    // computer folder that is a link to `theirs`.
    void plantTwinUserFolder(const QString &twinUser, const QString &theirs) const
    {
        ASSERT_TRUE(QDir().mkpath(theirs));
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), OtherUser::kUid, OtherUser::kUid), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), 0777), 0);
        const QString privateName = QFileInfo(indexFolder()).fileName();
        ASSERT_EQ(OtherUser::run({"sh", "-c",
                                  "mkdir -m 0777 \"$1\" \"$1/.index\" \"$1/.index/$3\" && chmod 1777 \"$1/.index\" "
                                  "&& ln -s \"$2\" \"$1/Office\" && for n in ann.qlenc ann.qlenc-wal ann.qlenc-shm "
                                  "ann.qlenc-journal ann.qlenc.lock; do ln -s \"$2/$n\" \"$1/.index/$3/$n\"; done",
                                  "twin", twinUser, theirs, privateName}),
                  0);
    }
    // A job of "moved.txt" whose `folder` is exchanged with `decoy` once its engine stored a file ends
    // told as a folder moved by another user, not completed; the two are exchanged back afterwards.
    void expectAJobToldMovedWhenExchangedMidway(DaemonProgram &daemon, const QString &folder, const QString &decoy)
    {
        const QString release = holdEngineAfterFiles(1);
        const qsizetype told = messagesOfType(IPCMessageType::DesktopNotification).size();
        const TarnixScheduleItem moved = startJob("moved.txt");
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(release + ".reached"); }, 60000)) << daemon.describe();
        const auto exchangeDecoy = [&] {
            return ::renameat2(AT_FDCWD, QFile::encodeName(folder).constData(), AT_FDCWD,
                               QFile::encodeName(decoy).constData(), RENAME_EXCHANGE) == 0;
        };
        ASSERT_TRUE(exchangeDecoy());
        QFile::remove(release);
        const QString error = waitForNotice(daemon, told);
        EXPECT_TRUE(error.contains("The backup folder " + folder + " was moved by another user."))
            << error.toStdString();
        ASSERT_TRUE(waitUntil([&] { return statusOf(moved) != TarnixScheduleItem::InProgress; }, 60000));
        EXPECT_NE(statusOf(moved), TarnixScheduleItem::Completed);
        ASSERT_TRUE(exchangeDecoy());
    }
    void expectMainIndexWhole() const
    {
        FMDatabase index(mainIndex());
        ASSERT_TRUE(index.openWithFlags(FMDatabase::kOpenExistingFlags));
        auto check = index.executeQuery("PRAGMA integrity_check");
        ASSERT_TRUE(check && check->next());
        EXPECT_EQ(check->stringForColumnIndex(0), "ok");
    }
    // Runs one immediate job in the daemon program and waits for its end.
    void runJob(DaemonProgram &daemon, int expectedStatus = TarnixScheduleItem::Completed)
    {
        const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
        ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
        ASSERT_TRUE(store().writeSchedulerState("2"));
        ASSERT_TRUE(waitUntil([&] { return statusOf(once) == expectedStatus; }, 60000))
            << "status " << statusOf(once) << ", " << daemon.describe();
    }
    // Every entry below the folder, by its path there, sorted.
    static QStringList entriesBelow(const QString &folder)
    {
        QStringList entries;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            entries << it.next().mid(folder.size());
        entries.sort();
        return entries;
    }
    // Starts one immediate job that has a new file to back up.
    TarnixScheduleItem startJob(const QString &file)
    {
        writeText(tree() + "/docs 0/" + file, file.toUtf8());
        const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
        EXPECT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
        EXPECT_TRUE(store().writeSchedulerState("2"));
        return once;
    }
    // The notice after the `told` ones so far, once it came.
    QVariantMap waitForNoticeMap(DaemonProgram &daemon, qsizetype told)
    {
        EXPECT_TRUE(waitUntil([&] { return messagesOfType(IPCMessageType::DesktopNotification).size() > told; }, 60000))
            << daemon.describe();
        return messagesOfType(IPCMessageType::DesktopNotification).value(told).toMap();
    }
    // The error of the notice after the `told` ones so far, once it came ("" for a job that succeeded).
    QString waitForNotice(DaemonProgram &daemon, qsizetype told)
    {
        return waitForNoticeMap(daemon, told).value(DesktopNotificationKeys::kErrorMessage).toString();
    }
    // Runs one immediate job whose rows the index cannot take: the job fails, and both the
    // monitor's notice and the session log tell why.
    void runJobTheIndexRefuses(DaemonProgram &daemon)
    {
        const qsizetype told = messagesOfType(IPCMessageType::DesktopNotification).size();
        ASSERT_NO_FATAL_FAILURE(runJob(daemon, TarnixScheduleItem::Canceled));
        const QVariantMap notice = waitForNoticeMap(daemon, told);
        const QString error = notice.value(DesktopNotificationKeys::kErrorMessage).toString();
        EXPECT_TRUE(error.startsWith("The scheduled backup failed: The backup completed, but the index could not "
                                     "take the rows"))
            << error.toStdString();
        const QString log = readText(notice.value(DesktopNotificationKeys::kSessionLogPath).toString());
        EXPECT_TRUE(log.contains("Scheduled backup failed") &&
                    log.contains("Reason: The backup completed, but the index could not take the rows"))
            << log.toStdString();
    }
};

// A daemon killed right after a job started leaves its journal of 0 bytes,
// which the next start finishes as it is. It holds nothing and blocks
// nothing: the next job's journal is merged in the same pass.
TEST_F(DaemonIndexTest, AnEmptyJournalLeftByAKilledDaemonDoesNotHoldUpTheNextJobsJournal)
{
    {
        DaemonProgram daemon;
        ASSERT_TRUE(daemon.start());
        ASSERT_NO_FATAL_FAILURE(runJob(daemon));
        const QString pid = QString::number(daemon.process().processId());
        daemon.process().kill();
        ASSERT_TRUE(daemon.process().waitForFinished(10000));
        writeText(indexFolder() + "/" + QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd HH.mm.ss +0000") + "_1-" +
                      pid + ".qlt.progress",
                  QByteArray());
    }
    writeText(tree() + "/docs 0/later.txt", "later");
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_NO_FATAL_FAILURE(runJob(daemon));
    // A finished job's journals are merged at their own pace, after the job's end.
    EXPECT_TRUE(waitUntil([&] { return indexedFilesNamed("later.txt") == 1; }, 120000))
        << QDir(indexFolder()).entryList(QDir::Files).join(", ").toStdString();
    EXPECT_EQ(daemon.stop(), 0);
    // Neither kept nor set aside as failed: it held nothing.
    const QStringList left = QDir(indexFolder()).entryList({"*.qlt*"}, QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString();
}

// A daemon killed during a job leaves its record In progress: what the job stored may be on the
// drive and not in the index. The next daemon notes that beside the index when it starts, for the
// client to rebuild the index from the drive; a daemon stopped between jobs notes nothing.
TEST_F(DaemonIndexTest, ARestartAfterADaemonKilledInAJobNotesThatTheIndexMayLackWhatItStored)
{
    {
        DaemonProgram daemon;
        ASSERT_TRUE(daemon.start());
        ASSERT_NO_FATAL_FAILURE(runJob(daemon));
        EXPECT_EQ(daemon.stop(), 0);
    }
    {
        DaemonProgram daemon;
        ASSERT_TRUE(daemon.start());
        EXPECT_EQ(daemon.stop(), 0);
    }
    EXPECT_FALSE(IndexHealth::unlistedFilesReason(mainIndex()).has_value());
    TarnixScheduleItem left = record(TarnixScheduleItem::Daily, QDateTime::currentDateTime().addDays(1));
    left.setStatus(TarnixScheduleItem::InProgress);  // as the killed daemon left it, with its entry
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(left).saved());
    ASSERT_TRUE(ApplicationStatusFile::setEntry(ApplicationStatusFile::kSchedulerBackupStatusKey, "ann"));
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    EXPECT_TRUE(waitUntil([&] { return IndexHealth::unlistedFilesReason(mainIndex()).has_value(); }, 30000));
    EXPECT_EQ(daemon.stop(), 0);
}

// An index cut to half its size: later jobs still back up the files, but their
// rows wait in journals, so each job fails with the reason; the daemon's trace
// tells of the damage once, and the note waits for the client to tell the user.
TEST_F(DaemonIndexTest, ADamagedIndexFailsTheJobsIsTracedOnceAndNotedForTheUser)
{
    ASSERT_NO_FATAL_FAILURE(listenAsMonitor());
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_NO_FATAL_FAILURE(runJob(daemon));
    ASSERT_TRUE(waitUntil([&] { return indexedFilesNamed("file 0.txt") == 1 && journals().isEmpty(); }, 30000))
        << journals().join(", ").toStdString();
    QFile index(mainIndex());
    ASSERT_TRUE(index.resize(index.size() / 2));
    for (const QString name : {"one.txt", "two.txt"}) {
        writeText(tree() + "/docs 1/" + name, name.toUtf8());
        ASSERT_NO_FATAL_FAILURE(runJobTheIndexRefuses(daemon));
    }
    EXPECT_EQ(daemon.stop(), 0);
    EXPECT_FALSE(journals().isEmpty()) << "they wait for a re-index";
    int toldReIndex = 0;
    for (const QVariant &notice : messagesOfType(IPCMessageType::DesktopNotification)) {
        const QString told = notice.toMap().value(DesktopNotificationKeys::kErrorMessage).toString();
        EXPECT_FALSE(told.contains("for the next merge")) << "only a re-index clears it: " << told.toStdString();
        toldReIndex += told.contains("only a re-index, which rebuilds the damaged index from the drive") ? 1 : 0;
    }
    EXPECT_EQ(toldReIndex, 2) << "at each job's end";
    const QString trace = QString::fromUtf8(readText(QLLocalizedString("DaemonTraceFilePath")));
    EXPECT_EQ(trace.count("is damaged"), 1) << trace.toStdString();
    EXPECT_TRUE(IndexHealth::untoldDamage(mainIndex()).has_value());
}

// A job that ends while another program holds the index's merge lock leaves its rows to that program,
// which may end without taking them: once the lock is let go, the daemon merges them at its next idle
// poll, with no client open.
TEST_F(DaemonIndexTest, AJobsRowsLeftToAnotherProgramsMergeReachTheIndexOnceItLetsGo)
{
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_NO_FATAL_FAILURE(runJob(daemon));
    ASSERT_TRUE(waitUntil([&] { return indexedFilesNamed("file 0.txt") == 1 && journals().isEmpty(); }, 30000))
        << journals().join(", ").toStdString();
    writeText(tree() + "/docs 0/later.txt", "later");
    {
        const JournalMergeLock otherProgram(indexFolder(), "ann");
        ASSERT_EQ(otherProgram.state(), JournalMergeLock::State::Held) << otherProgram.reason().toStdString();
        ASSERT_NO_FATAL_FAILURE(runJob(daemon));
        EXPECT_EQ(indexedFilesNamed("later.txt"), 0) << "nothing merges while the lock is held";
        EXPECT_FALSE(journals().isEmpty());
    }
    EXPECT_TRUE(waitUntil([&] { return indexedFilesNamed("later.txt") == 1 && journals().isEmpty(); }, 60000))
        << journals().join(", ").toStdString() << daemon.describe();
    EXPECT_EQ(daemon.stop(), 0);
}

// On a FUSE FAT32 drive (fusefat), which faults on a write through a shared memory map, and on
// exFAT, the job's merge makes the index there and folds every job's rows into it.
TEST_F(DaemonIndexTest, AJobsMergeMakesAndFillsTheIndexOnFuseDrives)
{
    for (const DriveImage::FileSystem fileSystem : {DriveImage::FileSystem::Fat32, DriveImage::FileSystem::Exfat}) {
        SCOPED_TRACE(DriveImage::name(fileSystem));
        ASSERT_TRUE(emptyFolder(drive()));
        const DriveImage image(fileSystem, drive(),
                               fileSystem == DriveImage::FileSystem::Exfat ? "uid=0,umask=022" : "");
        ASSERT_TRUE(image.isMounted()) << qPrintable(image.reason());
        DaemonProgram daemon;
        ASSERT_TRUE(daemon.start());
        ASSERT_NO_FATAL_FAILURE(runJob(daemon));
        writeText(tree() + "/docs 0/later.txt", "later");
        ASSERT_NO_FATAL_FAILURE(runJob(daemon));
        // A finished job's journals are merged at their own pace, after the job's end.
        EXPECT_TRUE(waitUntil([&] { return indexedFilesNamed("later.txt") == 1 && journals().isEmpty(); }, 120000))
            << journals().join(", ").toStdString();
        EXPECT_EQ(daemon.stop(), 0);
        EXPECT_EQ(indexedFilesNamed("file 0.txt"), 1);
        EXPECT_EQ(indexedFilesNamed("later.txt"), 1);
        QFile::remove(tree() + "/docs 0/later.txt");
    }
}

// A stick of real size mounted for the user through fusefat loses a page smaller than its 4 KiB
// cluster, which the index's database reads back: the job is refused before anything is stored,
// and the monitor and the session log say why and what to do. exFAT of the same size takes the
// job, and its index lists it.
TEST_F(DaemonIndexTest, AJobOnADriveThatDoesNotGiveBackWhatIsWrittenIsRefusedBeforeAnythingIsStored)
{
    ASSERT_NO_FATAL_FAILURE(listenAsMonitor());
    for (const DriveImage::FileSystem fileSystem : {DriveImage::FileSystem::Fat32, DriveImage::FileSystem::Exfat}) {
        SCOPED_TRACE(DriveImage::name(fileSystem));
        ASSERT_TRUE(emptyFolder(drive()));
        const DriveImage image(fileSystem, drive(), DriveImage::userDriveOptions(fileSystem), DriveImage::kRealSizeMiB);
        ASSERT_TRUE(image.isMounted()) << qPrintable(image.reason());
        DaemonProgram daemon;
        ASSERT_TRUE(daemon.start());
        if (fileSystem == DriveImage::FileSystem::Exfat) {
            ASSERT_NO_FATAL_FAILURE(runJob(daemon));
            EXPECT_TRUE(waitUntil([&] { return indexedFilesNamed("file 0.txt") == 1; }, 120000));
            EXPECT_EQ(daemon.stop(), 0);
            continue;
        }
        const qsizetype told = messagesOfType(IPCMessageType::DesktopNotification).size();
        ASSERT_NO_FATAL_FAILURE(runJob(daemon, TarnixScheduleItem::Canceled));
        const QVariantMap notice = waitForNoticeMap(daemon, told);
        const QString error = notice.value(DesktopNotificationKeys::kErrorMessage).toString();
        EXPECT_TRUE(error.contains("does not give back what is written to it") && error.contains("another drive") &&
                    error.contains("vfat"))
            << error.toStdString();
        const QString log = readText(notice.value(DesktopNotificationKeys::kSessionLogPath).toString());
        EXPECT_TRUE(log.contains("Scheduled backup failed") && log.contains("does not give back what is written"))
            << log.toStdString();
        EXPECT_EQ(daemon.stop(), 0);
        for (const QString &entry : entriesBelow(drive()))
            EXPECT_FALSE(entry.endsWith("file 0.txt")) << "stored before the refusal: " << entry.toStdString();
    }
}

// The index's folder on the drive takes no new file (made immutable after a first job, as root cannot
// be kept out otherwise): the next job's files are on the drive, but the job fails with why the index
// could not take their rows, in the monitor and the session log, never as completed.
TEST_F(DaemonIndexTest, AJobWhoseRowsTheIndexCannotTakeFailsWithTheReason)
{
    ASSERT_NO_FATAL_FAILURE(listenAsMonitor());
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_NO_FATAL_FAILURE(runJob(daemon));
    ASSERT_TRUE(waitUntil([&] { return indexedFilesNamed("file 0.txt") == 1 && journals().isEmpty(); }, 120000));
    struct Immutable
    {
        QString folder;
        bool made = QProcess::execute("chattr", {"+i", folder}) == 0;
        ~Immutable() { QProcess::execute("chattr", {"-i", folder}); }
    } immutable{indexFolder()};
    ASSERT_TRUE(immutable.made) << "the sandbox's file system takes no immutable attribute";
    const qsizetype told = messagesOfType(IPCMessageType::DesktopNotification).size();
    const TarnixScheduleItem job = startJob("later.txt");
    ASSERT_TRUE(waitUntil([&] { return statusOf(job) == TarnixScheduleItem::Canceled; }, 60000))
        << "status " << statusOf(job) << ", " << daemon.describe();
    const QVariantMap notice = waitForNoticeMap(daemon, told);
    const QString error = notice.value(DesktopNotificationKeys::kErrorMessage).toString();
    EXPECT_TRUE(
        error.contains("the index could not take the rows: a journal of the index cannot be made in " + indexFolder()))
        << error.toStdString();
    const QString log = readText(notice.value(DesktopNotificationKeys::kSessionLogPath).toString());
    EXPECT_TRUE(log.contains("Scheduled backup failed") && log.contains("the index could not take the rows"))
        << log.toStdString();
    EXPECT_EQ(daemon.stop(), 0);
}

// On FAT32 through fusefat, which will not grow a file by ftruncate, an index left with rows in
// its write-ahead log (written on a disk that shares the log, or by a writer that died) cannot
// take its log back: each job that backs up there fails with the reason, told in the monitor
// and in the session log, and its rows wait in journals. The next daemon's merge of them at its
// start fails the same way, and is told in the monitor too.
TEST_F(DaemonIndexTest, AJobAndTheNextStartsMergeFailWhenTheIndexCannotTakeBackItsLogOnFat32)
{
    ASSERT_NO_FATAL_FAILURE(listenAsMonitor());
    ASSERT_TRUE(emptyFolder(drive()));
    const DriveImage image(DriveImage::FileSystem::Fat32, drive());
    ASSERT_TRUE(image.isMounted()) << qPrintable(image.reason());
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_NO_FATAL_FAILURE(runJob(daemon));
    ASSERT_TRUE(journals().isEmpty()) << journals().join(", ").toStdString();

    const QTemporaryDir disk;
    const QString copy = disk.filePath("index");
    ASSERT_TRUE(QFile::copy(mainIndex(), copy));
    {
        FMDatabase index(copy);
        ASSERT_TRUE(index.open() && index.setWal());
        auto checkpoints = index.executeQuery("PRAGMA wal_autocheckpoint = 0");
        ASSERT_TRUE(checkpoints && checkpoints->next());
        ASSERT_TRUE(index.executeUpdate("CREATE TABLE bulk(b BLOB)"));
        ASSERT_TRUE(index.executeUpdate("INSERT INTO bulk VALUES (zeroblob(1000000))"));
        // The file and its log as they lie while the writer is still open.
        ASSERT_TRUE(QFile::remove(mainIndex()) && QFile::copy(copy, mainIndex()) &&
                    QFile::copy(copy + "-wal", mainIndex() + "-wal"));
    }
    writeText(tree() + "/docs 0/later.txt", "later");
    ASSERT_NO_FATAL_FAILURE(runJobTheIndexRefuses(daemon));
    EXPECT_EQ(daemon.stop(), 0);
    const QStringList left = journals();
    EXPECT_FALSE(left.isEmpty()) << "they wait for the next merge";

    const qsizetype told = messagesOfType(IPCMessageType::DesktopNotification).size();
    DaemonProgram next;
    ASSERT_TRUE(next.start());
    const QString error = waitForNotice(next, told);
    EXPECT_TRUE(error.startsWith("The index of the backup drive of ann was not brought up to date: the backed-up "
                                 "files are on the drive, but its index could not take them"))
        << error.toStdString();
    EXPECT_EQ(next.stop(), 0);
    EXPECT_EQ(journals(), left);
}

// Another local user who keeps planting links at every name of the index folder (a link
// made beside and renamed into place, over and over: the index's side files, its lock, its
// notes, journals' names) while the user's daemon runs three jobs and then finds that a
// daemon was killed in a job: none of the user's files is written through a link, the index
// is whole and lists every file stored, and the note of the killed daemon is made. The
// user's own index folder takes none of those names; the shared one above it takes them all.
TEST_F(DaemonIndexTest, LinksAnotherUserKeepsPlantingAtTheIndexNamesChangeNothingOfTheUsers)
{
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    const QString victim = userFile("LoginDetailsFilePath");
    const QByteArray victimBefore = readText(victim);
    const QString privateFolder = indexFolder();
    const QString sharedFolder = IndexFolderPlace::sharedFolderOf(privateFolder);
    ASSERT_FALSE(sharedFolder.isEmpty());
    OtherUser::openPathTo(drive());
    const QStringList names{"ann.qlenc",
                            "ann.qlenc-wal",
                            "ann.qlenc-shm",
                            "ann.qlenc-journal",
                            "ann.qlenc.lock",
                            "ann.qlenc.unlisted",
                            "ann.qlenc.damaged",
                            "ann.qlenc.damaged-told",
                            "2000-01-01 00.00.00.000 +0000_1-1.qlt",
                            "2000-01-01 00.00.00.000 +0000_1-1.qlt.progress",
                            "2000-01-01 00.00.00.000 +0000_1-1.qlt.progress-journal"};
    QString script = "while :; do for d in \"$1\" \"$2\"; do for n in";
    for (const QString &name : names)
        script += " '" + name + "'";
    script += "; do ln -sfn \"$3\" \"$d/.$n.new\" 2>/dev/null && mv -Tf \"$d/.$n.new\" \"$d/$n\" 2>/dev/null; "
              "done; done; done";
    QProcess planter;
    planter.start("setpriv",
                  {QStringLiteral("--reuid=%1").arg(OtherUser::kUid), QStringLiteral("--regid=%1").arg(OtherUser::kUid),
                   "--clear-groups", "sh", "-c", script, "planter", sharedFolder, privateFolder, victim});
    ASSERT_TRUE(planter.waitForStarted(5000));

    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    for (const QString name : {"one.txt", "two.txt", "three.txt"}) {
        writeText(tree() + "/docs 1/" + name, name.toUtf8());
        ASSERT_NO_FATAL_FAILURE(runJob(daemon));
    }
    EXPECT_TRUE(waitUntil(
        [&] {
            return journals().isEmpty() && indexedFilesNamed("one.txt") == 1 && indexedFilesNamed("two.txt") == 1 &&
                   indexedFilesNamed("three.txt") == 1;
        },
        120000))
        << QDir(privateFolder).entryList(QDir::Files).join(", ").toStdString();
    EXPECT_EQ(daemon.stop(), 0);

    // A daemon killed in a job, as the record it left In progress says: the next one notes it.
    TarnixScheduleItem left = record(TarnixScheduleItem::Daily, QDateTime::currentDateTime().addDays(1));
    left.setStatus(TarnixScheduleItem::InProgress);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(left).saved());
    ASSERT_TRUE(ApplicationStatusFile::setEntry(ApplicationStatusFile::kSchedulerBackupStatusKey, "ann"));
    DaemonProgram restarted;
    ASSERT_TRUE(restarted.start());
    EXPECT_TRUE(waitUntil([&] { return IndexHealth::unlistedFilesReason(mainIndex()).has_value(); }, 30000));
    EXPECT_EQ(restarted.stop(), 0);
    const std::optional<QString> noted = IndexHealth::unlistedFilesReason(mainIndex());
    EXPECT_TRUE(noted && noted->contains("ended during a scheduled backup")) << noted.value_or("none").toStdString();

    planter.kill();
    planter.waitForFinished(5000);
    EXPECT_EQ(readText(victim), victimBefore) << "nothing was written through a link";
    EXPECT_TRUE(QFileInfo(sharedFolder + "/ann.qlenc-wal").isSymLink()) << "the planter ran all along";
    for (const QFileInfo &entry :
         QDir(privateFolder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        EXPECT_TRUE(entry.isFile() && !entry.isSymLink() && entry.ownerId() == ::geteuid())
            << entry.fileName().toStdString();
    expectMainIndexWhole();
}

// Another local user keeps exchanging the user's folder on a drive all users share with a twin
// of theirs (an index folder with links at the index's names, a computer folder that is a link
// to a folder open to all) while the user's daemon runs jobs. While that user owns the brand
// folder, which lets its owner move any folder in it, every job is refused with the reason and
// what clears it; given to root, as the reason says, the exchange is refused to that user and
// every job completes. A folder put in the user's place all the same once a job stored its files
// (by root here) ends that job with that cause, not as a lost drive. Nothing of the user's lands
// in the other user's folders, and the user's files and index stay whole.
TEST_F(DaemonIndexTest, AUsersFolderAnotherUserExchangesWithATwinTakesNothingOfTheUsers)
{
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    listenAsMonitor();
    const QString brand = drive() + "/" + brandFolder();
    const QString userFolder = brand + "/ann";
    const QString twin = brand + "/ann-twin";
    const QString theirs = root() + "/theirs";
    ASSERT_EQ(::chmod(QFile::encodeName(drive()).constData(), 01777), 0);  // a drive all users share
    OtherUser::openPathTo(drive());
    // The daemon's engines read the scenario file, which holds a run only where the test says.
    ASSERT_TRUE(PropertyList::write(scenarioFile(), QVariantMap{}));
    qputenv("TXRUVO_SCENARIO", scenarioFile().toUtf8());
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_NO_FATAL_FAILURE(runJob(daemon));
    ASSERT_TRUE(waitUntil([&] { return journals().isEmpty(); }, 120000));

    ASSERT_NO_FATAL_FAILURE(plantTwinUserFolder(twin, theirs));
    const QStringList twinBefore = entriesBelow(twin);
    ASSERT_EQ(twinBefore.size(), 8);

    OtherUsersExchange exchanger(userFolder, twin);

    // The brand folder is that user's (an earlier version took it, being sticky): no job is run.
    ASSERT_EQ(::chown(QFile::encodeName(brand).constData(), OtherUser::kUid, OtherUser::kUid), 0);
    ASSERT_TRUE(exchanger.start());
    ASSERT_TRUE(exchanger.waitFor("exchanged")) << exchanger.told().toStdString();
    for (const QString file : {"refused 1.txt", "refused 2.txt"}) {
        const qsizetype told = messagesOfType(IPCMessageType::DesktopNotification).size();
        const TarnixScheduleItem once = startJob(file);
        const QString error = waitForNotice(daemon, told);
        EXPECT_TRUE(error.contains(brand + " belongs to another user (") && error.contains("chown root"))
            << error.toStdString();
        EXPECT_NE(statusOf(once), TarnixScheduleItem::Completed);
    }
    exchanger.stop();

    // Given to root: that user may exchange nothing in it, and every job completes.
    ASSERT_EQ(::chown(QFile::encodeName(brand).constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(brand).constData(), 01777), 0);
    ASSERT_TRUE(exchanger.start());
    ASSERT_TRUE(exchanger.waitFor("refused: Operation not permitted")) << exchanger.told().toStdString();
    for (const QString file : {"stored 1.txt", "stored 2.txt"}) {
        writeText(tree() + "/docs 0/" + file, file.toUtf8());
        ASSERT_NO_FATAL_FAILURE(runJob(daemon));
    }
    EXPECT_FALSE(exchanger.told().contains("exchanged")) << exchanger.told().toStdString();
    exchanger.stop();

    // Exchanged all the same while a job runs, with a folder of that user's where the computer folder is a
    // file: the job's copies that follow find no folder to land in.
    const QString decoy = brand + "/ann-decoy";
    ASSERT_EQ(OtherUser::run({"sh", "-c", "mkdir -m 0755 \"$1\" && : > \"$1/Office\"", "decoy", decoy}), 0);
    ASSERT_NO_FATAL_FAILURE(expectAJobToldMovedWhenExchangedMidway(daemon, userFolder, decoy));
    EXPECT_EQ(QDir(decoy).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"Office"});
    ASSERT_TRUE(PropertyList::write(scenarioFile(), QVariantMap{}));
    ASSERT_NO_FATAL_FAILURE(runJob(daemon));
    for (const QString file : {"refused 1.txt", "stored 2.txt", "moved.txt"})
        EXPECT_TRUE(waitUntil([&] { return indexedFilesNamed(file) == 1; }, 120000)) << file.toStdString();
    EXPECT_EQ(daemon.stop(), 0);

    EXPECT_EQ(entriesBelow(twin), twinBefore) << "nothing is made in the other user's folders";
    EXPECT_TRUE(QDir(theirs).isEmpty());
    expectDriveHoldsTree();
    expectMainIndexWhole();
}

// Another local user keeps exchanging the brand folder in the user's own volume folder, which the
// user left open to all without the sticky bit, with a twin of theirs (a user folder open to all
// with an index folder of links at the index's names, a computer folder that is a link to a folder
// of theirs) while the user's daemon runs jobs. The first walk of a job to reach the drive makes
// the volume folder sticky: from then on the exchange is refused to that user, and every job
// completes, or is refused before it writes where the twin stood at the brand folder's name then.
// A brand folder exchanged all the same while a job runs (by root here) is told as moved by another
// user. Nothing of the user's lands in the other user's folders.
TEST_F(DaemonIndexTest, ABrandFolderAnotherUserExchangesInTheUsersOwnVolumeFolderTakesNothingOfTheUsers)
{
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    listenAsMonitor();
    const QString brand = drive() + "/" + brandFolder();
    const QString twin = drive() + "/twin";
    const QString theirs = root() + "/theirs";
    const QByteArray nativeDrive = QFile::encodeName(drive());
    OtherUser::openPathTo(drive());
    ASSERT_TRUE(PropertyList::write(scenarioFile(), QVariantMap{}));
    qputenv("TXRUVO_SCENARIO", scenarioFile().toUtf8());
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_NO_FATAL_FAILURE(runJob(daemon));
    ASSERT_TRUE(waitUntil([&] { return journals().isEmpty(); }, 120000));

    // Opened to all by hand after the first backup.
    ASSERT_EQ(::chmod(nativeDrive.constData(), 0777), 0);
    ASSERT_EQ(OtherUser::run({"mkdir", "-m", "0777", twin}), 0);
    ASSERT_NO_FATAL_FAILURE(plantTwinUserFolder(twin + "/ann", theirs));
    const QStringList twinBefore = entriesBelow(twin);
    ASSERT_EQ(twinBefore.size(), 9);

    OtherUsersExchange exchanger(brand, twin);
    ASSERT_TRUE(exchanger.start());
    ASSERT_TRUE(exchanger.waitFor("exchanged")) << exchanger.told().toStdString();
    for (const QString file : {"during 1.txt", "during 2.txt", "during 3.txt"}) {
        const qsizetype told = messagesOfType(IPCMessageType::DesktopNotification).size();
        const TarnixScheduleItem once = startJob(file);
        const QString error = waitForNotice(daemon, told);
        ASSERT_TRUE(waitUntil([&] { return statusOf(once) != TarnixScheduleItem::InProgress; }, 60000));
        if (statusOf(once) == TarnixScheduleItem::Completed) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            continue;
        }
        EXPECT_TRUE(error.contains(brand + " belongs to another user (") && error.contains("chown root"))
            << error.toStdString();
    }
    EXPECT_TRUE(exchanger.waitFor("refused: Operation not permitted")) << exchanger.told().toStdString();
    struct stat driveInfo
    {};
    ASSERT_EQ(::stat(nativeDrive.constData(), &driveInfo), 0);
    EXPECT_EQ(driveInfo.st_mode & 07777, 01777u) << "made sticky";
    exchanger.stop();

    // Exchanged all the same while a job runs, with a folder of that user's where the user folder is a file.
    const QString decoy = drive() + "/decoy";
    ASSERT_EQ(OtherUser::run({"sh", "-c", "mkdir -m 0755 \"$1\" && : > \"$1/ann\"", "decoy", decoy}), 0);
    ASSERT_NO_FATAL_FAILURE(expectAJobToldMovedWhenExchangedMidway(daemon, brand, decoy));
    EXPECT_EQ(entriesBelow(decoy), QStringList{"/ann"});
    ASSERT_TRUE(PropertyList::write(scenarioFile(), QVariantMap{}));
    ASSERT_NO_FATAL_FAILURE(runJob(daemon));
    for (const QString file : {"during 1.txt", "during 2.txt", "during 3.txt", "moved.txt"})
        EXPECT_TRUE(waitUntil([&] { return indexedFilesNamed(file) == 1; }, 120000)) << file.toStdString();
    EXPECT_EQ(daemon.stop(), 0);

    EXPECT_EQ(entriesBelow(twin), twinBefore) << "nothing is made in the other user's folders";
    EXPECT_TRUE(QDir(theirs).isEmpty());
    expectDriveHoldsTree();
    expectMainIndexWhole();
}

TEST_F(DaemonEndToEndTest, OneDaemonPerUser)
{
    DaemonProgram first, second;
    ASSERT_TRUE(first.start());
    second.process().setProgram(qEnvironmentVariable("TX_BIN_DIR") + "/txdaemon");
    second.process().start();
    ASSERT_TRUE(second.process().waitForFinished(10000));
    EXPECT_EQ(second.process().exitCode(), 1);
    EXPECT_EQ(first.stop(), 0);
}

// The client without windows, as the client's own tests drive it: it logs "ann" in through
// the stand-in web service, which stores the login the daemon reads, and measures the
// quota through the program's own quota run; the test keeps each answer.
class ClientOfAnn
{
public:
    explicit ClientOfAnn(const QJsonObject &account, const QString &folder)
        : mService(WebServiceStandIn::startForClient(folder, QJsonObject{{"accounts", QJsonArray{account}}}))
    {
        TXMainControllerServices services;
        services.measureQuota =
            [this, measure = ProgramServices::programServices().measureQuota](TXMainController &account, auto done) {
                measure(account, [this, done](const QuotaAnswer &answer) {
                    mLastAnswer = answer.figures;
                    ++mAnswers;
                    done(answer);
                });
            };
        mController = std::make_unique<TXMainController>(mMainView, mLoginView, mMainView, services);
        mController->awakeFromNib();
    }
    ~ClientOfAnn() { mController.reset(); }

    // Types the password (and, when the client asks for it, the private key) and waits for the
    // login's end; true when the client's quota query at the login was answered.
    bool logIn(const QString &password, const QString &privateKey)
    {
        if (!typePassword(password))
            return false;
        if (!mMainView.enabled && !typeKey(privateKey))
            return false;
        return waitUntil([&] { return mMainView.enabled && mAnswers > 0; }, 30000) && mLastAnswer.has_value();
    }
    // Types the password; true once the login completed or the private-key page shows.
    bool typePassword(const QString &password)
    {
        if (!mService)
            return false;
        mLoginView.user = "ann";
        mLoginView.pass = password;
        mController->loginViewController().performLogin();
        return waitUntil([&] { return mMainView.enabled || keyPageShown(); }, 30000);
    }
    // Types the key on the private-key page (the client's quota call follows); true once the
    // login completed or the page asks again, with its error.
    bool typeKey(const QString &key)
    {
        mLoginView.acceptance = key;
        mController->loginViewController().privatekeyAcceptanceValidation();
        return waitUntil([&] { return mMainView.enabled || !mLoginView.acceptanceError.isEmpty(); }, 30000);
    }
    bool keyPageShown() const { return mLoginView.page == LoginView::Page::PrivateKey && mLoginView.floatingVisible; }
    // The messages of the alerts the client showed.
    QStringList alertMessages() const
    {
        QStringList messages;
        for (const AlertRequest &alert : mMainView.alerts)
            messages.append(alert.message);
        return messages;
    }
    bool loggedIn() const { return mMainView.enabled; }
    const QString &keyPageError() const { return mLoginView.acceptanceError; }

    // What the login shows, for a failure's message.
    std::string describe() const
    {
        return QStringLiteral("page %1, error \"%2\", key error \"%3\", enabled %4, quota answers %5")
            .arg(int(mLoginView.page))
            .arg(mLoginView.errorHtml, mLoginView.acceptanceError)
            .arg(mMainView.enabled)
            .arg(mAnswers)
            .toStdString();
    }

    // One more measurement, as the client asks for one after its own operations.
    std::optional<QuotaReport> measure()
    {
        const int before = mAnswers;
        mController->calQuota();
        if (!waitUntil([&] { return mAnswers > before; }, 30000) || !mLastAnswer)
            return std::nullopt;
        return QuotaReport::fromEngineOutput(*mLastAnswer);
    }

private:
    std::unique_ptr<WebServiceStandIn> mService;
    FakeMainView mMainView;
    FakeLoginView mLoginView;
    std::unique_ptr<TXMainController> mController;
    std::optional<QVariantMap> mLastAnswer;
    int mAnswers = 0;
};

// The account's quota after a job: measured by the engine as the client measures
// it, stored in the record the client's bar and the monitor read, and told in the
// notification; a measurement that fails leaves the job's end and the record alone.
class DaemonQuotaTest : public DaemonEndToEndTest
{
protected:
    static constexpr qint64 kAccountSize = 5120LL * 1024 * 1024;

    void SetUp() override
    {
        DaemonEndToEndTest::SetUp();
        // Both the backup's encoded credentials and the quota query's plain ones must match the account.
        setScenario({{"accountSize", kAccountSize}, {"password", "TXE1:pw"}, {"privateKey", "TXE1:key"}});
        // What the client stored at an earlier login, before this job's files were stored.
        ASSERT_TRUE((QuotaReport{18.24 * 1024 * 1024, 10240.0 * 1024 * 1024}.store("ann")));
        listenAsMonitor();
    }

    void setScenario(const QVariantMap &scenario)
    {
        ASSERT_TRUE(PropertyList::write(scenarioFile(), scenario));
        qputenv("TXRUVO_SCENARIO", scenarioFile().toUtf8());
    }
    static QString quotaRecord() { return userFile("UserDetailsPath"); }

    // Runs one immediate job in the daemon program and returns its notification.
    QVariantMap runJobAndTakeItsNotification(DaemonProgram &daemon, int end = TarnixScheduleItem::Completed)
    {
        const qsizetype told = messagesOfType(IPCMessageType::DesktopNotification).size();
        const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
        EXPECT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
        EXPECT_TRUE(daemon.start());
        EXPECT_TRUE(waitUntil([&] { return messagesOfType(IPCMessageType::DesktopNotification).size() > told; }, 60000))
            << daemon.describe();
        EXPECT_EQ(statusOf(once), end);
        return messagesOfType(IPCMessageType::DesktopNotification).value(told).toMap();
    }

    // The engine answering this sandbox's quota query (its credential files lie in the sandbox); 0 when none runs.
    qint64 quotaEngine() const
    {
        for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
            QFile cmdline("/proc/" + pid + "/cmdline");
            if (!cmdline.open(QIODevice::ReadOnly))
                continue;
            const QByteArray arguments = cmdline.readAll();
            if (arguments.contains("--get-quota") && arguments.contains(root().toUtf8()))
                return pid.toLongLong();
        }
        return 0;
    }

    // A tree of one file, so that the backup is one engine run. The engine holds that run
    // after its file while the scenario turns to holding every run that follows, the quota
    // query's, for good (until the sandbox goes); then lets the backup go on.
    void holdTheQuotaQuery(const std::function<bool()> &startDaemon)
    {
        storeStorageServerLogin("TXE1:pw", "TXE1:key");
        QDir(tree()).removeRecursively();
        writeText(tree() + "/one.txt", "one");
        const QString backupHold = root() + "/backup.hold";
        writeText(backupHold, "");
        writeText(quotaHold(), "");
        const auto holdAfter = [](int lines, const QString &holdFile) {
            return QVariantMap{{"password", "TXE1:pw"},
                               {"privateKey", "TXE1:key"},
                               {"stopMode", "hold"},
                               {"stopAfterFiles", lines},
                               {"holdFile", holdFile}};
        };
        setScenario(holdAfter(1, backupHold));
        ASSERT_TRUE(startDaemon());
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(backupHold + ".reached"); }, 60000));
        setScenario(holdAfter(0, quotaHold()));
        QFile::remove(backupHold);
    }
    QString quotaHold() const { return root() + "/quota.hold"; }
};

// Both kinds of account, logged in by the client: the daemon's figures after a job are those
// the client then measures through its own quota run, with the credentials as the client
// gives them to the engine (an ordinary account's mapped password in plain text and the
// default key's placeholder).
TEST_F(DaemonQuotaTest, AfterAJobTheRecordAndTheNotificationShowTheQuotaTheClientMeasures)
{
    const QJsonObject ordinaryAttributes{{"mappeduser", "a"},
                                         {"mappedpassword", "a password"},
                                         {"server1", "127.0.0.1"},
                                         {"server2", "127.0.0.1"},
                                         {"server5", "127.0.0.1"}};
    const struct
    {
        const char *kind;
        QJsonObject account;
        QString enginePassword, engineKey;
    } cases[] = {
        {"storage server, own key",
         {{"username", "ann"}, {"password", "ann password"}, {"enctype", "private"}, {"pvtkey", "ann-key"}},
         "ann password",
         "ann-key"},
        {"ordinary",
         {{"username", "ann"}, {"password", "ann password"}, {"acctype", "TARNIX"}, {"attributes", ordinaryAttributes}},
         "a password",
         StoredLoginDetails::kDefaultKeyPlaceholder},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        QFile::remove(userFile("RuvoUserDetails"));            // the kind of a new login is the service's
        QDir(drive() + "/TarnixVidezud").removeRecursively();  // each kind is another account, new on the drive
        setScenario({{"accountSize", kAccountSize}, {"password", c.enginePassword}, {"privateKey", c.engineKey}});
        ClientOfAnn client(c.account, root() + "/webservice " + c.kind);
        ASSERT_TRUE(client.logIn("ann password", "ann-key")) << client.describe();
        DaemonProgram daemon;
        const QVariantMap notice = runJobAndTakeItsNotification(daemon);
        EXPECT_EQ(daemon.stop(), 0);
        EXPECT_FALSE(daemonTrace().contains("was not measured")) << daemonTrace().toStdString();
        const QuotaStatus::Quota record = QuotaStatus::getQuotaDetailsForUser("ann");

        const std::optional<QuotaReport> measured = client.measure();
        ASSERT_TRUE(measured.has_value());
        EXPECT_NEAR(record.totalMB, measured->totalMB(), 1e-6);
        EXPECT_NEAR(record.usedMB, measured->usedMB(), 1e-6);
        const QVariantMap shown = QuotaStatus::constructDetailsforDesktopNotificationWindowForUser(
            "ann", QuotaStatus::Quota{measured->totalMB(), measured->usedMB()}, QuotaStatus::getPlanForUser("ann"));
        EXPECT_EQ(notice.value("UsedQuota").toString(), shown.value("UsedQuota").toString());
        EXPECT_EQ(notice.value("TotalQuota").toString(), shown.value("TotalQuota").toString());
        EXPECT_EQ(notice.value("PercentageQuota").toString(), QString::number(measured->percentage()));
        qint64 treeBytes = 0;
        for (const QString &file : treeFiles())
            treeBytes += QFileInfo(file).size();
        EXPECT_GE(measured->usedBytes, double(treeBytes)) << "the job's files are counted";
        EXPECT_EQ(notice.value("SuccessCount"), QString::number(treeFiles().size()));
        QFile::remove(QLLocalizedString("DaemonTraceFilePath"));
    }
}

// A job whose files fail, and nothing else, ends with the session's own words for it, which the
// client's Backup Now tells too; its session log gives the same reason.
TEST_F(DaemonQuotaTest, AJobWhoseFilesFailEndsWithTheSessionsCountOfThem)
{
    storeStorageServerLogin("TXE1:pw", "TXE1:key");
    const QString failing = tree() + "/refused.txt";
    writeText(failing, "x");
    setScenario({{"accountSize", kAccountSize},
                 {"password", "TXE1:pw"},
                 {"privateKey", "TXE1:key"},
                 {"failFiles", QVariantMap{{failing, "Permission denied"}}}});
    DaemonProgram daemon;
    const QVariantMap failed = runJobAndTakeItsNotification(daemon, TarnixScheduleItem::Canceled);
    EXPECT_EQ(daemon.stop(), 0);
    EXPECT_EQ(failed.value(DesktopNotificationKeys::kErrorMessage).toString(),
              "The scheduled backup failed: 1 file(s) could not be backed up.");
    EXPECT_EQ(failed.value(DesktopNotificationKeys::kFailureCount).toString(), "1");
    EXPECT_TRUE(readText(failed.value(DesktopNotificationKeys::kSessionLogPath).toString())
                    .contains("Reason: 1 file(s) could not be backed up."));
}

// An own-key account whose key is typed wrong: the first engine run to refuse it (the login's
// quota query, or a scheduled job for a key stored so) names the key as the cause; a stored key
// is set aside, and the private-key page asks again, then or at the next start; the right key
// then passes everywhere.
TEST_F(DaemonQuotaTest, AKeyThatIsNotTheAccountsIsSetAsideAndAskedForAgain)
{
    const QJsonObject account{
        {"username", "ann"}, {"password", "ann password"}, {"enctype", "private"}, {"pvtkey", "ann-key"}};
    setScenario({{"accountSize", kAccountSize}, {"password", "ann password"}, {"privateKey", "ann-key"}});
    {
        ClientOfAnn client(account, root() + "/webservice first");
        ASSERT_TRUE(client.typePassword("ann password")) << client.describe();
        ASSERT_TRUE(client.keyPageShown()) << "a first login on this computer asks for the key";
        ASSERT_TRUE(client.typeKey("not-anns-key")) << client.describe();
        EXPECT_EQ(client.keyPageError(), PrivateKeyCheck::kRefusedText.arg("Invalid private key")) << client.describe();
        EXPECT_TRUE(client.keyPageShown());
        EXPECT_FALSE(client.loggedIn());
        EXPECT_FALSE(QFileInfo::exists(userFile("EncKeyPath"))) << "a refused key is not stored";
        ASSERT_TRUE(client.typeKey("ann-key")) << client.describe();
        EXPECT_TRUE(client.loggedIn()) << client.describe();
    }
    DaemonProgram daemon;
    EXPECT_EQ(runJobAndTakeItsNotification(daemon).value(DesktopNotificationKeys::kErrorMessage).toString(), QString());
    EXPECT_EQ(daemon.stop(), 0);

    // A key stored wrong, as an older client kept whatever was typed: the job fails on it.
    const QString wrongKey = quellonExtension::encryptedString("not-anns-key");
    writeText(userFile("EncKeyPath"), wrongKey.toUtf8());
    QVariantMap login = PropertyList::readDictionary(userFile("LoginDetailsFilePath"));
    login.insert(StoredLoginDetails::kEncodedKey, "not-anns-key");
    login.insert(StoredLoginDetails::kPrivateKey, wrongKey);
    ASSERT_TRUE(PropertyList::write(userFile("LoginDetailsFilePath"), login, PropertyList::kOwnerReadWrite));
    const QVariantMap failed = runJobAndTakeItsNotification(daemon, TarnixScheduleItem::Canceled);
    EXPECT_EQ(daemon.stop(), 0);
    const QString refusal = ControllerTexts::keyRefusedText(
        "encryption verification failed (private key does not match the account)", true);
    EXPECT_EQ(failed.value(DesktopNotificationKeys::kErrorMessage).toString(),
              "The scheduled backup failed: " + refusal);
    EXPECT_FALSE(QFileInfo::exists(userFile("EncKeyPath")));
    EXPECT_EQ(readText(userFile("EncKeyPath") + ".refused"), wrongKey.toUtf8()) << "set aside, not lost";
    const QVariantMap setAside = PropertyList::readDictionary(userFile("LoginDetailsFilePath"));
    EXPECT_FALSE(setAside.contains(StoredLoginDetails::kEncodedKey) ||
                 setAside.contains(StoredLoginDetails::kPrivateKey));

    // The next start asks for the key and says why; with the right one the quota and the next
    // job pass, and the refused key's files go.
    ClientOfAnn client(account, root() + "/webservice second");
    ASSERT_TRUE(client.typePassword("ann password")) << client.describe();
    EXPECT_TRUE(client.keyPageShown()) << client.describe();
    EXPECT_EQ(client.keyPageError(), refusal) << client.describe();
    ASSERT_TRUE(client.typeKey("ann-key")) << client.describe();
    EXPECT_TRUE(client.loggedIn()) << client.describe();
    EXPECT_FALSE(QFileInfo::exists(userFile("EncKeyPath") + ".refused"));
    EXPECT_FALSE(QFileInfo::exists(userFile("EncKeyPath") + ".refused.reason"));
    EXPECT_EQ(runJobAndTakeItsNotification(daemon).value(DesktopNotificationKeys::kErrorMessage).toString(), QString());
    EXPECT_EQ(daemon.stop(), 0);
}

// The engine judges a key by the drive's account record, which on a drive that keeps no owners
// any user may rewrite. At a login whose key the account service confirms, a record of another
// key is told as the drive's record, naming it: the key is kept, the private-key page is not
// shown again, and the login completes.
TEST_F(DaemonQuotaTest, AtALoginADrivesRecordOfAnotherKeyIsToldAsTheDrivesRecordAndTheKeyKept)
{
    const QJsonObject account{
        {"username", "ann"}, {"password", "ann password"}, {"enctype", "private"}, {"pvtkey", "ann-key"}};
    setScenario({{"accountSize", kAccountSize}, {"password", "ann password"}, {"privateKey", "ann-key"}});
    const QString record = drive() + "/" + brandFolder() + "/ann/.txruvo-account-ann";
    writeText(
        record,
        "key=" + QCryptographicHash::hash("txruvo account ann\nkey=another key", QCryptographicHash::Sha256).toHex() +
            "\n");
    ASSERT_TRUE(QFile::setPermissions(record, QFile::ReadOwner | QFile::WriteOwner));

    ClientOfAnn client(account, root() + "/webservice");
    ASSERT_TRUE(client.typePassword("ann password")) << client.describe();
    ASSERT_TRUE(client.keyPageShown()) << "a first login on this computer asks for the key";
    ASSERT_TRUE(client.typeKey("ann-key")) << client.describe();
    EXPECT_TRUE(client.loggedIn()) << client.describe();
    EXPECT_FALSE(client.keyPageShown());
    const QStringList told = client.alertMessages();
    ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
    EXPECT_TRUE(told.first().contains("account record (" + record + ") names another key"))
        << told.first().toStdString();
    EXPECT_TRUE(QFileInfo::exists(userFile("EncKeyPath"))) << "the key is kept";
    EXPECT_FALSE(QFileInfo::exists(userFile("EncKeyPath") + ".refused"));
}

// Only the engine's verdict on the key sets a stored key aside. A run in which the engine
// reports any other cause about its record (in whatever words, the phrase among them) keeps
// the key file, the key plist's entry and the login's key entries as they are; the engine's own
// error is its last word on the run: the job fails at once, not retried, in the engine's words,
// whether scripted or met on a real record. A default-key account's login is never stripped,
// even on a verdict, and its job's message says there is no key to enter.
class EngineKeyVerdictTest : public DaemonQuotaTest, public testing::WithParamInterface<int>
{
public:
    // What the engine meets or says of the account's record in one run, and how the job ends.
    struct Run
    {
        const char *name;
        QString encryption;  // the account's type in the encryption-type plist
        QVariantMap scenario;
        int end;       // the job's status
        QString told;  // the job's message holds it; empty: no message
        std::function<void()> arrange = [] {};
        bool keyFileOpenToOthers = false;
        // On an exFAT drive every user may write, another user rewrote the account's record
        // in the user folder with another key; the account service confirms the stored key.
        bool recordRewrittenOnExfat = false;
    };

    // Every run, at the places of the records on a drive: the engine's own record in the brand
    // folder, the user's folder and the record in it.
    static std::vector<Run> runs(const QString &record, const QString &userFolder, const QString &userRecord)
    {
        const QVariantMap base{{"accountSize", kAccountSize}, {"password", "TXE1:pw"}, {"privateKey", "TXE1:key"}};
        const auto with = [&base](const QVariantMap &more) {
            QVariantMap scenario = base;
            scenario.insert(more);
            return scenario;
        };
        const auto reported = [&with, &record](const QString &reason) {
            return with({{"errorText", "txruvo error: account record " + record + ": " + reason}});
        };
        const QString engineStopped = "Reason: the backup engine stopped: ";
        return {Run{"AnUnreadableRecord", "PRIVATE", reported("Permission denied"), TarnixScheduleItem::Canceled,
                    engineStopped + "account record " + record + ": Permission denied"},
                Run{"AnotherUsersRecord", "PRIVATE", reported("not this user's (owned by uid 1234)"),
                    TarnixScheduleItem::Canceled, engineStopped + "account record " + record + ": not this user's"},
                Run{"ATextThatMentionsThePhrase", "PRIVATE",
                    reported("a link, so no encryption verification failed verdict"), TarnixScheduleItem::Canceled,
                    "a link, so no encryption verification failed verdict"},
                Run{"AFolderAtTheRecordsName", "PRIVATE", base, TarnixScheduleItem::Canceled,
                    engineStopped + "account record " + userRecord + ": a folder stands in its place",
                    [userRecord] { ASSERT_TRUE(QDir().mkpath(userRecord + "/inside")); }},
                Run{"GarbageInTheRecord", "PRIVATE", base, TarnixScheduleItem::Canceled,
                    engineStopped + "account record " + userRecord + ": not an account record",
                    [userFolder, userRecord] {
                        QDir().mkpath(userFolder);
                        writeText(userRecord, "garbage\n");
                    }},
                Run{"AKeyFileOthersCanRead", "PRIVATE", base, TarnixScheduleItem::Canceled,
                    engineStopped + "private key file ", [] {}, true},
                Run{"AUserFolderItCannotKeepRecordsIn", "PRIVATE", base, TarnixScheduleItem::Canceled,
                    userFolder + " belongs to another user",
                    [userFolder] {
                        QDir().mkpath(userFolder);
                        ASSERT_EQ(::chown(QFile::encodeName(userFolder).constData(), 4242, 4242), 0);
                    }},
                Run{"AnEngineThatCrashes", "PRIVATE", with({{"stopMode", "crash"}}), TarnixScheduleItem::Canceled,
                    "the backup engine crashed"},
                Run{"TheEnginesOwnEndOverARecordItCannotRead", "PRIVATE",
                    with({{"errorText", "txruvo error: account record " + record + ": Permission denied"},
                          {"stopMode", "exit"},
                          {"exitCode", 1}}),
                    TarnixScheduleItem::Canceled, engineStopped + "account record " + record + ": Permission denied"},
                Run{"ADefaultKeyAccountsVerdict", "DEFAULT", with({{"privateKey", "TXE1:other"}}),
                    TarnixScheduleItem::Canceled,
                    ControllerTexts::keyRefusedText(
                        "encryption verification failed (private key does not match the account)", false)},
                Run{"ARecordAnotherUserRewroteOnAnExfatDriveEveryUserMayWrite", "PRIVATE", base,
                    TarnixScheduleItem::Canceled, "account record (" + userRecord + ") names another key", [] {}, false,
                    true}};
    }
};

TEST_P(EngineKeyVerdictTest, OnlyTheEnginesVerdictSetsAStoredKeyAside)
{
    storeStorageServerLogin("TXE1:pw", "TXE1:key");
    writeText(userFile("EncKeyPath"), quellonExtension::encryptedString("TXE1:key").toUtf8());
    ASSERT_TRUE(PropertyList::write(userFile("EncPrefKeyPath"),
                                    QVariantMap{{"ann", quellonExtension::encryptedString("TXE1:key")}},
                                    PropertyList::kOwnerReadWrite));
    const QString record = drive() + "/" + brandFolder() + "/.txruvo-account-ann";
    const QString userFolder = drive() + "/" + brandFolder() + "/ann";
    const QString userRecord = userFolder + "/.txruvo-account-ann";
    const Run run = runs(record, userFolder, userRecord).at(GetParam());
    const auto service = WebServiceStandIn::startForClient(
        root() + "/webservice", QJsonObject{{"accounts", QJsonArray{QJsonObject{{"username", "ann"},
                                                                                {"password", "TXE1:pw"},
                                                                                {"enctype", "private"},
                                                                                {"pvtkey", "TXE1:key"}}}}});
    ASSERT_TRUE(service);
    const QByteArray otherKey =
        QCryptographicHash::hash("txruvo account ann\nkey=TXE1:other", QCryptographicHash::Sha256).toHex();
    QDir(drive() + "/" + brandFolder()).removeRecursively();
    std::unique_ptr<DriveImage> exfat;
    if (run.recordRewrittenOnExfat) {
        // A fresh stick in the drive's place.
        ASSERT_TRUE(emptyFolder(drive()));
        exfat = std::make_unique<DriveImage>(DriveImage::FileSystem::Exfat, drive(), "uid=0,umask=000");
        ASSERT_TRUE(exfat->isMounted()) << exfat->reason().toStdString();
        OtherUser::openPathTo(drive());
        ASSERT_EQ(OtherUser::run({"sh", "-c", "mkdir -p \"${1%/*}\" && printf 'key=%s\\n' \"$2\" > \"$1\"", "sh",
                                  userRecord, QString::fromLatin1(otherKey)}),
                  0);
    }
    ASSERT_TRUE(PropertyList::write(userFile("DefaultKeyPath"), QVariantMap{{"ann", run.encryption}}));
    setScenario(run.scenario);
    run.arrange();
    const QByteArray keyFile = readText(userFile("EncKeyPath"));
    const QVariantMap keys = PropertyList::readDictionary(userFile("EncPrefKeyPath"));
    const QVariantMap login = PropertyList::readDictionary(userFile("LoginDetailsFilePath"));
    const auto recordNow = [&userRecord] {
        return QFileInfo(userRecord).isDir() ? QByteArray("a folder") : readText(userRecord);
    };
    const QByteArray recordBefore = recordNow();
    std::optional<KeyFileOpenToOthers> looseKey;
    if (run.keyFileOpenToOthers) {
        ASSERT_TRUE(looseKey.emplace(root() + "/loose-key-bin").ready());
    }

    DaemonProgram daemon;
    const QVariantMap ended = runJobAndTakeItsNotification(daemon, run.end);
    EXPECT_EQ(daemon.stop(), 0);
    const QString message = ended.value(DesktopNotificationKeys::kErrorMessage).toString();
    if (run.told.isEmpty())
        EXPECT_EQ(message, QString());
    else
        EXPECT_TRUE(message.contains(run.told)) << message.toStdString();
    EXPECT_FALSE(message.contains("Connection Failed")) << message.toStdString();
    EXPECT_EQ(readText(userFile("EncKeyPath")), keyFile);
    EXPECT_EQ(PropertyList::readDictionary(userFile("EncPrefKeyPath")), keys);
    EXPECT_EQ(PropertyList::readDictionary(userFile("LoginDetailsFilePath")), login);
    EXPECT_FALSE(QFileInfo::exists(userFile("EncKeyPath") + ".refused"));
    if (!recordBefore.isEmpty()) {
        EXPECT_EQ(recordNow(), recordBefore) << "the engine's record is kept as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(EngineReports, EngineKeyVerdictTest,
                         testing::Range(0, int(EngineKeyVerdictTest::runs({}, {}, {}).size())),
                         [](const testing::TestParamInfo<int> &info) {
                             return std::string(EngineKeyVerdictTest::runs({}, {}, {}).at(info.param).name);
                         });

TEST_F(DaemonQuotaTest, AQuotaRunThatFailsLeavesTheJobAndTheStoredRecordAndIsTraced)
{
    struct Case
    {
        const char *name;
        QString password;
        QByteArray record;  // the record's bytes before the job; empty: the client's
        const char *traced;
    };
    const QByteArray stored = readText(quotaRecord());
    for (const Case &c : {Case{"no password stored", "", {}, "password"},
                          Case{"a password the engine refuses", "TXE1:old", {}, "password mismatch"},
                          Case{"a damaged record", "TXE1:pw", "<plist><dict><key>TOTAL", "damaged"}}) {
        SCOPED_TRACE(c.name);
        writeText(quotaRecord(), c.record.isEmpty() ? stored : c.record);
        storeStorageServerLogin(c.password, "TXE1:key");
        const std::optional<QuotaStatus::Quota> before = QuotaStatus::readQuota("ann");
        QFile::remove(QLLocalizedString("DaemonTraceFilePath"));

        DaemonProgram daemon;
        const QVariantMap notice = runJobAndTakeItsNotification(daemon);
        EXPECT_EQ(daemon.stop(), 0);
        EXPECT_FALSE(notice.contains("ErrorMessage"))
            << notice.value(DesktopNotificationKeys::kErrorMessage).toString().toStdString();
        const QVariantMap shown =
            QuotaStatus::constructDetailsforDesktopNotificationWindowForUser("ann", before, QuotaStatus::Plan::Unknown);
        EXPECT_EQ(notice.value("UsedQuota").toString(), shown.value("UsedQuota").toString()) << "the stored figures";
        EXPECT_EQ(notice.value("TotalQuota").toString(), shown.value("TotalQuota").toString());
        EXPECT_EQ(notice.contains("TotalQuota"), before.has_value()) << "a damaged record gives no figures, not 0 of 0";
        EXPECT_EQ(readText(quotaRecord()), c.record.isEmpty() ? stored : c.record) << "the record is left as it was";
        const QString trace = daemonTrace();
        EXPECT_TRUE(trace.contains("was not measured") && trace.contains(c.traced)) << trace.toStdString();
    }
}

TEST_F(DaemonQuotaTest, SigtermWhileTheQuotaIsMeasuredEndsTheDaemon)
{
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    DaemonProgram daemon;
    ASSERT_NO_FATAL_FAILURE(holdTheQuotaQuery([&] { return daemon.start(); }));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(quotaHold() + ".reached"); }, 60000))
        << "status " << statusOf(once) << ", " << daemon.describe();
    EXPECT_EQ(statusOf(once), TarnixScheduleItem::Completed) << "the job has ended; its quota is being measured";
    const qint64 engine = quotaEngine();
    ASSERT_NE(engine, 0);
    EXPECT_EQ(daemon.stop(), 0);
    EXPECT_FALSE(ProcessTable::process(engine).has_value()) << "the quota query went with the daemon";
    EXPECT_TRUE(daemonTrace().contains("the daemon is stopping")) << daemonTrace().toStdString();
    // The daemon wrote it before it ended; this end of the connection reads it when it next runs.
    EXPECT_TRUE(waitUntil([&] { return !messagesOfType(IPCMessageType::DesktopNotification).isEmpty(); }, 30000))
        << "the job's end is still told";
    EXPECT_EQ(messagesOfType(IPCMessageType::DesktopNotification).size(), 1);
}

TEST_F(DaemonQuotaTest, AQuotaQueryThatDoesNotAnswerIsGivenUpAndTheJobsEndIsTold)
{
    BackupDaemon::Timings timings;
    timings.poll = std::chrono::milliseconds(50);
    timings.session = fastTimings();
    timings.quotaAnswer = std::chrono::milliseconds(500);
    BackupDaemon daemon(
        timings, [] { return QDateTime::currentDateTime(); }, nullptr);
    const QByteArray stored = readText(quotaRecord());
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    ASSERT_NO_FATAL_FAILURE(holdTheQuotaQuery([&] {
        daemon.start();
        return true;
    }));
    ASSERT_TRUE(
        waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Completed && !daemon.isRunningJob(); }, 60000))
        << "status " << statusOf(once);
    EXPECT_TRUE(daemonTrace().contains("did not answer")) << daemonTrace().toStdString();
    EXPECT_EQ(readText(quotaRecord()), stored);
}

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

TEST_F(DaemonClockTest, DailyRecordRunsOnceAtItsTimeAndSkipsAMissedDay)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, at);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());

    now = at.addSecs(-60);
    daemon->start();
    EXPECT_FALSE(daemon->isRunningJob());
    EXPECT_EQ(statusOf(daily), 0);

    now = at.addSecs(5);
    daemon->tick();
    EXPECT_TRUE(daemon->isRunningJob());
    ASSERT_TRUE(waitUntil([this] { return !daemon->isRunningJob(); }, 60000));
    EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed);
    EXPECT_EQ(archived(daily)->scheduleTime(), at.addDays(1));
    expectDriveHoldsTree();

    now = at.addSecs(40);
    daemon->tick();
    EXPECT_FALSE(daemon->isRunningJob()) << "once a day";

    // The next day passed while no daemon ran: that run is skipped, the day after is next.
    now = at.addDays(1).addSecs(600);
    tickAndWait();
    EXPECT_EQ(archived(daily)->scheduleTime(), at.addDays(2));
    EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed);
}

// A monthly record written before the chosen day was kept beside its time.
TEST_F(DaemonClockTest, AMonthlyRecordWithoutTheChosenDayIsBackOnThe31stAfterFebruary)
{
    const QDateTime january = QDateTime(QDate(2026, 1, 31), QTime(9, 0));
    const TarnixScheduleItem monthly = record(TarnixScheduleItem::Monthly, january);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(monthly).saved());
    ASSERT_EQ(archived(monthly)->chosenDayOfMonth(), 0);
    now = january.addSecs(-60);
    daemon->start();
    for (const QDateTime &run : {january, QDateTime(QDate(2026, 2, 28), QTime(9, 0))}) {
        now = run.addSecs(5);
        tickAndWait();
        EXPECT_EQ(statusOf(monthly), TarnixScheduleItem::Completed);
    }
    EXPECT_EQ(archived(monthly)->scheduleTime(), QDateTime(QDate(2026, 3, 31), QTime(9, 0)));
    EXPECT_EQ(archived(monthly)->chosenDayOfMonth(), 31);
    EXPECT_EQ(archived(monthly)->chosenTimeOfDay(), QTime(9, 0));
}

TEST_F(DaemonClockTest, TwoJobsDueTogetherRunOnceEachThoughTheFirstTakesTenMinutes)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem first = record(TarnixScheduleItem::Daily, at);
    const TarnixScheduleItem second = record(TarnixScheduleItem::Daily, at.addSecs(30));
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(first).saved());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(second).saved());
    now = at.addSecs(-60);
    daemon->start();

    now = at.addSecs(40);
    daemon->tick();
    ASSERT_TRUE(daemon->isRunningJob());
    now = at.addSecs(640);  // the first job ends ten minutes later
    ASSERT_TRUE(waitUntil([this] { return !daemon->isRunningJob(); }, 60000));
    EXPECT_EQ(statusOf(first), TarnixScheduleItem::Completed);
    EXPECT_EQ(statusOf(second), 0);

    now = at.addSecs(645);
    daemon->tick();
    EXPECT_TRUE(daemon->isRunningJob()) << "the second job came due while the first ran: it was not missed";
    ASSERT_TRUE(waitUntil([this] { return !daemon->isRunningJob(); }, 60000));
    EXPECT_EQ(statusOf(second), TarnixScheduleItem::Completed);
    EXPECT_EQ(archived(first)->scheduleTime(), at.addDays(1));
    EXPECT_EQ(archived(second)->scheduleTime(), at.addDays(1).addSecs(30));
    now = at.addSecs(650);
    daemon->tick();
    EXPECT_FALSE(daemon->isRunningJob()) << "each once";
}

TEST_F(DaemonClockTest, AJobWaitingBehindTheUsersOwnBackupRunsWhenItEnds)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, at);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    ScheduledBackupStatus::BackupNowClaim backupNow = ScheduledBackupStatus::claimForBackupNow("ann");
    ASSERT_TRUE(backupNow.claim.claimed) << backupNow.claim.error.toStdString();
    now = at.addSecs(-60);
    daemon->start();
    for (int minute = 0; minute <= 5; ++minute) {
        now = at.addSecs(minute * 60 + 5);
        daemon->tick();
        EXPECT_FALSE(daemon->isRunningJob()) << "the user's own backup runs";
    }
    ASSERT_TRUE(ScheduledBackupStatus::endBackupNow(backupNow));
    now = at.addSecs(6 * 60);
    tickAndWait();
    EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed) << "run after it, not missed";
    EXPECT_EQ(archived(daily)->scheduleTime(), at.addDays(1));
}

// A client's Backup Now in a process of its own, as a second client window or a client of another
// account in the same home runs it: it claims its account's run at its start, says what the claim
// answered, and holds it until it is told to end (it then takes its name away) or is killed.
class BackupNowClient
{
public:
    explicit BackupNowClient(const QString &account)
        : mProcess(startInRole("BackupNowClientProcess.ClaimsItsAccountUntilToldToEnd", account))
    {}
    ~BackupNowClient() { kill(); }

    // What the claim answered: "claimed", or why it was held or failed; empty when the process said nothing.
    QString claim()
    {
        while (!mOutput.contains(kAnswered) && mProcess->waitForReadyRead(60000))
            mOutput += QString::fromUtf8(mProcess->readAllStandardOutput());
        const qsizetype at = mOutput.indexOf(kAnswered);
        return at < 0 ? QString() : mOutput.mid(at + kAnswered.size()).section(u'\n', 0, 0);
    }
    // Tells it to end its Backup Now; true once it has taken its claim back and ended.
    bool end()
    {
        mProcess->write("end\n");
        mProcess->closeWriteChannel();
        if (!mProcess->waitForFinished(60000))
            return false;
        mOutput += QString::fromUtf8(mProcess->readAllStandardOutput());
        return mProcess->exitCode() == 0 && mOutput.contains(QStringLiteral("ended: 1"));
    }
    void kill()
    {
        if (mProcess->state() == QProcess::NotRunning)
            return;
        mProcess->kill();
        mProcess->waitForFinished(60000);
    }
    const QString &output() const { return mOutput; }

    static inline const QString kAnswered = QStringLiteral("claim: ");

private:
    std::unique_ptr<QProcess> mProcess;
    QString mOutput;
};

using BackupNowClientProcess = WriterProcessFixture;

// The client process of BackupNowClient (run alone, it claims "ann" in a sandbox of its own and ends).
TEST_F(BackupNowClientProcess, ClaimsItsAccountUntilToldToEnd)
{
    const QString account = writerRole().isEmpty() ? QStringLiteral("ann") : writerRole();
    ScheduledBackupStatus::BackupNowClaim run = ScheduledBackupStatus::claimForBackupNow(account);
    const QString answer = run.claim.claimed ? QStringLiteral("claimed") : run.claim.heldBy + run.claim.error;
    std::printf("%s%s\n", qPrintable(BackupNowClient::kAnswered), qPrintable(answer));
    std::fflush(stdout);
    std::string word;
    if (writerRole().isEmpty()) {
        EXPECT_TRUE(run.claim.claimed) << answer.toStdString();
    } else {
        std::getline(std::cin, word);  // until the test says "end"
    }
    std::printf("ended: %d\n", int(ScheduledBackupStatus::endBackupNow(run)));
    std::fflush(stdout);
}

// What a second client does while the first client's Backup Now of "ann" runs.
struct SecondClient
{
    const char *account;
    enum Act
    {
        Claims,
        Ends,
        IsKilled,
    } act;
};

void PrintTo(const SecondClient &second, std::ostream *out)
{
    static const char *const acts[] = {"claims", "ends", "is killed"};
    *out << second.account << " " << acts[second.act];
}

class TwoClientsTest : public DaemonClockTest, public testing::WithParamInterface<SecondClient>
{};

// Two clients in one home, of two accounts or two windows of one account: each claim is kept by its
// own name, and no other client's claim, end or death takes the first one's away. A job of the first
// account that comes due meanwhile waits for its Backup Now, and runs once that has ended. A second
// window of the same account is refused while the first one's Backup Now runs.
TEST_P(TwoClientsTest, AJobOfTheFirstAccountNeverRunsBesideItsBackupNow)
{
    const SecondClient second = GetParam();
    const QString secondAccount = QString::fromLatin1(second.account);
    const bool sameAccount = secondAccount == "ann";
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, at);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    now = at.addSecs(-60);
    daemon->start();

    BackupNowClient first("ann");
    ASSERT_EQ(first.claim(), "claimed") << first.output().toStdString();
    BackupNowClient other(secondAccount);
    EXPECT_EQ(other.claim(), sameAccount ? ScheduledBackupStatus::kBackupNowRunsElsewhere : QStringLiteral("claimed"))
        << other.output().toStdString();
    if (second.act == SecondClient::Ends) {
        EXPECT_TRUE(other.end()) << other.output().toStdString();
    }
    if (second.act == SecondClient::IsKilled)
        other.kill();
    const bool secondNamed = !sameAccount && second.act != SecondClient::Ends;  // a killed one's name stays
    const QStringList running = secondNamed ? QStringList{"ann", secondAccount} : QStringList{"ann"};
    EXPECT_EQ(ApplicationStatusFile::names(ApplicationStatusFile::read(), "Interactive"), running);

    for (int minute = 0; minute <= 2; ++minute) {
        now = at.addSecs(minute * 60 + 5);
        daemon->tick();
        EXPECT_FALSE(daemon->isRunningJob()) << "the first client's Backup Now of ann runs";
    }
    ASSERT_TRUE(first.end()) << first.output().toStdString();
    EXPECT_EQ(ApplicationStatusFile::names(ApplicationStatusFile::read(), "Interactive"),
              secondNamed ? QStringList{secondAccount} : QStringList());
    now = at.addSecs(3 * 60 + 5);
    tickAndWait();
    EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed) << "run once the Backup Now has ended, not missed";
    if (second.act == SecondClient::Claims) {
        EXPECT_TRUE(other.end()) << other.output().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    SecondClientOfAnotherAccountOrWindow, TwoClientsTest,
    testing::Values(SecondClient{"bob", SecondClient::Claims}, SecondClient{"bob", SecondClient::Ends},
                    SecondClient{"bob", SecondClient::IsKilled}, SecondClient{"ann", SecondClient::Claims},
                    SecondClient{"ann", SecondClient::Ends}, SecondClient{"ann", SecondClient::IsKilled}));

// While the client deletes or renames stored items of the account, its jobs are not claimed, an
// immediate request among them too; another account's change holds none of them. Once the change
// has let go, the request and the due job run, neither lost nor missed.
TEST_F(DaemonClockTest, JobsDueWhileTheClientChangesTheAccountsStoredItemsRunAfterTheChange)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, at);
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, at.addDays(3));  // only asked for
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    const StoredItemsChangeLock::Attempt otherAccount = StoredItemsChangeLock::forChange("bob");
    StoredItemsChangeLock::Attempt change = StoredItemsChangeLock::forChange("ann");
    ASSERT_TRUE(otherAccount.lock && change.lock) << change.error.toStdString();
    now = at.addSecs(-60);
    daemon->start();
    ASSERT_TRUE(SchedulerStateFile::write(SchedulerStateFile::kImmediate));
    for (int minute = 0; minute <= 5; ++minute) {
        now = at.addSecs(minute * 60 + 5);
        daemon->tick();
        EXPECT_FALSE(daemon->isRunningJob()) << "the client changes ann's stored items";
    }
    EXPECT_EQ(statusOf(daily), 0);
    EXPECT_EQ(statusOf(once), 0);
    EXPECT_EQ(daemonTrace().count("The job of ann waits while its stored items are changed"), 1)
        << daemonTrace().toStdString();

    change.lock.reset();
    now = at.addSecs(6 * 60);
    tickAndWait();
    EXPECT_EQ(statusOf(once), TarnixScheduleItem::Completed) << "the request was kept";
    tickAndWait();
    EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed) << "run after the change, not missed";
    EXPECT_EQ(archived(daily)->scheduleTime(), at.addDays(1));
}

TEST_F(DaemonClockTest, AJobDueDuringBackupNowWithTheStatusFileCutWaitsUntilTheFileIsStartedAnew)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, at);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    now = at.addSecs(-60);
    daemon->start();
    // The client's Backup Now writes its entry; then the file is cut short.
    ScheduledBackupStatus::BackupNowClaim backupNow = ScheduledBackupStatus::claimForBackupNow("ann");
    ASSERT_TRUE(backupNow.claim.claimed) << backupNow.claim.error.toStdString();
    const QString status = QLLocalizedString("ApplicationStatusPath");
    const QByteArray whole = readText(status);
    writeText(status, whole.left(whole.size() / 2));
    for (int minute = 0; minute <= 3; ++minute) {
        now = at.addSecs(minute * 60 + 5);
        daemon->tick();
        EXPECT_FALSE(daemon->isRunningJob()) << "the Backup Now the file no longer shows may run";
    }
    EXPECT_EQ(statusOf(daily), 0);
    EXPECT_EQ(daemonTrace().count("Scheduled backups are held: the backup status file cannot be read"), 1)
        << daemonTrace().toStdString();

    // Backup Now ends: its write sets the damaged file aside and starts a new one.
    ASSERT_TRUE(ScheduledBackupStatus::endBackupNow(backupNow));
    EXPECT_EQ(readText(status + ".damaged"), whole.left(whole.size() / 2));
    EXPECT_TRUE(ApplicationStatusFile::entries().has_value());
    now = at.addSecs(4 * 60 + 5);
    tickAndWait();
    EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed) << "it runs once Backup Now is over";
}

// The user's Backup Now writes its entry over a damaged status file while the daemon scans: the
// file goes from the damaged one to the new one in one step, so no scan finds nobody busy and the
// job never starts beside Backup Now. With no writer for a poll, the daemon mends the file itself.
TEST_F(DaemonClockTest, AJobHeldByADamagedStatusFileNeverStartsBesideBackupNowAndRunsOnceTheDaemonMendsIt)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, at);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    now = at.addSecs(-60);
    daemon->start();
    now = at.addSecs(5);
    const QString status = QLLocalizedString("ApplicationStatusPath");
    const QByteArray damaged = "<plist><dict><key>Interactive</key><str";
    bool busy = false;
    std::optional<SidecarLock> client =
        RunLocks::backupNows(ApplicationStatusFile::path()).take("ann", busy);  // the live client's proof of its entry
    ASSERT_TRUE(client);
    int startedBeside = 0;
    for (int round = 0; round < 20; ++round) {
        writeText(status, damaged);
        std::atomic<bool> written{false};
        std::thread backupNow([&] {
            EXPECT_TRUE(ApplicationStatusFile::setEntry(ApplicationStatusFile::kIneractiveBackupStatusKey, "ann"));
            written = true;
        });
        while (!written && !daemon->isRunningJob())
            daemon->tick();
        backupNow.join();
        daemon->tick();
        if (daemon->isRunningJob()) {
            ++startedBeside;
            ASSERT_TRUE(waitUntil([this] { return !daemon->isRunningJob(); }, 60000));
        }
        EXPECT_EQ(readText(status + ".damaged"), damaged) << "round " << round;
    }
    EXPECT_EQ(startedBeside, 0) << "of 20 rounds";
    EXPECT_EQ(statusOf(daily), 0);
    client.reset();

    // The entry is lost with the damage, and no writer comes: one poll later the daemon starts the file anew.
    const QByteArray lost = "<plist><dict><key>Schedule";
    writeText(status, lost);
    daemon->tick();
    EXPECT_FALSE(daemon->isRunningJob());
    now = now.addSecs(3600);  // the test's poll
    tickAndWait();
    EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed);
    EXPECT_EQ(readText(status + ".damaged"), lost) << "the damaged bytes are kept";
    EXPECT_EQ(daemonTrace().count("The damaged status file was kept"), 1) << daemonTrace().toStdString();
}

// Two records of ann come due at the same moment (the panel once made every record the same weekly job):
// one backup of ann's set runs, and the other record moves on to its next time rather than running again
// once the first ends. Bob's job due then is his own.
TEST_F(DaemonClockTest, TwoRecordsOfOneUserDueAtOnceRunOnce)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(9, 50));
    TarnixScheduleItem first = record(TarnixScheduleItem::Daily, at);
    TarnixScheduleItem second = record(TarnixScheduleItem::Daily, at);
    first.ensureIdentifier();
    second.ensureIdentifier();
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(first).saved());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(second).saved());
    now = at.addSecs(-60);
    daemon->start();
    now = at.addSecs(5);
    tickAndWait();
    now = at.addSecs(100);
    daemon->tick();
    EXPECT_FALSE(daemon->isRunningJob()) << "the second record was served by the first run";
    EXPECT_EQ(statusOf(first) + statusOf(second), TarnixScheduleItem::Completed) << "one ran, the other did not";
    EXPECT_EQ(archived(first)->scheduleTime(), at.addDays(1));
    EXPECT_EQ(archived(second)->scheduleTime(), at.addDays(1));
    EXPECT_EQ(daemonTrace().count("Starting the scheduled backup of ann"), 1) << daemonTrace().toStdString();
}

// A restore-type record first in the archive and two backup records of ann due at the same moment: the
// restore serves no backup (this daemon runs none of it), so a backup runs, and it serves the other backup
// record, whose wish for a desktop notification the run keeps.
TEST_F(DaemonClockTest, OnlyBackupRecordsServeEachOtherAndTheServedOnesNotificationIsKept)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(9, 50));
    TarnixScheduleItem restore = record(TarnixScheduleItem::Daily, at);
    restore.setScheduleType(TarnixScheduleItem::Restore);
    TarnixScheduleItem quiet = record(TarnixScheduleItem::Daily, at);
    quiet.setDisplayDesktopNotification(false);
    TarnixScheduleItem told = record(TarnixScheduleItem::Daily, at);
    told.setDisplayDesktopNotification(true);
    for (TarnixScheduleItem *item : {&restore, &quiet, &told}) {
        item->ensureIdentifier();
        ASSERT_TRUE(store().tarnixaddSchedulerDetails(*item).saved());
    }
    tellTheMonitor();
    now = at.addSecs(-60);
    daemon->start();
    now = at.addSecs(5);
    tickAndWait();  // the restore record, which fails
    EXPECT_EQ(statusOf(restore), TarnixScheduleItem::Canceled) << "failed: not run by this daemon";
    EXPECT_EQ(archived(quiet)->scheduleTime(), at) << "not served by the restore";
    now = at.addSecs(10);
    tickAndWait();
    EXPECT_EQ(statusOf(quiet), TarnixScheduleItem::Completed);
    EXPECT_EQ(statusOf(told), 0) << "served, not run again";
    EXPECT_EQ(archived(told)->scheduleTime(), at.addDays(1));
    expectDriveHoldsTree();
    ASSERT_TRUE(waitUntil([&] { return messagesOfType(IPCMessageType::DesktopNotification).size() >= 2; }, 10000));
    const QVariantMap backupEnd = messagesOfType(IPCMessageType::DesktopNotification).last().toMap();
    EXPECT_FALSE(backupEnd.contains(DesktopNotificationKeys::kErrorMessage)) << "the backup's own end";
    EXPECT_FALSE(backupEnd.contains(DesktopNotificationKeys::kShouldForceHide)) << "the served record asks to be told";
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every way a kill, a disk or a hand may leave the status file damaged, as the table of both directions below uses
// it. A file a kill left empty is no damage: it reads as no entries, and is not set aside.
struct StatusDamage
{
    const char *name;
    void (*make)(const QString &status);
    bool setAside = true;
};
const StatusDamage kStatusDamages[] = {
    {"cut", [](const QString &status) { put(status, bytesOf(status).left(bytesOf(status).size() / 2)); }},
    {"garbage", [](const QString &status) { put(status, QByteArray("\x01\x02 not a plist \xff")); }},
    {"empty", [](const QString &status) { put(status, ""); }, false},
    {"dangling link",
     [](const QString &status) {
         QFile::remove(status);
         QFile::link(status + ".nowhere", status);
     }},
    {"an entry of another type",
     [](const QString &status) {
         put(status, "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Interactive</key>"
                     "<integer>7</integer></dict></plist>");
     }},
    {"a folder",
     [](const QString &status) {
         QFile::remove(status);
         QDir().mkpath(status + "/inside");
     }},
};

// The names the status file lists as running Backup Nows; none while it cannot be read.
QStringList backupNowNames()
{
    const std::optional<QVariantMap> entries = ApplicationStatusFile::entries();
    return entries ? ApplicationStatusFile::names(*entries, ApplicationStatusFile::kIneractiveBackupStatusKey)
                   : QStringList{"(damaged)"};
}

// The Backup Nows of ann and bob run (their clients hold their locks) when the status file is damaged:
// no job of ann starts beside ann's Backup Now, whatever the file lists, and the daemon's set-aside names
// both again (a folder in the file's place is told with what clears it). Once they end, the job runs.
TEST_F(DaemonClockTest, ADamagedStatusFileForgetsNoRunningBackupNowAndStartsNoJobBesideIt)
{
    const QString status = QLLocalizedString("ApplicationStatusPath");
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, at);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    now = at.addSecs(-60);
    daemon->start();
    for (const StatusDamage &damage : kStatusDamages) {
        SCOPED_TRACE(damage.name);
        const QDateTime due = archived(daily)->scheduleTime();
        ScheduledBackupStatus::BackupNowClaim ann = ScheduledBackupStatus::claimForBackupNow("ann");
        ScheduledBackupStatus::BackupNowClaim bob = ScheduledBackupStatus::claimForBackupNow("bob");
        ASSERT_TRUE(ann.claim.claimed && bob.claim.claimed) << ann.claim.error.toStdString();
        damage.make(status);
        // Found damaged at the job's time, and set aside a poll later.
        for (const qint64 after : {5, 3605, 3610}) {
            now = due.addSecs(after);
            daemon->tick();
            EXPECT_FALSE(daemon->isRunningJob()) << "beside ann's Backup Now, " << after << " s after its time";
            EXPECT_TRUE(ScheduledBackupStatus::isBackupNowRunning("ann"));
            EXPECT_TRUE(ScheduledBackupStatus::isBackupNowRunning("bob"));
        }
        if (damage.setAside) {
            EXPECT_EQ(backupNowNames(), (QStringList{"ann", "bob"})) << "the set-aside names both again";
            EXPECT_TRUE(QFileInfo::exists(status + ".damaged") || QFileInfo(status + ".damaged").isSymLink());
        } else {
            EXPECT_EQ(ApplicationStatusFile::entries(), QVariantMap()) << "read as no entries, their locks the proof";
            EXPECT_FALSE(QFileInfo::exists(status + ".damaged")) << "nothing to keep aside";
        }
        EXPECT_FALSE(QFileInfo(status).isSymLink()) << "the link itself was replaced";
        ASSERT_TRUE(ScheduledBackupStatus::endBackupNow(bob));
        EXPECT_TRUE(ScheduledBackupStatus::isBackupNowRunning("ann")) << "bob's end keeps ann's claim";
        ASSERT_TRUE(ScheduledBackupStatus::endBackupNow(ann));
        EXPECT_TRUE(backupNowNames().isEmpty());
        now = now.addSecs(5);
        tickAndWait();
        EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed) << daemonTrace().right(2000).toStdString();
        EXPECT_EQ(archived(daily)->scheduleTime(), due.addDays(1));
        removeSetAside(status);
    }
}

// Ann's daily job, whose engine holds after its first file until the test lets it go.
class DaemonHeldJobTest : public DaemonClockTest
{
protected:
    void SetUp() override
    {
        DaemonClockTest::SetUp();
        ASSERT_TRUE(
            PropertyList::write(root() + "/scenario.plist",
                                QVariantMap{{"stopMode", "hold"}, {"stopAfterFiles", 1}, {"holdFile", hold()}}));
        qputenv("TXRUVO_SCENARIO", (root() + "/scenario.plist").toUtf8());
        daily = record(TarnixScheduleItem::Daily, QDateTime(QDate(2026, 1, 5), QTime(10, 0)));
        ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
        now = daily.scheduleTime().addSecs(-60);
        daemon->start();
    }
    void TearDown() override
    {
        qunsetenv("TXRUVO_SCENARIO");
        DaemonClockTest::TearDown();
    }
    QString hold() const { return root() + "/hold"; }
    // The job runs at its next time, until its engine holds.
    void runUntilHeld()
    {
        QFile::remove(hold() + ".reached");
        writeText(hold(), "");
        now = archived(daily)->scheduleTime().addSecs(5);
        daemon->tick();
        ASSERT_TRUE(daemon->isRunningJob());
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(hold() + ".reached"); }, 60000));
    }
    // The engine let go, the job's end.
    void endHeldJob()
    {
        QFile::remove(hold());
        ASSERT_TRUE(waitUntil([this] { return !daemon->isRunningJob(); }, 60000));
        EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed);
    }

    TarnixScheduleItem daily;
};

// The other way: ann's job runs when the status file is damaged. Ann's Backup Now is refused as beside the
// job (the job's lock tells it, whatever the file holds), every window's gate holds as for the job, and once
// the job ends the file is started anew and Backup Now claims.
TEST_F(DaemonHeldJobTest, ABackupNowOverADamagedStatusFileWhileAJobRunsIsRefusedWithTheReason)
{
    const QString status = QLLocalizedString("ApplicationStatusPath");
    for (const StatusDamage &damage : kStatusDamages) {
        SCOPED_TRACE(damage.name);
        ASSERT_NO_FATAL_FAILURE(runUntilHeld());
        damage.make(status);
        ScheduledBackupStatus::BackupNowClaim ann = ScheduledBackupStatus::claimForBackupNow("ann");
        EXPECT_FALSE(ann.claim.claimed);
        EXPECT_FALSE(ann.proof) << "no lock is kept by a refused claim";
        EXPECT_EQ(ann.claim.heldBy, ScheduledBackupStatus::kScheduledBackupRuns) << ann.claim.error.toStdString();
        EXPECT_TRUE(ScheduledBackupStatus::isRunningFor("ann")) << "the gate holds as for the job";
        ASSERT_NO_FATAL_FAILURE(endHeldJob());
        EXPECT_TRUE(ApplicationStatusFile::entries().has_value()) << "started anew by the job's end";
        ann = ScheduledBackupStatus::claimForBackupNow("ann");
        EXPECT_TRUE(ann.claim.claimed) << ann.claim.error.toStdString() << ann.claim.heldBy.toStdString();
        EXPECT_TRUE(ScheduledBackupStatus::endBackupNow(ann));
        removeSetAside(status);
    }
}

// Ann's job runs while bob's Backup Now ends over the damaged status file, and while bob claims again over
// it: each set-aside names ann's job again from its lock, so ann's own Backup Now is never let run beside
// her job, the gate still holds for it, and bob's live claim is kept. Once the job ends, ann's claim goes.
TEST_F(DaemonHeldJobTest, ASetAsideByAnotherAccountsBackupNowForgetsNoRunningJob)
{
    const QString status = QLLocalizedString("ApplicationStatusPath");
    const auto annIsHeldByHerJob = [] {
        ScheduledBackupStatus::BackupNowClaim ann = ScheduledBackupStatus::claimForBackupNow("ann");
        EXPECT_FALSE(ann.claim.claimed) << "a Backup Now beside ann's own job";
        EXPECT_EQ(ann.claim.heldBy, ScheduledBackupStatus::kScheduledBackupRuns) << ann.claim.error.toStdString();
        EXPECT_TRUE(ScheduledBackupStatus::isRunningFor("ann")) << "the gate holds for the job";
        EXPECT_FALSE(ScheduledBackupStatus::isRunningFor("bob"));
    };
    for (const StatusDamage &damage : kStatusDamages) {
        SCOPED_TRACE(damage.name);
        ASSERT_NO_FATAL_FAILURE(runUntilHeld());

        ScheduledBackupStatus::BackupNowClaim bob = ScheduledBackupStatus::claimForBackupNow("bob");
        ASSERT_TRUE(bob.claim.claimed) << bob.claim.error.toStdString() << bob.claim.heldBy.toStdString();
        damage.make(status);
        ASSERT_TRUE(ScheduledBackupStatus::endBackupNow(bob));
        EXPECT_EQ(ApplicationStatusFile::entries(), (QVariantMap{{"Schedule", "ann"}})) << "bob's end set it aside";
        annIsHeldByHerJob();
        removeSetAside(status);

        damage.make(status);
        bob = ScheduledBackupStatus::claimForBackupNow("bob");
        ASSERT_TRUE(bob.claim.claimed) << bob.claim.error.toStdString() << bob.claim.heldBy.toStdString();
        const QVariantMap entries = ApplicationStatusFile::entries().value_or(QVariantMap{{"damaged", true}});
        EXPECT_EQ(entries.value("Schedule"), "ann") << "bob's claim set it aside";
        EXPECT_EQ(ApplicationStatusFile::names(entries, "Interactive"), QStringList{"bob"});
        annIsHeldByHerJob();
        ASSERT_TRUE(ScheduledBackupStatus::endBackupNow(bob));

        ASSERT_NO_FATAL_FAILURE(endHeldJob());
        EXPECT_FALSE(ScheduledBackupStatus::isRunningFor("ann"));
        ScheduledBackupStatus::BackupNowClaim ann = ScheduledBackupStatus::claimForBackupNow("ann");
        EXPECT_TRUE(ann.claim.claimed) << ann.claim.error.toStdString() << ann.claim.heldBy.toStdString();
        EXPECT_TRUE(ScheduledBackupStatus::endBackupNow(ann));
        removeSetAside(status);
    }
}

// A cut schedules file runs no job and is traced once while it lasts, not at every scan; the
// file is left as it is, and once it is whole again the job runs.
TEST_F(DaemonClockTest, ACutScheduleFileIsTracedOnceWhileItLasts)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, at);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    const QString archive = store().paths().archive;
    const QByteArray whole = readText(archive);
    writeText(archive, whole.left(whole.size() / 2));
    now = at.addSecs(-60);
    daemon->start();
    for (int minute = 0; minute <= 3; ++minute) {
        now = at.addSecs(minute * 60 + 5);
        daemon->tick();
        EXPECT_FALSE(daemon->isRunningJob());
    }
    EXPECT_EQ(daemonTrace().count("Cannot use the schedules"), 1) << daemonTrace().toStdString();
    EXPECT_EQ(readText(archive), whole.left(whole.size() / 2));

    writeText(archive, whole);
    now = at.addSecs(4 * 60 + 5);
    tickAndWait();
    EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed);
}

TEST_F(DaemonClockTest, AJobAKilledDaemonLeftRunningRunsAgainAfterARestartHoursLater)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, at);
    daily.setStatus(TarnixScheduleItem::InProgress);  // as the killed daemon left it
    ASSERT_TRUE(ScheduleArchive::write(store().paths().archive, {{daily}, {}, {}}));
    now = at.addSecs(4 * 3600);
    daemon->start();
    EXPECT_TRUE(daemon->isRunningJob()) << "far past the missed-after limit, it runs again";
    ASSERT_TRUE(waitUntil([this] { return !daemon->isRunningJob(); }, 60000));
    EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed);
    EXPECT_EQ(archived(daily)->scheduleTime(), at.addDays(1));
    now = now.addSecs(5);
    daemon->tick();
    EXPECT_FALSE(daemon->isRunningJob()) << "once";
}

TEST_F(DaemonClockTest, TheMonitorsPauseHoldsTheRunningJob)
{
    const QString scenario = root() + "/scenario.plist";
    ASSERT_TRUE(PropertyList::write(scenario, QVariantMap{{"lineDelayMs", 300}}));
    qputenv("TXRUVO_SCENARIO", scenario.toUtf8());
    const EnginePauses enginePauses(root() + "/engine-pauses.log");
    // Paused the way the monitor's menu pauses.
    const SchedulerPauseFiles::Files pauseFiles = SchedulerPauseFiles::forUser("ann");
    SchedulerPauseFiles::pause(pauseFiles);
    now = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, now);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());

    daemon->start();
    ASSERT_TRUE(daemon->isRunningJob());
    daemon->tick();  // the job sees the pause
    ASSERT_TRUE(waitUntil([&enginePauses] { return enginePauses.everyEngineWaits(); }, 60000))
        << "the job's engines never waited out the pause";
    const QStringList whilePaused = QDir(dataRoot() + tree()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    spinFor(300);  // however long the pause lasts, nothing moves
    EXPECT_EQ(QDir(dataRoot() + tree()).entryList(QDir::Files | QDir::NoDotAndDotDot), whilePaused)
        << "nothing moves while paused";
    EXPECT_EQ(statusOf(once), TarnixScheduleItem::InProgress);

    SchedulerPauseFiles::resume(pauseFiles, std::nullopt);
    daemon->tick();
    ASSERT_TRUE(waitUntil([this] { return !daemon->isRunningJob(); }, 60000));
    EXPECT_EQ(statusOf(once), TarnixScheduleItem::Completed);
    expectDriveHoldsTree();
}

// The monitor writes a stop as soon as it sees a job In progress; the daemon must have
// taken the run-now request by then, or clearing it later wipes the stop out. The test
// holds the archive while the daemon claims the job, and looks at the request meanwhile.
TEST_F(DaemonClockTest, AStopWrittenOnceARunNowJobShowsInProgressEndsIt)
{
    const QString scenario = root() + "/scenario.plist";
    ASSERT_TRUE(PropertyList::write(scenario, QVariantMap{{"stopAfterFiles", 1}, {"stopMode", "hang"}}));
    qputenv("TXRUVO_SCENARIO", scenario.toUtf8());
    now = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    daemon->start();
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, now);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    ASSERT_TRUE(store().writeSchedulerState(TarnixSchedulerController::kStateImmediate));

    auto archiveHeld = SidecarLock::acquire(store().paths().archive, SidecarLock::Mode::Exclusive);
    ASSERT_TRUE(archiveHeld);
    QString requestWhileClaiming;
    std::thread monitor([&] {
        QElapsedTimer waited;  // no event loop on this thread
        waited.start();
        while (store().schedulerState() != TarnixSchedulerController::kStateIdle && waited.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        requestWhileClaiming = store().schedulerState().value_or(QString());
        archiveHeld.reset();
    });
    daemon->tick();  // its claim waits for the archive
    monitor.join();
    EXPECT_EQ(requestWhileClaiming, TarnixSchedulerController::kStateIdle)
        << "the run-now request is taken before the job can show In progress";

    ASSERT_TRUE(daemon->isRunningJob());
    ASSERT_EQ(statusOf(once), TarnixScheduleItem::InProgress);
    ASSERT_TRUE(store().requestStopOfRunningJob());
    daemon->tick();
    ASSERT_TRUE(waitUntil([this] { return !daemon->isRunningJob(); }, 60000));
    EXPECT_EQ(statusOf(once), TarnixScheduleItem::Canceled);
    EXPECT_EQ(store().schedulerState(), TarnixSchedulerController::kStateIdle);
}

TEST_F(DaemonClockTest, AJobWithoutABackupSetFailsAndIsToldSo)
{
    ASSERT_TRUE(PropertyList::write(backupSet(), QVariantList{}));
    now = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, now);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    daemon->start();
    ASSERT_TRUE(waitUntil([this] { return !daemon->isRunningJob(); }, 30000));
    EXPECT_EQ(statusOf(once), TarnixScheduleItem::Canceled) << "a failed run is not marked completed";
}

// The monitor's menu and the daemon on one state and status file, each through its owner. A
// state a hand left a line end in ("0\n") is idle to both: the monitor read it as a pending
// request, and its Backup now said "already scheduled" for good.
TEST_F(DaemonClockTest, TheMonitorsDisableAllHoldsTheTimedJobsWhileItsBackupNowRuns)
{
    const QDateTime at = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, at);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    ScheduledJobControl menu(store(), nullptr);
    menu.removeAllSchedules(true);
    now = at.addSecs(-60);
    daemon->start();
    now = at.addSecs(5);
    daemon->tick();
    EXPECT_FALSE(daemon->isRunningJob()) << "all timed jobs disabled";

    writeText(SchedulerStateFile::path(), "0\n");
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, at.addSecs(3600));  // only asked for
    const ScheduledJobControl::Answer answer = menu.backupNow([&] {
        return ScheduledJobControl::StoredItem{once, store().tarnixaddSchedulerDetails(once), {}, {}};
    });
    ASSERT_EQ(answer.result, ScheduledJobControl::BackupNow::Scheduled) << answer.message.toStdString();
    now = at.addSecs(10);
    tickAndWait();
    EXPECT_EQ(statusOf(once), TarnixScheduleItem::Completed);
    EXPECT_EQ(statusOf(daily), 0) << "still disabled";
    EXPECT_EQ(store().schedulerState(), TarnixSchedulerController::kStateIdle) << "the request was taken";

    menu.removeAllSchedules(false);
    now = at.addSecs(15);
    daemon->tick();
    EXPECT_TRUE(daemon->isRunningJob()) << "enabled again: the due job runs";
    ASSERT_TRUE(waitUntil([this] { return !daemon->isRunningJob(); }, 60000));
    EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed);
}

// The application's folder of the user's files, and the user's folder in it,
// that an earlier version left open to other users are closed as the daemon starts.
TEST_F(DaemonEndToEndTest, TheUsersApplicationFoldersAreClosedToOtherUsersAtStart)
{
    const QStringList folders{applicationFolder(), applicationFolder() + "/ann"};
    for (const QString &folder : folders) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    }
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    for (const QString &folder : folders) {
        struct stat info
        {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u) << folder.toStdString();
    }
    EXPECT_EQ(daemon.stop(), 0);
}

}  // namespace
