#include "ScheduledJobWindowFixture.h"

#include "client/browser/operations/ReIndexOperation.h"
#include "desktop/logs/views/LogViewController.h"
#include "index/IndexHealth.h"
#include "index/journals/JournalFiles.h"
#include "platform/PathStandardizer.h"
#include "platform/ShellWord.h"

#include <QProcess>
#include <QRandomGenerator>

#include <functional>

// What the window tells, and does next, of an index that could not take what a backup stored: a
// job over an index folder that takes no file, and a main index that cannot be written, or is damaged,
// during Backup Now.
namespace {

class IndexHealthInTheWindowTest : public ScheduledJobWindowFixture
{
protected:
    // The index's folder takes no new file (immutable, as root cannot be kept out otherwise) while
    // the object lives, or until made writable.
    struct Immutable
    {
        explicit Immutable(QString path)
            : folder(std::move(path))
        {}
        ~Immutable() { makeWritable(); }
        bool makeWritable() { return QProcess::execute("chattr", {"-i", folder}) == 0; }
        QString folder;
        bool made = QProcess::execute("chattr", {"+i", folder}) == 0;
    };

    void closeWindow()
    {
        restoreTab.reset();
        client.reset();
    }

    // The client started again and logged in, its Restore page shown.
    void openAgain()
    {
        alerts.shown.clear();
        openWithRestoreTab();
        client->shell.windows().tabViewController()->displayRestoreView();
    }

    // The alert that starts with the text, once shown.
    std::optional<QString> shownAlert(const QString &start)
    {
        std::optional<QString> found;
        waitUntil(
            [&] {
                for (const QString &text : alerts.texts())
                    if (text.startsWith(start))
                        found = text;
                return found.has_value();
            },
            60000);
        return found;
    }

    void addNewFiles(int count)
    {
        for (int i = 0; i < count; ++i)
            writeText(QStringLiteral("%1/docs2/new/f%2.txt").arg(source()).arg(i), "new");
    }

    void expectIndexAsTheDrive()
    {
        const QStringList stored = storedFiles(source());
        const QStringList indexed = indexedFiles(source());
        EXPECT_EQ(indexed, stored) << indexed.size() << " indexed of " << stored.size() << " stored";
    }

    // The tree lists the new files, as a user opens it down to them.
    void expectNewFilesListed(int count)
    {
        for (const int i : {0, count - 1})
            EXPECT_TRUE(rowOnceIndexed(QStringLiteral("%1/docs2/new/f%2.txt").arg(source()).arg(i)).isValid())
                << i << "\n"
                << shownRows().toStdString();
    }

    // Backup Now of the set as it stands, to its end, with `whileHeld` run while its engine holds after a few
    // files; the alert its end showed.
    std::optional<QString> backUpHolding(const std::function<void()> &whileHeld)
    {
        holdEngineRuns(10);
        alerts.shown.clear();
        alerts.answers = {1, 0};  // proceed with BackupDrive; "OK" at the end
        BackupViewController &backup = client->backup.controller();
        client->backup.page()->backupButton()->click();
        if (!engineHolds()) {
            ADD_FAILURE() << alerts.texts().join('\n').toStdString();
            return std::nullopt;
        }
        whileHeld();
        release();
        if (!waitUntil([&] { return alerts.answers.empty() && !backup.isBackupRunning(); }, 120000)) {
            ADD_FAILURE() << alerts.texts().join('\n').toStdString();
            return std::nullopt;
        }
        return shownAlert("Backup operation has");
    }

    // Backup Now of the set as it stands, to its end, the path made immutable while its engine holds (kept so
    // in `closed`): the alert its end showed, in `end`. Neither its session log nor the Log page calls it a
    // success. Called under ASSERT_NO_FATAL_FAILURE.
    void backUpClosing(const QString &path, std::optional<Immutable> &closed, std::optional<QString> &end)
    {
        end = backUpHolding([&] { closed.emplace(path); });
        ASSERT_TRUE(closed && closed->made) << "the sandbox's file system takes no immutable attribute";
        ASSERT_TRUE(end) << alerts.texts().join('\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(expectNoSuccessTold());
    }

    // What the end's session log and its row on the Log page say: never a success.
    void expectNoSuccessTold()
    {
        const QString sessionLog = client->backup.controller().mBackupSessionFilePath();
        EXPECT_FALSE(readText(sessionLog).contains("Backed up successfully")) << readText(sessionLog).constData();
        LogViewController &logs = *client->logTab.logs;
        client->shell.windows().tabViewController()->displayLogView();
        ASSERT_TRUE(waitUntil([&] { return recordOf(logs, sessionLog).has_value(); }, 60000));
        EXPECT_EQ(recordOf(logs, sessionLog)->status, "Failure");
    }
};

// A job runs while the index's folder takes no file: its files are on the drive, its end is a failure that
// promises the rebuild, and the note that brings the rebuild is kept in the user's own folder. The next
// start, with the folder still closed, says why the index cannot be opened and that it may lack files; once
// the folder can be written, the next start rebuilds the index by itself, and it lists what the drive keeps.
TEST_F(IndexHealthInTheWindowTest, AJobTheIndexFolderRefusedIsListedWholeOnceTheFolderCanBeWritten)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    ASSERT_TRUE(untilTheListIsUpdated());
    closeWindow();
    constexpr int kNewFiles = 200;
    addNewFiles(kNewFiles);
    Immutable immutable(indexFolder());
    ASSERT_TRUE(immutable.made) << "the sandbox's file system takes no immutable attribute";

    DaemonProgram daemon;
    ASSERT_NO_FATAL_FAILURE(startScheduledJob(daemon));
    ASSERT_TRUE(waitUntil([&] { return jobStatus() == TarnixScheduleItem::Canceled; }, 120000))
        << "status " << jobStatus() << ", " << daemon.describe();
    EXPECT_EQ(daemon.stop(), 0);
    ASSERT_EQ(storedFiles(source() + "/docs2/new").size(), kNewFiles);
    ASSERT_TRUE(IndexHealth::unlistedFilesReason(mainIndex()).has_value()) << "the note is kept aside";
    const QString trace = QString::fromUtf8(readText(QLLocalizedString("DaemonTraceFilePath")));
    EXPECT_TRUE(trace.contains("is kept in the user's own folder")) << trace.toStdString();

    ASSERT_NO_FATAL_FAILURE(openAgain());
    const std::optional<QString> unopened = shownAlert("The index of your backup drive cannot be opened: its folder " +
                                                       indexFolder() + " cannot be written");
    ASSERT_TRUE(unopened) << alerts.texts().join('\n').toStdString();
    EXPECT_TRUE(unopened->contains("may also lack files")) << unopened->toStdString();
    EXPECT_TRUE(restoreTab->host.indexWriters().unlistedFiles) << "no folder is acted on meanwhile";
    closeWindow();

    ASSERT_TRUE(immutable.makeWritable());
    ASSERT_NO_FATAL_FAILURE(openAgain());
    ASSERT_TRUE(untilTheGateFrees()) << alerts.texts().join('\n').toStdString();
    EXPECT_FALSE(IndexHealth::unlistedFilesReason(mainIndex()).has_value());
    EXPECT_EQ(indexedFiles(source() + "/docs2/new").size(), kNewFiles);
    expectIndexAsTheDrive();
}

// A job runs while neither the index's folder nor the user's own folder of notes takes a file: the daemon
// alone knows that the index lacks the job's files. Once both folders can be written, the daemon writes the
// note out at its next look, and the next start of the client rebuilds the index, which lists every file.
TEST_F(IndexHealthInTheWindowTest, ANoteTheDaemonHeldIsWrittenOutOnceAFolderTakesItAndTheNextStartListsAll)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    ASSERT_TRUE(untilTheListIsUpdated());
    closeWindow();
    constexpr int kNewFiles = 60;
    addNewFiles(kNewFiles);
    const QString asideFolder = QLLocalizedString("UnlistedFilesNotesFolder");
    ASSERT_TRUE(QDir().mkpath(asideFolder));
    Immutable asideClosed(asideFolder);
    Immutable indexClosed(indexFolder());
    ASSERT_TRUE(asideClosed.made && indexClosed.made) << "the sandbox's file system takes no immutable attribute";

    DaemonProgram daemon;
    ASSERT_NO_FATAL_FAILURE(startScheduledJob(daemon));
    ASSERT_TRUE(waitUntil([&] { return jobStatus() == TarnixScheduleItem::Canceled; }, 120000))
        << "status " << jobStatus() << ", " << daemon.describe();
    ASSERT_EQ(storedFiles(source() + "/docs2/new").size(), kNewFiles);
    EXPECT_FALSE(IndexHealth::unlistedFilesReason(mainIndex()).has_value()) << "no folder took the note";

    ASSERT_TRUE(indexClosed.makeWritable() && asideClosed.makeWritable());
    ASSERT_TRUE(waitUntil([&] { return IndexHealth::unlistedFilesReason(mainIndex()).has_value(); }, 120000))
        << readText(QLLocalizedString("DaemonTraceFilePath")).toStdString();
    EXPECT_EQ(daemon.stop(), 0);

    ASSERT_NO_FATAL_FAILURE(openAgain());
    ASSERT_TRUE(untilTheGateFrees()) << alerts.texts().join('\n').toStdString();
    EXPECT_FALSE(IndexHealth::unlistedFilesReason(mainIndex()).has_value());
    expectIndexAsTheDrive();
    expectNewFilesListed(kNewFiles);
}

// The main index cannot be written (made immutable) while Backup Now's engine is held: the rows reach
// the journals, but their merge fails. The end waits for that merge and tells it as a scheduled job's
// end does, neither the Log page nor the session log says it succeeded; the journals wait, and once the
// index can be written the next start merges them and lists every file the drive keeps.
TEST_F(IndexHealthInTheWindowTest, BackupNowWhoseMergeCannotWriteTheIndexEndsAsAJobDoes)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    ASSERT_TRUE(untilTheListIsUpdated());
    constexpr int kNewFiles = 40;
    addNewFiles(kNewFiles);
    std::optional<Immutable> immutable;
    std::optional<QString> end;
    ASSERT_NO_FATAL_FAILURE(backUpClosing(mainIndex(), immutable, end));
    EXPECT_TRUE(end->startsWith("Backup operation has failed: The backup completed, but the index could not take "
                                "the rows: "))
        << end->toStdString();
    EXPECT_TRUE(end->contains("The files are on the backup drive; they wait in journals for the next merge."))
        << end->toStdString();
    ASSERT_EQ(storedFiles(source() + "/docs2/new").size(), kNewFiles);
    EXPECT_TRUE(indexedFiles(source() + "/docs2/new").isEmpty());

    closeWindow();
    ASSERT_TRUE(immutable->makeWritable());
    ASSERT_NO_FATAL_FAILURE(openAgain());
    ASSERT_TRUE(untilTheGateFrees()) << alerts.texts().join('\n').toStdString();
    expectIndexAsTheDrive();
    expectNewFilesListed(kNewFiles);
}

// The index's folder takes no file from the moment Backup Now's engine is held, and the user's own folder
// of notes takes none either: the rows reach no journal, and the note that the index lacks them can be kept
// nowhere. The end says only what will happen; in the same running client the Restore page, shown again,
// says that the index cannot be opened and may lack files, and every folder operation is held. Once both
// folders can be written, Refresh rebuilds the index from the drive, which then lists what the drive keeps.
TEST_F(IndexHealthInTheWindowTest, RowsNotedNowhereAreKnownToTheRunningClientUntilItRebuilds)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    ASSERT_TRUE(untilTheListIsUpdated());
    constexpr int kNewFiles = 40;
    addNewFiles(kNewFiles);
    const QString asideFolder = QLLocalizedString("UnlistedFilesNotesFolder");
    ASSERT_TRUE(QDir().mkpath(asideFolder));
    ASSERT_TRUE(QFile::setPermissions(asideFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    Immutable asideClosed(asideFolder);
    ASSERT_TRUE(asideClosed.made);
    std::optional<Immutable> immutable;
    std::optional<QString> end;
    ASSERT_NO_FATAL_FAILURE(backUpClosing(indexFolder(), immutable, end));
    EXPECT_TRUE(end->contains("the index lists them only once it is rebuilt from the drive: choose Re-index from the "
                              "Restore page's menu once the index's folder can be written"))
        << end->toStdString();

    alerts.shown.clear();
    client->shell.windows().tabViewController()->displayRestoreView();
    const std::optional<QString> told = shownAlert("The index of your backup drive cannot be opened: its folder " +
                                                   indexFolder() + " cannot be written");
    ASSERT_TRUE(told) << alerts.texts().join('\n').toStdString();
    EXPECT_TRUE(told->contains("may also lack files")) << told->toStdString();
    EXPECT_TRUE(restoreTab->host.indexWriters().unlistedFiles) << "no folder is acted on meanwhile";
    EXPECT_FALSE(alerts.texts().join('\n').contains("did not finish")) << "the Backup Now ended with its own end";

    ASSERT_TRUE(immutable->makeWritable() && asideClosed.makeWritable());
    ASSERT_TRUE(runFromMenu(QModelIndex(), Action::Refresh));
    ASSERT_TRUE(untilTheGateFrees()) << alerts.texts().join('\n').toStdString();
    EXPECT_FALSE(IndexHealth::unlistedFilesReason(mainIndex()).has_value());
    expectIndexAsTheDrive();
    expectNewFilesListed(kNewFiles);
}

// The main index replaced by random bytes while Backup Now's engine is held: the end names the damage and the
// Re-index, as a job's end does, and neither the Log page nor the session log says it succeeded. The next
// listing tells the damage once; the Re-index then lists every file the drive keeps.
TEST_F(IndexHealthInTheWindowTest, BackupNowOverAnIndexDamagedMeanwhileEndsNamingTheReIndex)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    ASSERT_TRUE(untilTheListIsUpdated());
    addNewFiles(40);
    bool replaced = false;
    // The damage may be told meanwhile, by a listing that met it.
    const std::optional<QString> end = backUpHolding([&] {
        QByteArray noise(64 * 1024, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        writeText(mainIndex() + ".noise", noise);
        for (const char *side : {"-wal", "-shm"})
            QFile::remove(mainIndex() + side);
        replaced = ::rename(QFile::encodeName(mainIndex() + ".noise"), QFile::encodeName(mainIndex())) == 0;
    });
    ASSERT_TRUE(replaced);
    ASSERT_TRUE(end) << alerts.texts().join('\n').toStdString();
    EXPECT_TRUE(end->startsWith("Backup operation has failed: The backup completed, but the index could not take "
                                "the rows: "))
        << end->toStdString();
    EXPECT_TRUE(end->contains("only a re-index, which rebuilds the damaged index from the drive"))
        << end->toStdString();
    ASSERT_NO_FATAL_FAILURE(expectNoSuccessTold());

    client->shell.windows().tabViewController()->displayRestoreView();
    ASSERT_TRUE(runFromMenu(QModelIndex(), Action::Refresh));
    const std::optional<QString> damage = shownAlert("The index of your backup drive is damaged");
    ASSERT_TRUE(damage) << alerts.texts().join('\n').toStdString();
    EXPECT_TRUE(damage->contains("Choose Re-index")) << damage->toStdString();
    // The run's journals wait for the re-index, which the page names rather than an update to come.
    ASSERT_FALSE(JournalFiles::waitingNames(indexFolder()).isEmpty());
    EXPECT_TRUE(waitUntil([&] {
        return page().indexNotice()->text().startsWith("The index of your backup drive is "
                                                       "damaged");
    })) << page().indexNotice()->text().toStdString();
    ASSERT_NO_FATAL_FAILURE(reIndex());
    EXPECT_EQ(JournalFiles::waitingNames(indexFolder()), QStringList()) << "the re-index took them in";
    ASSERT_TRUE(untilTheListIsUpdated());
    EXPECT_EQ(indexedFiles(source() + "/docs2/new").size(), 40);
    expectIndexAsTheDrive();
}

// What stands at the name of a note that the index may lack files, in a shape the rebuild cannot remove: the
// Restore page rebuilds the index once, lists the tree, and starts no other rebuild, at the page's next
// look either; a note that stays is told once, with where it is and how to remove it.
struct NoteShape
{
    const char *name;
    // What is planted, in the fixture, at the index's path; its path.
    std::function<QString(const QString &mainIndex)> plant;
    bool told;  // it stays, and is told
};

void PrintTo(const NoteShape &shape, std::ostream *out) { *out << shape.name; }

// The note in the user's own folder, made by the program as where the index's folder takes none.
QString noteAside(const QString &mainIndex)
{
    const QString folder = QFileInfo(mainIndex).path();
    const bool closed = QProcess::execute("chattr", {"+i", folder}) == 0;
    const bool noted = closed && IndexHealth::unlistedFilesFound(mainIndex, "planted");
    QProcess::execute("chattr", {"-i", folder});
    EXPECT_TRUE(noted);
    const QDir aside(QLLocalizedString("UnlistedFilesNotesFolder"));
    return aside.filePath(aside.entryList(QDir::Files).value(0));
}

QString folderHolding(const QString &path)
{
    EXPECT_TRUE(QDir().mkpath(path));
    QFile kept(path + "/kept");
    EXPECT_TRUE(kept.open(QIODevice::WriteOnly) && kept.write("the user's") == 10);
    return path;
}

class NoteShapeInTheWindowTest : public IndexHealthInTheWindowTest, public testing::WithParamInterface<NoteShape>
{
protected:
    void TearDown() override
    {
        mKeptImmutable.reset();
        IndexHealthInTheWindowTest::TearDown();
    }

    // The rebuilds the page started because the index may lack files.
    static qsizetype rebuildsStarted()
    {
        return QString::fromUtf8(
                   readText(PathStandardizer::standardizePath(QLLocalizedString("InteractiveTraceFilePath"))))
            .count(" may lack stored files (");
    }

    std::optional<Immutable> mKeptImmutable;
};

TEST_P(NoteShapeInTheWindowTest, TheRestorePageRebuildsOnceListsTheTreeAndToldWhatStays)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    ASSERT_TRUE(untilTheListIsUpdated());
    closeWindow();
    const QString planted = GetParam().plant(mainIndex());
    if (GetParam().told)
        mKeptImmutable.emplace(planted);
    else if (planted.startsWith(QLLocalizedString("UnlistedFilesNotesFolder")) && !QFileInfo(planted).isDir())
        mKeptImmutable.emplace(QFileInfo(planted).path());
    ASSERT_TRUE(!mKeptImmutable || mKeptImmutable->made) << "the sandbox's file system takes no immutable attribute";
    const qsizetype before = rebuildsStarted();

    ASSERT_NO_FATAL_FAILURE(openAgain());
    ASSERT_TRUE(waitUntil([&] { return rebuildsStarted() == before + 1; }, 60000))
        << alerts.texts().join('\n').toStdString();
    ASSERT_TRUE(untilTheGateFrees()) << alerts.texts().join('\n').toStdString();
    ASSERT_TRUE(untilTheListIsUpdated());
    ASSERT_TRUE(rowOnceIndexed(source()).isValid()) << shownRows().toStdString();
    // The page's next look reads no note: it lists again and rebuilds nothing.
    ASSERT_TRUE(runFromMenu(QModelIndex(), Action::Refresh));
    ASSERT_TRUE(untilTheListIsUpdated());
    EXPECT_EQ(rebuildsStarted(), before + 1);
    EXPECT_FALSE(IndexHealth::unlistedFilesReason(mainIndex()));
    expectIndexAsTheDrive();

    const QStringList stays = alerts.texts().filter(" may lack files stays after the index was rebuilt");
    if (GetParam().told) {
        ASSERT_EQ(stays.size(), 1) << alerts.texts().join('\n').toStdString();
        EXPECT_TRUE(stays[0].contains("The note " + planted + " that the index")) << stays[0].toStdString();
        EXPECT_TRUE(stays[0].contains("(rm " + ShellWord::quoted(planted) + ")")) << stays[0].toStdString();
    } else {
        EXPECT_EQ(stays, QStringList());
        EXPECT_TRUE(!QFileInfo(planted).isDir() || readText(planted + ".aside/kept") == "the user's")
            << "a folder is set aside whole";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, NoteShapeInTheWindowTest,
    testing::Values(NoteShape{"AFolderWhereTheNoteBesideTheIndexGoes",
                              [](const QString &mainIndex) { return folderHolding(mainIndex + ".unlisted"); }, false},
                    NoteShape{"AFolderWhereTheNoteInTheUsersFolderGoes",
                              [](const QString &mainIndex) {
                                  const QString note = noteAside(mainIndex);
                                  EXPECT_TRUE(QFile::remove(note));
                                  return folderHolding(note);
                              },
                              false},
                    NoteShape{"ANoteInAFolderThatRefusesItsRemoval", &noteAside, false},
                    NoteShape{"ANoteThatRefusesItsRemovalAndAnyChange",
                              [](const QString &mainIndex) {
                                  EXPECT_TRUE(IndexHealth::unlistedFilesFound(mainIndex, "planted"));
                                  return mainIndex + ".unlisted";
                              },
                              true}),
    [](const testing::TestParamInfo<NoteShape> &info) { return std::string(info.param.name); });

}  // namespace
