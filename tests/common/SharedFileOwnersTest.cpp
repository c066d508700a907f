#include "common/account/BackupModeFile.h"
#include "common/account/QuotaStatus.h"
#include "common/files/ApplicationFile.h"
#include "common/files/ApplicationStatusFile.h"
#include "common/files/LockedPlistFile.h"
#include "common/files/TXSupportFileManager.h"
#include "common/login/UserFiles.h"
#include "common/messaging/DistributedNotificationNames.h"
#include "common/messaging/MonitorLaunchWord.h"
#include "common/scheduler/SchedulerPauseFiles.h"
#include "common/scheduler/SchedulerStateFile.h"
#include "common/scheduler/SchedulerStatusFile.h"
#include "platform/PropertyList.h"
#include "support/SandboxFixture.h"
#include "support/WriterProcesses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The file the writer processes of the two-process test share.
constexpr char kWriterFile[] = "TX_LOCKED_PLIST_WRITER_FILE";
constexpr int kWrites = 300;

const QByteArray kTorn =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Interactive</key>";
const QByteArray kNoDictionary = "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>";

// One owner module of a shared property list: where its file is, and one write of it.
struct Owner
{
    const char *name;
    std::function<QString()> path;
    std::function<bool(QString *error)> write;
};

QString statusPath()
{
    return TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::ApplicationStatusPath);
}

QString quotaPath() { return UserFiles::path(QStringLiteral("UserDetailsPath"), QStringLiteral("ann")); }

std::vector<Owner> owners()
{
    return {
        {"status", statusPath,
         [](QString *error) {
             return ApplicationStatusFile::setEntry(ApplicationStatusFile::kSchedulerBackupStatusKey, "ann", error);
         }},
        {"quota", quotaPath,
         [](QString *error) {
             return QuotaStatus::storeQuotaDetails(quotaPath(), {5120, 20}, error);
         }},
    };
}

class SharedFileOwnersTest : public SandboxFixture
{};

TEST_F(SharedFileOwnersTest, ADamagedFileIsLeftByteForByteAndTheWriteRefusedWithItsReason)
{
    for (const Owner &owner : owners()) {
        for (const QByteArray &damaged : {kTorn, kNoDictionary, QByteArray()}) {
            writeText(owner.path(), damaged);
            QString error;
            EXPECT_FALSE(owner.write(&error)) << owner.name;
            EXPECT_TRUE(error.contains("damaged") && error.contains("left as it is"))
                << owner.name << ": " << error.toStdString();
            EXPECT_EQ(readText(owner.path()), damaged) << owner.name;
        }
        QFile::remove(owner.path());
        EXPECT_TRUE(owner.write(nullptr)) << owner.name << ": a missing file is made";
    }
    writeText(statusPath(), kTorn);
    EXPECT_TRUE(ApplicationStatusFile::read().isEmpty()) << "the monitor reads a damaged status file as nobody running";
    EXPECT_EQ(readText(statusPath()), kTorn) << "reading writes nothing";
}

TEST_F(SharedFileOwnersTest, AChangeKeepsTheOtherEntriesAndTheFilesMode)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(statusPath()).absolutePath()));
    ASSERT_TRUE(PropertyList::write(statusPath(), QVariantMap{{"Interactive", "bob"}, {"Unknown", 7}}));
    QFile(statusPath()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    ASSERT_TRUE(ApplicationStatusFile::setEntry(ApplicationStatusFile::kSchedulerBackupStatusKey, "ann"));
    EXPECT_EQ(ApplicationStatusFile::read(),
              (QVariantMap{{"Interactive", "bob"}, {"Schedule", "ann"}, {"Unknown", 7}}));
    EXPECT_TRUE(QFileInfo(statusPath()).permissions() & QFileDevice::ReadGroup);
    ASSERT_TRUE(ApplicationStatusFile::setEntry(ApplicationStatusFile::kIneractiveBackupStatusKey, QString()));
    EXPECT_FALSE(ApplicationStatusFile::read().contains("Interactive"));

    QString error;
    EXPECT_FALSE(LockedPlistFile::update(
        "", [](QVariantMap &, QString &) { return true; }, {}, &error));
    EXPECT_FALSE(error.isEmpty()) << "no path: nothing is made in the working folder";
}

TEST_F(SharedFileOwnersTest, TwoProcessesWritingDifferentKeysAtOnceLoseNothing)
{
    const QString file = root() + "/shared.plist";
    runWritersTogether("LockedPlistWriterProcess.WritesItsKeys", {"first", "second"}, {{kWriterFile, file}});
    EXPECT_EQ(LockedPlistFile::read(file).value_or(QVariantMap()).size(), 2 * kWrites);
}

// A writer process of the test above; run alone, its keys all land in a sandbox file.
using LockedPlistWriterProcess = WriterProcessFixture;

TEST_F(LockedPlistWriterProcess, WritesItsKeys)
{
    waitForTheStart();
    const QString file = qEnvironmentVariable(kWriterFile, root() + "/alone.plist");
    const QString prefix = writerRole().isEmpty() ? QStringLiteral("alone") : writerRole();
    for (int i = 0; i < kWrites; ++i) {
        const QString key = QStringLiteral("%1-%2").arg(prefix).arg(i);
        ASSERT_TRUE(LockedPlistFile::update(
            file,
            [&key](QVariantMap &entries, QString &) {
                entries.insert(key, 1);
                return true;
            },
            PropertyList::kOwnerReadWrite));
    }
    if (writerRole().isEmpty()) {
        EXPECT_EQ(LockedPlistFile::read(file)->size(), kWrites);
    }
}

TEST_F(SharedFileOwnersTest, TheBackupModeFileHasOneRuleAndOneWriter)
{
    const struct
    {
        const char *content;  // nullptr: no file
        bool backupMode;
    } cases[] = {{nullptr, true}, {"", true},  {"0", false},   {"1", true},  {"00", true},
                 {" ", true},     {"x", true}, {"0\n", false}, {"1\n", true}};
    const QString file = BackupModeFile::path("ann");
    for (const auto &c : cases) {
        QFile::remove(file);
        if (c.content)
            writeText(file, c.content);
        const QByteArray before = c.content ? QByteArray(c.content) : QByteArray();
        EXPECT_EQ(BackupModeFile::isAppInBackupMode("ann"), c.backupMode) << (c.content ? c.content : "(none)");
        EXPECT_EQ(BackupModeFile::read("ann").has_value(), c.content != nullptr);
        EXPECT_EQ(QFileInfo::exists(file), c.content != nullptr) << "reading writes nothing";
        if (c.content) {
            EXPECT_EQ(readText(file), before);
        }
    }
    for (const bool backupMode : {false, true}) {
        ASSERT_TRUE(BackupModeFile::write("ann", backupMode));
        EXPECT_EQ(readText(file), backupMode ? "1" : "0");
        EXPECT_EQ(BackupModeFile::isAppInBackupMode("ann"), backupMode);
    }
    // A file where the file's folder belongs: the switch is refused, with the reason.
    const QString folder = QFileInfo(file).absolutePath();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    writeText(folder, "in the way");
    QString error;
    EXPECT_FALSE(BackupModeFile::write("ann", false, &error));
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
}

TEST_F(SharedFileOwnersTest, APauseHoldsTheJobAndAResumePutsTheLimitBack)
{
    const SchedulerPauseFiles::Files files = SchedulerPauseFiles::forUser("ann");
    writeText(files.throttle, "512");
    EXPECT_FALSE(SchedulerPauseFiles::holdsTheJob(files));
    EXPECT_EQ(SchedulerPauseFiles::pause(files), QString("512"));
    EXPECT_TRUE(SchedulerPauseFiles::isPauseRequested(files));
    EXPECT_TRUE(SchedulerPauseFiles::holdsTheJob(files));
    EXPECT_EQ(SchedulerPauseFiles::pause(files), std::nullopt) << "paused already: the kept limit stays";
    SchedulerPauseFiles::resume(files, std::nullopt);  // after a restart: the limit kept on disk
    EXPECT_FALSE(SchedulerPauseFiles::holdsTheJob(files));
    EXPECT_EQ(readText(files.throttle), "512");
    EXPECT_EQ(readText(files.secondThrottle), "512");
    EXPECT_FALSE(QFileInfo::exists(files.kept));

    writeText(files.throttle, "-1");
    EXPECT_TRUE(SchedulerPauseFiles::holdsTheJob(files)) << "no bandwidth holds the job too";
    EXPECT_FALSE(SchedulerPauseFiles::isPauseRequested(files));
}

TEST_F(SharedFileOwnersTest, OnlyAZeroInTheSchedulerStatusDisablesTheJobsForEveryReader)
{
    // The daemon reads the file as trimmed text, "0" disabled: the monitor and the client now read it alike.
    const struct
    {
        const char *content;  // nullptr: no file
        bool disabled;
    } cases[] = {{nullptr, false}, {"", false}, {"0", true}, {"1", false}, {"0\n", true}, {" 0 ", true}, {"00", false}};
    for (const auto &c : cases) {
        QFile::remove(SchedulerStatusFile::path());
        if (c.content)
            writeText(SchedulerStatusFile::path(), c.content);
        EXPECT_EQ(SchedulerStatusFile::areAllSchedulesDisabled(), c.disabled) << (c.content ? c.content : "(none)");
    }
    ASSERT_TRUE(SchedulerStatusFile::write(false));
    EXPECT_EQ(readText(SchedulerStatusFile::path()), "1");
}

// The scheduler's state: "0\n" read "0" to the daemon and "not idle" to the monitor, whose
// Backup now then refused for good ("already scheduled"): one rule now, the daemon's.
TEST_F(SharedFileOwnersTest, TheSchedulerStateIsOneWordToTheMonitorAndTheDaemon)
{
    const struct
    {
        const char *content;  // nullptr: no file
        std::optional<QString> word;
    } cases[] = {{nullptr, std::nullopt}, {"0", "0"}, {"0\n", "0"}, {" 2 ", "2"}, {"3", "3"},
                 {"5\r\n", "5"},          {"", ""},   {"x", "x"}};
    const QString file = SchedulerStateFile::path();
    for (const auto &c : cases) {
        QFile::remove(file);
        if (c.content)
            writeText(file, c.content);
        EXPECT_EQ(SchedulerStateFile::read(), c.word) << (c.content ? c.content : "(none)");
        EXPECT_EQ(QFileInfo::exists(file), c.content != nullptr) << "reading writes nothing";
        if (c.content) {
            EXPECT_EQ(readText(file), QByteArray(c.content));
        }
    }
    ASSERT_TRUE(SchedulerStateFile::write(SchedulerStateFile::kImmediate));
    EXPECT_EQ(readText(file), "2") << "one digit, no line end";
    SchedulerStateFile::remove();
    EXPECT_FALSE(QFileInfo::exists(file));

    const QString folder = QFileInfo(file).absolutePath();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    writeText(folder, "in the way");
    EXPECT_FALSE(SchedulerStateFile::write(SchedulerStateFile::kStop)) << "a failed write is told";
}

TEST_F(SharedFileOwnersTest, TheLaunchWordTheClientLeavesIsTakenOnceByTheMonitor)
{
    using Action = MonitorLaunchWord::Action;
    const struct
    {
        const QString &word;
        Action action;
    } cases[] = {{DistributedNotificationNames::kViewExclude, Action::OpenExclusionPreferences},
                 {DistributedNotificationNames::kSendErrorReport, Action::SendErrorReport},
                 {MonitorLaunchWord::kDisablePreferencesWord, Action::LockAndOpenPreferences}};
    for (const auto &c : cases) {
        ASSERT_TRUE(MonitorLaunchWord::leave(c.word));
        EXPECT_EQ(readText(MonitorLaunchWord::path()), c.word.toUtf8());
        EXPECT_EQ(MonitorLaunchWord::take(), c.action) << c.word.toStdString();
        EXPECT_EQ(MonitorLaunchWord::take(), Action::None) << "acted on once";
    }
    const QString folder = QFileInfo(MonitorLaunchWord::path()).absolutePath();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    writeText(folder, "in the way");
    EXPECT_FALSE(MonitorLaunchWord::leave(DistributedNotificationNames::kViewExclude)) << "a failed write is told";
}

constexpr char kOneWordFile[] = "TX_ONE_WORD_FILE";
constexpr int kReads = 1000;

// A file of one word that one program rewrites while the other reads it: the writer's
// words, and the reader's look at it (none: no file there now).
struct OneWordFile
{
    const char *name;
    std::function<void(int)> write;
    std::function<std::optional<QString>()> read;
    QStringList words;
    bool mayBeAbsent;  // the reader takes the file away
};

std::vector<OneWordFile> oneWordFiles()
{
    const QString &viewExclude = DistributedNotificationNames::kViewExclude;
    const QString &locked = MonitorLaunchWord::kDisablePreferencesWord;
    return {
        {"state",
         [](int i) { SchedulerStateFile::write(i % 2 ? SchedulerStateFile::kImmediate : SchedulerStateFile::kStop); },
         [] { return SchedulerStateFile::read(); },
         {SchedulerStateFile::kImmediate, SchedulerStateFile::kStop},
         false},
        {"launch",
         [=](int i) { MonitorLaunchWord::leave(i % 2 ? locked : viewExclude); },
         [] { return MonitorLaunchWord::takeWord(); },
         {viewExclude, locked},
         true},
    };
}

TEST_F(SharedFileOwnersTest, AReaderNeverSeesAPartOfAWordAnotherProcessWrites)
{
    for (const OneWordFile &file : oneWordFiles()) {
        int seen = 0;
        readWhileAnotherProcessWrites("OneWordWriterProcess.WritesItsWords", kReads,
                                      [&] {
                                          const std::optional<QString> word = file.read();
                                          if (!word) {
                                              EXPECT_TRUE(file.mayBeAbsent)
                                                  << file.name << ": the file was gone while it was rewritten";
                                              return;
                                          }
                                          ++seen;
                                          EXPECT_TRUE(file.words.contains(*word))
                                              << file.name << ": read \"" << word->toStdString() << "\"";
                                      },
                                      {{kOneWordFile, file.name}});
        EXPECT_GT(seen, 0) << file.name;
    }
}

// The writer process of the test above; run alone, it writes once.
using OneWordWriterProcess = WriterProcessFixture;

TEST_F(OneWordWriterProcess, WritesItsWords)
{
    const QString kind = qEnvironmentVariable(kOneWordFile, QStringLiteral("state"));
    for (const OneWordFile &file : oneWordFiles())
        if (kind == QLatin1String(file.name)) {
            EXPECT_GE(writeUntilStopped(file.write), 1);
        }
}

}  // namespace
