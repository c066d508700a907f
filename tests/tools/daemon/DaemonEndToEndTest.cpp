// Scheduled backups end to end: records written by the monitor's store, the
// daemon (as its own program, or in process with a clock of the test's) backs
// them up through the session layer and the stand-in engine to the drive,
// the index learns the files, and the monitor hears of the end.

#include "tools/daemon/DaemonFixture.h"

#include "daemon/BackupDaemon.h"

#include "common/account/QuotaStatus.h"
#include "common/files/ApplicationStatusFile.h"
#include "common/files/TXSupportFileManager.h"
#include "common/login/StoredLoginDetails.h"
#include "common/scheduler/SchedulerPauseFiles.h"
#include "desktop/logs/LogManager.h"
#include "desktop/logs/LogParseReceiver.h"
#include "engine/EngineTestSupport.h"
#include "engine/command/TXEngineApplicationDelegate.h"
#include "engine/controllers/QuotaReport.h"
#include "engine/controllers/RuvoQuotaController.h"
#include "engine/controllers/RuvoQuotaControllerDelegateProtocol.h"
#include "index/IndexHealth.h"
#include "index/IndexSchema.h"
#include "index/TXDatabaseWrapper.h"
#include "index/manager/TarnixDBManager.h"
#include "index/sqlite/FMDatabase.h"
#include "index/sqlite/FMResultSet.h"
#include "platform/PathRoots.h"
#include "platform/ProcessTable.h"
#include "platform/SidecarLock.h"
#include "session/SessionTestSupport.h"
#include "support/FakeApplicationDelegate.h"
#include "support/OtherUser.h"

#include <QElapsedTimer>
#include <QProcess>

#include <sys/stat.h>

#include <thread>

#include <gtest/gtest.h>

namespace {

// The daemon program, started and stopped by the test.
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
        account.computerFolder = "/Office";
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
        return index.getAllEntriesFromMainDBWithPathLike("/Office" + tree()).value_or(QStringList());
    }

    // How many files of the tree the drive's index holds now, read without merging anything.
    qint64 filesInIndex() const
    {
        FMDatabase index(drive() + "/TarnixVidezud/ann/.index/ann.qlenc");
        if (!QFileInfo::exists(index.databasePath()) || !index.open())
            return -1;
        auto rows = index.executeQuery("SELECT count(*) FROM qlfile WHERE NAME LIKE '%.txt%'");
        return rows && rows->next() ? rows->longLongIntForColumnIndex(0) : -1;
    }

    bool statusPlistNamesAJob() const
    {
        return PropertyList::readDictionary(QLLocalizedString("ApplicationStatusPath")).contains("Schedule");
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
    QStringList expected;
    for (const QString &file : treeFiles())
        expected << "/Office" + file;
    QStringList indexed = indexedFiles().filter(QRegularExpression("\\.txt$"));
    indexed.sort();
    EXPECT_EQ(indexed, expected);
}

TEST_F(DaemonEndToEndTest, StopRequestEndsTheRunningJobAsCancelled)
{
    listenAsMonitor();
    const QString scenario = root() + "/scenario.plist";
    ASSERT_TRUE(PropertyList::write(scenario, QVariantMap{{"stopAfterFiles", 1}, {"stopMode", "hang"}}));
    qputenv("TXRUVO_SCENARIO", scenario.toUtf8());
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());

    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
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
    const TarnixScheduleItem second = record(TarnixScheduleItem::Daily, soon);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(first).saved());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(second).saved());

    ASSERT_TRUE(waitUntil([&] { return statusOf(first) == TarnixScheduleItem::Completed; }, 60000))
        << "status " << statusOf(first) << ", " << daemon.describe();
    ASSERT_TRUE(waitUntil([&] { return statusOf(second) == TarnixScheduleItem::Completed; }, 60000))
        << "status " << statusOf(second) << ", " << daemon.describe() << "\n"
        << readText(QLLocalizedString("DaemonTraceFilePath")).toStdString();
    for (const TarnixScheduleItem &job : {first, second})
        EXPECT_EQ(archived(job)->scheduleTime(),
                  QDateTime(soon.date().addDays(1), soon.time().addMSecs(-soon.time().msec())))
            << "once, then tomorrow at its time";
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
    const QString release = root() + "/release";
    const QString scenario = root() + "/scenario.plist";
    ASSERT_TRUE(
        PropertyList::write(scenario, QVariantMap{{"stopAfterFiles", 2}, {"stopMode", "hold"}, {"holdFile", release}}));
    qputenv("TXRUVO_SCENARIO", scenario.toUtf8());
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
        EXPECT_TRUE(notice.value("ErrorMessage").toString().contains("The backup drive was disconnected."))
            << c.name << ": " << notice.value("ErrorMessage").toString().toStdString();
        EXPECT_EQ(notice.value("SuccessCount"), "0") << c.name;
        EXPECT_EQ(statusOf(once), TarnixScheduleItem::Canceled) << c.name << ": a failed run is not completed";
        EXPECT_EQ(daemon.stop(), 0) << c.name;
        EXPECT_FALSE(QFileInfo::exists(drive())) << c.name << ": nothing is made in the drive's place";
    }
    TXDatabaseWrapper renamedIndex(IndexTimings{});
    ASSERT_TRUE(renamedIndex.initializeDatabaseAtPath(moved + "/TarnixVidezud/ann/.index", "ann",
                                                      TXDatabaseWrapper::kListingMode));
    for (const QString &path : renamedIndex.getAllFilesInside("/Office" + tree()).value_or(QStringList()))
        EXPECT_TRUE(QFileInfo::exists(moved + "/TarnixVidezud/ann" + path)) << path.toStdString();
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

    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Completed; }, 60000))
        << "status " << statusOf(once);
    expectDriveHoldsTree();
    EXPECT_FALSE(QFileInfo::exists(dataRoot() + theirs)) << "the planted folder is not backed up";
    ASSERT_TRUE(waitUntil([&] { return !messagesOfType(IPCMessageType::DesktopNotification).isEmpty(); }, 10000));
    const QString sessionLog = readText(
        messagesOfType(IPCMessageType::DesktopNotification).first().toMap().value("SessionLogPath").toString());
    EXPECT_TRUE(sessionLog.contains("Time Machine list left out: ") && sessionLog.contains("belongs to another user"))
        << sessionLog.toStdString();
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
    EXPECT_LT(stopping.elapsed(), 10000) << indexedAtTheEnd << " files were indexed at the job's end";

    DaemonProgram again;
    ASSERT_TRUE(again.start());
    EXPECT_TRUE(waitUntil([&] { return filesInIndex() == kFiles; }, 240000))
        << filesInIndex() << " of " << kFiles << " files indexed after the next start";
    EXPECT_EQ(again.stop(), 0);
}

// What a kill and a damage leave in the drive's index folder, and what the index holds.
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
    // Runs one immediate job in the daemon program and waits for its end.
    void runJob(DaemonProgram &daemon, int expectedStatus = TarnixScheduleItem::Completed)
    {
        const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
        ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
        ASSERT_TRUE(store().writeSchedulerState("2"));
        ASSERT_TRUE(waitUntil([&] { return statusOf(once) == expectedStatus; }, 60000))
            << "status " << statusOf(once) << ", " << daemon.describe();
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

// An index cut to half its size: later jobs still back up the files and end
// as completed, but their journals wait; the daemon's trace tells of the
// damage once, and the note waits for the client to tell the user.
TEST_F(DaemonIndexTest, ADamagedIndexIsTracedOnceAndNotedForTheUser)
{
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_NO_FATAL_FAILURE(runJob(daemon));
    ASSERT_TRUE(waitUntil([&] { return indexedFilesNamed("file 0.txt") == 1 && journals().isEmpty(); }, 30000))
        << journals().join(", ").toStdString();
    QFile index(mainIndex());
    ASSERT_TRUE(index.resize(index.size() / 2));
    for (const QString name : {"one.txt", "two.txt"}) {
        writeText(tree() + "/docs 1/" + name, name.toUtf8());
        ASSERT_NO_FATAL_FAILURE(runJob(daemon));
    }
    EXPECT_EQ(daemon.stop(), 0);
    EXPECT_FALSE(journals().isEmpty()) << "they wait for a re-index";
    const QString trace = QString::fromUtf8(readText(QLLocalizedString("DaemonTraceFilePath")));
    EXPECT_EQ(trace.count("is damaged"), 1) << trace.toStdString();
    EXPECT_TRUE(IndexHealth::untoldDamage(mainIndex()).has_value());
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
        ASSERT_TRUE((QuotaReport{18.24 * 1024 * 1024, 10240.0 * 1024 * 1024}.store(quotaRecord())));
        listenAsMonitor();
    }

    void setScenario(const QVariantMap &scenario)
    {
        ASSERT_TRUE(PropertyList::write(scenarioFile(), scenario));
        qputenv("TXRUVO_SCENARIO", scenarioFile().toUtf8());
    }
    QString scenarioFile() const { return root() + "/scenario.plist"; }
    static QString quotaRecord() { return userFile("UserDetailsPath"); }

    // The quota as the client measures it for the stored login: the engine's query filled
    // as the client fills it, the answer read by the client's rule.
    static std::optional<QuotaReport> clientsMeasure()
    {
        class Answer : public RuvoQuotaControllerDelegateProtocol
        {
        public:
            void RuvoQuotaCalculationDidFinishSuccessfully(RuvoQuotaController *, const QVariantMap &output) override
            {
                figures = output;
                answered = true;
            }
            void RuvoQuotaCalculationDidFailWithError(const QString &, RuvoQuotaController *) override
            {
                answered = true;
            }
            QVariantMap figures;
            bool answered = false;
        } answer;
        User account;
        StoredLoginDetails::fillAccount(account, PropertyList::readDictionary(userFile("LoginDetailsFilePath")), true);
        RuvoQuotaController controller;
        TXEngineApplicationDelegate::setUserAndProxyToObject(controller, account);
        controller.setDelegate(&answer);
        controller.runCalQuota();
        if (!waitUntil([&] { return answer.answered; }, 30000))
            return std::nullopt;
        return QuotaReport::fromEngineOutput(answer.figures);
    }

    // Runs one immediate job in the daemon program and returns its notification.
    QVariantMap runJobAndTakeItsNotification(DaemonProgram &daemon)
    {
        const qsizetype told = messagesOfType(IPCMessageType::DesktopNotification).size();
        const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
        EXPECT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
        EXPECT_TRUE(daemon.start());
        EXPECT_TRUE(waitUntil([&] { return messagesOfType(IPCMessageType::DesktopNotification).size() > told; }, 60000))
            << daemon.describe();
        EXPECT_EQ(statusOf(once), TarnixScheduleItem::Completed);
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

    static QString daemonTrace() { return QString::fromUtf8(readText(QLLocalizedString("DaemonTraceFilePath"))); }
};

TEST_F(DaemonQuotaTest, AfterAJobTheRecordAndTheNotificationShowTheQuotaTheClientMeasures)
{
    storeStorageServerLogin("TXE1:pw", "TXE1:key");
    DaemonProgram daemon;
    const QVariantMap notice = runJobAndTakeItsNotification(daemon);
    EXPECT_EQ(daemon.stop(), 0);

    const std::optional<QuotaReport> measured = clientsMeasure();
    ASSERT_TRUE(measured.has_value());
    qint64 treeBytes = 0;
    for (const QString &file : treeFiles())
        treeBytes += QFileInfo(file).size();
    EXPECT_GE(measured->usedBytes, double(treeBytes)) << "the job's files are counted";

    const QuotaStatus::Quota record = QuotaStatus::getQuotaDetailsForUser("ann");
    EXPECT_NEAR(record.totalMB, measured->totalMB(), 1e-6);
    EXPECT_NEAR(record.usedMB, measured->usedMB(), 1e-6);
    const QVariantMap shown = QuotaStatus::constructDetailsforDesktopNotificationWindowForUser(
        "ann", {measured->totalMB(), measured->usedMB()}, QuotaStatus::Plan::Unknown);
    EXPECT_EQ(notice.value("UsedQuota").toString(), shown.value("UsedQuota").toString());
    EXPECT_EQ(notice.value("TotalQuota").toString(), shown.value("TotalQuota").toString());
    EXPECT_EQ(notice.value("PercentageQuota").toString(), QString::number(measured->percentage()));
    EXPECT_EQ(notice.value("SuccessCount"), QString::number(treeFiles().size()));
}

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
        const QuotaStatus::Quota before = QuotaStatus::getQuotaDetailsForUser("ann");
        QFile::remove(QLLocalizedString("DaemonTraceFilePath"));

        DaemonProgram daemon;
        const QVariantMap notice = runJobAndTakeItsNotification(daemon);
        EXPECT_EQ(daemon.stop(), 0);
        EXPECT_FALSE(notice.contains("ErrorMessage")) << notice.value("ErrorMessage").toString().toStdString();
        const QVariantMap shown =
            QuotaStatus::constructDetailsforDesktopNotificationWindowForUser("ann", before, QuotaStatus::Plan::Unknown);
        EXPECT_EQ(notice.value("UsedQuota").toString(), shown.value("UsedQuota").toString()) << "the stored figures";
        EXPECT_EQ(notice.value("TotalQuota").toString(), shown.value("TotalQuota").toString());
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
    EXPECT_EQ(messagesOfType(IPCMessageType::DesktopNotification).size(), 1) << "the job's end is still told";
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
        BackupDaemon::Timings timings;
        timings.poll = std::chrono::hours(1);  // the test ticks
        timings.session = fastTimings();
        timings.index.tickInterval = std::chrono::hours(1);
        daemon = std::make_unique<BackupDaemon>(
            timings, [this] { return now; }, nullptr);
    }
    void TearDown() override
    {
        daemon.reset();
        DaemonFixture::TearDown();
    }

    void tickAndWait()
    {
        daemon->tick();
        ASSERT_TRUE(waitUntil([this] { return !daemon->isRunningJob(); }, 60000));
    }

    QDateTime now;
    std::unique_ptr<BackupDaemon> daemon;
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
    ASSERT_TRUE(ApplicationStatusFile::setEntry(ApplicationStatusFile::kIneractiveBackupStatusKey, "ann"));
    now = at.addSecs(-60);
    daemon->start();
    for (int minute = 0; minute <= 5; ++minute) {
        now = at.addSecs(minute * 60 + 5);
        daemon->tick();
        EXPECT_FALSE(daemon->isRunningJob()) << "the user's own backup runs";
    }
    ASSERT_TRUE(ApplicationStatusFile::setEntry(ApplicationStatusFile::kIneractiveBackupStatusKey, QString()));
    now = at.addSecs(6 * 60);
    tickAndWait();
    EXPECT_EQ(statusOf(daily), TarnixScheduleItem::Completed) << "run after it, not missed";
    EXPECT_EQ(archived(daily)->scheduleTime(), at.addDays(1));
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
    // Paused the way the monitor's menu pauses.
    const SchedulerPauseFiles::Files pauseFiles = SchedulerPauseFiles::forUser("ann");
    SchedulerPauseFiles::pause(pauseFiles);
    now = QDateTime(QDate(2026, 1, 5), QTime(10, 0));
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, now);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());

    daemon->start();
    ASSERT_TRUE(daemon->isRunningJob());
    daemon->tick();  // the job sees the pause
    spinFor(1500);
    const QStringList whilePaused = QDir(dataRoot() + tree()).entryList(QDir::Files | QDir::NoDotAndDotDot);
    spinFor(1000);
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

}  // namespace
