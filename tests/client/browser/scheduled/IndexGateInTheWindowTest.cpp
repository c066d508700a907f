#include "ScheduledJobWindowFixture.h"

#include "client/backup/views/ArchiveCleanupWindows.h"
#include "client/shell/views/sidebar/TXTabViewController.h"
#include "common/account/ComputerFolder.h"
#include "common/account/MultipleComputerFile.h"
#include "common/preferences/PreferenceFile.h"
#include "index/journals/JournalMergeLock.h"
#include "index/manager/IndexGate.h"
#include "support/WriterProcesses.h"

#include <QProcess>
#include <QSet>

#include <cstdio>

// Operations on stored items meet the index where they act, as a user starts them: as soon as
// the item is listed, while journals of a backup wait to be merged or a scheduled job of the
// real daemon runs. Each is held with the gate's words, or acts and leaves the index listing
// exactly what the drive holds.
namespace {

class IndexGateInTheWindowTest : public ScheduledJobWindowFixture
{
protected:
    // A long merge by another program holds the index: journals written from now on wait.
    void holdMerges()
    {
        heldMerge = std::make_unique<JournalMergeLock>(indexFolder(), "demo");
        ASSERT_EQ(heldMerge->state(), JournalMergeLock::State::Held);
    }

    // The row's name edited in the window, to the rename's end; what the alerts said.
    QStringList renameTo(const QModelIndex &row, const QString &name)
    {
        EXPECT_TRUE(row.isValid()) << shownRows().toStdString();
        alerts.shown.clear();
        restoreTab->model->setData(row.siblingAtColumn(RemoteTreeModel::NameColumn), name, Qt::EditRole);
        EXPECT_TRUE(waitUntil([&] { return !operations().rename().isRunning(); }, 20000));
        return alerts.texts();
    }

    // The delete of the row from its menu, "Yes" to the question, to its end; what the alerts said.
    QStringList deleteFromMenu(const QModelIndex &row)
    {
        EXPECT_TRUE(row.isValid()) << shownRows().toStdString();
        alerts.shown.clear();
        alerts.answers = {1};
        EXPECT_TRUE(runFromMenu(row, Action::Delete));
        EXPECT_TRUE(waitUntil([&] { return !operations().deletion().isRunning(); }, 60000));
        return alerts.texts();
    }

    // The index lists every file the drive keeps at or below the path, and nothing more.
    void expectIndexAsTheDrive(const QString &path, qsizetype files)
    {
        SCOPED_TRACE(path.toStdString());
        const QStringList stored = storedFiles(path);
        EXPECT_EQ(stored.size(), files) << stored.join('\n').toStdString();
        EXPECT_EQ(indexedFiles(path), stored);
    }

    static QString daemonTrace() { return QString::fromUtf8(readText(QLLocalizedString("DaemonTraceFilePath"))); }

    std::unique_ptr<JournalMergeLock> heldMerge;
};

struct RenameCase
{
    const char *name;
    bool byScheduledJob;  // else by the client's Backup Now
    bool folder;          // else a file
};

void PrintTo(const RenameCase &c, std::ostream *out) { *out << c.name; }

class RenameWhileAJournalWaitsTest : public IndexGateInTheWindowTest, public testing::WithParamInterface<RenameCase>
{};

// A rename rewrites the index's rows at once; a journal written before it, merged after it, would
// list the old name again beside the new one. So the rename waits with the gate's words while a
// journal waits; tried again once the list is up to date, it leaves no row under the old name and
// one for every file the drive keeps under the new one.
TEST_P(RenameWhileAJournalWaitsTest, TheRenameWaitsForTheJournalThenTheIndexListsOnlyTheNewName)
{
    const RenameCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    ASSERT_TRUE(untilTheListIsUpdated());
    ASSERT_NO_FATAL_FAILURE(holdMerges());
    for (int i = 0; i < 20; ++i)
        writeText(QStringLiteral("%1/docs/n%2.txt").arg(source()).arg(i), "new");
    writeText(source() + "/docs/a.txt", "a, changed");
    DaemonProgram daemon;
    if (c.byScheduledJob) {
        ASSERT_NO_FATAL_FAILURE(runScheduledJob(daemon));
    } else {
        TXTabViewController &tabs = *client->shell.windows().tabViewController();
        tabs.displayBackupView();
        ASSERT_NO_FATAL_FAILURE(backUpAgain());
        tabs.displayRestoreView();
    }
    const QString old = source() + (c.folder ? "/docs" : "/docs/a.txt");
    const QString renamed = source() + (c.folder ? "/docsR" : "/docs/a2.txt");
    const qsizetype files = c.folder ? 22 : 1;
    const QStringList stored = storedFiles(old);
    ASSERT_EQ(stored.size(), files) << stored.join('\n').toStdString();

    EXPECT_EQ(renameTo(rowOnceIndexed(old), renamed.section('/', -1)),
              QStringList{QLLocalizedString(IndexGate::kCatchingUpText)});
    EXPECT_EQ(storedFiles(old), stored) << "nothing moved on the drive";
    EXPECT_TRUE(storedFiles(renamed).isEmpty());

    heldMerge.reset();
    ASSERT_TRUE(untilTheListIsUpdated());
    EXPECT_EQ(renameTo(rowOnceIndexed(old), renamed.section('/', -1)), QStringList());
    ASSERT_TRUE(untilTheListIsUpdated());
    EXPECT_EQ(indexedFiles(old), QStringList());
    EXPECT_EQ(storedFiles(old), QStringList());
    expectIndexAsTheDrive(renamed, files);
    if (c.byScheduledJob) {
        EXPECT_EQ(daemon.stop(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(OwnBackupOrJobTimesFolderOrFile, RenameWhileAJournalWaitsTest,
                         testing::Values(RenameCase{"OwnBackupFolder", false, true},
                                         RenameCase{"OwnBackupFile", false, false},
                                         RenameCase{"ScheduledJobFolder", true, true},
                                         RenameCase{"ScheduledJobFile", true, false}),
                         [](const testing::TestParamInfo<RenameCase> &info) { return std::string(info.param.name); });

// A scheduled job ends while the restore's destination dialog is open: its journal now waits (a
// long merge holds the index), and the gate, asked once the dialog has closed, holds the restore of
// the folder rather than restore the part the index had. Once the list is up to date the restore
// brings back every file the drive keeps.
TEST_F(IndexGateInTheWindowTest, AJobEndingWhileTheDestinationDialogIsOpenHoldsTheRestoreUntilItsRowsAreIn)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    ASSERT_TRUE(untilTheListIsUpdated());
    for (int i = 0; i < 30; ++i)
        writeText(QStringLiteral("%1/docs/j%2.txt").arg(source()).arg(i), "by the job");
    // The user's restores ask for their destination every time.
    ASSERT_TRUE(PreferenceFile::update([](MonitorPreferences &all) {
        UserPreferences user = all.user("demo");
        user.setPromptRestoreDestinationPanel(true);
        all.setUser("demo", user);
    }));
    ASSERT_NO_FATAL_FAILURE(holdMerges());
    DaemonProgram daemon;
    ASSERT_NO_FATAL_FAILURE(holdEngineRuns());
    ASSERT_NO_FATAL_FAILURE(startScheduledJob(daemon));
    ASSERT_TRUE(engineHolds()) << "the job stores its first file";
    qunsetenv("TXRUVO_SCENARIO");  // the restore's engine runs freely

    const QString docs = source() + "/docs";
    checkRow(rowOnceIndexed(docs));
    chooser.whileOpen = [&] {
        release();
        jobEnds(daemon);
    };
    alerts.shown.clear();
    page().restoreButton()->click();
    chooser.whileOpen = nullptr;
    EXPECT_EQ(alerts.texts(), QStringList{QLLocalizedString(IndexGate::kCatchingUpText)});
    EXPECT_FALSE(restoreTab->restore.isRestoreRunning());
    EXPECT_FALSE(QFileInfo::exists(target() + docs)) << "nothing was restored";

    heldMerge.reset();
    ASSERT_TRUE(untilTheListIsUpdated());
    expectIndexAsTheDrive(docs, 32);
    ASSERT_NO_FATAL_FAILURE(restoreCheckedRowsToTheirEnd());
    QStringList restored;
    for (QDirIterator it(target() + docs, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        restored << it.next().mid(target().size());
    restored.sort();
    EXPECT_EQ(restored, storedFiles(docs));
    EXPECT_EQ(daemon.stop(), 0);
}

// While a scheduled job runs, what it stored waits in the daemon until its next hand-over: a file
// deleted or a folder renamed meanwhile would come back under its old name. Both are held with the
// gate's words and the drive is left as it was; once the job has ended they act, and the index
// lists what the drive holds.
TEST_F(IndexGateInTheWindowTest, ADeleteAndARenameWhileAJobRunsAreHeldUntilItEnds)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    ASSERT_TRUE(untilTheListIsUpdated());
    for (int i = 0; i < 5; ++i)
        writeText(QStringLiteral("%1/docs2/j%2.txt").arg(source()).arg(i), "by the job");
    DaemonProgram daemon;
    ASSERT_NO_FATAL_FAILURE(holdEngineRuns());
    ASSERT_NO_FATAL_FAILURE(startScheduledJob(daemon));
    ASSERT_TRUE(engineHolds()) << "the job stores its first file";
    qunsetenv("TXRUVO_SCENARIO");

    const QString docs = source() + "/docs";
    const QString running = QLLocalizedString(IndexGate::kScheduledBackupText);
    EXPECT_EQ(deleteFromMenu(rowOnceIndexed(docs + "/a.txt")), (QStringList{DeleteOperation::kQuestionText, running}));
    EXPECT_EQ(renameTo(rowOnceIndexed(docs), "docsR"), QStringList{running});
    expectIndexAsTheDrive(docs, 2);
    EXPECT_TRUE(storedFiles(source() + "/docsR").isEmpty());

    release();
    ASSERT_TRUE(jobEnds(daemon));
    ASSERT_TRUE(untilTheListIsUpdated());
    EXPECT_EQ(deleteFromMenu(rowOnceIndexed(docs + "/a.txt")), QStringList{DeleteOperation::kQuestionText});
    ASSERT_TRUE(untilTheListIsUpdated());  // the delete's rows go to the index first
    EXPECT_EQ(renameTo(rowOnceIndexed(docs), "docsR"), QStringList());
    ASSERT_TRUE(untilTheListIsUpdated());
    expectIndexAsTheDrive(docs, 0);
    expectIndexAsTheDrive(source() + "/docsR", 1);
    expectIndexAsTheDrive(source() + "/docs2", 6);
    EXPECT_EQ(daemon.stop(), 0);
}

// A job of the folder comes due while the user's delete of its 3,000 files runs. Started beside the
// delete, it stored files the delete then missed and the index lost them; it waits for the delete's
// end instead, then runs, and the index lists exactly what the drive holds under the folder.
TEST_F(IndexGateInTheWindowTest, AJobDueDuringALargeFolderDeleteRunsAfterItAndTheIndexListsTheDrive)
{
    const QString big = source() + "/big";
    for (int i = 0; i < 3000; ++i)
        writeText(QStringLiteral("%1/f%2.txt").arg(big).arg(i), "x");
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    ASSERT_TRUE(untilTheListIsUpdated());
    ASSERT_EQ(storedFiles(big).size(), 3000);
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());  // before the hold: the job's engine runs freely

    ASSERT_NO_FATAL_FAILURE(holdEngineRuns());
    const QModelIndex row = rowOnceIndexed(big);
    ASSERT_TRUE(row.isValid()) << shownRows().toStdString();
    alerts.shown.clear();
    alerts.answers = {1};
    ASSERT_TRUE(runFromMenu(row, Action::Delete));
    ASSERT_TRUE(engineHolds()) << "the delete runs";
    EXPECT_TRUE(operations().deletion().isRunning());
    ASSERT_NO_FATAL_FAILURE(addScheduledJob());
    EXPECT_TRUE(waitUntil(
        [] { return daemonTrace().contains("The job of demo waits while its stored items are changed"); }, 30000))
        << daemonTrace().toStdString();
    EXPECT_EQ(jobStatus(), 0) << "not started beside the delete";

    release();
    ASSERT_TRUE(waitUntil([&] { return !operations().deletion().isRunning(); }, 60000));
    EXPECT_EQ(alerts.texts(), QStringList{DeleteOperation::kQuestionText});
    ASSERT_TRUE(jobEnds(daemon));
    ASSERT_TRUE(untilTheListIsUpdated());
    expectIndexAsTheDrive(big, 3000);  // the job stored the folder again
    EXPECT_EQ(daemon.stop(), 0);
}

// Cleanup Now while a scheduled job runs: what the job stored waits in its memory until its next
// hand-over. After its question the deletion is held with the job's words and the drive keeps every
// item; once the job has ended it goes, and the index lists what the drive holds.
TEST_F(IndexGateInTheWindowTest, CleanupNowWhileAJobRunsIsHeldUntilItEnds)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    ASSERT_TRUE(untilTheListIsUpdated());
    const QString gone = source() + "/docs2/c.txt";
    QFile::remove(gone);  // gone from the computer: Cleanup Now lists it
    DaemonProgram daemon;
    ASSERT_NO_FATAL_FAILURE(holdEngineRuns());
    ASSERT_NO_FATAL_FAILURE(startScheduledJob(daemon));
    ASSERT_TRUE(engineHolds()) << "the job stores its first file";
    qunsetenv("TXRUVO_SCENARIO");
    const QStringList stored = storedFiles(source());
    ASSERT_TRUE(stored.contains(gone));

    ArchiveCleanupController &cleanup = client->backup.cleanup();
    QDialog &list = *client->backup.cleanupWindows().listWindow();
    cleanup.onSync();
    cleanup.continueSync();
    ASSERT_TRUE(waitUntil([&] { return list.isVisible(); }, 60000)) << alerts.texts().join('\n').toStdString();
    ASSERT_EQ(cleanup.candidates(), QStringList{gone});
    const QString question = "Would you like to delete the listed item(s)?";
    alerts.shown.clear();
    alerts.answers = {1};
    cleanup.sync();
    EXPECT_EQ(alerts.texts(), (QStringList{question, QLLocalizedString(IndexGate::kScheduledBackupText)}));
    EXPECT_EQ(storedFiles(source()), stored) << "nothing left the drive";

    release();
    ASSERT_TRUE(jobEnds(daemon));
    ASSERT_TRUE(untilTheListIsUpdated());
    alerts.shown.clear();
    alerts.answers = {1, 0};
    cleanup.sync();
    ASSERT_TRUE(waitUntil([&] { return !list.isVisible(); }, 60000)) << alerts.texts().join('\n').toStdString();
    EXPECT_EQ(alerts.texts().first(), question);
    ASSERT_TRUE(untilTheListIsUpdated());
    expectIndexAsTheDrive(gone, 0);
    expectIndexAsTheDrive(source() + "/docs", 2);
    EXPECT_EQ(daemon.stop(), 0);
}

// What a user does with a folder while a scheduled job stores new files into it: the operation is
// asked as soon as the job has begun, and again at once whenever the gate says to wait. The first
// time it acts, the index holds every file the drive keeps in the folder, whatever moment of the
// job's end (its journals finished, renamed, merged) the question met.
class AFolderUseAskedFromAJobsStartTest;

struct FolderUse
{
    const char *name;
    // Asks once on the folder's row; none while the gate holds it, else what went wrong ("" for nothing).
    std::optional<QString> (*ask)(AFolderUseAskedFromAJobsStartTest &test, const QString &folder);
    int killedAfter;  // files another window's engine has stored when that window is killed
};

void PrintTo(const FolderUse &use, std::ostream *out) { *out << use.name; }

class AFolderUseAskedFromAJobsStartTest : public IndexGateInTheWindowTest, public testing::WithParamInterface<FolderUse>
{
protected:
    static constexpr int kNewFiles = 100;

    // Asks on the folder until the gate lets the question go, and expects it to go without a fault.
    // `asked` counts the questions asked before, and comes back with those this asked.
    void expectGoesUnfaulted(const FolderUse &use, const QString &folder, std::chrono::minutes patience, int &asked)
    {
        std::optional<QString> fault;
        for (QDeadlineTimer deadline(timeBound(std::chrono::milliseconds(patience).count()));
             !fault && !deadline.hasExpired(); ++asked) {
            fault = use.ask(*this, folder);
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(fault) << "still held after " << asked << " questions";
        EXPECT_TRUE(fault->isEmpty()) << fault->toStdString() << " (asked " << asked << " times)";
    }

    // Whether window B's engine holds, once it has stored the files it holds after: as long as B runs,
    // that comes, however long the machine takes to start B and store them.
    bool windowBHolds(QProcess &windowB)
    {
        const auto reached = [&] { return QFileInfo::exists(holdFile + ".reached"); };
        waitUntil([&] { return reached() || windowB.state() == QProcess::NotRunning; }, 240000);
        return reached();
    }

    // The words the gate holds an operation with while a job's rows are still to come.
    static bool heldByTheGate(const QStringList &texts)
    {
        for (const QString *held :
             {&IndexGate::kScheduledBackupText, &IndexGate::kBackupNowText, &IndexGate::kCatchingUpText,
              &IndexGate::kLongCatchingUpText, &IndexGate::kUnlistedFilesText, &IndexGate::kRebuildingText})
            if (texts.contains(QLLocalizedString(*held)))
                return true;
        return false;
    }

    // What differs between two lists of files, for a message: the counts, and a few names on either side.
    static QString difference(const QStringList &found, const QStringList &stored)
    {
        if (found == stored)
            return {};
        const auto only = [](const QStringList &these, const QStringList &others) {
            const QSet<QString> other(others.begin(), others.end());
            QStringList names;
            for (const QString &name : these)
                if (!other.contains(name) && names.size() < 5)
                    names << name;
            return names.join(u", ");
        };
        return QStringLiteral("%1 files where the drive keeps %2 (only listed: %3; only stored: %4)")
            .arg(found.size())
            .arg(stored.size())
            .arg(only(found, stored), only(stored, found));
    }

    static std::optional<QString> folderSize(AFolderUseAskedFromAJobsStartTest &test, const QString &folder)
    {
        test.alerts.shown.clear();
        if (!test.runFromMenu(test.rowOnceIndexed(folder), Action::FolderSize))
            return "no folder size in the menu";
        if (heldByTheGate(test.alerts.texts()))
            return std::nullopt;
        // The window that finds the killed window's Backup Now says once that it did not finish: no answer.
        const auto answers = [&] {
            QStringList texts = test.alerts.texts();
            texts.removeIf([](const QString &text) { return text.startsWith("Your last Backup Now"); });
            return texts;
        };
        if (!waitUntil([&] { return !answers().isEmpty(); }, 60000))
            return "no size was told";
        const QString told = answers().join('\n');
        const qsizetype count = told.section("Contains: ", 1).section(' ', 0, 0).remove(',').toLongLong();
        const qsizetype stored = test.storedFiles(folder).size();
        return count == stored ? QString()
                               : QStringLiteral("told %1 where the drive keeps %2 files").arg(told).arg(stored);
    }

    static std::optional<QString> restore(AFolderUseAskedFromAJobsStartTest &test, const QString &folder)
    {
        test.checkRow(test.rowOnceIndexed(folder));
        test.alerts.shown.clear();
        test.alerts.answers = {1, 0};  // "Yes" to where the items land, "OK" at the end
        test.page().restoreButton()->click();
        if (heldByTheGate(test.alerts.texts()))
            return std::nullopt;
        if (!waitUntil([&] { return !test.restoreTab->restore.isRestoreRunning(); }, 120000))
            return "the restore never ended";
        // A file a killed engine stored whole but whose marker it left empty was not stored yet: the
        // restore says it is not restored, and the next backup stores it again.
        QStringList stored = test.storedFiles(folder);
        const QStringList unstored = test.filesWithEmptyMarkers(folder);
        for (const QString &file : unstored)
            stored.removeOne(file);
        const QString told = test.alerts.texts().value(test.alerts.texts().size() - 1);
        if (unstored.isEmpty() ? !told.startsWith("Restore operation has been completed")
                               : !told.startsWith(QLLocalizedString(RestoreController::kUnfinishedText)
                                                      .arg(stored.size())
                                                      .arg(stored.size() + unstored.size())))
            return "the restore said " + test.alerts.texts().join(" | ");
        QStringList restored;
        for (QDirIterator it(test.target() + folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            restored << it.next().mid(test.target().size());
        restored.sort();
        return difference(restored, stored);
    }

    static std::optional<QString> rename(AFolderUseAskedFromAJobsStartTest &test, const QString &folder)
    {
        const QString renamed = folder + "R";
        if (heldByTheGate(test.renameTo(test.rowOnceIndexed(folder), renamed.section('/', -1))))
            return std::nullopt;
        if (!test.untilTheListIsUpdated())
            return "the list was never updated";
        if (!test.indexedFiles(folder).isEmpty() || !test.storedFiles(folder).isEmpty())
            return "the old name is still listed or stored";
        return difference(test.indexedFiles(renamed), test.storedFiles(renamed));
    }

    static std::optional<QString> remove(AFolderUseAskedFromAJobsStartTest &test, const QString &folder)
    {
        if (heldByTheGate(test.deleteFromMenu(test.rowOnceIndexed(folder))))
            return std::nullopt;
        if (!test.untilTheListIsUpdated())
            return "the list was never updated";
        return difference(test.indexedFiles(folder), {}) + difference(test.storedFiles(folder), {});
    }

    // The folder the use acts on.
    QString useFolder() const { return source() + "/" + QLatin1String(GetParam().name); }

    // The use's folder, listed from the first backup on; restores ask where to go, and go where the
    // test looks.
    void listTheFolder()
    {
        writeText(useFolder() + "/first.txt", "listed");
        ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
        ASSERT_TRUE(untilTheListIsUpdated());
        ASSERT_TRUE(PreferenceFile::update([](MonitorPreferences &all) {
            UserPreferences user = all.user("demo");
            user.setPromptRestoreDestinationPanel(true);
            all.setUser("demo", user);
        }));
    }

public:
    // Each use with the number of files another window's engine stores before that window is killed: a
    // few dozen, a few hundred, within the half of its new files that one of its engine runs is given.
    static constexpr FolderUse kUses[] = {{"FolderSize", &folderSize, 50},
                                          {"Restore", &restore, 400},
                                          {"Rename", &rename, 150},
                                          {"Delete", &remove, 450}};
};

INSTANTIATE_TEST_SUITE_P(EachUse, AFolderUseAskedFromAJobsStartTest,
                         testing::ValuesIn(AFolderUseAskedFromAJobsStartTest::kUses),
                         [](const testing::TestParamInfo<FolderUse> &info) { return std::string(info.param.name); });

TEST_P(AFolderUseAskedFromAJobsStartTest, TheFirstResultThatGoesHoldsEveryFileTheDriveKeeps)
{
    const FolderUse &use = GetParam();
    const QString folder = useFolder();
    ASSERT_NO_FATAL_FAILURE(listTheFolder());
    // The job's engine holds after its first file until the test lets it go: the first question
    // surely meets the job, however long finding the folder's row takes.
    ASSERT_NO_FATAL_FAILURE(holdEngineRuns());
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    for (int i = 0; i < kNewFiles; ++i)
        writeText(QStringLiteral("%1/by the job/%2.txt").arg(folder).arg(i), "new");
    ASSERT_NO_FATAL_FAILURE(addScheduledJob());
    ASSERT_TRUE(engineHolds()) << "the job never stored its first file";
    const std::optional<QString> first = use.ask(*this, folder);
    ASSERT_FALSE(first) << "a question that met the job went: " << first->toStdString();
    release();
    int asked = 1;
    ASSERT_NO_FATAL_FAILURE(expectGoesUnfaulted(use, folder, std::chrono::minutes(3), asked));
    EXPECT_GT(asked - 1, 0) << "no question met a job";
    ASSERT_TRUE(jobEnds(daemon));
    ASSERT_TRUE(untilTheListIsUpdated());
    EXPECT_EQ(daemon.stop(), 0);
}

// A cut computer-folder file names no folder of this computer: a delete and a rename are
// refused with the reason, and the drive and the index keep every file.
TEST_F(IndexGateInTheWindowTest, ACutComputerFolderFileRefusesADeleteAndARenameWithTheReason)
{
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    ASSERT_TRUE(untilTheListIsUpdated());
    const QString docs = source() + "/docs";
    writeText(MultipleComputerFile::path(), "<?xml version=\"1.0\"?><plist><dict><key>demo</key><dict>");

    QString refusal;
    ASSERT_FALSE(ComputerFolder::chosen("demo", &refusal));
    EXPECT_EQ(deleteFromMenu(rowOnceIndexed(docs + "/a.txt")), (QStringList{DeleteOperation::kQuestionText, refusal}));
    EXPECT_EQ(renameTo(rowOnceIndexed(docs), "docsR"), QStringList{refusal});
    expectIndexAsTheDrive(docs, 2);
    EXPECT_TRUE(storedFiles(source() + "/docsR").isEmpty());
}

// A second window of the account (a client in a process of its own, whose role is the test's root):
// logged in as demo, it runs Backup Now of the set as it stands to its end, and ends once its claim is
// given back (its rows are in the drive's journals by then).
class SecondWindowProcess : public LoggedInClientFixture
{
protected:
    void SetUp() override
    {
        if (writerRole().isEmpty())
            LoggedInClientFixture::SetUp();
        else
            TXSupportFileManager::txFileManager().setTarnixUserName("demo");
    }
    void TearDown() override
    {
        client.reset();
        if (writerRole().isEmpty())
            LoggedInClientFixture::TearDown();
    }
};

TEST_F(SecondWindowProcess, BacksUpTheSetToItsEnd)
{
    const QString base = writerRole().isEmpty() ? root() : writerRole();
    ScriptedAlerts alerts;
    client = std::make_unique<ClientWindow>(
        LocalVolumeLayout{base + "/volumes", base + "/startup", "Startup", base + "/startup/home/demo"}, &alerts);
    ASSERT_NO_FATAL_FAILURE(logIn());
    if (writerRole().isEmpty()) {
        writeText(volumes() + "/DataDrive/Documents/one.txt", "one");
        ASSERT_NO_FATAL_FAILURE(check("DataDrive", "Documents"));
    }
    alerts.answers = {1, 0};  // proceed with a drive not on USB; "OK" at the end
    const BackupViewController &backup = client->backup.controller();
    client->backup.page()->backupButton()->click();
    ASSERT_TRUE(waitUntil([&] { return alerts.answers.empty() && !backup.isBackupRunning(); }, 600000))
        << alerts.texts().join(" | ").toStdString();
    EXPECT_TRUE(waitUntil([] { return !ScheduledBackupStatus::isBackupNowRunning("demo"); }, 120000))
        << "the claim is given back once the rows are in the drive's journals";
    std::printf("second window said: %s\n", qPrintable(alerts.texts().join(" | ")));
}

// The writer in another window: window B's Backup Now (SecondWindowProcess) stores 1,000 new files into
// the folder while window A asks. The first question meets B's run (its engine is held after its first
// file), and A asks again at once whenever held: the first result that goes holds every file the drive
// keeps, for B's rows wait in B's memory between its hand-overs, and its claim counts as a writer
// for every window's gate until they lie in the drive's journals.
TEST_P(AFolderUseAskedFromAJobsStartTest,
       BesideAnotherWindowsBackupNowTheFirstResultThatGoesHoldsEveryFileTheDriveKeeps)
{
    constexpr int kWindowFiles = 1000;
    const FolderUse &use = GetParam();
    const QString folder = useFolder();
    ASSERT_NO_FATAL_FAILURE(listTheFolder());
    for (int i = 0; i < kWindowFiles; ++i)
        writeText(QStringLiteral("%1/by window B/%2.txt").arg(folder).arg(i), "new");
    ASSERT_NO_FATAL_FAILURE(holdEngineRuns());
    const std::unique_ptr<QProcess> windowB = startInRole("SecondWindowProcess.BacksUpTheSetToItsEnd", root());
    qunsetenv("TXRUVO_SCENARIO");  // window A's engine runs freely
    ASSERT_TRUE(windowBHolds(*windowB)) << "window B's Backup Now stores its first file: "
                                        << windowB->readAll().toStdString();
    const std::optional<QString> meanwhile = use.ask(*this, folder);
    EXPECT_FALSE(meanwhile.has_value()) << "held while window B's Backup Now runs; it went: "
                                        << meanwhile.value_or(QString()).toStdString();
    release();
    int asked = 1;
    ASSERT_NO_FATAL_FAILURE(expectGoesUnfaulted(use, folder, std::chrono::minutes(5), asked));
    ASSERT_TRUE(windowB->state() == QProcess::NotRunning || windowB->waitForFinished(600000));
    const QString said = QString::fromUtf8(windowB->readAll());
    EXPECT_EQ(windowB->exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains("[  PASSED  ] 1 test")) << said.toStdString();
    ASSERT_TRUE(untilTheListIsUpdated());
}

// Window B's Backup Now of 1,000 new files is killed (SIGKILL; its engine ends with it) while it stores,
// its rows still in its memory: after a few dozen files, and after a few hundred. Window A asks at once,
// and again whenever held: the dead window is found (its note beside the index), the index is rebuilt
// from the drive without a restart, and the first result that goes holds every file the drive keeps;
// A's list then lists every file the drive keeps.
TEST_P(AFolderUseAskedFromAJobsStartTest,
       AfterAnotherWindowsBackupNowIsKilledMidStoreTheFirstResultThatGoesHoldsEveryFileTheDriveKeeps)
{
    constexpr int kWindowFiles = 1000;
    const FolderUse &use = GetParam();
    const QString folder = useFolder();
    ASSERT_NO_FATAL_FAILURE(listTheFolder());
    for (int i = 0; i < kWindowFiles; ++i)
        writeText(QStringLiteral("%1/by window B/%2.txt").arg(folder).arg(i), "new");
    ASSERT_NO_FATAL_FAILURE(holdEngineRuns(use.killedAfter));
    const std::unique_ptr<QProcess> windowB = startInRole("SecondWindowProcess.BacksUpTheSetToItsEnd", root());
    qunsetenv("TXRUVO_SCENARIO");  // window A's engine runs freely
    ASSERT_TRUE(windowBHolds(*windowB)) << "window B's Backup Now stores: " << windowB->readAll().toStdString();
    windowB->kill();
    ASSERT_TRUE(windowB->waitForFinished(60000));
    release();
    int asked = 0;
    ASSERT_NO_FATAL_FAILURE(expectGoesUnfaulted(use, folder, std::chrono::minutes(5), asked));
    ASSERT_TRUE(untilTheListIsUpdated());
    const QStringList stored = storedFiles(source());
    EXPECT_EQ(indexedFiles(source()), stored) << "the list holds what the drive keeps (" << stored.size() << ")";
}

}  // namespace
