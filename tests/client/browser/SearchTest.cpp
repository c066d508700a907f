/*
 * Tests the search side of the browser in two layers. The pure rules turn index results into table
 * rows, word the count, delete and date lines, order rows by parent folder and gather checked rows
 * into restore selections. The controller tests then drive SearchController through a fake host, a
 * manually fed search and a view that records what it was told. Each search started gets an id
 * from search.latest(), and its batches, finish and failure are reported under that id, so reports
 * from a replaced search can be told apart and dropped. SetUp hands the controller its view before
 * any search, since every search writes spinner, operation and message to it.
 */
#include "BrowserFakes.h"

#include "client/browser/operations/DeleteRules.h"
#include "client/browser/search/SearchController.h"
#include "client/browser/search/SearchRowRules.h"
#include "client/browser/search/SearchView.h"

#include <gtest/gtest.h>

namespace {

using SearchRowRules::countLine;
using SearchRowRules::displayDate;

// Keeps the paths in row order, so one comparison checks both which rows came through and their
// order.
QStringList pathsOf(const QList<FileSystemNode> &rows)
{
    QStringList paths;
    for (const FileSystemNode &row : rows)
        paths.append(row.path);
    return paths;
}

// Every field but name and size is fixed, so a test can check that these values are carried into
// the row unchanged.
IndexEntry found(const QString &fileName, quint64 size = 10)
{
    IndexEntry entry;
    entry.fileName = fileName;
    entry.fileSize = size;
    entry.fileModificationDate = "2014-05-06 10:11:12 +0000";
    entry.versionInfo = 3;
    entry.folderID = "fid";
    entry.encFilename = "enc";
    entry.mpcName = "/Office";
    return entry;
}

TEST(SearchRowRulesTest, WhichFoundItemsBecomeRowsAndHowTheyRead)
{
    // With hidden items off, the dot-named file, the entry ending in "/" and the .txxlist entry
    // drop out, while a dot folder does not hide the file beneath it. With hidden items on, only
    // "/a/.hidden" comes back.
    const IndexEntries results = {found("/a/visible.txt", 512),
                                  found("/a/.hidden", 2048),
                                  found("/a/sub/", 0),
                                  found("/a/db/list.txxlist"),
                                  found("/.dot/inside.txt", 3 * 1048576),
                                  found("/big.iso", 5ull * 1073741824)};
    EXPECT_EQ(pathsOf(SearchRowRules::rowsFromResults(results, false)),
              (QStringList{"/a/visible.txt", "/.dot/inside.txt", "/big.iso"}));
    const QList<FileSystemNode> rows = SearchRowRules::rowsFromResults(results, true);
    ASSERT_EQ(pathsOf(rows), (QStringList{"/a/visible.txt", "/a/.hidden", "/.dot/inside.txt", "/big.iso"}));
    // 512 stays in bytes, 2048 = 2 x 1024 reads "2.00 KB", 3 x 1048576 reads "3.00 MB" and 5 x
    // 1073741824 reads "5.00 GB". The 5ull keeps that last product in 64 bits, since 5 x 2^30 does
    // not fit a 32-bit int.
    EXPECT_EQ(rows[0].size, "512 B");
    EXPECT_EQ(rows[1].size, "2.00 KB");
    EXPECT_EQ(rows[2].size, "3.00 MB");
    EXPECT_EQ(rows[3].size, "5.00 GB");
    // The name is the last path part, the version is the number 3 as text, and a new row starts
    // unchecked.
    EXPECT_EQ(rows[0].name, "visible.txt");
    EXPECT_EQ(rows[0].version, "3");
    EXPECT_TRUE(rows[0].isAFile);
    EXPECT_EQ(rows[0].folderID, "fid");
    EXPECT_EQ(rows[0].encFileName, "enc");
    EXPECT_EQ(rows[0].mpcName, "/Office");
    EXPECT_EQ(rows[0].checkState, FileSystemNode::CheckState::Off);
}

TEST(SearchRowRulesTest, ResultLinesAndDates)
{
    // A count of zero gives a sentence of its own rather than "0 items found".
    EXPECT_EQ(countLine(0), "Items not found");
    EXPECT_EQ(countLine(1), "1 item found");
    EXPECT_EQ(countLine(2), "2 items found");
    // The end line names what the user chose that went: files alone, or folders and the items in them.
    const DeleteRules::DeleteRun run = DeleteRules::runOf({{"F", true}, {"G", true}, {"a.txt", false}});
    // A thousand paths inside F make the item count large enough to show the thousands separator
    // in "1,000".
    QStringList inF;
    for (int i = 0; i < 1000; ++i)
        inF << QStringLiteral("F/%1").arg(i);
    // The first list of the second argument holds the chosen names that went; the third argument
    // holds every path that was removed.
    EXPECT_EQ(DeleteRules::deletedLine(run, {{"a.txt"}, {}}, {"a.txt"}), "1 item deleted");
    // F/1 and F/2 sit inside F, but F is not among the names that went, so no folder is counted
    // and all three count as items.
    EXPECT_EQ(DeleteRules::deletedLine(run, {{"F/1", "F/2", "a.txt"}, {}}, {"F/1", "F/2", "a.txt"}), "3 items deleted")
        << "a folder not gone as a whole is no folder deleted";
    // F went as a whole, so it counts as one folder, and its 1,000 paths from the third argument
    // count as items.
    EXPECT_EQ(DeleteRules::deletedLine(run, {{"F"}, {}}, inF), "1 folder, 1,000 items deleted");
    // Two folders went whole; the items are 1,000 + "G/x" + "a.txt" = 1,002, so a chosen file adds
    // to the items, not to the folders.
    EXPECT_EQ(DeleteRules::deletedLine(run, {{"F", "G", "a.txt"}, {}}, inF + QStringList{"G/x", "a.txt"}),
              "2 folders, 1,002 items deleted");
    EXPECT_EQ(DeleteRules::deletedLine(run, {}, {}), "");
    // Both accepted date forms come out as month/day/year and time; the second form keeps its
    // space-padded day as "/ 5/". A truncated input gives an empty string.
    EXPECT_EQ(displayDate("2013-04-05 06:07:08 +0000"), "04/05/2013 06:07:08");
    EXPECT_EQ(displayDate("Fri Apr  5 06:07:08 2013"), "04/ 5/2013 06:07:08");
    EXPECT_EQ(displayDate("2013-04-05 +"), "");
    EXPECT_EQ(displayDate("Fri Apr  5"), "");
    EXPECT_EQ(displayDate(""), "");
}

TEST(SearchRowRulesTest, TheFinishedSearchGroupsRowsByFolderInPlainPathOrder)
{
    // "/B" comes before "/a" because 'B' sorts below 'a' in plain character order. "/a/x/9.txt"
    // follows both "/a" rows because its parent "/a/x" sorts after "/a".
    QList<FileSystemNode> rows = {searchRow("/b/2.txt"), searchRow("/a/x/9.txt"), searchRow("/b/1.txt"),
                                  searchRow("/a/3.txt"), searchRow("/B/0.txt"),   searchRow("/a/1.txt")};
    SearchRowRules::sortByParentFolder(rows);
    // Upper case first (plain comparison), a folder's rows in their arrival order.
    EXPECT_EQ(pathsOf(rows), (QStringList{"/B/0.txt", "/a/3.txt", "/a/1.txt", "/a/x/9.txt", "/b/2.txt", "/b/1.txt"}));
    // Gives zero for a shared parent folder and a negative value when this row's parent sorts
    // first.
    EXPECT_EQ(searchRow("/a/3.txt").compareParentFolderPath(searchRow("/a/1.txt")), 0);
    EXPECT_LT(searchRow("/a/3.txt").compareParentFolderPath(searchRow("/b/1.txt")), 0);
}

TEST(SearchRowRulesTest, TheVersionsEntryAndTheCheckedRowsInTableOrder)
{
    // True only with the flag set and a version text that reads as a number above 1; "x" counts as
    // no versions.
    EXPECT_TRUE(SearchRowRules::versionsEnabled(true, "2"));
    EXPECT_FALSE(SearchRowRules::versionsEnabled(true, "1"));
    EXPECT_FALSE(SearchRowRules::versionsEnabled(false, "5"));
    EXPECT_FALSE(SearchRowRules::versionsEnabled(true, "x"));

    // Rows 0 to 3 are checked and row 4 stays unchecked, so the selection must leave skip.txt out.
    QList<FileSystemNode> rows = {searchRow("/O/a/x.txt"), searchRow("/O/a/y.txt"), searchRow("/O/b/z.txt"),
                                  searchRow("/O/a/w.txt"), searchRow("/O/c/skip.txt")};
    for (int row : {0, 1, 2, 3})
        rows[row].checkState = FileSystemNode::CheckState::On;
    // The rows are walked in table order, and a new set starts whenever the parent folder changes.
    // contents drops the leading slash and indexPathsOfFiles restores it.
    const RestoreRules::Selection selection = SearchRowRules::checkedSelection(rows);
    // One folder split by another makes two sets, as the table shows them.
    EXPECT_EQ(selection.fileSets, (QList<QPair<QString, QStringList>>{
                                      {"O/a", {"x.txt", "y.txt"}}, {"O/b", {"z.txt"}}, {"O/a", {"w.txt"}}}));
    EXPECT_EQ(selection.contents, (QStringList{"O/a/x.txt", "O/a/y.txt", "O/b/z.txt", "O/a/w.txt"}));
    EXPECT_EQ(selection.indexPathsOfFiles(), (QStringList{"/O/a/x.txt", "/O/a/y.txt", "/O/b/z.txt", "/O/a/w.txt"}));
    EXPECT_TRUE(SearchRowRules::checkedSelection({searchRow("/O/a/x.txt")}).contents.isEmpty());
    // rowSelection builds a selection from the one row given, even though that row is unchecked.
    EXPECT_EQ(SearchRowRules::rowSelection(rows[4]).indexPathsOfFiles(), QStringList{"/O/c/skip.txt"});
}

// Keeps only the latest value each view call received, which is what the tests read back.
class RecordingSearchView : public SearchView
{
public:
    void setSpinnerRunning(bool on) override { animating = on; }
    void setOperationName(const QString &text) override { operation = text; }
    void displayMessage(const QString &text) override { message = text; }
    void setVersionColumnHidden(bool hidden) override { versionColumnHidden = hidden; }

    bool animating = false;
    QString operation;
    QString message;
    bool versionColumnHidden = false;
};

class SearchControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.account.setRuvoUser(true);
        controller.setView(&view);
    }

    // Paths of the controller's current result rows, in table order.
    QStringList rows() const { return pathsOf(controller.results().rows()); }

    FakeBrowserHost host;
    ManualKeySearch search;
    RecordingSearchView view;
    // Declared after host and search, so both are built before the controller that takes them and
    // are destroyed after it.
    SearchController controller{host, search};
};

TEST_F(SearchControllerTest, RowsComeInBatchesAndTheFinishedSearchSortsThem)
{
    controller.searchforPath("", "");
    EXPECT_TRUE(search.started.isEmpty()) << "an empty key starts nothing";
    // With backupMode off, the next search hides the version column.
    host.backupMode = false;
    controller.searchforPath("re*rt", "");
    EXPECT_TRUE(view.versionColumnHidden);
    ASSERT_EQ(search.started.size(), 1);
    EXPECT_EQ(search.started[0].key, "re*rt");
    EXPECT_TRUE(view.animating);
    EXPECT_EQ(view.operation, "Searching...");

    const quint64 first = search.latest();
    // Each batch is appended in arrival order and the count line is updated; the rows are sorted
    // only once the search finishes.
    search.rows(first, {searchRow("/b/report.txt")});
    EXPECT_EQ(view.message, "1 item found");
    search.rows(first, {searchRow("/a/resort.txt")});
    EXPECT_EQ(view.message, "2 items found");
    EXPECT_EQ(rows(), (QStringList{"/b/report.txt", "/a/resort.txt"}));
    search.finish(first);
    EXPECT_EQ(rows(), (QStringList{"/a/resort.txt", "/b/report.txt"}));
    EXPECT_FALSE(view.animating);
    EXPECT_EQ(view.operation, "");
    EXPECT_FALSE(controller.isSearching());

    // Toggling flips the row's check state; an index past the last row is ignored.
    controller.toggleCheckBoxState(1);
    controller.toggleCheckBoxState(7);  // no such row: nothing changes
    EXPECT_EQ(controller.results().at(1).checkState, FileSystemNode::CheckState::On);
    controller.toggleCheckBoxState(1);
    EXPECT_EQ(controller.results().at(1).checkState, FileSystemNode::CheckState::Off);

    // An empty batch followed by finish leaves an empty table and the not-found line.
    controller.searchforPath("ghost", "");
    search.rows(search.latest(), {});
    search.finish(search.latest());
    EXPECT_EQ(view.message, "Items not found");
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(SearchControllerTest, ANewSearchReplacesTheRunningOneAndItsLateReportsAreDropped)
{
    controller.searchforPath("old", "");
    const quint64 old = search.latest();
    search.rows(old, {searchRow("/x/old-1.txt")});
    // Checks the old search's row, so the test can show that the check does not carry over.
    controller.toggleCheckBoxState(0);

    // The new search clears the table before any of its rows arrive.
    controller.searchforPath("new", "");
    const quint64 current = search.latest();
    ASSERT_NE(current, old);
    EXPECT_TRUE(rows().isEmpty()) << "the new search starts from an empty table";
    // What the replaced search had on its way arrives after the new one started.
    search.rows(old, {searchRow("/x/old-2.txt")});
    // Both the late rows and the finish carry the old id and are ignored, so the spinner keeps
    // running.
    search.finish(old);
    EXPECT_TRUE(view.animating) << "the old finish does not end the new search";
    search.rows(current, {searchRow("/y/new.txt")});
    search.finish(current);
    EXPECT_EQ(rows(), QStringList{"/y/new.txt"});
    EXPECT_EQ(controller.results().at(0).checkState, FileSystemNode::CheckState::Off);
    EXPECT_EQ(view.message, "1 item found");

    // Back to the Restore page mid-search: the search is cancelled and nothing more shows.
    QStringList requests;
    QObject::connect(&controller, &SearchController::remoteViewRequested, [&] { requests.append("restore page"); });
    controller.searchforPath("third", "");
    // Cancels the running search once, stops the spinner and emits remoteViewRequested; rows the
    // search reports afterwards are dropped.
    controller.DisplayRemoteView();
    EXPECT_EQ(search.cancels, 1);
    EXPECT_FALSE(view.animating);
    search.rows(search.latest(), {searchRow("/z/late.txt")});
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(requests, QStringList{"restore page"});
}

// Every account with an index is searched; only a storage-server account has versions to show.
TEST_F(SearchControllerTest, EveryKindOfAccountSearchesItsIndexAndOnlyAStorageServerOneHasVersions)
{
    for (const bool storageServer : {true, false}) {
        SCOPED_TRACE(storageServer ? "storage-server account" : "ordinary account");
        host.account.setRuvoUser(storageServer);
        // Counted before the call, so the assertion proves exactly one new search per account
        // kind.
        const qsizetype started = search.started.size();
        controller.searchforPath("report", "");
        ASSERT_EQ(search.started.size(), started + 1) << "the account's index is searched";
        // The row carries version "3", so whether Versions is offered depends only on the account
        // kind.
        search.rows(search.latest(), {searchRow("/a/report.txt", "3")});
        search.finish(search.latest());
        EXPECT_EQ(rows(), QStringList{"/a/report.txt"});
        EXPECT_EQ(view.message, "1 item found");
        using Item = SearchController::MenuItem;
        EXPECT_EQ(controller.validateMenuItem(Item::Versions, 0), storageServer);
        EXPECT_TRUE(controller.validateMenuItem(Item::Share, 0));
        // Restore with row -1 and Delete with row 1, past the one result, are both refused.
        EXPECT_FALSE(controller.validateMenuItem(Item::Restore, -1));
        EXPECT_FALSE(controller.validateMenuItem(Item::Delete, 1));
    }
}

// An index that cannot be searched is named on the result line, never shown as "Items not found".
TEST_F(SearchControllerTest, AFailedSearchSaysWhyAndKeepsTheRowsItFound)
{
    controller.searchforPath("report", "");
    search.rows(search.latest(), {searchRow("/a/report.txt")});
    // The failure reason is appended to a fixed prefix, the rows already found stay in the table
    // and the search is marked as over.
    search.fail(search.latest(), "the index cannot be read");
    EXPECT_EQ(view.message, "The search could not be completed: the index cannot be read");
    EXPECT_EQ(rows(), QStringList{"/a/report.txt"});
    EXPECT_FALSE(view.animating);
    EXPECT_FALSE(controller.isSearching());
}

}  // namespace
