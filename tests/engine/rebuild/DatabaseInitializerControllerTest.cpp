#include "engine/rebuild/DatabaseInitializerController.h"
#include "common/files/IndexFolderPlace.h"
#include "common/files/TXSupportFileManager.h"
#include "common/texts/QLLocalizedString.h"
#include "common/transfer/FileTransferData.h"
#include "engine/EngineTestSupport.h"
#include "engine/parsing/QLSYNCParser.h"
#include "engine/rebuild/DatabaseInitializerControllerDelegateProtocol.h"
#include "index/TXDatabaseWrapper.h"
#include "index/TXDatabaseWrapperDelegate.h"
#include "index/journals/JournalMergeLock.h"
#include "index/manager/ManagerFixture.h"
#include "platform/PathStandardizer.h"
#include "platform/PathTemplate.h"
#include "platform/PropertyList.h"
#include "support/TimeBound.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

// What the browser hears, in order: "start", "error: <text>", "finish: replaced" or "finish: kept".
class RecordingRebuildDelegate : public DatabaseInitializerControllerDelegateProtocol
{
public:
    void databaseInitialisationDidStart(DatabaseInitializerController *) override { events << "start"; }
    void databaseInitialisationDidFailWitherror(const QString &error) override { events << "error: " + error; }
    void databaseInitialisationDidFinish(DatabaseInitializerController *controller) override
    {
        // indexWasReplaced tells a rebuild that swapped in a new index apart from one that left
        // the previous index in place. Every failure test expects "finish: kept".
        events << (controller->indexWasReplaced() ? "finish: replaced" : "finish: kept");
    }
    // This is the stop condition for waitUntil. A failed run records "error: ..." and then
    // "finish: kept", so it also ends the wait, while a run with only "start" does not.
    bool finished() const { return !events.isEmpty() && events.last().startsWith("finish"); }

    QStringList events;
};

class RecordingQueryDelegate : public TXDatabaseWrapperDelegate
{
public:
    // Each answer replaces the last one instead of adding to it. That is why listing gives every
    // identity lookup its own reader: sharing one would overwrite the children list it is
    // iterating.
    void queryFinishedWithEntries(const IndexEntries &entries) override { records = entries; }
    void queryFailedWithError(const QString &error) override { failure = error; }
    IndexEntries records;
    QString failure;
};

// A drive "Backup" with the data root of the user "ann" and her computer
// folder "Office", the stand-in engine, and the index folder the client keeps on the drive.
class DatabaseInitializerControllerTest : public ManagerFixture
{
protected:
    void SetUp() override
    {
        ManagerFixture::SetUp();
        // The computer folder "Office" must exist under the data root before a backup or rebuild.
        // AMissingDriveIsReportedAndTheIndexKept removes it on purpose.
        QDir().mkpath(computerFolder());
    }
    void TearDown() override
    {
        qunsetenv("TXRUVO_SCENARIO");
        qunsetenv("TXRUVO_ARGV_LOG");
        ManagerFixture::TearDown();
    }

    static IndexTimings indexTimings() { return testTimings().index; }
    static DatabaseInitializerTimings rebuildTimings()
    {
        using std::chrono::milliseconds;
        return {{milliseconds(20), milliseconds(50), milliseconds(10)}, indexTimings()};
    }

    QString engine() const { return qEnvironmentVariable("TX_BIN_DIR") + "/txruvo"; }
    QString computerFolder() const { return dataRoot() + "/Office"; }
    // The index the rebuild writes: the backup mode's unless a test says otherwise.
    QString rebuiltIndexFolder() const { return mIndexFolder.isEmpty() ? indexFolder() : mIndexFolder; }
    // This is empty unless a test sets it, as the sync-mode test does with "annsync".
    QString indexUser() const { return mIndexUser.isEmpty() ? kUser : mIndexUser; }

    void setScenario(const QVariantMap &scenario)
    {
        // The scenario is written as a property list under the sandbox root, and only its path
        // travels through the environment.
        const QString path = root() + "/scenario.plist";
        ASSERT_TRUE(PropertyList::write(path, scenario));
        qputenv("TXRUVO_SCENARIO", path.toUtf8());
    }

    // Backs the local files up through the stand-in, as a backup session does,
    // and hands every stored file to an index manager, which journals and merges them.
    void backUp(const QStringList &localFiles)
    {
        const QString operation = root() + "/operation";
        // The engine reads the files to back up from this list, one path per line.
        writeText(operation + "/list", localFiles.join('\n').toUtf8());
        QProcess process;
        process.start(engine(), {"--o=" + operation + "/out", "--e=" + operation + "/err", "--relative",
                                 "--portable-dest=" + computerFolder(), "--files-from=" + operation + "/list", "/",
                                 kUser + "@10.0.0.1::home" + computerFolder()});
        ASSERT_TRUE(process.waitForFinished(20000));
        // On a failed exit, the engine's error file is shown next to the assertion.
        ASSERT_EQ(process.exitCode(), 0) << readText(operation + "/err").toStdString();

        startManager();
        FileTransferData line;
        for (const QString &text : QString::fromUtf8(readText(operation + "/out")).split('\n', Qt::SkipEmptyParts)) {
            ASSERT_EQ(QLSYNCParser::ParseLineStr(text, line, 0), QLSYNCParser::Parsed);
            // Only lines whose per field is exactly "100" become stored files; every other parsed
            // line is skipped.
            if (line.per() == u"100") {
                BackedUpFile stored{line.fname().toString(),    QString(),
                                    line.file_ver().toString(), line.folder_id().toString(),
                                    line.mpc().toString(),      line.enc_name().toString()};
                // This matches the "/Office" that setUp gives the controller as its mpc name.
                stored.chosenComputerFolder = "/Office";  // as the session read it
                manager->addBackedUpFile(stored);
            }
        }
        manager.reset();
    }

    // A rebuild of ann's data root with the stand-in engine, told to the recording delegate.
    void setUp(DatabaseInitializerController &controller, bool backupMode = true)
    {
        User account;
        account.setUserName(kUser);
        controller.setUser(account);
        controller.setDestinationDrive(dataRoot());
        controller.setMpcName("/Office");
        controller.setMExecutorPath(engine());
        // Passing false selects sync mode. Only
        // InSyncModeTheSyncUsersIndexIsRebuiltAndAFileAtTheTopGoesInTheRoot does this.
        controller.setMBackupMode(backupMode);
        controller.setDelegate(&delegate);
    }

    // Runs a rebuild to its end. Blocks of listing text given here reach the
    // controller before any of the engine's own.
    void rebuild(const QStringList &injectedOutput = {}, bool backupMode = true)
    {
        // The controller lives only inside this call, so it is destroyed once the delegate has
        // heard a finish.
        DatabaseInitializerController controller(rebuildTimings());
        setUp(controller, backupMode);
        controller.startIndexing();
        // These blocks are handed over right after startIndexing, with a null second argument,
        // ahead of anything the engine prints.
        for (const QString &block : injectedOutput)
            controller.updateProgress(block, nullptr);
        // The wait is bounded at 20 seconds; on a timeout the events heard so far are printed.
        ASSERT_TRUE(waitUntil([this] { return delegate.finished(); }, 20000))
            << delegate.events.join('\n').toStdString();
    }

    // The browser's view of the whole index: every folder, and every file with
    // its date, size, version and identities on the drive.
    QStringList listing(const QString &folder = QString()) const
    {
        TXDatabaseWrapper index(indexTimings());
        RecordingQueryDelegate reader;
        index.setDelegate(&reader);
        // The "(no index)" line makes any comparison against an expected listing fail visibly
        // instead of comparing empty lists.
        if (!index.initializeDatabaseAtPath(rebuiltIndexFolder(), indexUser(), 1))
            return {"(no index)"};
        // An empty folder asks for the top of the index.
        index.fetchChildrenForPath(folder);
        QStringList lines;
        for (const IndexEntry &record : reader.records) {
            const QString name = record.fileName;
            if (record.isFolder()) {
                lines << "D " + name;
                // A folder's name carries both slashes, so "/Office/Users/" becomes "Office/Users"
                // for the recursive call. Its children follow right after its own "D" line.
                lines += listing(name.mid(1).chopped(1));
                continue;
            }
            // At the top, "top.txt" becomes "/top.txt"; inside "Office" it becomes
            // "/Office/top.txt".
            const QString path = (folder.isEmpty() ? "/" : "/" + folder + "/") + name;
            TXDatabaseWrapper identities(indexTimings());
            RecordingQueryDelegate identityReader;
            identities.setDelegate(&identityReader);
            identities.initializeDatabaseAtPath(rebuiltIndexFolder(), indexUser(), 1);
            // The lookup takes the path without its leading slash.
            identities.searchEncryptedNameForPath(path.mid(1));
            // If the search found nothing, value(0) gives an empty entry, and the three identity
            // fields come out as empty strings.
            const IndexEntry identity = identityReader.records.value(0);
            lines << QStringList{"F " + path,
                                 record.fileModificationDate,
                                 QString::number(record.fileSize),
                                 QString::number(record.versionInfo),
                                 identity.folderID,
                                 identity.mpcName,
                                 identity.encFilename}
                         .join(' ');
        }
        return lines;
    }

    static QString line(const QString &fname, const QString &mpc = "/Office")
    {
        // Every injected line has size 3, version 1, folder id f1 and encrypted name e1. So a file
        // appears as "F <path> 2014-05-06 10:11:12 +0000 3 1 f1 <mpc> e1". The fname is placed as
        // given, with no escaping.
        return QString("<file size=\"3\" mod_time=\"2014-05-06 10:11:12 +0000\" file_ver=\"1\" folder_id=\"f1\" "
                       "mpc=\"%1\" enc_name=\"e1\" fname=\"%2\"/>\n")
            .arg(mpc, fname);
    }

    RecordingRebuildDelegate delegate;
    QString mIndexFolder;  // empty: the backup-mode index folder
    QString mIndexUser;
};

TEST_F(DatabaseInitializerControllerTest, ARebuildAfterABackupGivesTheIndexTheJournalsGave)
{
    const QString docs = root() + "/local/Users/ann/Docs";
    writeText(docs + "/a.txt", "first");
    // Quotes, angle brackets and an ampersand check that such names survive the engine's listing
    // and its parsing unchanged.
    writeText(docs + "/Quote \"and\" <amp&>.txt", "q");
    writeText(docs + "/deep/er/b.txt", "b");
    writeText(root() + "/local/top.txt", "t");
    // Named like the engine's own markers: stored escaped, listed under its own name.
    writeText(docs + "/notes_.chk", "n");
    ASSERT_TRUE(QFile::link("a.txt", docs + "/link"));
    const QStringList files = {docs + "/a.txt",         docs + "/Quote \"and\" <amp&>.txt",
                               docs + "/deep/er/b.txt", root() + "/local/top.txt",
                               docs + "/notes_.chk",    docs + "/link"};
    backUp(files);
    // A changed file is stored again as its second version.
    writeText(docs + "/a.txt", "second, longer");
    QFile(docs + "/a.txt").setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    backUp({docs + "/a.txt"});
    const QStringList fromJournals = listing();
    ASSERT_EQ(fromJournals.filter(QRegularExpression("^F ")).size(), 6) << fromJournals.join('\n').toStdString();
    ASSERT_TRUE(fromJournals.filter(QRegularExpression("a\\.txt .* 2 ")).size() == 1)
        << fromJournals.join('\n').toStdString();

    // With the main index gone, the rebuild has only the engine's listing of the drive to go on.
    QFile::remove(mainIndexPath());
    rebuild();
    EXPECT_EQ(delegate.events, (QStringList{"start", "finish: replaced"}));
    QStringList rebuilt = listing();
    QStringList journaled = fromJournals;
    // Files of a folder come in the order they were added, which differs.
    rebuilt.sort();
    journaled.sort();
    EXPECT_EQ(rebuilt, journaled);
}

TEST_F(DatabaseInitializerControllerTest, RunsTheEngineWithExactlyTheSixArgumentsOfARebuild)
{
    const QString log = root() + "/argv.log";
    qputenv("TXRUVO_ARGV_LOG", log.toUtf8());
    rebuild();
    const QJsonArray argv = QJsonDocument::fromJson(readText(log).trimmed()).object().value("argv").toArray();
    ASSERT_EQ(argv.size(), 6);
    EXPECT_EQ(argv.at(0).toString(), engine());
    EXPECT_EQ(argv.at(1).toString(), "--expressdb-recreate");
    EXPECT_EQ(argv.at(2).toString(), "--portable-dest=" + dataRoot());
    // Only the file names of the output and error paths are fixed; the folder they sit in is not
    // checked.
    EXPECT_TRUE(argv.at(3).toString().startsWith("--o=") && argv.at(3).toString().endsWith("/reindexOutput.txt"));
    EXPECT_TRUE(argv.at(4).toString().startsWith("--e=") && argv.at(4).toString().endsWith("/reindexError.txt"));
    EXPECT_EQ(argv.at(5).toString(), "--user=" + kUser);
}

TEST_F(DatabaseInitializerControllerTest, ReadsLinesOfTwentyThreeCharactersOrMoreAndSkipsFilesWithoutAName)
{
    // 22 characters: not a line of the listing.
    const QString shortLine = "<file fname=\"/ab.tx\"/>\n";
    // The trailing newline is not counted. The first block also holds a "(null)" name, which is
    // skipped, and an mpc of "Office" without a slash, which is stored as given.
    ASSERT_EQ(shortLine.size() - 1, 22);
    rebuild(
        {line("/top.txt") + shortLine + line("(null)") + line("/Users/ann/a.txt"), line("/Users/ann/b.txt", "Office")});
    EXPECT_EQ(delegate.events, (QStringList{"start", "finish: replaced"}));
    EXPECT_EQ(listing(), (QStringList{"D /Office/", "D /Office/Users/", "D /Office/Users/ann/",
                                      "F /Office/Users/ann/a.txt 2014-05-06 10:11:12 +0000 3 1 f1 /Office e1",
                                      "F /Office/Users/ann/b.txt 2014-05-06 10:11:12 +0000 3 1 f1 Office e1",
                                      "F /Office/top.txt 2014-05-06 10:11:12 +0000 3 1 f1 /Office e1"}));

    // 23 characters: read, and a file the index cannot keep (no identities).
    const QString readLine = "<file fname=\"/ab.txt\"/>\n";
    ASSERT_EQ(readLine.size() - 1, 23);
    delegate.events.clear();
    rebuild({readLine});
    // The 23-character line is read but has no identities, so the index is not replaced.
    EXPECT_EQ(delegate.events.last(), "finish: kept");
}

TEST_F(DatabaseInitializerControllerTest, InSyncModeTheSyncUsersIndexIsRebuiltAndAFileAtTheTopGoesInTheRoot)
{
    const QString syncUser = "annsync";
    // A "0" in the backup-mode file, together with the sync details naming "annsync", puts ann in
    // sync mode.
    writeText(PathTemplate::fillTemplate(QLLocalizedString("BackupModePath"), {kUser}), "0");
    ASSERT_TRUE(PropertyList::write(PathStandardizer::standardizePath(
                                        PathTemplate::fillTemplate(QLLocalizedString("SyncDetailsFilePath"), {kUser})),
                                    QVariantMap{{"syncUserName", syncUser}}));
    TXSupportFileManager::txFileManager().setSyncUserName(syncUser);
    QDir().mkpath(volumes() + "/Backup/TarnixVidezud/" + syncUser);
    // The sync user's index sits under Sync/annsync on the drive, not in the backup-mode index
    // folder.
    mIndexFolder = IndexFolderPlace::privateFolder(volumes() + "/Backup/TarnixVidezud/Sync/" + syncUser + "/.index");
    mIndexUser = syncUser;
    const QString log = root() + "/argv.log";
    qputenv("TXRUVO_ARGV_LOG", log.toUtf8());
    rebuild({line("/top.txt", "/ann") + line("/Docs/a.txt", "/ann")}, false);
    EXPECT_EQ(delegate.events.last(), "finish: replaced");
    EXPECT_TRUE(QString::fromUtf8(readText(log)).contains("\"--user=" + syncUser + "\""))
        << readText(log).toStdString();
    // In sync mode the paths go straight under the root without the "/Office" prefix, and the mpc
    // "/ann" is kept as given.
    EXPECT_EQ(listing(), (QStringList{"D /Docs/", "F /Docs/a.txt 2014-05-06 10:11:12 +0000 3 1 f1 /ann e1",
                                      "F /top.txt 2014-05-06 10:11:12 +0000 3 1 f1 /ann e1"}));
}

TEST_F(DatabaseInitializerControllerTest, AnEmptyDriveGivesAnEmptyIndex)
{
    rebuild({line("/old.txt")});
    // The two lines are "D /Office/" and the old.txt file line.
    ASSERT_EQ(listing().size(), 2);
    delegate.events.clear();
    rebuild();
    EXPECT_EQ(delegate.events, (QStringList{"start", "finish: replaced"}));
    // A rebuild that lists nothing still replaces the index, which leaves it empty.
    EXPECT_EQ(listing(), QStringList());
}

TEST_F(DatabaseInitializerControllerTest, AFailedRebuildKeepsThePreviousIndex)
{
    writeText(root() + "/local/a.txt", "a");
    writeText(root() + "/local/b.txt", "b");
    backUp({root() + "/local/a.txt", root() + "/local/b.txt"});
    const QStringList before = listing();
    ASSERT_EQ(before.filter(QRegularExpression("^F ")).size(), 2);

    struct Case
    {
        const char *what;
        QVariantMap scenario;
        QStringList injected;
    };
    const Case cases[] = {
        {"engine errors", {{"errorText", "Connection refused"}}, {}},
        {"engine dies mid-listing", {{"stopMode", "crash"}, {"stopAfterFiles", 1}}, {}},
        {"engine exits early", {{"stopMode", "exit"}, {"stopAfterFiles", 1}, {"exitCode", 3}}, {}},
        {"malformed lines", {}, {"this is no line of a listing at all\n"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case writes a scenario, even the empty one, so no case runs with the previous
        // case's scenario.
        setScenario(c.scenario);
        delegate.events.clear();
        rebuild(c.injected);
        ASSERT_GE(delegate.events.size(), 3);
        EXPECT_EQ(delegate.events.first(), "start");
        // The error comes just before the finish, and its text starts with "The index was not
        // rebuilt".
        EXPECT_TRUE(delegate.events.at(delegate.events.size() - 2).startsWith("error: The index was not rebuilt"));
        EXPECT_EQ(delegate.events.last(), "finish: kept");
        EXPECT_EQ(listing(), before);
        // No file besides the user's main index is left in the index folder after a failed run.
        EXPECT_EQ(QDir(indexFolder()).entryList(QDir::Files), QStringList{kUser + ".qlenc"});
    }
}

TEST_F(DatabaseInitializerControllerTest, AMissingDriveIsReportedAndTheIndexKept)
{
    rebuild({line("/old.txt")});
    const QStringList before = listing();
    QDir(computerFolder()).removeRecursively();
    delegate.events.clear();
    DatabaseInitializerController controller(rebuildTimings());
    setUp(controller);
    // This path under volumes() does not exist, since no "Gone" drive is ever created.
    controller.setDestinationDrive(volumes() + "/Gone/TarnixVidezud/" + kUser);
    controller.startIndexing();
    ASSERT_TRUE(waitUntil([this] { return delegate.finished(); }, 20000));
    // The delegate must hear the disconnected-device error exactly once.
    EXPECT_TRUE(delegate.events.filter("device is not connected").size() == 1)
        << delegate.events.join('\n').toStdString();
    EXPECT_EQ(delegate.events.last(), "finish: kept");
    EXPECT_EQ(listing(), before);
}

TEST_F(DatabaseInitializerControllerTest, TheMainThreadServesItsEventsWhileARebuildWaitsAndADroppedOneLetsGo)
{
    rebuild({line("/kept.txt")});
    const QStringList before = listing();
    ASSERT_EQ(before.size(), 2);

    // A merge of ann's journals holds her index on another thread, until the test lets it go or, should the
    // main thread never come back to its events, for a bound that fails the test rather than hanging it.
    std::atomic<bool> mergeHeld{false};
    std::atomic<bool> letGo{false};
    std::atomic<bool> heldToTheBound{false};
    std::thread merge([&] {
        JournalMergeLock lock(indexFolder(), kUser);
        mergeHeld = lock.state() == JournalMergeLock::State::Held;
        QDeadlineTimer bound(timeBound(30000));
        while (!letGo && !bound.hasExpired())
            QThread::msleep(5);
        heldToTheBound = !letGo;
    });
    const auto endTheMerge = [&] {
        letGo = true;
        if (merge.joinable())
            merge.join();
    };
    // The guard joins the thread even when an assertion leaves the test early; destroying a
    // std::thread that is still joinable would end the program.
    const auto atTheEnd = qScopeGuard(endTheMerge);
    // The lock must be held before the rebuild starts, or the rebuild might not wait at all.
    ASSERT_TRUE(waitUntil([&] { return mergeHeld.load(); }, 20000));

    delegate.events.clear();
    {
        DatabaseInitializerController controller(rebuildTimings());
        setUp(controller);
        controller.startIndexing();
        // A queued call and a timer are served while the rebuild waits for the merge.
        bool queuedCallServed = false;
        bool timerServed = false;
        QMetaObject::invokeMethod(
            qApp, [&] { queuedCallServed = true; }, Qt::QueuedConnection);
        QTimer::singleShot(1, qApp, [&] { timerServed = true; });
        // Both callbacks can only run if the main thread gets back to its event loop while the
        // rebuild is waiting for the lock.
        ASSERT_TRUE(waitUntil([&] { return queuedCallServed && timerServed; }, 20000));
        EXPECT_FALSE(heldToTheBound) << "the main thread was held until the merge ended";
        // While the merge holds the lock, the rebuild cannot get to a finish.
        EXPECT_FALSE(delegate.finished());
        // Closing the window drops the rebuild, which gives up its wait at once: the merge still holds.
    }
    EXPECT_FALSE(heldToTheBound) << "dropping the rebuild waited for the merge";
    // Dropping the rebuild produces no error and no finish event.
    EXPECT_EQ(delegate.events, QStringList{"start"});
    EXPECT_EQ(listing(), before);
    // No files matching "*_reindex*" are left behind by the dropped rebuild.
    EXPECT_EQ(QDir(indexFolder()).entryList({"*_reindex*"}, QDir::Files), QStringList());

    // Once the merge is over, the next rebuild replaces the index.
    endTheMerge();
    ASSERT_FALSE(heldToTheBound);
    delegate.events.clear();
    rebuild({line("/new.txt")});
    EXPECT_EQ(delegate.events, (QStringList{"start", "finish: replaced"}));
    // kept.txt is gone, which shows the index was replaced rather than added to.
    EXPECT_EQ(listing(), (QStringList{"D /Office/", "F /Office/new.txt 2014-05-06 10:11:12 +0000 3 1 f1 /Office e1"}));
}

}  // namespace
