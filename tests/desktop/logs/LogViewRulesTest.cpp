/*
 * Checks the log viewer's pure rules: where each period starts, the notification names of periods,
 * names and images per optype, how a long log is cut for display, and how date and number columns
 * compare.
 */
#include "desktop/logs/LogViewRules.h"

#include <gtest/gtest.h>

TEST(LogViewRules, PeriodsEndTodayAndIncludeIt)
{
    const QDate today(2026, 3, 31);
    // The start counts back 7 days from 31 March, so the period spans 24 to 31 March with both
    // ends included.
    EXPECT_EQ(LogViewRules::periodStart(LogViewRules::kLastWeek, today), QDate(2026, 3, 24)) << "8 days with today";
    EXPECT_EQ(LogViewRules::periodStart(LogViewRules::kLastTwoWeeks, today), QDate(2026, 3, 17));
    // One month before 31 March would be 31 February, which does not exist in 2026, so the
    // expected start is 28 February.
    EXPECT_EQ(LogViewRules::periodStart(LogViewRules::kLastMonth, today), QDate(2026, 2, 28)) << "normalised";
    EXPECT_EQ(LogViewRules::periodStart(LogViewRules::kFromTheBeginning, today), std::nullopt);
    for (int tag : {0, 1, 2, 3})
        EXPECT_EQ(LogViewRules::periodForNotification(LogViewRules::periodNotificationName(tag)), tag);
    EXPECT_EQ(LogViewRules::periodNotificationName(3), "LastTwoWeeks");
    EXPECT_EQ(LogViewRules::periodForNotification("Yesterday"), std::nullopt);
}

TEST(LogViewRules, OperationNamesAndImagesByOptype)
{
    EXPECT_EQ(LogViewRules::operationName(1), "Backup");
    EXPECT_EQ(LogViewRules::operationImage(2), "schedule12px.png");
    EXPECT_EQ(LogViewRules::operationName(7), "Continuous Data Protection");
    EXPECT_EQ(LogViewRules::operationName(10), "Automatic Sync");
    for (int unknown : {0, 11, -3})
        EXPECT_EQ(LogViewRules::operationImage(unknown), "default12px.png") << unknown;
}

TEST(LogViewRules, LogsAreClippedAfter10240BytesOnAWholeCharacter)
{
    const QByteArray exact(10240, 'a');
    // shownLog takes the bytes read and the file's full size; clipped is set only when the size
    // exceeds the 10240 bytes shown.
    const auto whole = LogViewRules::shownLog(exact, exact.size());
    EXPECT_FALSE(whole.clipped);
    EXPECT_EQ(whole.text.size(), 10240);

    const QByteArray longer = QByteArray(10241, 'a');
    const auto clipped = LogViewRules::shownLog(longer.left(10240), longer.size());
    EXPECT_TRUE(clipped.clipped);
    EXPECT_EQ(clipped.text.size(), 10240);

    // "é" is two bytes; the cut falls between them and is moved back before it.
    const QByteArray cutInside = QByteArray(10239, 'a') + "\xc3\xa9" + "tail";
    const auto mended = LogViewRules::shownLog(cutInside.left(10240), cutInside.size());
    EXPECT_TRUE(mended.clipped);
    EXPECT_EQ(mended.text, QString(10239, 'a')) << "not a blank: the text up to the last whole character";

    // A multi-byte sequence cut short at the end is dropped, while the same sequence in full is
    // kept.
    EXPECT_EQ(LogViewRules::wholeCharacters("ab\xe2\x82"), "ab");
    EXPECT_EQ(LogViewRules::wholeCharacters("ab\xe2\x82\xac"), "ab\xe2\x82\xac");
}

TEST(LogViewRules, ColumnsCompareDatesAndNumbersByValue)
{
    EXPECT_LT(LogViewRules::compareDateTimes("Dec 09, 2026 11:00:00 PM", "Dec 10, 2026 01:00:00 AM"), 0);
    // As text "01" sorts before "11", but read as times 1 PM follows 11 AM.
    EXPECT_GT(LogViewRules::compareDateTimes("Dec 10, 2026 01:00:00 PM", "Dec 10, 2026 11:00:00 AM"), 0);
    // As numbers 9 is below 10, although "9" sorts after "10" as text; durations in hours, minutes
    // and seconds compare the same way.
    EXPECT_LT(LogViewRules::compareNumbers("9", "10"), 0);
    EXPECT_LT(LogViewRules::compareNumbers("00:00:09", "00:00:10"), 0);
    EXPECT_EQ(LogViewRules::compareNumbers("12", "12"), 0);
}
