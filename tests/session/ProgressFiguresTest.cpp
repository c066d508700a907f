#include "session/progress/ProgressFigures.h"
#include "common/transfer/ProgressReport.h"

#include <gtest/gtest.h>

// Transfer modes, the average speed and the time left.

TEST(ProgressFiguresTest, TransferModeByPrefix)
{
    // "FULL" and "Full Backup x" both give a full mode, so matching does not depend on case or on
    // the rest of the text; the bool chooses Restore over Backup.
    EXPECT_EQ(ProgressFigures::transferMode(u"FULL", false), "[Full Backup]");
    EXPECT_EQ(ProgressFigures::transferMode(u"Full Backup x", true), "[Full Restore]");
    EXPECT_EQ(ProgressFigures::transferMode(u"INCREMENTAL", true), "[Incremental Restore]");
    EXPECT_EQ(ProgressFigures::transferMode(u"FILE IN SYNC", false), "[Sync File]");
    // An empty type falls through to the sync label, which is the same for backup and restore.
    EXPECT_EQ(ProgressFigures::transferMode(u"", false), "[Sync File]");
}

TEST(ProgressFiguresTest, AverageSpeedOverTheSamplesKept)
{
    TransferSpeedHistory history;
    // 400 kilobits a second is 400 * 1024 / 8 = 51200 bytes.
    EXPECT_EQ(history.calulateAverageTransferSpeed(), 51200.0) << "400 Kb/s before any rate";
    // Surrounding whitespace is trimmed, and MB counts 1024 * 1024 bytes.
    history.add(u" 1.00 MB/s\n");
    EXPECT_EQ(history.calulateAverageTransferSpeed(), 1048576.0) << "one sample is its own average";
    history.add(u"1024.00 kB/s");
    // 1024.00 kB is 1048576 bytes, so the mean of the two samples is unchanged.
    EXPECT_EQ(history.calulateAverageTransferSpeed(), 1048576.0);
    // Filling the history with kSamples samples of 2048 pushes both earlier samples out.
    for (int i = 0; i < TransferSpeedHistory::kSamples; ++i)
        history.add(u"2.00 kB/s");
    EXPECT_EQ(history.calulateAverageTransferSpeed(), 2048.0) << "only the last ten count";
}

TEST(ProgressFiguresTest, EstimatedTimeAtThePaceSoFar)
{
    EXPECT_EQ(ProgressFigures::calculateEstimatedTime(1000, 0, 10), 5) << "nothing done yet";
    // The figures trace as 300 / 100 * 10 = 30.
    EXPECT_EQ(ProgressFigures::calculateEstimatedTime(300, 100, 10), 30);
    // A zero first argument falls back to the same 5 that nothing done gives.
    EXPECT_EQ(ProgressFigures::calculateEstimatedTime(0, 100, 10), 5);
    // 5000000 / 100 * 1 = 50000: the estimate has no cap.
    EXPECT_EQ(ProgressFigures::calculateEstimatedTime(50000.0 * 100, 100, 1), 50000)
        << "a long estimate is shown as computed, not made up";
}

TEST(ProgressFiguresTest, NumberFieldsReadAsTheGeneralConversionReadsThem)
{
    const char *const fields[] = {"0",
                                  "100",
                                  "0012",
                                  "1536",
                                  "999999999999999",
                                  "1234567890123456789",
                                  "12.5",
                                  "1e3",
                                  "-5",
                                  " 7",
                                  "",
                                  "abc",
                                  "12a",
                                  "0.1",
                                  "12.50",
                                  "-3.25",
                                  ".5",
                                  "5.",
                                  "-",
                                  "1.2.3",
                                  "--5",
                                  "+4",
                                  "inf",
                                  "1,5",
                                  "7 ",
                                  "123456789012345678901234567890.5",
                                  "1234567890123456789012345678901234567890"};
    for (const char *field : fields)
        EXPECT_EQ(ProgressFigures::fieldNumber(QString(field)), QString(field).toDouble()) << field;
}

TEST(ProgressFiguresTest, AReportKeepsItsFieldsAndListsOnlyThoseSet)
{
    ProgressReport report;
    EXPECT_TRUE(report.toMap().isEmpty());
    report.set(ProgressReport::Filename, "/a");
    report.set(ProgressReport::VersionNumber, "1");
    report.set(ProgressReport::FileTransferedStatus, "In Progress");
    report.set(ProgressReport::FileTransferedStatus, "Done");
    const QVariantMap first = report.toMap();
    // Setting a field twice keeps only the last value.
    EXPECT_EQ(first, (QVariantMap{{"filename", "/a"}, {"VersionNumber", "1"}, {"fileTransferedStatus", "Done"}}));

    // The next line's report: what it does not set stays as it was.
    report.set(ProgressReport::Filename, "/b");
    report.set(ProgressReport::TansferMode, "[Sync File]");
    const QVariantMap second = report.toMap();
    EXPECT_EQ(second, (QVariantMap{{"filename", "/b"},
                                   {"VersionNumber", "1"},
                                   {"fileTransferedStatus", "Done"},
                                   {"tansferMode", "[Sync File]"}}));
    // toMap hands back its own map, and later sets do not reach it.
    EXPECT_EQ(first.value("filename"), "/a") << "a report sent is not changed by later lines";
    EXPECT_TRUE(report.value(ProgressReport::Speed).isNull());

    // A size set as a number reads as its text; a text set after it replaces it, and back.
    EXPECT_FALSE(report.has(ProgressReport::Filesize));
    report.setFileSize(1536);
    EXPECT_TRUE(report.has(ProgressReport::Filesize));
    // 1536 bytes is 1.5 * 1024, shown in KB with one decimal place.
    EXPECT_EQ(report.value(ProgressReport::Filesize), "1.5 KB");
    EXPECT_EQ(report.toMap().value("filesize"), "1.5 KB");
    report.set(ProgressReport::Filesize, "3 B");
    EXPECT_EQ(report.value(ProgressReport::Filesize), "3 B");
    report.setFileSize(0);
    // A zero size is still set and shows as bytes.
    EXPECT_EQ(report.value(ProgressReport::Filesize), "0 B");
    EXPECT_FALSE(ProgressReport({{ProgressReport::Filesize, "1 B"}}).isEmpty());
    ProgressReport sizeOnly;
    sizeOnly.setFileSize(1);
    EXPECT_FALSE(sizeOnly.isEmpty());
}
