#include "session/errors/BackupEndRules.h"

#include <gtest/gtest.h>

using BackupEndRules::End;

TEST(BackupEndRulesTest, TheEndMessageFollowsHowTheSessionEnded)
{
    struct Case
    {
        End end;
        long failed;
        QString error;
        QString expected;
    };
    const QString hint = "Click the 'View Log' button for details.";
    const std::vector<Case> cases = {
        {End::Success, 0, "", "Backup operation has completed. " + hint},
        {End::Success, 3, "", "Backup operation has completed, but 3 file(s) could not be backed up. " + hint},
        {End::Failure, 0, "Permission denied", "Backup operation has failed: Permission denied\n\n" + hint},
        {End::Failure, 2, " ", "Backup operation has failed: 2 file(s) could not be backed up. " + hint},
        {End::Failure, 0, "x", "Backup operation has failed. " + hint},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(BackupEndRules::endMessage(c.end, c.failed, c.error), c.expected);
    }
}

// The daemon's notice of a failed job says why as Backup Now does, without the log button's hint.
TEST(BackupEndRulesTest, TheFailureReasonIsTheErrorElseTheFileCountElseNothing)
{
    EXPECT_EQ(BackupEndRules::failureReason(2, " Permission denied\n"), "Permission denied");
    EXPECT_EQ(BackupEndRules::failureReason(2, ""), "2 file(s) could not be backed up.");
    EXPECT_EQ(BackupEndRules::failureReason(0, "x"), "");
}

// Rows the index could not take: the end never promises a rebuild that nothing will bring, names the
// damage and the Re-index, and tells a merge's failure as the end of a backup does, in the same words.
TEST(BackupEndRulesTest, AnIndexRefusalSaysWhatBringsTheRowsIntoTheIndex)
{
    using Kind = BackupEndRules::IndexRefusal::Kind;
    struct Case
    {
        Kind kind;
        QString next;
    };
    const std::vector<Case> cases = {
        {Kind::RowsNoted, "the Restore page rebuilds the index from the drive (or choose Re-index there)."},
        {Kind::RowsNotNoted, "the index lists them only once it is rebuilt from the drive: choose Re-index from the "
                             "Restore page's menu once the index's folder can be written."},
        {Kind::IndexDamaged, "only a re-index, which rebuilds the damaged index from the drive, brings them into it "
                             "(choose Re-index from the Restore page's menu)."},
        {Kind::MergeFailed, "they wait in journals for the next merge."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.next.toStdString());
        EXPECT_EQ(BackupEndRules::indexRefusalText({c.kind, "disk full"}),
                  "The backup completed, but the index could not take the rows: disk full. The files are on the "
                  "backup drive; " +
                      c.next);
    }
    EXPECT_EQ(BackupEndRules::mergeRefusalText("file is not a database", true),
              "the backed-up files are on the drive, but its index could not take them (file is not a database): " +
                  cases[2].next.chopped(1));
    EXPECT_EQ(BackupEndRules::mergeRefusalText("database is locked", false),
              "the backed-up files are on the drive, but its index could not take them (database is locked): " +
                  cases[3].next.chopped(1));
}

// A merge's outcome, as the window's Backup Now and the daemon's job both turn it into their end.
TEST(BackupEndRulesTest, AMergeThatLeftRowsOutIsARefusalOfItsKind)
{
    using Kind = BackupEndRules::IndexRefusal::Kind;
    EXPECT_EQ(BackupEndRules::mergeRefusal({}), std::nullopt);
    EXPECT_EQ(BackupEndRules::mergeRefusal({{}, false, true}), std::nullopt) << "left to another merge";
    const std::optional<BackupEndRules::IndexRefusal> damaged = BackupEndRules::mergeRefusal({"not a database", true});
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->kind, Kind::IndexDamaged);
    EXPECT_EQ(damaged->reason, "not a database");
    const std::optional<BackupEndRules::IndexRefusal> failed = BackupEndRules::mergeRefusal({"readonly database"});
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->kind, Kind::MergeFailed);
}
