#include "common/files/IndexFolderPlace.h"
#include "session/manager/IndexManagerQueue.h"
#include "session/manager/RuvoBackupManager.h"
#include "session/progress/ProgressFigures.h"

#include "session/SessionTestSupport.h"
#include "support/DriveImage.h"
#include "support/EnginePauses.h"
#include "support/FakeApplicationDelegate.h"
#include "support/IsolatedRerun.h"
#include "support/OtherUser.h"
#include "support/SandboxFixture.h"

#include "common/files/TXSupportFileManager.h"
#include "common/texts/QLLocalizedString.h"
#include "common/volumes/DriveFolders.h"
#include "engine/controllers/ControllerTexts.h"
#include "index/TXDatabaseWrapper.h"
#include "index/journals/JournalMergeLock.h"
#include "index/manager/TarnixDBManager.h"
#include "platform/PathTemplate.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

// Whole sessions through the stand-in engine: a generated tree is backed up to
// the sandbox drive and compared byte for byte, through cancel, pause, an
// injected engine error and an engine that dies mid-run; then restored from
// the drive's index into a fresh folder.

namespace {

// Keeps what the backups report as stored and, once the drive's index manager
// runs, hands it on as the client does.
class RecordingIndexQueue : public IndexManagerQueue
{
public:
    void addBackedUpFile(const BackedUpFile &file) override
    {
        records << file;
        IndexManagerQueue::addBackedUpFile(file);
    }
    void withdrawBackedUpFile(const BackedUpFile &file) override
    {
        withdrawn << file.filename;
        IndexManagerQueue::withdrawBackedUpFile(file);
    }
    QList<BackedUpFile> records;
    QStringList withdrawn;
    TarnixDBManager *indexManagerServing = nullptr;

protected:
    TarnixDBManager *indexManager() override { return indexManagerServing; }
};

class SessionEndToEndTest : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        qunsetenv("TXRUVO_SCENARIO");
        enginePauses = std::make_unique<EnginePauses>(root() + "/engine-pauses.log");
        QDir().mkpath(dataRoot());
        makeTree();
        makeManager(fastTimings());
    }

    void TearDown() override
    {
        restoreManager.reset();
        manager.reset();
        indexManager.reset();
        TXSupportFileManager::txFileManager().setSyncUserName(QString());
        qunsetenv("TXRUVO_SCENARIO");
        enginePauses.reset();
        SandboxFixture::TearDown();
    }

    void makeManager(const SessionTimings &timings, const QString &destination = {})
    {
        manager =
            makeBackupManager(timings, delegate, applicationFolder(), destination.isEmpty() ? dataRoot() : destination,
                              QLLocalizedString("ExecuterPathRuvo"));
        // The computer folder as Backup Now read it.
        backup = {{tree()}, destination.isEmpty() ? dataRoot() : destination, "/Office", true, &index};
    }

    QString tree() const { return root() + "/tree"; }
    QString drive() const { return volumes() + "/Drive"; }
    QString brandFolder() const { return drive() + "/TarnixVidezud"; }
    QString userFolder() const { return volumes() + "/Drive/TarnixVidezud/ann"; }
    QString dataRoot() const { return userFolder() + "/Office"; }
    QString target() const { return root() + "/restored"; }

    // Nested folders, odd names, an empty file, a larger one and several modes.
    void makeTree()
    {
        const QStringList names{"plain.txt", "with space.txt", QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC.txt"),
                                "quote\"amp&lt<.txt", "empty"};
        for (int folder = 0; folder < 6; ++folder)
            for (int i = 0; i < names.size(); ++i) {
                const QString path =
                    QStringLiteral("%1/d%2/sub %3/%4").arg(tree()).arg(folder).arg(i % 2).arg(names[i]);
                writeText(path, names[i] == "empty" ? QByteArray() : QByteArray(200 * (folder + i + 1), char('a' + i)));
                QFile::setPermissions(path, i % 2 ? QFile::ReadOwner | QFile::WriteOwner
                                                  : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                        QFile::ReadGroup | QFile::ReadOther);
            }
        QByteArray large(3 << 20, Qt::Uninitialized);
        for (int i = 0; i < large.size(); ++i)
            large[i] = char(i * 7 % 251);
        writeText(tree() + "/large.bin", large);
        for (const QString &file : treeFiles())
            setModified(file);
    }

    static void setModified(const QString &path)
    {
        QFile file(path);
        file.open(QIODevice::ReadWrite);
        file.setFileTime(QDateTime::fromSecsSinceEpoch(1600000000), QFileDevice::FileModificationTime);
    }

    QStringList treeFiles() const
    {
        QStringList files;
        QDirIterator it(tree(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        return files;
    }

    // Every file of the tree is on the drive (below the data root, or the one given) with its bytes, mode and time.
    // The files of the tree that are on the drive.
    QStringList storedFiles() const
    {
        QStringList stored;
        for (const QString &file : treeFiles())
            if (QFileInfo::exists(dataRoot() + file))
                stored << file;
        return stored;
    }

    void expectDriveHoldsTree(QString destination = {})
    {
        if (destination.isEmpty())
            destination = dataRoot();
        for (const QString &file : treeFiles()) {
            const QString stored = destination + file;
            ASSERT_TRUE(QFileInfo::exists(stored)) << stored.toStdString();
            EXPECT_EQ(readText(stored), readText(file)) << stored.toStdString();
            EXPECT_EQ(QFileInfo(stored).permissions(), QFileInfo(file).permissions()) << stored.toStdString();
            EXPECT_EQ(QFileInfo(stored).lastModified(), QFileInfo(file).lastModified()) << stored.toStdString();
        }
        QDirIterator parts(destination, {"*.part"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        EXPECT_FALSE(parts.hasNext()) << "no half copy left: " << parts.next().toStdString();
    }

    void setScenario(const QVariantMap &scenario)
    {
        const QString path = root() + "/scenario.plist";
        ASSERT_TRUE(PropertyList::write(path, scenario));
        qputenv("TXRUVO_SCENARIO", path.toUtf8());
    }

    void backUp()
    {
        delegate.endStates.clear();
        delegate.events.clear();
        delegate.reports.clear();
        manager->startBackup(backup);
        ASSERT_TRUE(delegate.waitForEnd(30000));
    }

    // The drive's index manager as the client runs it after login; every
    // backup from now on reaches the index.
    void startIndexManager()
    {
        TXSupportFileManager &files = TXSupportFileManager::txFileManager();
        files.setTarnixUserName("ann");
        bool changed = false;
        files.setDestinationDrive("Drive", &changed);
        mainController.account.setUserName("ann");
        mainController.backupPath = userFolder();
        IndexManagerTimings timings;
        timings.tickInterval = std::chrono::hours(1);
        timings.writerPause = std::chrono::milliseconds(0);
        timings.index.openWait = std::chrono::milliseconds(0);
        timings.index.mergePause = std::chrono::milliseconds(0);
        indexManager = std::make_unique<TarnixDBManager>(timings);
        indexManager->setMainController(&mainController);
        index.indexManagerServing = indexManager.get();
    }

    // The index merges what the backups stored.
    void mergeIndex()
    {
        indexManager->updaterTimer();
        indexManager->waitForWriters();
    }

    // Backs up the tree, changes one file and backs up again (it gets a
    // second version), and merges the index.
    void backUpTwiceAndIndex()
    {
        startIndexManager();
        backUp();
        writeText(changedFile(), "the second version");
        setModified(changedFile());
        backUp();
        ASSERT_EQ(delegate.settledEndStates(), QStringList{"success"});
        mergeIndex();
    }
    QString changedFile() const { return tree() + "/d0/sub 0/plain.txt"; }

    // The account "ann" in sync mode as "annsync": the backup goes to the sync user's folder, returned.
    QString useSyncMode()
    {
        writeText(PathTemplate::fillTemplate(QLLocalizedString("BackupModePath"), {"ann"}), "0");
        PropertyList::write(PathTemplate::fillTemplate(QLLocalizedString("SyncDetailsFilePath"), {"ann"}),
                            QVariantMap{{"syncUserName", "annsync"},
                                        {"syncEncodedPassword", "TXE1:syncpw"},
                                        {"ruvosrvrip", "10.0.0.2"}});
        const QString syncRoot = volumes() + "/Drive/TarnixVidezud/annsync";
        QDir().mkpath(syncRoot);
        backup.destinationPath = syncRoot;
        return syncRoot;
    }

    // The drive as the machine's users share it (mode 1777), before any backup made its brand folder.
    void shareDriveWithoutBrandFolder() const
    {
        ASSERT_TRUE(QDir(brandFolder()).removeRecursively());
        ASSERT_EQ(::chmod(QFile::encodeName(drive()).constData(), 01777), 0);
        OtherUser::openPathTo(drive());
    }

    // The data root, made as Backup Now makes it before its session starts.
    static bool makeDestination(const QString &destination, QString *error)
    {
        return DriveFolders::makeDataRoot(destination, error);
    }

    // A restore of index picks into the target, as the restore views start one.
    void startRestore(const QStringList &folders, const QStringList &files, const QString &into = {})
    {
        restoreManager = makeRestoreManager(fastTimings(), restoreDelegate, applicationFolder(), userFolder(),
                                            into.isEmpty() ? target() : into, QLLocalizedString("ExecuterPathRuvo"));
        restoreManager->startRestore({folders, files, restoreManager->backupSourceFolder()});
    }

    // Each source file is in the target below its own path, with its bytes, mode and time.
    void expectRestored(const QStringList &sources)
    {
        for (const QString &file : sources) {
            const QString restored = target() + file;
            ASSERT_TRUE(QFileInfo::exists(restored)) << restored.toStdString();
            EXPECT_EQ(readText(restored), readText(file)) << restored.toStdString();
            EXPECT_EQ(QFileInfo(restored).permissions(), QFileInfo(file).permissions()) << restored.toStdString();
            EXPECT_EQ(QFileInfo(restored).lastModified(), QFileInfo(file).lastModified()) << restored.toStdString();
        }
    }

    // Pauses a running session once it reports, checks that nothing moves on the drive (what
    // `moved` lists) while its engines wait out the pause, and resumes it to its successful end.
    void pauseThenResume(RuvoBackupManager &session, SessionRecorder &recorder,
                         const std::function<QStringList()> &moved) const
    {
        ASSERT_TRUE(waitUntil([&recorder] { return !recorder.reports.isEmpty(); }, 20000));
        session.pause(true);
        ASSERT_TRUE(waitUntil([this] { return enginePauses->everyEngineWaits(); }, 30000))
            << "the engines never waited out the pause";
        const QStringList whenPaused = moved();
        spinFor(300);  // however long the pause lasts, nothing moves
        EXPECT_EQ(moved(), whenPaused) << "no file moves while paused";
        EXPECT_TRUE(recorder.endStates.isEmpty());
        session.pause(false);
        ASSERT_TRUE(recorder.waitForEnd(30000));
        EXPECT_EQ(recorder.settledEndStates(), QStringList{"success"});
    }

    QStringList restoredFiles() const
    {
        QStringList files;
        QDirIterator it(target(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().mid(target().size());
        files.sort();
        return files;
    }

    SessionRecorder delegate;
    RecordingIndexQueue index;
    std::unique_ptr<RuvoBackupManager> manager;
    SessionDriver::BackupRequest backup;  // what manager backs up
    FakeApplicationDelegate mainController;
    std::unique_ptr<TarnixDBManager> indexManager;
    SessionRecorder restoreDelegate;
    std::unique_ptr<RuvoBackupManager> restoreManager;
    std::unique_ptr<EnginePauses> enginePauses;  // what the engines of a test say of pauses
};

TEST_F(SessionEndToEndTest, BackupStoresEveryFileAndTellsTheIndex)
{
    backUp();
    EXPECT_EQ(delegate.settledEndStates(), QStringList{"success"});
    expectDriveHoldsTree();
    EXPECT_FALSE(delegate.offMainThread);
    EXPECT_EQ(manager->succesFileCount(), treeFiles().size());
    EXPECT_EQ(manager->failureFileCount(), 0);

    QStringList indexed;
    for (const BackedUpFile &record : index.records) {
        indexed << record.filename;
        EXPECT_FALSE(record.encFilename.isEmpty());
        EXPECT_FALSE(record.folderID.isEmpty());
        EXPECT_EQ(record.mpcName, "/Office");
    }
    indexed.sort();
    EXPECT_EQ(indexed, treeFiles());
    ASSERT_FALSE(delegate.reports.isEmpty());
    EXPECT_EQ(delegate.reports.last().value("percentage"), "100");

    // Nothing changed: the second backup finds every file in sync.
    backUp();
    EXPECT_EQ(delegate.settledEndStates(), QStringList{"success"});
    EXPECT_EQ(manager->succesFileCount(), 0);
    EXPECT_EQ(manager->syncFileCount(), treeFiles().size());
}

TEST_F(SessionEndToEndTest, CancelMidRunThenTheNextBackupCompletesTheSet)
{
    setScenario({{"lineDelayMs", 40}});
    manager->startBackup(backup);
    ASSERT_TRUE(waitUntil([this] { return delegate.reports.size() >= 2; }, 20000));
    manager->CancelBackupProcess();
    ASSERT_TRUE(delegate.waitForEnd());
    EXPECT_EQ(delegate.settledEndStates(), QStringList{"cancel"});
    EXPECT_LT(manager->succesFileCount(), treeFiles().size());

    qunsetenv("TXRUVO_SCENARIO");
    backUp();
    EXPECT_EQ(delegate.settledEndStates(), QStringList{"success"});
    expectDriveHoldsTree();
}

TEST_F(SessionEndToEndTest, PauseHoldsTheEngineAndResumeLetsItFinish)
{
    setScenario({{"lineDelayMs", 100}});
    manager->startBackup(backup);
    ASSERT_NO_FATAL_FAILURE(pauseThenResume(*manager, delegate, [this] { return storedFiles(); }));
    expectDriveHoldsTree();
}

TEST_F(SessionEndToEndTest, InjectedEngineErrorIsRetriedOnTheSameBlock)
{
    SessionTimings timings = fastTimings();
    timings.retryDelay = std::chrono::milliseconds(200);
    makeManager(timings);
    setScenario({{"errorText", "Connection refused"}, {"stopAfterFiles", 4}, {"stopMode", "exit"}, {"exitCode", 1}});
    manager->startBackup(backup);
    ASSERT_TRUE(waitUntil([this] { return delegate.count("script call") > 0; }, 20000));
    setScenario({});  // the engines keep their environment for retries: the trouble goes, the file stays
    ASSERT_TRUE(delegate.waitForEnd(30000));
    EXPECT_EQ(delegate.settledEndStates(), QStringList{"success"}) << delegate.events.join(" | ").toStdString();
    // Each engine that met the trouble before it went retried its own block once.
    EXPECT_GE(delegate.count("retrying"), 1);
    EXPECT_LE(delegate.count("retrying"), 2);
    expectDriveHoldsTree();
    // Each file counts once, though the retried block reported the files stored before the trouble again.
    EXPECT_EQ(manager->succesFileCount(), treeFiles().size());
    EXPECT_EQ(manager->incSuccessFileCount(), 0);
}

// A crashed engine ends the session as a crash; what it stored stays, and the next backup completes the tree.
TEST_F(SessionEndToEndTest, EngineKilledMidRunLosesNoFile)
{
    setScenario({{"stopAfterFiles", 7}, {"stopMode", "crash"}});
    backUp();
    ASSERT_EQ(delegate.settledEndStates().size(), 1);
    EXPECT_TRUE(delegate.settledEndStates().first().contains("the backup engine crashed"));
    EXPECT_LE(manager->succesFileCount(), storedFiles().size());

    setScenario({});
    backUp();
    EXPECT_EQ(delegate.settledEndStates(), QStringList{"success"});
    EXPECT_EQ(manager->failureFileCount(), 0);
    expectDriveHoldsTree();
}

TEST_F(SessionEndToEndTest, MissingDriveIsACriticalFailureReportedOnce)
{
    backup.destinationPath = volumes() + "/Gone/TarnixVidezud/ann/Office";
    backUp();
    const QStringList ends = delegate.settledEndStates();
    ASSERT_EQ(ends.size(), 1);
    EXPECT_TRUE(ends.first().contains("the backup drive is not connected")) << ends.first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(volumes() + "/Gone")) << "no folder in the drive's place";
}

// A run the engine fails as a whole says why, and counts no run as a file: only the engine's
// verdict on the key (a line of its own that begins with the phrase) ends the session as a
// refused key, in the engine's words; any other cause, even one whose text mentions the
// phrase, is the failure's reason and leaves the key alone.
TEST_F(SessionEndToEndTest, ARunThatFailsAsAWholeSaysWhy)
{
    const QString verdict = "encryption verification failed (private key does not match the account)";
    const struct
    {
        const char *name;
        QVariantMap scenario;
        QString end;
        bool keyRefused;
    } cases[] = {
        {"a key that is not the account's",
         {{"privateKey", "not the account's"}},
         "failure: " + ControllerTexts::keyRefusedText(verdict, manager->userInfo().hasKeyToType()),
         true},
        {"an error that names no file",
         {{"errorText", "ERROR: the engine's own trouble"}},
         "failure: The engine's run failed: ERROR: the engine's own trouble",
         false},
        {"an error that mentions the phrase inside its reason",
         {{"errorText", "ERROR: record unreadable, no encryption verification failed verdict"}},
         "failure: The engine's run failed: ERROR: record unreadable, no encryption verification failed verdict",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setScenario(c.scenario);
        delegate.endStates.clear();
        backUp();
        EXPECT_EQ(delegate.settledEndStates(), QStringList{c.end});
        EXPECT_EQ(manager->isKeyRefused(), c.keyRefused);
    }
}

// The drive's record of this user name made by another account (another password): the end
// says so, with the engine's words and what to do, never the engine's bare line.
TEST_F(SessionEndToEndTest, AnotherAccountsRecordOnTheDriveIsToldWithItsCauseAndTheNextStep)
{
    manager->userInfo().setMEncodedPassword("TXE1:another account's");
    backUp();
    ASSERT_EQ(delegate.settledEndStates(), QStringList{"success"});
    manager->userInfo().setMEncodedPassword("TXE1:pw");
    backUp();
    EXPECT_EQ(delegate.settledEndStates(),
              QStringList{"failure: " + ControllerTexts::passwordRefusedText(
                                            "@ERROR: password mismatch (password is not this account's)")});
    EXPECT_EQ(delegate.count("retrying"), 0);
}

// Each end names its own cause: an engine that crashes or ends with a status is not taken for
// network trouble and is not run again (a retry would meet the same end); a selected folder that
// is gone is named, and the rest of the selection is backed up; network trouble is still retried
// until the retries run out.
TEST_F(SessionEndToEndTest, EachEndNamesItsOwnCause)
{
    const QString gone = root() + "/gone folder";
    const QString connectionFailure =
        "failure: Unable to continue the operation. Reason: Connection Failed. Unable to connect to the server. "
        "Try later";
    const struct
    {
        const char *name;
        QVariantMap scenario;
        QStringList selection;
        QString end;
        int retries;  // at least these, for network trouble; none for any other end
        bool wholeTree;
    } cases[] = {
        {"the engine crashes",
         {{"stopAfterFiles", 3}, {"stopMode", "crash"}},
         {tree()},
         "failure: Unable to continue the operation. Reason: the backup engine crashed (signal 6).",
         0,
         false},
        {"the engine exits",
         {{"stopAfterFiles", 3}, {"stopMode", "exit"}, {"exitCode", 3}},
         {tree()},
         "failure: Unable to continue the operation. Reason: the backup engine ended with status 3.",
         0,
         false},
        {"a selected folder is gone",
         {},
         {tree(), gone},
         "failure: The selected item " + gone + " no longer exists.",
         0,
         true},
        {"network trouble",
         {{"errorText", "Connection refused"}, {"stopMode", "exit"}},
         {tree()},
         connectionFailure,
         9,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dataRoot()).removeRecursively();
        QDir().mkpath(dataRoot());
        setScenario(c.scenario);
        backup.paths = c.selection;
        backUp();
        EXPECT_EQ(delegate.settledEndStates(), QStringList{c.end}) << delegate.events.join(" | ").toStdString();
        if (c.retries == 0)
            EXPECT_EQ(delegate.count("retrying"), 0);
        else
            EXPECT_GE(delegate.count("retrying"), c.retries);
        if (c.wholeTree) {
            expectDriveHoldsTree();
            EXPECT_EQ(manager->succesFileCount(), treeFiles().size());
            // "6 backed up, 1 failed, 7 in all": the gone folder is among all items too.
            EXPECT_EQ(manager->failureFileCount(), 1);
            EXPECT_EQ(manager->filesConsideredforOp(), quint64(treeFiles().size()) + 1);
        }
        EXPECT_LE(manager->succesFileCount(), storedFiles().size()) << "only what is on the drive counts";
    }
}

// A drive shared by the machine's users: a user folder or index folder that
// another user made first takes no backup, and the end says why. Before, the
// backup reported its files stored while the index kept none of them.
TEST_F(SessionEndToEndTest, AUserFolderOrIndexFolderAnotherUserHoldsRefusesTheBackup)
{
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    const QString brand = QFileInfo(userFolder()).path();
    ASSERT_EQ(::chmod(QFile::encodeName(brand).constData(), 01777), 0);
    OtherUser::openPathTo(brand);
    const struct
    {
        const char *name;
        QString held;
        std::function<bool()> plant;
    } cases[] = {
        {"user folder", userFolder(),
         [&] {
             return OtherUser::run({"mkdir", "-p", "-m", "0755", dataRoot()}) == 0;
         }},
        {"index folder", userFolder() + "/.index",
         [&] {
             const QByteArray folder = QFile::encodeName(userFolder() + "/.index");
             return QDir().mkpath(dataRoot()) && ::mkdir(folder.constData(), 01777) == 0 &&
                    ::chown(folder.constData(), OtherUser::kUid, OtherUser::kUid) == 0;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(userFolder()).removeRecursively());
        ASSERT_TRUE(c.plant());
        index.records.clear();
        startIndexManager();
        backUp();
        const QStringList ends = delegate.settledEndStates();
        ASSERT_EQ(ends.size(), 1);
        EXPECT_TRUE(ends.first().startsWith("failure: ") && ends.first().contains(c.held + " belongs to another user"))
            << ends.first().toStdString();
        EXPECT_TRUE(index.records.isEmpty());
        EXPECT_TRUE(QDir(dataRoot()).isEmpty()) << "nothing is stored";
        indexManager.reset();
    }
}

// A brand folder another user made first would let that user move this user's
// backups away, sticky or not: the backup is refused with the reason and what
// clears it. Once given to root, the user's folder is made beside theirs and the
// backup is stored.
TEST_F(SessionEndToEndTest, ABrandFolderAnotherUserMadeTakesTheBackupOnlyOnceGivenToRoot)
{
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    shareDriveWithoutBrandFolder();
    ASSERT_EQ(OtherUser::run({"mkdir", "-m", "1777", brandFolder()}), 0);
    QString error;
    EXPECT_FALSE(makeDestination(dataRoot(), &error));
    EXPECT_TRUE(error.contains(brandFolder() + " belongs to another user (") &&
                error.contains("chown root " + brandFolder()))
        << error.toStdString();
    backUp();
    const QStringList ends = delegate.settledEndStates();
    ASSERT_EQ(ends.size(), 1);
    EXPECT_TRUE(ends.first().startsWith("failure: ")) << ends.first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(userFolder())) << "nothing is stored";

    ASSERT_EQ(::chown(QFile::encodeName(brandFolder()).constData(), 0, 0), 0);
    ASSERT_TRUE(makeDestination(dataRoot(), &error)) << error.toStdString();
    backUp();
    EXPECT_EQ(delegate.settledEndStates(), QStringList{"success"}) << delegate.events.join(" | ").toStdString();
    expectDriveHoldsTree();
}

// Two local users back up to one drive: the first one's backup makes the brand
// folder, and the second one's backup, run under the other user's id, is
// stored in a folder of its own beside the first one's, which stays as it was.
TEST_F(SessionEndToEndTest, ASecondLocalUserBacksUpBesideTheFirst)
{
    const QString sharedDrive = qEnvironmentVariable("TX_TEST_SHARED_DRIVE");
    if (!sharedDrive.isEmpty()) {
        // The second user, in a process of its own, with an account of its own.
        const QString beside = sharedDrive + "/TarnixVidezud/bob/Office";
        makeManager(fastTimings(), beside);
        manager->userInfo().setUserName("bob");
        QString error;
        ASSERT_TRUE(makeDestination(beside, &error)) << error.toStdString();
        backUp();
        EXPECT_EQ(delegate.settledEndStates(), QStringList{"success"}) << delegate.events.join(" | ").toStdString();
        expectDriveHoldsTree(beside);
        return;
    }
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root: the first user backs up, then another";
    shareDriveWithoutBrandFolder();
    QString error;
    ASSERT_TRUE(makeDestination(dataRoot(), &error)) << error.toStdString();
    backUp();
    ASSERT_EQ(delegate.settledEndStates(), QStringList{"success"});
    ASSERT_TRUE(rerunAsAnotherUser({{"TX_TEST_SHARED_DRIVE", drive()}}));
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(brandFolder() + "/bob/Office").constData(), &info), 0);
    EXPECT_EQ(info.st_uid, OtherUser::kUid);
    expectDriveHoldsTree();
}

// A drive's mount folder left in place when the drive is not mounted is a
// folder of the system disk: the backup is refused, even where an earlier
// backup left its folders there.
TEST_F(SessionEndToEndTest, AMountFolderWithoutItsDriveTakesNoBackup)
{
    qunsetenv("TX_PLAIN_FOLDER_VOLUMES");
    backUp();
    const QStringList ends = delegate.settledEndStates();
    ASSERT_EQ(ends.size(), 1);
    EXPECT_TRUE(ends.first().contains("the backup drive is not connected")) << ends.first().toStdString();
    EXPECT_TRUE(QDir(dataRoot()).isEmpty()) << "nothing is stored on the system disk";
}

// A drive pulled (its folder removed) or renamed while the engine is held
// mid-backup: the session ends as a failure with the message, counts nothing
// as stored, makes nothing in the drive's place, and the index names no file
// that is not on the drive.
TEST_F(SessionEndToEndTest, ADriveRemovedOrRenamedMidBackupEndsAsDisconnected)
{
    const QString volume = volumes() + "/Drive";
    const QString moved = volume + " 1";
    const QString disconnected = "failure: The backup drive was disconnected.";
    const struct
    {
        const char *name;
        std::function<bool()> takeAway;
        QString told;
    } cases[] = {
        // Not at once as a pulled drive goes: the run may write meanwhile, and the removal goes on until all is gone.
        {"removed", [&] { return waitUntil([&] { return QDir(volume).removeRecursively(); }, 10000); }, disconnected},
        // The drive stays; the backups' folder on it goes, and the end says so.
        {"its brand folder removed",
         [&] { return waitUntil([&] { return QDir(brandFolder()).removeRecursively(); }, 10000); },
         "failure: The backup folder " + DriveFolders::goneFromConnectedDrive(dataRoot()) + "."},
        {"renamed", [&] { return QDir().rename(volume, moved); }, disconnected},
    };
    const QString release = root() + "/release";
    for (const auto &c : cases) {
        QDir(moved).removeRecursively();
        QDir().mkpath(dataRoot());
        writeText(release, "");  // the run holds while it is there
        QFile::remove(release + ".reached");
        index.records.clear();
        startIndexManager();
        setScenario({{"stopAfterFiles", 3}, {"stopMode", "hold"}, {"holdFile", release}});
        delegate.endStates.clear();
        manager->startBackup(backup);
        // Held after its third file, with a row of it out: nothing is written while the drive changes.
        ASSERT_TRUE(
            waitUntil([&] { return QFileInfo::exists(release + ".reached") && !index.records.isEmpty(); }, 30000))
            << c.name;
        mergeIndex();  // the drive's index learns the files stored so far
        ASSERT_TRUE(c.takeAway()) << c.name;
        QFile::remove(release);
        ASSERT_TRUE(delegate.waitForEnd(30000)) << c.name;
        EXPECT_EQ(delegate.settledEndStates(), QStringList{c.told}) << c.name;
        EXPECT_EQ(manager->succesFileCount(), 0) << c.name;
        mergeIndex();
        indexManager.reset();
        EXPECT_FALSE(QFileInfo::exists(brandFolder())) << c.name << ": nothing is made in the drive's place";
    }
    // The renamed drive's index names only files that are on it.
    const QString indexFolder = IndexFolderPlace::privateFolder(moved + "/TarnixVidezud/ann/.index");
    TXDatabaseWrapper renamedIndex(IndexTimings{});
    ASSERT_TRUE(renamedIndex.initializeDatabaseAtPath(indexFolder, "ann", TXDatabaseWrapper::kListingMode));
    const QStringList indexed = renamedIndex.getAllFilesInside("/Office" + tree()).value_or(QStringList());
    EXPECT_FALSE(indexed.isEmpty());
    for (const QString &path : indexed)
        EXPECT_TRUE(QFileInfo::exists(moved + "/TarnixVidezud/ann" + path)) << path.toStdString();
}

// A folder of the drive emptied while the engine is held mid-backup (its
// contents removed, the folder itself left): the session ends as a failure
// that says how many of the files it stored (or found unchanged) are gone,
// counts as stored only the files still on the drive, and the index names
// those and no other, rows of an earlier backup included.
TEST_F(SessionEndToEndTest, AStoredFolderEmptiedMidBackupCountsOnlyWhatIsStillOnTheDrive)
{
    const struct
    {
        const char *name;
        std::function<QString()> folder;
        bool backedUpBefore;  // the files are in the index already, and found in sync
    } cases[] = {
        {"the computer folder emptied", [&] { return dataRoot(); }, false},
        {"the folder of the first stored file emptied",
         [&] { return QFileInfo(dataRoot() + index.records.first().filename).path(); }, false},
        {"the folder of the first file found in sync emptied",
         [&] { return QFileInfo(dataRoot() + index.records.first().filename).path(); }, true},
    };
    const QString release = root() + "/release";
    for (const auto &c : cases) {
        ASSERT_TRUE(QDir(userFolder()).removeRecursively());
        QDir().mkpath(dataRoot());
        startIndexManager();
        if (c.backedUpBefore) {
            setScenario({});
            backUp();
            ASSERT_EQ(delegate.settledEndStates(), QStringList{"success"}) << c.name;
            mergeIndex();
        }
        writeText(release, "");  // the run holds while it is there
        QFile::remove(release + ".reached");
        index.records.clear();
        index.withdrawn.clear();
        setScenario({{"stopAfterFiles", 3}, {"stopMode", "hold"}, {"holdFile", release}});
        delegate.endStates.clear();
        delegate.reports.clear();
        manager->startBackup(backup);
        // Held after its third file, with a row of it out: nothing is written while the drive changes.
        ASSERT_TRUE(
            waitUntil([&] { return QFileInfo::exists(release + ".reached") && !index.records.isEmpty(); }, 30000))
            << c.name;
        mergeIndex();  // the drive's index learns the files stored so far
        const QString emptied = c.folder();
        ASSERT_TRUE(emptyFolder(emptied)) << c.name;
        QFile::remove(release);
        ASSERT_TRUE(delegate.waitForEnd(30000)) << c.name;

        const QStringList onDrive = storedFiles();
        QSet<QString> reported;
        for (const BackedUpFile &file : std::as_const(index.records))
            reported.insert(file.filename);
        const QSet<QString> goneFiles = reported - QSet<QString>(onDrive.cbegin(), onDrive.cend());
        const qsizetype gone = goneFiles.size();
        ASSERT_GT(gone, 0) << c.name;
        // How many files the folder held when it was emptied depends on how far the engines got: one
        // gone file is named.
        const QString goneText =
            gone == 1
                ? QStringLiteral("The backed up file %1 is no longer on the backup drive.").arg(*goneFiles.cbegin())
                : QStringLiteral("%1 of the %2 backed up files are no longer on the backup drive.")
                      .arg(gone)
                      .arg(reported.size());
        EXPECT_EQ(delegate.settledEndStates(), QStringList{"failure: " + goneText})
            << c.name << ": " << delegate.events.join(" | ").toStdString();
        EXPECT_EQ(manager->succesFileCount() + manager->incSuccessFileCount(), onDrive.size()) << c.name;
        if (c.backedUpBefore) {
            // Only a file whose stored copy went with the folder before its engine reached it is
            // copied again (an engine that starts late on a busy machine meets such files).
            QSet<QString> copied;
            for (const QVariantMap &report : std::as_const(delegate.reports))
                if (report.value("fileTransferedStatus") == ProgressReport::kDone &&
                    report.value("tansferMode") != ProgressFigures::kSyncFileMode)
                    copied.insert(report.value("filename").toString());
            EXPECT_EQ(manager->succesFileCount(), copied.size()) << c.name;
            for (const QString &file : std::as_const(copied))
                EXPECT_EQ(QFileInfo(dataRoot() + file).path(), emptied) << c.name << ": " << file.toStdString();
        }
        const auto withdrawnFiles = std::count_if(index.withdrawn.cbegin(), index.withdrawn.cend(),
                                                  [](const QString &path) { return !path.endsWith(u'/'); });
        EXPECT_EQ(withdrawnFiles, gone) << c.name;
        mergeIndex();
        indexManager.reset();
        TXDatabaseWrapper driveIndex(IndexTimings{});
        ASSERT_TRUE(driveIndex.initializeDatabaseAtPath(IndexFolderPlace::privateFolder(userFolder() + "/.index"),
                                                        "ann", TXDatabaseWrapper::kListingMode))
            << c.name;
        QStringList indexed = driveIndex.getAllFilesInside("/Office" + tree()).value_or(QStringList());
        indexed.sort();
        QStringList onDriveIndexed;
        for (const QString &path : std::as_const(indexed)) {
            const QString item = path.mid(QStringLiteral("/Office").size());
            if (item.endsWith(u'/') ? QFileInfo(dataRoot() + item).isDir() : onDrive.contains(item))
                onDriveIndexed << path;
        }
        EXPECT_EQ(indexed, onDriveIndexed) << c.name << ": the index names only what is on the drive";
        EXPECT_EQ(indexed.size() - indexed.filter(QRegularExpression("/$")).size(), onDrive.size()) << c.name;
    }
}

// Stored items whose names or kinds the engine stores in its own way are
// found on the drive at the end: the session succeeds with every file counted.
TEST_F(SessionEndToEndTest, EveryItemStoredInItsOwnWayIsFoundOnTheDriveAtTheEnd)
{
    const QString folder = tree() + "/own ways";
    QDir().mkpath(folder);
    // Names that look like the engine's bookkeeping are stored escaped.
    for (const char *name : {"a.txt_.chk", ".TXRUVO-notes", "x_.usr", "photo_THSML"})
        writeText(folder + "/" + name, name);
    // Links, one of them to nothing on the drive: never followed.
    ASSERT_EQ(::symlink("../d1", QFile::encodeName(folder + "/to-folder").constData()), 0);
    ASSERT_EQ(::symlink("/nowhere/at/all", QFile::encodeName(folder + "/broken").constData()), 0);
    const qsizetype items = treeFiles().size() + 2;

    const struct
    {
        const char *name;
        QVariantMap scenario;
        bool syncMode;
    } cases[] = {
        {"backup mode", {}, false},
        {"names written in Mac Roman", {{"macRomanNames", true}}, false},
        {"sync mode", {}, true},
    };
    for (const auto &c : cases) {
        if (c.syncMode)
            useSyncMode();
        setScenario(c.scenario);
        backUp();
        EXPECT_EQ(delegate.settledEndStates(), QStringList{"success"})
            << c.name << ": " << delegate.events.join(" | ").toStdString();
        EXPECT_EQ(manager->succesFileCount() + manager->incSuccessFileCount(), items) << c.name;
        EXPECT_EQ(index.withdrawn, QStringList()) << c.name;
    }
}

TEST_F(SessionEndToEndTest, RestoresAFolderAndFilesPickedFromTheIndex)
{
    backUpTwiceAndIndex();
    const QString quoted = tree() + "/d2/sub 1/quote\"amp&lt<.txt";
    startRestore({"Office" + tree() + "/d1"},
                 {"/Office" + changedFile(), "/Office" + quoted, "/Office" + tree() + "/large.bin"});
    ASSERT_TRUE(restoreDelegate.waitForEnd(30000));
    EXPECT_EQ(restoreDelegate.settledEndStates(), QStringList{"success"})
        << restoreDelegate.events.join(" | ").toStdString();
    EXPECT_FALSE(restoreDelegate.offMainThread);

    QStringList expected{changedFile(), quoted, tree() + "/large.bin"};
    for (const QString &file : treeFiles())
        if (file.startsWith(tree() + "/d1/"))
            expected << file;
    expected.sort();
    EXPECT_EQ(restoredFiles(), expected) << "the picks and nothing else";
    expectRestored(expected);
    EXPECT_EQ(readText(target() + changedFile()), "the second version");
    EXPECT_EQ(restoreManager->succesFileCount(), expected.size());
    EXPECT_EQ(restoreDelegate.count("listed"), 1);
}

// A private folder picked for a restore comes back with its own mode and
// times, not opened up to other users.
TEST_F(SessionEndToEndTest, RestoredFoldersKeepTheirModeAndTimes)
{
    struct Folder
    {
        QString path;
        mode_t mode;
        timespec modified;
    };
    const Folder folders[] = {{tree() + "/d1/sub 1", 0750, {1500000000, 250}}, {tree() + "/d1", 0700, {1400000000, 7}}};
    for (const Folder &folder : folders) {
        const timespec times[2] = {folder.modified, folder.modified};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder.path).constData(), times, 0), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path).constData(), folder.mode), 0);
    }
    backUpTwiceAndIndex();
    startRestore({"Office" + tree() + "/d1"}, {});
    ASSERT_TRUE(restoreDelegate.waitForEnd(30000));
    EXPECT_EQ(restoreDelegate.settledEndStates(), QStringList{"success"})
        << restoreDelegate.events.join(" | ").toStdString();

    for (const Folder &folder : folders) {
        struct stat restored
        {};
        ASSERT_EQ(::stat(QFile::encodeName(target() + folder.path).constData(), &restored), 0);
        EXPECT_EQ(restored.st_mode & 07777, folder.mode) << folder.path.toStdString();
        EXPECT_EQ(restored.st_mtim.tv_sec, folder.modified.tv_sec) << folder.path.toStdString();
        EXPECT_EQ(restored.st_mtim.tv_nsec, folder.modified.tv_nsec) << folder.path.toStdString();
    }
}

// Links inside a backed-up folder are kept as links, whatever they point to,
// and come back as links: never followed, never left out.
TEST_F(SessionEndToEndTest, LinksInAFolderAreStoredAndRestoredAsLinks)
{
    const QString folder = tree() + "/links";
    const QMap<QString, QByteArray> links{
        {"to-file", "../d0/sub 0/plain.txt"}, {"to-folder", "../d1"}, {"broken", "nowhere/at/all"}};
    QDir().mkpath(folder);
    for (auto link = links.cbegin(); link != links.cend(); ++link)
        ASSERT_EQ(::symlink(link.value().constData(), QFile::encodeName(folder + "/" + link.key()).constData()), 0);
    const auto expectLinks = [&](const QString &top) {
        for (auto link = links.cbegin(); link != links.cend(); ++link) {
            const QByteArray path = QFile::encodeName(top + folder + "/" + link.key());
            char text[256] = {};
            ASSERT_EQ(::readlink(path.constData(), text, sizeof text - 1), link.value().size()) << path.constData();
            EXPECT_EQ(QByteArray(text), link.value()) << path.constData();
        }
    };

    startIndexManager();
    backUp();
    ASSERT_EQ(delegate.settledEndStates(), QStringList{"success"});
    expectLinks(dataRoot());
    mergeIndex();

    startRestore({"Office" + folder}, {});
    ASSERT_TRUE(restoreDelegate.waitForEnd(30000));
    EXPECT_EQ(restoreDelegate.settledEndStates(), QStringList{"success"})
        << restoreDelegate.events.join(" | ").toStdString();
    expectLinks(target());
    EXPECT_EQ(restoreManager->succesFileCount(), links.size());
}

TEST_F(SessionEndToEndTest, CancelDuringARestoreEndsOnceAsCancel)
{
    backUpTwiceAndIndex();
    setScenario({{"lineDelayMs", 40}});
    startRestore({"Office" + tree()}, {});
    ASSERT_TRUE(waitUntil([this] { return restoreDelegate.reports.size() >= 2; }, 20000));
    restoreManager->CancelBackupProcess();
    ASSERT_TRUE(restoreDelegate.waitForEnd());
    EXPECT_EQ(restoreDelegate.settledEndStates(), QStringList{"cancel"});
    EXPECT_LT(restoredFiles().size(), treeFiles().size());
    EXPECT_FALSE(restoreManager->isRunning());
}

TEST_F(SessionEndToEndTest, PauseHoldsARestoreAndResumeLetsItFinish)
{
    backUpTwiceAndIndex();
    setScenario({{"lineDelayMs", 100}});
    startRestore({"Office" + tree()}, {});
    ASSERT_NO_FATAL_FAILURE(pauseThenResume(*restoreManager, restoreDelegate, [this] { return restoredFiles(); }));
    expectRestored(treeFiles());
}

// Sync mode: the account's sync details name the remote user and password;
// the items are stored below the sync user's folder under their path below
// the selection's parent, and come back from the index byte for byte.
TEST_F(SessionEndToEndTest, SyncModeBacksUpAndRestoresTheTree)
{
    const QString syncRoot = useSyncMode();
    TXSupportFileManager::txFileManager().setSyncUserName("annsync");
    startIndexManager();
    mainController.backupMode = false;
    mainController.account.setMSyncUserName("annsync");
    mainController.backupPath = syncRoot;
    backUp();
    ASSERT_EQ(delegate.settledEndStates(), QStringList{"success"}) << delegate.events.join(" | ").toStdString();
    for (const QString &file : treeFiles())
        EXPECT_EQ(readText(syncRoot + file.mid(root().size())), readText(file)) << file.toStdString();
    mergeIndex();

    restoreManager = makeRestoreManager(fastTimings(), restoreDelegate, applicationFolder(), syncRoot, target(),
                                        QLLocalizedString("SyncExecuterPathRuvo"));
    restoreManager->startRestore({{"tree"}, {}, target()});
    ASSERT_TRUE(restoreDelegate.waitForEnd(30000));
    EXPECT_EQ(restoreDelegate.settledEndStates(), QStringList{"success"})
        << restoreDelegate.events.join(" | ").toStdString();
    QStringList expected;
    for (const QString &file : treeFiles())
        expected << file.mid(root().size());
    EXPECT_EQ(restoredFiles(), expected) << restoreDelegate.events.join(" | ").toStdString();
    for (const QString &file : treeFiles())
        EXPECT_EQ(readText(target() + file.mid(root().size())), readText(file)) << file.toStdString();
}

// A pause belongs to its session: after pause then cancel, the next backup on
// the same manager moves, and Pause works in it again.
TEST_F(SessionEndToEndTest, APauseEndsWithItsSession)
{
    setScenario({{"lineDelayMs", 40}});
    manager->startBackup(backup);
    ASSERT_TRUE(waitUntil([this] { return !delegate.reports.isEmpty(); }, 20000));
    manager->pause(true);
    manager->CancelBackupProcess();
    ASSERT_TRUE(delegate.waitForEnd());
    EXPECT_EQ(delegate.settledEndStates(), QStringList{"cancel"});
    EXPECT_NE(manager->bandWidthThrottleValue(), "-1");

    qunsetenv("TXRUVO_SCENARIO");
    delegate.endStates.clear();
    manager->startBackup(backup);
    ASSERT_TRUE(delegate.waitForEnd(15000)) << "the next backup never moved";
    EXPECT_EQ(delegate.settledEndStates(), QStringList{"success"});
    expectDriveHoldsTree();

    setScenario({{"lineDelayMs", 100}});
    delegate.reports.clear();
    delegate.endStates.clear();
    manager->startBackup(backup);
    ASSERT_NO_FATAL_FAILURE(pauseThenResume(*manager, delegate, [this] { return storedFiles(); }));
}

// A restore ends as a success only when every file it listed was run: any
// reason that stopped its engines ends it as a failure.
TEST_F(SessionEndToEndTest, RestoreEndStates)
{
    backUpTwiceAndIndex();
    const struct
    {
        const char *name;
        QVariantMap scenario;
        QString end;
    } cases[] = {
        {"every file run", {}, "success"},
        {"quota phrase",
         {{"errorText", "some files could not be transferred due to quota over limit"},
          {"stopAfterFiles", 2},
          {"stopMode", "exit"},
          {"exitCode", 0}},
         "failure: Quota Exceeded"},
        {"free space",
         {{"errorText", "not enough free space on device"}, {"stopAfterFiles", 2}, {"stopMode", "exit"}},
         "failure: not enough free space on device"},
        {"maintenance",
         {{"errorText", "account is under maintenance"}, {"stopAfterFiles", 2}, {"stopMode", "exit"}},
         "failure: Account is under maintenance"},
        {"engine ended early without a word",
         {{"stopAfterFiles", 3}, {"stopMode", "exit"}, {"exitCode", 0}},
         "failure: Unable to continue the operation. Reason: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(target()).removeRecursively();
        setScenario(c.scenario);
        restoreDelegate.endStates.clear();
        startRestore({"Office" + tree()}, {});
        ASSERT_TRUE(restoreDelegate.waitForEnd(30000));
        const QStringList ends = restoreDelegate.settledEndStates();
        ASSERT_EQ(ends.size(), 1);
        EXPECT_TRUE(ends.first().startsWith(c.end)) << ends.first().toStdString();
    }
}

// An unreadable folder inside the selection is a failure that names it, as an
// unreadable file is; the rest of the selection is backed up.
TEST_F(SessionEndToEndTest, UnreadableFolderIsAFailureNamedInTheErrors)
{
    if (rerunAsAnotherUser())
        return;
    const QString locked = tree() + "/locked";
    writeText(locked + "/secret.txt", "s");
    QFile::setPermissions(locked, QFile::WriteOwner);
    backUp();
    const QStringList ends = delegate.settledEndStates();
    expectDriveHoldsTree();
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ends, QStringList{"failure: 1 file(s) could not be backed up."});
    EXPECT_EQ(manager->failureFileCount(), 1);
    EXPECT_TRUE(delegate.events.contains("error: Error: " + locked + " Reason: Permission denied"))
        << delegate.events.join(" | ").toStdString();
}

// A failed file's name never decides what its error means: files named after
// the engine's phrases fail alone, and every other file is still tried.
TEST_F(SessionEndToEndTest, AFileNameIsNeverReadAsTheEnginesPhrase)
{
    const QStringList names{"device is not connected.txt", "aaa error in file write.txt",
                            "some files could not be transferred due to quota over limit.txt",
                            "account is under maintenance.txt"};
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString file = tree() + "/d3/" + name;
        writeText(file, "unreadable");
        setScenario({{"failFiles", QVariantMap{{file, "Permission denied"}}}});
        backUp();
        EXPECT_EQ(delegate.settledEndStates(), QStringList{"failure: 1 file(s) could not be backed up."});
        EXPECT_EQ(manager->failureFileCount(), 1);
        EXPECT_TRUE(delegate.events.contains("error: Error: " + file + " Reason: Permission denied"))
            << delegate.events.join(" | ").toStdString();
        QFile::remove(file);
        expectDriveHoldsTree();
    }
}

// Sync mode walks a selected link to a folder under the link's own path.
TEST_F(SessionEndToEndTest, SyncModeBacksUpASelectedLinkToAFolder)
{
    const QString syncRoot = useSyncMode();
    const QString target = tree() + "/d1";
    QDir().mkpath(root() + "/links");
    ASSERT_TRUE(QFile::link(target, root() + "/links/shortcut"));
    backup.paths = {root() + "/links/shortcut"};
    backUp();
    EXPECT_EQ(delegate.settledEndStates(), QStringList{"success"}) << delegate.events.join(" | ").toStdString();
    EXPECT_EQ(manager->failureFileCount(), 0);
    for (const QString &file : treeFiles())
        if (file.startsWith(target + "/")) {
            EXPECT_EQ(readText(syncRoot + "/shortcut" + file.mid(target.size())), readText(file)) << file.toStdString();
        }
}

// Names the engine cannot be given fail with their reason; nothing is taken
// for the user's exclusion, and every other file is backed up.
TEST_F(SessionEndToEndTest, OddNamesFailWithTheirReason)
{
    const QString lineBreak = tree() + "/d4/two\nlines.txt";
    writeText(lineBreak, "x");
    const QByteArray notUtf8 = QFile::encodeName(tree() + "/d4/") + "bad\xff.txt";
    const int fd = ::open(notUtf8.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    backUp();
    EXPECT_EQ(delegate.settledEndStates(), QStringList{"failure: 2 file(s) could not be backed up."});
    EXPECT_EQ(manager->failureFileCount(), 2);
    EXPECT_EQ(manager->excludedFilesCount(), 0u);
    const QString errors = delegate.events.join(" | ");
    EXPECT_TRUE(errors.contains("error: Error: " + lineBreak + " Reason: name holds a line break"))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains("/d4/bad") && errors.contains(" Reason: name is not valid UTF-8"))
        << errors.toStdString();
    QFile::remove(lineBreak);
    ::unlink(notUtf8.constData());
    expectDriveHoldsTree();
}

// A file system other than a local disk's mounted below a selected folder is not entered by the
// walk of that folder: a backup of the folder alone names it at its end, and is no success. The
// same mount selected as an entry of its own beside its folder (as the Backup page keeps a checked
// drive) is backed up once, and nothing is left out.
TEST_F(SessionEndToEndTest, AMountBelowTheSelectionIsBackedUpAsItsOwnEntryOrNamedAtTheEnd)
{
    switch (rerunInMountNamespace()) {
    case MountNamespace::Parent:
        return;
    case MountNamespace::CannotMount:
        GTEST_SKIP() << "this machine allows no user and mount namespace: no mount below the selection can be made";
    case MountNamespace::Child:
        break;
    }
    const QString mounted = tree() + "/d2/memory";
    QDir().mkpath(mounted);
    ASSERT_EQ(::mount("none", QFile::encodeName(mounted).constData(), "tmpfs", 0, nullptr), 0) << std::strerror(errno);
    writeText(mounted + "/in memory.txt", "m");
    const QString skipped =
        "Skipped: " + mounted + " Reason: a memory file system (tmpfs) is mounted here, not backed up";

    backUp();
    EXPECT_EQ(delegate.settledEndStates(),
              QStringList{"failure: The checked folder " + mounted +
                          " (a memory file system (tmpfs) is mounted here) was not backed up: another drive is "
                          "mounted there. A drive mounted inside a checked folder is backed up once the Backup page "
                          "shows it checked: open the folder that holds it there."});
    EXPECT_TRUE(delegate.events.contains("error: " + skipped)) << delegate.events.join(" | ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(dataRoot() + mounted + "/in memory.txt"));

    backup.paths = {tree(), mounted};
    backUp();
    EXPECT_EQ(delegate.settledEndStates(), QStringList{"success"}) << delegate.events.join(" | ").toStdString();
    EXPECT_FALSE(delegate.events.contains("error: " + skipped));
    EXPECT_EQ(manager->succesFileCount() + manager->incSuccessFileCount(), long(treeFiles().size()));
    expectDriveHoldsTree();
    ::umount(QFile::encodeName(mounted).constData());
}

// The index's folder on the drive takes no new file (made immutable after a first backup, as root
// cannot be kept out otherwise): what the next backup stored is on the drive, but its end is a
// failure that says why the index could not take the rows, never a success.
TEST_F(SessionEndToEndTest, ABackupWhoseRowsTheIndexCannotTakeEndsFailedWithTheReason)
{
    startIndexManager();
    backUp();
    ASSERT_EQ(delegate.settledEndStates(), QStringList{"success"});
    mergeIndex();
    writeText(changedFile(), "changed after the first backup");
    setModified(changedFile());
    const QString indexFolder = IndexFolderPlace::privateFolder(userFolder() + "/.index");
    struct Immutable
    {
        QString folder;
        bool made = QProcess::execute("chattr", {"+i", folder}) == 0;
        ~Immutable() { QProcess::execute("chattr", {"-i", folder}); }
    } immutable{indexFolder};
    ASSERT_TRUE(immutable.made) << "the sandbox's file system takes no immutable attribute";
    backUp();
    const QStringList ends = delegate.settledEndStates();
    ASSERT_EQ(ends.size(), 1) << delegate.events.join(" | ").toStdString();
    EXPECT_TRUE(ends.first().startsWith("failure: The backup completed, but the index could not take the rows: a "
                                        "journal of the index cannot be made in " +
                                        indexFolder))
        << ends.first().toStdString();
    expectDriveHoldsTree();
}

// The rows of a backup reach the index's journals, but their merge cannot write the main index (made
// immutable): the end waits for that merge and is a failure that says so, as a scheduled job's end says
// it, never a success; the journals wait, and the next merge once the index can be written lists the
// files. A merge held up for long by another program's (which holds the index's merge lock) does not
// hold up the end: that end is the backup's own, and the rows are merged once the lock goes.
TEST_F(SessionEndToEndTest, ABackupEndsOnceItsMergeEndedAndAFailedMergeIsAFailure)
{
    SessionTimings timings = fastTimings();
    timings.indexMergeWait = std::chrono::minutes(10);  // the end never waits for another program's merge
    makeManager(timings);
    startIndexManager();
    backUp();
    ASSERT_EQ(delegate.settledEndStates(), QStringList{"success"});
    mergeIndex();
    const QString indexFolder = IndexFolderPlace::privateFolder(userFolder() + "/.index");
    const auto indexed = [&indexFolder](const QString &file) {
        TXDatabaseWrapper driveIndex(IndexTimings{});
        return driveIndex.initializeDatabaseAtPath(indexFolder, "ann", TXDatabaseWrapper::kListingMode) &&
               driveIndex.doesFileExistOnPortable("/Office" + file).value_or(false);
    };

    const QString refused = tree() + "/refused.txt";
    writeText(refused, "stored while the index could not be written");
    {
        struct Immutable
        {
            QString file;
            bool made = QProcess::execute("chattr", {"+i", file}) == 0;
            ~Immutable() { QProcess::execute("chattr", {"-i", file}); }
        } immutable{indexFolder + "/ann.qlenc"};
        ASSERT_TRUE(immutable.made) << "the sandbox's file system takes no immutable attribute";
        backUp();
        const QStringList ends = delegate.settledEndStates();
        ASSERT_EQ(ends.size(), 1) << delegate.events.join(" | ").toStdString();
        EXPECT_TRUE(ends.first().startsWith("failure: The backup completed, but the index could not take the rows: "))
            << ends.first().toStdString();
        EXPECT_TRUE(ends.first().endsWith("The files are on the backup drive; they wait in journals for the next "
                                          "merge."))
            << ends.first().toStdString();
        EXPECT_TRUE(QFileInfo::exists(dataRoot() + refused));
        EXPECT_FALSE(indexed(refused));
    }
    mergeIndex();
    EXPECT_TRUE(indexed(refused)) << "the next merge takes the journals in";

    const QString late = tree() + "/late.txt";
    writeText(late, "stored while another program merged");
    {
        const JournalMergeLock otherMerge(indexFolder, "ann");
        ASSERT_EQ(otherMerge.state(), JournalMergeLock::State::Held);
        backUp();
        EXPECT_EQ(delegate.settledEndStates(), QStringList{"success"}) << delegate.events.join(" | ").toStdString();
        EXPECT_FALSE(indexed(late));
    }
    EXPECT_TRUE(waitUntil([&] { return indexed(late); }, 30000)) << "merged once the other merge let go";
}

// A file backed up and deleted locally before the index's next tick still
// enters the index: it can be restored (and offered for cleanup).
TEST_F(SessionEndToEndTest, TheIndexLearnsAFileDeletedBeforeItsTick)
{
    startIndexManager();
    const QByteArray content = readText(changedFile());
    backUp();
    ASSERT_EQ(delegate.settledEndStates(), QStringList{"success"});
    QFile::remove(changedFile());
    mergeIndex();
    startRestore({}, {"/Office" + changedFile()});
    ASSERT_TRUE(restoreDelegate.waitForEnd(30000));
    EXPECT_EQ(restoreDelegate.settledEndStates(), QStringList{"success"})
        << restoreDelegate.events.join(" | ").toStdString();
    EXPECT_EQ(readText(target() + changedFile()), content);
}

// The drives users have: a real ext4 drive and a real exFAT drive (through
// FUSE, as Debian mounts one), each mounted once for these tests, every test in
// a folder of its own on them. exFAT folds letter case and keeps whole seconds
// and no modes; the sessions on it end as they do on ext4, but for what such a
// drive cannot hold, which fails with its reason.
class SessionOnDrivesTest : public SessionEndToEndTest
{
protected:
    using FileSystem = DriveImage::FileSystem;
    static constexpr FileSystem kFileSystems[] = {FileSystem::Ext4, FileSystem::Exfat};

    void SetUp() override
    {
        SessionEndToEndTest::SetUp();
        // Names a drive cannot hold at all (exFAT: quote, angle brackets) are not what these tests
        // are about: the test of such names tells them.
        for (const QString &file : treeFiles())
            if (file.contains(u'"'))
                QFile::remove(file);
    }

    static bool foldsCase(FileSystem fileSystem) { return fileSystem != FileSystem::Ext4; }

    static void SetUpTestSuite()
    {
        sMountFolder = std::make_unique<QTemporaryDir>();
        for (const FileSystem fileSystem : kFileSystems)
            sDrives[int(fileSystem)] =
                std::make_unique<DriveImage>(fileSystem, sMountFolder->filePath(DriveImage::name(fileSystem)),
                                             fileSystem == FileSystem::Exfat ? "uid=0,umask=022" : "");
    }
    static void TearDownTestSuite()
    {
        for (std::unique_ptr<DriveImage> &drive : sDrives)
            drive.reset();
        sMountFolder.reset();
    }

    // A fresh volume folder of this test on the drive.
    QString volumeOn(FileSystem fileSystem) const
    {
        const DriveImage &drive = *sDrives[int(fileSystem)];
        const QString volume = drive.mountPoint() + "/" + QFileInfo(root()).fileName();
        QDir().mkpath(volume);
        return volume;
    }
    // A backup session into the computer folder "Office" of the volume's user folder.
    QString backUpTo(const QString &volume)
    {
        const QString destination = volume + "/TarnixVidezud/ann/Office";
        QString error;
        EXPECT_TRUE(makeDestination(destination, &error)) << error.toStdString();
        makeManager(fastTimings(), destination);
        return destination;
    }
    // Whether the folder lists this very name: a drive that folds case finds "report.txt" as "Report.txt".
    static bool listed(const QString &path)
    {
        const QFileInfo file(path);
        return QDir(file.path()).entryList(QDir::Files | QDir::Hidden).contains(file.fileName());
    }
    // The files of the tree the drive lists below the destination, bytes and time as in the tree.
    QStringList treeFilesOn(const QString &destination) const
    {
        QStringList stored;
        for (const QString &file : treeFiles()) {
            if (!listed(destination + file))
                continue;
            stored << file;
            EXPECT_EQ(readText(destination + file), readText(file)) << file.toStdString();
            EXPECT_EQ(QFileInfo(destination + file).lastModified(), QFileInfo(file).lastModified())
                << file.toStdString();
        }
        return stored;
    }
    // Backs the tree up to a fresh folder on the drive: the session fails when files fail and
    // counts each once, counts the rest as stored, and the index lists what the drive holds.
    // The files stored.
    QStringList backUpCountingFailures(FileSystem fileSystem, qsizetype failures)
    {
        const QString destination = backUpTo(volumeOn(fileSystem));
        index.records.clear();
        backUp();
        EXPECT_EQ(delegate.settledEndStates(),
                  QStringList{failures > 0 ? QString("failure: %1 file(s) could not be backed up.").arg(failures)
                                           : QString("success")})
            << delegate.events.join(" | ").toStdString();
        EXPECT_EQ(manager->failureFileCount(), failures);
        const QStringList stored = treeFilesOn(destination);
        EXPECT_EQ(stored.size(), treeFiles().size() - failures);
        EXPECT_EQ(manager->succesFileCount(), stored.size());
        QStringList indexed;
        for (const BackedUpFile &record : std::as_const(index.records))
            indexed << record.filename;
        indexed.sort();
        EXPECT_EQ(indexed, stored) << "the index lists what is on the drive";
        return stored;
    }
    QStringList versionFiles(const QString &destination) const
    {
        QStringList versions;
        QDirIterator it(destination + "/ann.ver", QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            versions << it.next();
        return versions;
    }
    void expectMounted()
    {
        for (const FileSystem fileSystem : kFileSystems)
            ASSERT_TRUE(sDrives[int(fileSystem)]->isMounted()) << qPrintable(sDrives[int(fileSystem)]->reason());
    }
    // "Report.txt" ("one") and "report.txt" ("two") in one folder of the tree.
    QStringList makeCasePair()
    {
        const QStringList pair{tree() + "/case/Report.txt", tree() + "/case/report.txt"};
        writeText(pair.at(0), "one");
        writeText(pair.at(1), "two");
        setModified(pair.at(0));
        setModified(pair.at(1));
        return pair;
    }
    static QString caseReason(const QString &verb, const QString &path, const QString &beside)
    {
        return "Operation not permitted (" + path + " cannot be " + verb + " beside " + beside +
               " on this drive: names that differ only by letter case are one name there)";
    }

    static inline std::unique_ptr<QTemporaryDir> sMountFolder;
    static inline std::unique_ptr<DriveImage> sDrives[std::size(kFileSystems)];
};

// A backup of two names that differ only by letter case: on exFAT the
// first is stored, the second fails as a file with its reason and is counted,
// and the index lists only what is on the drive; ext4 stores both.
TEST_F(SessionOnDrivesTest, ACasePairIsStoredWhereTheDriveCanHoldBoth)
{
    ASSERT_NO_FATAL_FAILURE(expectMounted());
    const QStringList pair = makeCasePair();
    for (const FileSystem fileSystem : kFileSystems) {
        SCOPED_TRACE(DriveImage::name(fileSystem));
        const bool folds = foldsCase(fileSystem);
        const QStringList stored = backUpCountingFailures(fileSystem, folds ? 1 : 0);
        if (folds) {
            // The first of the pair in the list keeps its place; the other names it.
            ASSERT_TRUE(stored.contains(pair.at(0)) != stored.contains(pair.at(1)));
            const QString kept = stored.contains(pair.at(0)) ? pair.at(0) : pair.at(1);
            const QString failed = kept == pair.at(0) ? pair.at(1) : pair.at(0);
            EXPECT_TRUE(
                delegate.events.contains("error: Error: " + failed + " Reason: " + caseReason("stored", failed, kept)))
                << delegate.events.join(" | ").toStdString();
        }
    }
}

// A backup of names exFAT cannot hold (a character it refuses in the file's
// name or in a folder's): there each fails once with that cause, never as a
// missing file or a bare refusal, and the rest is stored and indexed (a
// character beyond ASCII too); ext4 stores them all.
TEST_F(SessionOnDrivesTest, NamesTheDriveCannotHoldFailOnceWithTheirCause)
{
    ASSERT_NO_FATAL_FAILURE(expectMounted());
    const struct
    {
        QString path;
        QString refused;
        bool exfatHolds;
    } odd[] = {
        {tree() + "/odd/a:b.txt", "the name a:b.txt holds ':'", false},
        {tree() + "/odd/why?", "the name why? holds '?'", false},
        {tree() + "/od|d/in.txt", "the name od|d holds '|'", false},
        {tree() + "/odd/back\\slash.txt", "the name back\\slash.txt holds '\\'", false},
        {tree() + "/odd/star*.txt", "the name star*.txt holds '*'", false},
        {tree() + QString::fromUtf8("/odd/caf\xC3\xA9.txt"),
         QString::fromUtf8("the name caf\xC3\xA9.txt holds '\xC3\xA9'"), true},
    };
    for (const auto &file : odd) {
        writeText(file.path, file.path.toUtf8());
        setModified(file.path);
    }
    for (const FileSystem fileSystem : kFileSystems) {
        SCOPED_TRACE(DriveImage::name(fileSystem));
        const auto refuses = [&](const auto &file) { return fileSystem == FileSystem::Exfat && !file.exfatHolds; };
        const QStringList stored =
            backUpCountingFailures(fileSystem, std::count_if(std::begin(odd), std::end(odd), refuses));
        const QString events = delegate.events.join(" | ");
        EXPECT_FALSE(events.contains("No such file or directory")) << events.toStdString();
        EXPECT_FALSE(events.contains("Reason: Operation not permitted |")) << events.toStdString();
        for (const auto &file : odd) {
            const QString told = "error: Error: " + file.path + " Reason: Operation not permitted (" + file.path +
                                 " cannot be stored on this drive: " + file.refused + ", which no name there may hold)";
            EXPECT_EQ(delegate.events.count(told), refuses(file) ? 1 : 0) << events.toStdString();
            EXPECT_EQ(stored.contains(file.path), !refuses(file));
        }
    }
}

// Unchanged files are found unchanged on every drive (exFAT's too, which keeps
// times coarsely): three re-backups copy nothing and make no
// version, nor does a change of mode alone; after a real change, five
// unchanged re-backups keep the older version.
TEST_F(SessionOnDrivesTest, UnchangedFilesAreNeitherCopiedNorVersionedAgain)
{
    ASSERT_NO_FATAL_FAILURE(expectMounted());
    const QByteArray first = readText(changedFile());
    for (const FileSystem fileSystem : kFileSystems) {
        SCOPED_TRACE(DriveImage::name(fileSystem));
        writeText(changedFile(), first);
        setModified(changedFile());
        const QString destination = backUpTo(volumeOn(fileSystem));
        backUp();
        ASSERT_EQ(delegate.settledEndStates(), QStringList{"success"}) << delegate.events.join(" | ").toStdString();
        EXPECT_EQ(treeFilesOn(destination), treeFiles());
        const auto expectUnchanged = [&](int runs) {
            for (int run = 0; run < runs; ++run) {
                backUp();
                EXPECT_EQ(delegate.settledEndStates(), QStringList{"success"});
                EXPECT_EQ(manager->succesFileCount(), 0) << "nothing copied";
                EXPECT_EQ(manager->syncFileCount(), treeFiles().size()) << "every file already present";
            }
        };
        expectUnchanged(3);
        EXPECT_EQ(versionFiles(destination), QStringList()) << "no version made";
        ASSERT_TRUE(QFile::setPermissions(changedFile(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        backUp();
        EXPECT_EQ(delegate.settledEndStates(), QStringList{"success"});
        EXPECT_EQ(versionFiles(destination), QStringList()) << "no version made for a mode";

        writeText(changedFile(), "the second version");
        setModified(changedFile());
        backUp();
        EXPECT_EQ(manager->succesFileCount(), 1);
        expectUnchanged(5);
        const QString version = destination + "/ann.ver" + changedFile() + ".qlvn001";
        EXPECT_EQ(readText(version), first) << "the older version is still there";
        EXPECT_FALSE(QFileInfo::exists(destination + "/ann.ver" + changedFile() + ".qlvn002"));
        EXPECT_EQ(readText(destination + changedFile()), "the second version");
    }
}

// A same-size change within the second a drive keeps, and one between two times
// before 1980, is stored and versioned on every drive, and found unchanged
// after: the source's exact time decides, not the copy's. Both drives keep a
// time before 1980, so the session log tells of no time lost.
TEST_F(SessionOnDrivesTest, ASameSizeChangeTheDrivesTimesCannotTellIsStoredAndVersioned)
{
    ASSERT_NO_FATAL_FAILURE(expectMounted());
    const QString folder = tree() + "/times";
    const QString early = folder + "/old.txt";
    const QString second = folder + "/second.txt";
    const auto write = [](const QString &path, const QByteArray &content, const QDateTime &modified) {
        writeText(path, content);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    const QDateTime withinSecond = QDateTime::fromString("2020-01-01T04:05:06.100Z", Qt::ISODateWithMs);
    for (const FileSystem fileSystem : kFileSystems) {
        SCOPED_TRACE(DriveImage::name(fileSystem));
        write(early, "AAAA", QDateTime::fromString("1975-06-01T00:00:00Z", Qt::ISODate));
        write(second, "BBBB", withinSecond);
        const QString destination = backUpTo(volumeOn(fileSystem));
        backup.paths = {folder};
        delegate.sessionFile = root() + "/session-" + DriveImage::name(fileSystem) + ".log";
        backUp();
        ASSERT_EQ(delegate.settledEndStates(), QStringList{"success"}) << delegate.events.join(" | ").toStdString();
        EXPECT_EQ(manager->succesFileCount(), 2);

        write(early, "CCCC", QDateTime::fromString("1978-03-04T00:00:00Z", Qt::ISODate));
        write(second, "DDDD", withinSecond.addMSecs(600));
        backUp();
        EXPECT_EQ(delegate.settledEndStates(), QStringList{"success"}) << delegate.events.join(" | ").toStdString();
        EXPECT_EQ(manager->succesFileCount(), 2) << "both changes stored";
        for (const auto &[file, older, newer] :
             {std::tuple{early, "AAAA", "CCCC"}, std::tuple{second, "BBBB", "DDDD"}}) {
            EXPECT_EQ(readText(destination + file), newer);
            EXPECT_EQ(readText(destination + "/ann.ver" + file + ".qlvn001"), older) << "the older one is a version";
        }
        backUp();
        EXPECT_EQ(manager->succesFileCount(), 0) << "unchanged since";
        EXPECT_EQ(manager->syncFileCount(), 2);
        const QString log = QString::fromUtf8(readText(delegate.sessionFile));
        const QString notice = "This drive does not keep the modification times of the files stored on it (" +
                               destination + "): their copies there show other times";
        EXPECT_EQ(log.count(notice), 0) << log.toStdString();
        delegate.sessionFile.clear();
    }
}

// A restore of two names that differ only by case into a folder on exFAT
// restores the first and fails the second with its reason, writing over
// nothing; on ext4 both come back.
TEST_F(SessionOnDrivesTest, ACasePairIsRestoredWhereTheTargetCanHoldBoth)
{
    ASSERT_NO_FATAL_FAILURE(expectMounted());
    const QStringList pair = makeCasePair();
    startIndexManager();
    backUp();
    ASSERT_EQ(delegate.settledEndStates(), QStringList{"success"}) << delegate.events.join(" | ").toStdString();
    mergeIndex();
    for (const FileSystem fileSystem : kFileSystems) {
        SCOPED_TRACE(DriveImage::name(fileSystem));
        const bool folds = foldsCase(fileSystem);
        const QString into = volumeOn(fileSystem) + "/restored";
        restoreDelegate.endStates.clear();
        restoreDelegate.events.clear();
        startRestore({}, {"/Office" + pair.at(0), "/Office" + pair.at(1)}, into);
        ASSERT_TRUE(restoreDelegate.waitForEnd(30000));
        const QStringList ends = restoreDelegate.settledEndStates();
        ASSERT_EQ(ends.size(), 1) << restoreDelegate.events.join(" | ").toStdString();
        if (folds) {
            // The end names why in plain words, the system's code after them.
            EXPECT_TRUE(ends.first().startsWith("failure: 1 file(s) could not be restored. " + into))
                << ends.first().toStdString();
            EXPECT_TRUE(ends.first().contains(" cannot be restored beside ") &&
                        ends.first().endsWith(" (Operation not permitted)."))
                << ends.first().toStdString();
        } else {
            EXPECT_EQ(ends.first(), "success");
        }
        EXPECT_EQ(restoreManager->succesFileCount(), folds ? 1 : 2);
        EXPECT_EQ(restoreManager->failureFileCount(), folds ? 1 : 0);
        QStringList restored;
        for (const QString &file : pair) {
            if (!listed(into + file))
                continue;
            restored << file;
            EXPECT_EQ(readText(into + file), readText(file)) << "nothing written over";
        }
        EXPECT_EQ(restored.size(), folds ? 1 : 2);
        if (folds) {
            const QString failed = restored.contains(pair.at(0)) ? pair.at(1) : pair.at(0);
            const QString reason = caseReason("restored", into + failed, into + restored.first());
            EXPECT_TRUE(restoreDelegate.events.join(" | ").contains(reason))
                << restoreDelegate.events.join(" | ").toStdString();
        }
    }
}

// The account record is kept on every drive, FUSE exFAT's too (no hard links,
// no exclusive rename there), and a later run with another password is refused.
TEST_F(SessionOnDrivesTest, TheAccountRecordIsKeptAndChecked)
{
    ASSERT_NO_FATAL_FAILURE(expectMounted());
    for (const FileSystem fileSystem : kFileSystems) {
        SCOPED_TRACE(DriveImage::name(fileSystem));
        const QString volume = volumeOn(fileSystem);
        backUpTo(volume);
        backUp();
        ASSERT_EQ(delegate.settledEndStates(), QStringList{"success"}) << delegate.events.join(" | ").toStdString();
        const QString record = volume + "/TarnixVidezud/ann/.txruvo-account-ann";
        const QByteArray kept = readText(record);
        EXPECT_TRUE(kept.startsWith("password=")) << kept.toStdString();

        manager->userInfo().setMEncodedPassword("TXE1:another");
        backUp();
        const QStringList ends = delegate.settledEndStates();
        ASSERT_EQ(ends.size(), 1);
        EXPECT_TRUE(ends.first().startsWith("failure: ")) << ends.first().toStdString();
        EXPECT_EQ(manager->succesFileCount(), 0);
        EXPECT_EQ(readText(record), kept);
    }
}

// An exFAT drive mounted for one user (uid=0) shows every file as that user's:
// another local user's backup there is refused, and the reason says that the
// drive is mounted for another user and which mount option mounts it for them.
TEST_F(SessionOnDrivesTest, ADriveMountedForAnotherUserIsToldWithTheOptionThatMountsItForThisOne)
{
    const QString sharedDrive = qEnvironmentVariable("TX_TEST_SHARED_DRIVE");
    if (!sharedDrive.isEmpty()) {
        // The other user, in a process of its own, where the drive was mounted for root.
        const QString destination = sharedDrive + "/TarnixVidezud/ann/Office";
        makeManager(fastTimings(), destination);
        backUp();
        const QStringList ends = delegate.settledEndStates();
        ASSERT_EQ(ends.size(), 1);
        EXPECT_TRUE(ends.first().startsWith("failure: ")) << ends.first().toStdString();
        EXPECT_TRUE(ends.first().contains(sharedDrive +
                                          "/TarnixVidezud/ann: it belongs to another user; the drive "
                                          "is mounted for user id 0: mounted with your user id (the "
                                          "option uid=" +
                                          QString::number(OtherUser::kUid) + "), it lets you back up there"))
            << ends.first().toStdString();
        return;
    }
    ASSERT_NO_FATAL_FAILURE(expectMounted());
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root: root backs up, then another user";
    const QString volume = volumeOn(FileSystem::Exfat);
    backUpTo(volume);
    backUp();
    ASSERT_EQ(delegate.settledEndStates(), QStringList{"success"}) << delegate.events.join(" | ").toStdString();
    OtherUser::openPathTo(volume);
    ASSERT_TRUE(rerunAsAnotherUser({{"TX_TEST_SHARED_DRIVE", volume}}));
}

// A drive where no account record can be kept (here a user folder no file can
// be made in: immutable on ext4) takes the backup, and the session log says
// once, for the session's two engines, that its backups are not checked
// against the key; nothing fails for it.
TEST_F(SessionOnDrivesTest, ADriveThatKeepsNoRecordIsNamedOnceInTheSessionLog)
{
    ASSERT_NO_FATAL_FAILURE(expectMounted());
    const QString volume = volumeOn(FileSystem::Ext4);
    const QString destination = backUpTo(volume);
    const QString userFolder = volume + "/TarnixVidezud/ann";
    ASSERT_EQ(QProcess::execute("chattr", {"+i", userFolder}), 0);
    delegate.sessionFile = root() + "/session.log";
    backUp();
    ASSERT_EQ(QProcess::execute("chattr", {"-i", userFolder}), 0);
    EXPECT_EQ(delegate.settledEndStates(), QStringList{"success"}) << delegate.events.join(" | ").toStdString();
    EXPECT_EQ(manager->failureFileCount(), 0);
    EXPECT_EQ(treeFilesOn(destination), treeFiles());
    EXPECT_FALSE(QFileInfo::exists(userFolder + "/.txruvo-account-ann"));
    const QString log = QString::fromUtf8(readText(delegate.sessionFile));
    const QString notice = "Backups on this drive are not checked against the key: account record " + userFolder +
                           "/.txruvo-account-ann cannot be kept (Operation not permitted)";
    EXPECT_EQ(log.count(notice), 1) << log.toStdString();
}

}  // namespace
