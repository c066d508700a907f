#include "ScheduledJobWindowFixture.h"

#include "common/preferences/PreferenceFile.h"

#include <QDir>

// The real daemon killed (SIGKILL) at the worst moments of a scheduled job, with the client's window
// open: what the job stored reached the drive, not the index. Without a restart of either program,
// the client finds the dead writer at its next tick, rebuilds the index from the drive, and the gate
// frees; the index then lists exactly what the drive holds, and a rename and a restore of the job's
// folder act on all of it.
namespace {

struct KillCase
{
    const char *name;
    int newFiles;          // the job's new files
    bool whileItsJournal;  // killed while it writes its journal; else while its engine runs, before any hand-over
};

void PrintTo(const KillCase &c, std::ostream *out) { *out << c.name; }

class DeadWriterInTheWindowTest : public ScheduledJobWindowFixture, public testing::WithParamInterface<KillCase>
{
protected:
    // SIGKILL to the daemon and to the engine it runs, as a crash of the user's session leaves them.
    void killDaemon(DaemonProgram &daemon) { ASSERT_TRUE(daemon.killWithEngine()); }

    QStringList unfinishedJournals() const { return QDir(indexFolder()).entryList({"*.qlt.progress"}, QDir::Files); }

    void expectIndexAsTheDrive(const QString &path, qsizetype atLeast)
    {
        SCOPED_TRACE(path.toStdString());
        const QStringList stored = storedFiles(path);
        EXPECT_GE(stored.size(), atLeast);
        const QStringList indexed = indexedFiles(path);
        EXPECT_EQ(indexed, stored) << indexed.size() << " indexed, " << stored.size() << " stored:\n"
                                   << indexed.join('\n').toStdString() << "\n--\n"
                                   << stored.join('\n').toStdString();
    }
};

TEST_P(DeadWriterInTheWindowTest, TheRunningClientRebuildsTheIndexFromTheDriveAndTheFolderIsActedOnWhole)
{
    const KillCase &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(backUpWithFolders());
    ASSERT_TRUE(untilTheListIsUpdated());
    const QString docs2 = source() + "/docs2";
    for (int i = 0; i < c.newFiles; ++i)
        writeText(QStringLiteral("%1/new/f%2.txt").arg(docs2).arg(i), "by the job");

    DaemonProgram daemon;
    if (c.whileItsJournal) {
        ASSERT_NO_FATAL_FAILURE(startScheduledJob(daemon));
        // The job hands its rows over at its end, into one journal written for a while.
        ASSERT_TRUE(waitUntil([&] { return !unfinishedJournals().isEmpty(); }, 120000)) << daemon.describe();
        ASSERT_NO_FATAL_FAILURE(killDaemon(daemon));
        ASSERT_FALSE(unfinishedJournals().isEmpty()) << "the daemon was killed after its journal was finished";
    } else {
        // The engine answers slowly: the job is killed once it has stored some of the new files.
        ASSERT_TRUE(PropertyList::write(root() + "/scenario.plist", QVariantMap{{"lineDelayMs", 200}}));
        qputenv("TXRUVO_SCENARIO", (root() + "/scenario.plist").toUtf8());
        ASSERT_NO_FATAL_FAILURE(startScheduledJob(daemon));
        EXPECT_TRUE(waitUntil([&] { return storedFiles(docs2 + "/new").size() >= 2; }, 120000));
        ASSERT_NO_FATAL_FAILURE(killDaemon(daemon));
        qunsetenv("TXRUVO_SCENARIO");
        ASSERT_LT(storedFiles(docs2 + "/new").size(), c.newFiles) << "the job was killed before its end";
    }
    ASSERT_GT(storedFiles(docs2).size(), indexedFiles(docs2).size()) << "the drive holds files the index lacks";

    EXPECT_TRUE(untilTheGateFrees()) << readText(QLLocalizedString("DaemonTraceFilePath")).toStdString();
    expectIndexAsTheDrive(docs2, 2);
    expectIndexAsTheDrive(source() + "/docs", 2);

    const QStringList stored = storedFiles(docs2);
    const QString renamed = source() + "/docs2R";
    alerts.shown.clear();
    restoreTab->model->setData(rowOnceIndexed(docs2).siblingAtColumn(RemoteTreeModel::NameColumn), "docs2R",
                               Qt::EditRole);
    ASSERT_TRUE(waitUntil([&] { return !operations().rename().isRunning(); }, 60000));
    EXPECT_EQ(alerts.texts(), QStringList());
    ASSERT_TRUE(untilTheListIsUpdated());
    EXPECT_EQ(storedFiles(docs2), QStringList());
    EXPECT_EQ(indexedFiles(docs2), QStringList());
    expectIndexAsTheDrive(renamed, stored.size());

    // Restored into the test's folder, which the user chooses at each restore.
    ASSERT_TRUE(PreferenceFile::update([](MonitorPreferences &all) {
        UserPreferences user = all.user("demo");
        user.setPromptRestoreDestinationPanel(true);
        all.setUser("demo", user);
    }));
    checkRow(rowOnceIndexed(renamed));
    ASSERT_NO_FATAL_FAILURE(restoreCheckedRowsToTheirEnd());
    QStringList restored;
    for (QDirIterator it(target() + renamed, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        restored << it.next().mid(target().size());
    restored.sort();
    EXPECT_EQ(restored, storedFiles(renamed));
}

INSTANTIATE_TEST_SUITE_P(KilledWhileItsEngineRunsOrWhileItWritesItsJournal, DeadWriterInTheWindowTest,
                         testing::Values(KillCase{"WhileItsEngineRuns", 20, false},
                                         KillCase{"WhileItWritesItsJournal", 1500, true}),
                         [](const testing::TestParamInfo<KillCase> &info) { return std::string(info.param.name); });

}  // namespace
