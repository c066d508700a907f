/*
 * Exercises the search controller through a delegate that logs each callback and gathers the rows
 * it is handed. The fixture merges a journal of four inserted files into the index and builds a
 * controller wired to that recorder; tests needing other timings or delegates build their own.
 * Each test starts a search, waits for a count of log entries, then spins the event loop briefly
 * so that a late or extra callback would show in the full entry list it compares. In the expected
 * lists, "(main)" marks callbacks told on the main thread.
 */
#include "engine/controllers/ControllerTestSupport.h"

#include "engine/controllers/ControllerTexts.h"
#include "engine/controllers/RuvoSearchController.h"
#include "engine/controllers/RuvoSearchControllerDelegateProtocol.h"

#include <QSet>

#include <functional>
#include <memory>

namespace {

class SearchRecorder : public RuvoSearchControllerDelegateProtocol
{
public:
    // A search counts as running from the moment its start is told.
    void searchDidStart(RuvoSearchController *search) override
    {
        // Records whether the controller already counts as running when its start is told; "start,
        // not running" in a log would mean isRunning turned true only after this callback.
        log.add(search->isRunning() ? QStringLiteral("start") : QStringLiteral("start, not running"));
    }
    void searchDidReceiveData(const IndexEntries &received, RuvoSearchController *search) override
    {
        {
            QMutexLocker lock(&mLock);
            // Rows arrive on the worker thread while field() and received() read them from the
            // test's thread, so every access to rows takes mLock.
            rows += received;
        }
        log.add(QStringLiteral("data %1").arg(received.size()));
        // The hooks let a test act from inside a callback on the worker thread, such as cancelling
        // during the first batch or starting the next search from a finish.
        if (onData)
            onData(search);
    }
    void searchDidFinishSuccessfully(RuvoSearchController *search) override
    {
        log.add("finish");
        if (onFinish)
            onFinish(search);
    }
    void searchDidFailWithError(const QString &error, RuvoSearchController *) override { log.add("fail: " + error); }
    void searchDidCancel(RuvoSearchController *) override { log.add("cancel"); }

    // One field of every row received, sorted.
    QStringList field(QString IndexEntry::*member) const
    {
        QMutexLocker lock(&mLock);
        QStringList values;
        // Sorting makes the comparison independent of the order the worker delivered the rows in.
        for (const IndexEntry &row : rows)
            values << row.*member;
        values.sort();
        return values;
    }

    // Every row received, in order.
    IndexEntries received() const
    {
        QMutexLocker lock(&mLock);
        return rows;
    }

    CallbackLog log;
    std::function<void(RuvoSearchController *)> onData;
    std::function<void(RuvoSearchController *)> onFinish;

private:
    // Mutable so the const readers can lock it.
    mutable QMutex mLock;
    IndexEntries rows;
};

class SearchControllerTest : public IndexReaderFixture
{
protected:
    void SetUp() override
    {
        IndexReaderFixture::SetUp();
        QList<JournalRow> rows;
        // The last field is the base name, which the folder and path searches report as
        // encFilename: "/Office/Users/ann/sub/b.txt" gives "b", "photo.jpg" gives "photo".
        for (const QString path : {"/Office/Users/ann/a.txt", "/Office/Users/ann/photo.jpg",
                                   "/Office/Users/ann/sub/b.txt", "/Office/Users/bob/c.doc"})
            rows.append({path, "INSERT", 100, 1, QFileInfo(path).completeBaseName()});
        writeJournal(rows);
        // The merge must succeed before any controller reads, or the index would hold none of
        // these rows.
        ASSERT_TRUE(mergeJournals());
        search = std::make_unique<RuvoSearchController>(timings());
        search->setUser(account());
        search->setDelegate(&recorder);
    }

    SearchRecorder recorder;
    std::unique_ptr<RuvoSearchController> search;
};

TEST_F(SearchControllerTest, EachKindOfSearchReportsItsRowsFromTheWorkerThread)
{
    struct Case
    {
        const char *name;
        std::function<void(RuvoSearchController &)> start;
        // Key searches are checked by full path in fileName; folder and path searches are checked
        // by base name in encFilename.
        QString IndexEntry::*field;
        QStringList found;
    };
    const Case cases[] = {
        {"asterisk in the key",
         [](RuvoSearchController &s) {
             // The key becomes "%.txt", matching a.txt and sub/b.txt but neither photo.jpg nor
             // c.doc.
             s.setSearchKey("*.txt");
             s.startSearch();
         },
         &IndexEntry::fileName,
         {"/Office/Users/ann/a.txt", "/Office/Users/ann/sub/b.txt"}},
        {"key below a root",
         [](RuvoSearchController &s) {
             s.setPathRoot("/Office/Users/ann");
             s.setSearchKey("p*o");
             s.startSearch();
         },
         &IndexEntry::fileName,
         {"/Office/Users/ann/photo.jpg"}},
        {"no match",
         [](RuvoSearchController &s) {
             s.setSearchKey("ghost");
             s.startSearch();
         },
         &IndexEntry::fileName,
         {}},
        {"inside a folder",
         [](RuvoSearchController &s) {
             s.setPathRoot("/Office/Users/ann");
             // The expected rows include sub/b.txt, so a folder search also returns rows nested
             // below the folder.
             s.setOpType(RuvoSearchController::InsideFolder);
             s.startSearch();
         },
         &IndexEntry::encFilename,
         {"a", "b", "photo"}},
        {"one path",
         [](RuvoSearchController &s) {
             // The path is given without its leading slash and still finds a.txt.
             s.setPathRoot("Office/Users/ann/a.txt");
             s.setOpType(RuvoSearchController::ForPath);
             s.startSearch();
         },
         &IndexEntry::encFilename,
         {"a"}},
        {"named files of a folder",
         [](RuvoSearchController &s) {
             s.setOpType(RuvoSearchController::ForPath);
             // "a.txt" is asked for twice and "ghost.txt" is not indexed, yet only two rows come
             // back: one per matching name.
             s.startSearchForFiles({{"Office/Users/ann", QStringList{"a.txt", "photo.jpg", "a.txt", "ghost.txt"}}});
         },
         &IndexEntry::encFilename,
         {"a", "photo"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own recorder and controller so logs and file lists from earlier cases
        // cannot mix in.
        SearchRecorder caseRecorder;
        RuvoSearchController caseSearch(timings());
        caseSearch.setUser(account());
        caseSearch.setDelegate(&caseRecorder);
        // The result may come at once on the worker thread: what is promised is the
        // start told on this thread before any row, and the end after the last.
        c.start(caseSearch);
        // Three entries are expected even for no match: the search still reports "data 0" before
        // finishing.
        ASSERT_TRUE(caseRecorder.log.waitFor(3));
        spinFor(50);
        EXPECT_EQ(caseRecorder.log.entries(),
                  QStringList({"start (main)", QStringLiteral("data %1").arg(c.found.size()), "finish"}));
        EXPECT_EQ(caseRecorder.field(c.field), c.found);
        EXPECT_FALSE(caseSearch.isRunning());
        EXPECT_EQ(caseSearch.fileList().size(), c.found.size());
    }
}

TEST(SearchKeyTest, TheKeyKeepsEveryAsteriskAsAPercentSign)
{
    RuvoSearchController search;
    search.setSearchKey("*a**b*");
    // Each asterisk becomes one percent sign, so "**" gives "%%"; a key without asterisks is kept
    // unchanged.
    EXPECT_EQ(search.searchKey(), "%a%%b%");
    search.setSearchKey("plain");
    EXPECT_EQ(search.searchKey(), "plain");
}

TEST_F(SearchControllerTest, ASearchStartedFromItsOwnFinishRunsAndTheRowsAccumulate)
{
    // As the restore and the delete walk their folders: the next one is
    // searched from the finish of the one before, on the worker thread.
    QStringList folders{"/Office/Users/bob"};
    // The finish is told on the worker thread, so the search started here is told as a plain
    // "start"; once folders is empty the second finish starts nothing.
    recorder.onFinish = [&folders](RuvoSearchController *s) {
        if (folders.isEmpty())
            return;
        s->setPathRoot(folders.takeFirst());
        s->startSearch();
    };
    search->setPathRoot("/Office/Users/ann");
    search->setOpType(RuvoSearchController::InsideFolder);
    search->startSearch();
    ASSERT_TRUE(recorder.log.waitFor(6));
    spinFor(50);
    EXPECT_EQ(recorder.log.entries(), QStringList({"start (main)", "data 3", "finish", "start", "data 1", "finish"}));
    // The file list keeps the rows of both runs: 3 from ann and 1 from bob.
    EXPECT_EQ(search->fileList().size(), 4);
}

TEST_F(SearchControllerTest, ACancelledSearchReportsOnlyItsCancelAndARestartedOneOnlyItsOwnEnd)
{
    // Opening the index waits, so the cancel comes first.
    search = std::make_unique<RuvoSearchController>(timings(std::chrono::milliseconds(200)));
    search->setUser(account());
    search->setDelegate(&recorder);
    search->setSearchKey("a");
    search->startSearch();
    search->cancelSearch();
    // The controller stops counting as running at once, before its cancel is told.
    EXPECT_FALSE(search->isRunning());
    ASSERT_TRUE(recorder.log.waitFor(2));
    spinFor(100);
    EXPECT_EQ(recorder.log.entries(), QStringList({"start (main)", "cancel"}));
    EXPECT_TRUE(search->fileList().isEmpty());

    // Cancelled and started again: the first run reports nothing more.
    SearchRecorder second;
    search->setDelegate(&second);
    search->startSearch();
    // The cancelled run is told only by its start; the log then shows the restarted run's start,
    // data and finish, with no cancel of its own.
    search->cancelSearch();
    search->setSearchKey("c.doc");
    search->startSearch();
    ASSERT_TRUE(second.log.waitFor(4));
    spinFor(300);
    EXPECT_EQ(second.log.entries(), QStringList({"start (main)", "start (main)", "data 1", "finish"}));
    EXPECT_EQ(second.field(&IndexEntry::fileName), QStringList{"/Office/Users/bob/c.doc"});
}

TEST_F(SearchControllerTest, ASearchThatCannotReadTheIndexFailsOnceWithItsReason)
{
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        QString failure;
    };
    // Conditions pile up, so the last case still has a spoiled index and no drive, and its reason
    // shows that the missing account is reported in their place.
    const Case cases[] = {
        // Each case adds to the one before.
        {"an index that is no database", [this] { spoilIndex(); }, "unable to open database"},
        {"no drive chosen",
         [] {
             bool changed = false;
             // Clearing the destination drive leaves no index to open; whether it changed is not
             // checked.
             TXSupportFileManager::txFileManager().setDestinationDrive(QString(), &changed);
         },
         "unable to open database"},
        {"sync mode without a sync account", [this] { enterSyncModeWithoutSyncUser(); }, ControllerTexts::kNoIndexUser},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        SearchRecorder caseRecorder;
        RuvoSearchController caseSearch(timings());
        caseSearch.setUser(account());
        caseSearch.setDelegate(&caseRecorder);
        caseSearch.startSearch();
        ASSERT_TRUE(caseRecorder.log.waitFor(2));
        spinFor(100);
        // Exactly one failure after the start: a second report would appear within the spin.
        EXPECT_EQ(caseRecorder.log.entries(), QStringList({"start (main)", "fail: " + c.failure}));
        EXPECT_FALSE(caseSearch.isRunning());
    }
}

TEST_F(SearchControllerTest, AControllerDestroyedWhileItsQueryRunsTellsNothingMore)
{
    search = std::make_unique<RuvoSearchController>(timings(std::chrono::milliseconds(200)));
    search->setUser(account());
    search->setDelegate(&recorder);
    search->setSearchKey("a");
    search->startSearch();
    // The 500 ms spin outlasts the 200 ms hold on opening, so any callback from the destroyed
    // controller's query would be logged.
    search.reset();
    spinFor(500);
    EXPECT_EQ(recorder.log.entries(), QStringList{"start (main)"});
}

TEST_F(SearchControllerTest, AKeySearchHandsOverItsRowsAsTheyComeAndACancelStopsIt)
{
    QStringList paths;
    // Only these 620 paths contain "many"; the batches expected below add up to them: 100 + 400 +
    // 120.
    for (int file = 0; file < 620; ++file)
        paths << QStringLiteral("/Office/Users/ann/many/m%1.txt").arg(file);
    addFiles(paths);
    search->setSearchKey("many");
    search->startSearch();
    ASSERT_TRUE(recorder.log.waitFor(5));
    spinFor(50);
    EXPECT_EQ(recorder.log.entries(), QStringList({"start (main)", "data 100", "data 400", "data 120", "finish"}));
    EXPECT_EQ(search->fileList(), recorder.received());
    const QStringList names = recorder.field(&IndexEntry::fileName);
    // 620 distinct names show no row was handed over twice across the batches.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 620);

    // Cancelled while its first rows are handed over: it stops at its next batch.
    SearchRecorder cancelled;
    // The cancel is called from the worker thread while the first batch is being handed over.
    cancelled.onData = [](RuvoSearchController *s) { s->cancelSearch(); };
    search->setDelegate(&cancelled);
    search->startSearch();
    ASSERT_TRUE(cancelled.log.waitFor(3));
    spinFor(100);
    EXPECT_EQ(cancelled.log.entries(), QStringList({"start (main)", "data 100", "cancel"}));
    // Restarting kept the earlier 620 rows in the file list and added the cancelled run's first
    // 100, giving 720.
    EXPECT_EQ(search->fileList().size(), 620 + 100);
}

}  // namespace
