/*
 * Checks that the index treats names that differ only in letter case as separate items in
 * listings, lookups, sizes, merged deletions, renames and journals. The key search still folds
 * ASCII case. The fixture fills the index with five files whose folders or names are case twins,
 * then opens a TXDatabaseWrapper in listing mode with a RecordingDelegate that collects each
 * query's report. A last case swaps in a stored index of the earlier case-folding format. It
 * follows that index through refusal to read or merge, a rebuild by ReindexBuilder, and a
 * successful reopen.
 */
#include "IndexFixture.h"

#include "index/IndexHealth.h"
#include "index/IndexSchema.h"
#include "index/journals/JournalFiles.h"
#include "index/journals/JournalMergeLock.h"
#include "index/rebuild/ReindexBuilder.h"
#include "support/QtPrinters.h"

#include <QFile>

#include <functional>

// On this platform "docs" and "Docs", "case.txt" and "Case.txt" are different
// items: the index keeps them apart wherever it compares names.
namespace {

class ExactNamesTest : public IndexFixture
{
protected:
    void SetUp() override
    {
        IndexFixture::SetUp();
        // addFiles writes and merges one journal of the five paths, asserting that the merge
        // succeeded, before the wrapper opens the index.
        addFiles({"/Office/docs/a.txt", "/Office/docs2/c.txt", "/Office/Docs/upper.txt", "/Office/case.txt",
                  "/Office/Case.txt"});
        wrapper.setDelegate(&delegate);
        ASSERT_TRUE(wrapper.initializeDatabaseAtPath(folder(), kUser, TXDatabaseWrapper::kListingMode));
    }

    // The sorted names of the entries a query reports.
    QStringList names(const std::function<void()> &query)
    {
        // A fresh delegate for each query means the result holds only that query's entries. Any
        // error fails the expectation with the joined messages, and sorting makes the report's
        // order irrelevant.
        delegate = RecordingDelegate();
        query();
        EXPECT_TRUE(delegate.errors.isEmpty()) << delegate.errors.join('\n').toStdString();
        QStringList found = delegate.names();
        found.sort();
        return found;
    }

    TXDatabaseWrapper wrapper{kShortTimings};
    RecordingDelegate delegate;
};

TEST_F(ExactNamesTest, ListingLookupsAndSizesTellNamesApartByLetterCase)
{
    // Folders come back as full paths ending in a slash and files as bare names, so the three
    // folders and two files are all distinct.
    EXPECT_EQ(names([&] { wrapper.fetchChildrenForPath("Office"); }),
              QStringList({"/Office/Docs/", "/Office/docs/", "/Office/docs2/", "Case.txt", "case.txt"}));
    EXPECT_EQ(names([&] { wrapper.fetchChildrenForPath("Office/docs"); }), QStringList{"a.txt"});
    EXPECT_EQ(names([&] { wrapper.fetchChildrenForPath("Office/Docs"); }), QStringList{"upper.txt"});
    // The version pane's and the delete's lookups.
    EXPECT_EQ(names([&] { wrapper.searchEncryptedNameForPath("Office/Case.txt"); }), QStringList{"/Office/Case.txt"});
    EXPECT_EQ(names([&] {
                  wrapper.searchEncryptedNameForPaths({{"Office", QStringList{"case.txt"}}});
              }),
              QStringList{"/Office/case.txt"});
    EXPECT_EQ(names([&] { wrapper.searchEncryptedNameInsidePath("/Office/docs"); }), QStringList{"/Office/docs/a.txt"});
    EXPECT_EQ(names([&] { wrapper.searchEncryptedNameInsidePaths({"Office/Docs"}); }),
              QStringList{"/Office/Docs/upper.txt"});
    // Gives the files and then the folder itself with its slash. It does not include Docs or
    // docs2, which only share a prefix with docs.
    EXPECT_EQ(wrapper.getAllFilesInside("/Office/docs"), QStringList({"/Office/docs/a.txt", "/Office/docs/"}));
    EXPECT_EQ(wrapper.doesFileExistOnPortable("/Office/CASE.TXT"), false);
    EXPECT_EQ(wrapper.doesFileExistOnPortable("/Office/Case.txt"), true);

    delegate = RecordingDelegate();
    wrapper.getProperties("/Office/docs");
    // One file: upper.txt under Docs is not counted for docs.
    EXPECT_EQ(delegate.record().value("FileCount"), "1");

    // The key search may find more: it still folds the letter case of ASCII.
    EXPECT_EQ(names([&] {
                  // An empty PathRootForSearch searches the whole index.
                  wrapper.searchForKeyInsidePath({{"SearchKey", "CASE"}, {"PathRootForSearch", ""}});
              }),
              QStringList({"/Office/Case.txt", "/Office/case.txt"}));
    EXPECT_EQ(names([&] {
                  // Only a.txt is found, not docs2/c.txt or Docs/upper.txt, so the root matches
                  // one folder exactly.
                  wrapper.searchForKeyInsidePath({{"SearchKey", "txt"}, {"PathRootForSearch", "/Office/docs"}});
              }),
              QStringList{"/Office/docs/a.txt"});
}

TEST_F(ExactNamesTest, MergedDeletionsAndRenamesTouchOnlyTheNamedItem)
{
    // Deleting "/Office/docs/" removes a.txt but keeps docs2 and Docs. Deleting case.txt keeps
    // Case.txt. Each row is the quoted folder name followed by the quoted file name.
    writeJournal({{"/Office/docs/", "DELETE"}, {"/Office/case.txt", "DELETE"}});
    ASSERT_TRUE(mergeJournals());
    QStringList files = fileRows();
    files.sort();
    EXPECT_EQ(files, QStringList({"'/Office/''Case.txt'", "'/Office/Docs/''upper.txt'", "'/Office/docs2/''c.txt'"}));

    // A folder moves into its letter-case twin: not into itself.
    writeJournal({{"/Office/docs/a.txt"}});
    ASSERT_TRUE(mergeJournals());
    wrapper.renameFolder({{"OriginalPath", "/Office/docs"}, {"RenamedPath", "/Office/Docs/inner"}});
    EXPECT_EQ(delegate.record().value("Status"), "Success");
    // A rename that changes only the letter case of the file's name.
    wrapper.renameFile({{"OriginalPath", "/Office/Case.txt"}, {"RenamedPath", "/Office/Upper.txt"}});
    files = fileRows();
    files.sort();
    EXPECT_EQ(files, QStringList({"'/Office/''Upper.txt'", "'/Office/Docs/''upper.txt'", "'/Office/Docs/inner/''a.txt'",
                                  "'/Office/docs2/''c.txt'"}));
}

TEST_F(ExactNamesTest, AJournalKeepsBothRowsOfPathsThatDifferOnlyInLetterCase)
{
    writeJournal(
        {{"/Office/new/x.txt", "INSERT", 1}, {"/Office/NEW/x.txt", "INSERT", 2}, {"/Office/new/X.txt", "INSERT", 3}});
    ASSERT_TRUE(mergeJournals());
    // Office/new holds x.txt and X.txt; Office/NEW holds only its x.txt.
    EXPECT_EQ(names([&] { wrapper.fetchChildrenForPath("Office/new"); }), QStringList({"X.txt", "x.txt"}));
    EXPECT_EQ(names([&] { wrapper.fetchChildrenForPath("Office/NEW"); }), QStringList{"x.txt"});
}

// An index of the earlier format folds letter case in every comparison and
// holds one row for two such names: no query reads it, no journal goes into
// it, and a rebuild from the drive gives the current format with both names,
// the journals that waited going in after it.
TEST_F(ExactNamesTest, AnIndexOfTheFormatThatFoldsLetterCaseIsReadByNothingUntilItIsRebuilt)
{
    // The open wrapper is closed before the main index file is replaced.
    wrapper.closeDatabase();
    ASSERT_TRUE(QFile::remove(mainIndexPath()));
    ASSERT_TRUE(
        QFile::copy(qEnvironmentVariable("TX_SOURCE_DIR") + "/tests/index/fixtures/format/ann.qlenc", mainIndexPath()));
    // The copy is given owner read and write so it can be opened for writing.
    QFile::setPermissions(mainIndexPath(), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_TRUE(IndexHealth::foldsLetterCase(mainIndexPath()));

    TXDatabaseWrapper reader{kShortTimings};
    RecordingDelegate listing;
    reader.setDelegate(&listing);
    QString error;
    // Opening is refused, with kFoldedNamesText as the error.
    EXPECT_FALSE(reader.initializeDatabaseAtPath(folder(), kUser, TXDatabaseWrapper::kListingMode, &error));
    EXPECT_EQ(error, IndexSchema::kFoldedNamesText);
    reader.fetchChildrenForPath("Office/Users/ann/Docs");
    reader.searchEncryptedNameInsidePath("/Office");
    EXPECT_FALSE(listing.reported());
    // Each of the two queries reports that error once, and neither reports entries.
    EXPECT_EQ(listing.errors, QStringList(2, IndexSchema::kFoldedNamesText));
    // nullopt, not an empty list, tells a refused read apart from an empty folder.
    EXPECT_EQ(reader.getAllFilesInside("/Office"), std::nullopt);

    // The bytes are compared before and after to show the refused merge wrote nothing, while the
    // journal stays for later.
    const QByteArray before = readText(mainIndexPath());
    writeJournal({{"/Office/late.txt"}});
    EXPECT_FALSE(mergeJournals()) << "a backup meanwhile waits for the rebuilt index";
    EXPECT_EQ(readText(mainIndexPath()), before);
    EXPECT_EQ(JournalFiles::journalNames(folder()).size(), 1);

    ReindexBuilder builder(folder(), kUser, kShortTimings);
    ASSERT_TRUE(builder.start(&error)) << error.toStdString();
    // Two case-twin folders, each holding a.txt, which the old format could not keep apart.
    for (const QString name : {"docs", "Docs"})
        builder.addFile("/Office/" + name, {"a.txt", "2014-05-06 10:11:12 +0000", "10", "1", "fid", "/Office", "e"});
    EXPECT_EQ(JournalMergeLock(folder(), kUser).state(), JournalMergeLock::State::Busy)
        << "no merge goes in while the index is rebuilt: the swap would drop it";
    ASSERT_TRUE(builder.finish(&error)) << error.toStdString();
    EXPECT_FALSE(IndexHealth::foldsLetterCase(mainIndexPath()));
    EXPECT_EQ(JournalFiles::journalNames(folder()), QStringList()) << "the rebuild took the journal that waited in";
    ASSERT_TRUE(reader.initializeDatabaseAtPath(folder(), kUser, TXDatabaseWrapper::kListingMode, &error))
        << error.toStdString();
    reader.fetchChildrenForPath("Office");
    // Both case twins appear, along with late.txt from the journal that waited.
    EXPECT_EQ(listing.names(), QStringList({"/Office/Docs/", "/Office/docs/", "late.txt"}));
}

}  // namespace
