#include "IndexFixture.h"

#include "index/journals/JournalBatch.h"

class JournalBatchTest : public IndexFixture
{};

TEST_F(JournalBatchTest, RowsGoInInTheJournalKeysOrderARepeatedKeyIsLeftOutAndARowThatFailsIsReportedAlone)
{
    TXDatabaseWrapper journal{kShortTimings};
    ASSERT_TRUE(journal.initializeDatabaseAtPath(folder(), QString(), TXDatabaseWrapper::kJournalMode));
    const auto record = [](const QString &path) -> QVariantList {
        return {path, "2014-05-06 10:11:12 +0000", 1, "NA", "NA", false, "NA", "NA", 1, "fid", "/Office", "enc"};
    };
    QStringList failures;
    JournalBatch::write(journal,
                        {record("/b/Z.txt"),
                         record("/é.txt"),
                         {"/A/x/"},
                         record("/a/y.txt"),
                         record("/B/z.TXT"),
                         record("/a/_.txt"),
                         record("/b/Z.txt"),
                         {"/c/short.txt", "2014-05-06 10:11:12 +0000"}},
                        [&failures](const QString &error) { failures << error; });
    ASSERT_TRUE(journal.commitTransaction());
    journal.unInitializeDatabase();

    // The second "/b/Z.txt" is left out, never a failure; "/B/z.TXT" is a key of its own. The row
    // the library cannot take is the one failure.
    EXPECT_EQ(failures.size(), 1);
    // In the order of the key's bytes: capitals before small letters.
    EXPECT_EQ(column("SELECT FILEPATH || ' ' || OPERATION_TYPE FROM FILE_TABLE_TEMP ORDER BY rowid",
                     folder() + "/" + folderEntries().value(0)),
              QStringList({"/A/x/ DELETE", "/B/z.TXT INSERT", "/a/_.txt INSERT", "/a/y.txt INSERT", "/b/Z.txt INSERT",
                           "/é.txt INSERT"}));
}
