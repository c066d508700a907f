#include "session/progress/ProgressAccounting.h"

#include "common/transfer/FileTransferData.h"

#include <gtest/gtest.h>

namespace {

// A progress line of a file of `size` bytes at `per` percent; `copied`: the run's bytes copied so far.
FileTransferData line(const QString &name, double size, double copied, const QString &per, const QString &type = "FULL")
{
    FileTransferData line;
    line.Data(name, u"fname");
    line.Data(QString::number(size), u"size");
    line.Data(QString::number(copied), u"tottrf_sz");
    line.Data(per, u"per");
    line.Data(type, u"trf_type");
    line.Data(u"1.00 MB/s", u"rate_trf");
    return line;
}

FileTransferData completed(const QString &name, double size, double copied, const QString &type = "FULL")
{
    return line(name, size, copied, "100", type);
}

const ProgressReport::Field kFigureFields[] = {
    ProgressReport::Percentage,    ProgressReport::Totalsize, ProgressReport::Cumulativetransfersize,
    ProgressReport::TransferSpeed, ProgressReport::Speed,     ProgressReport::EstimatedTime};

}  // namespace

// The figures shown while a backup runs (of 2,000 bytes): a rate reads as a
// rate, and once every byte is done there is no time left to estimate. Only
// the last report of a read carries them, as they stood at its line; every
// report names its file, its mode and its size.
TEST(ProgressAccountingTest, TheLastReportOfAReadCarriesTheFiguresOfItsLine)
{
    ProgressAccounting accounting;
    accounting.reset(false, true);
    ProgressAccounting::Read first(4);
    ASSERT_TRUE(accounting.readLine(completed("/a", 600, 600), 0, first, 2000, {}));
    QList<ProgressReport> sent = first.takeReports();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].value(ProgressReport::Percentage), "30");
    EXPECT_TRUE(sent[0].value(ProgressReport::TransferSpeed).endsWith("/s)"))
        << sent[0].value(ProgressReport::TransferSpeed).toStdString();
    EXPECT_TRUE(sent[0].value(ProgressReport::Speed).endsWith("/s"));
    EXPECT_FALSE(sent[0].value(ProgressReport::EstimatedTime).isEmpty());
    EXPECT_EQ(sent[0].value(ProgressReport::TotalFileCount), "4");

    // A file already on the drive counts its bytes as done when reported (50 %);
    // the line in progress after it is not reported (every other one is).
    ProgressAccounting::Read second(4);
    ASSERT_TRUE(accounting.readLine(completed("/b", 400, 600, "FILE IN SYNC"), 0, second, 2000, {}));
    EXPECT_FALSE(accounting.readLine(line("/c", 800, 1000, "50"), 0, second, 2000, {}));
    sent = second.takeReports();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].value(ProgressReport::Filename), "/b");
    EXPECT_EQ(sent[0].value(ProgressReport::Percentage), "50") << "the figures of its own line, not of the last";

    ProgressAccounting::Read third(4);
    ASSERT_TRUE(accounting.readLine(completed("/c", 800, 1400), 0, third, 2000, {}));
    ASSERT_TRUE(accounting.readLine(completed("/d", 200, 1400, "FILE IN SYNC"), 0, third, 2000, {}));
    sent = third.takeReports();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].value(ProgressReport::Filename), "/c");
    EXPECT_EQ(sent[0].value(ProgressReport::TansferMode), "[Full Backup]");
    EXPECT_EQ(sent[0].value(ProgressReport::Filesize), "800 B");
    EXPECT_TRUE(sent[0].isDone());
    for (const ProgressReport::Field field : kFigureFields)
        EXPECT_FALSE(sent[0].has(field)) << "field " << field;
    EXPECT_EQ(sent[1].value(ProgressReport::Filename), "/d");
    EXPECT_EQ(sent[1].value(ProgressReport::TansferMode), "[Sync File]");
    EXPECT_EQ(sent[1].value(ProgressReport::Filesize), "200 B");
    EXPECT_EQ(sent[1].value(ProgressReport::Percentage), "100");
    EXPECT_TRUE(sent[1].has(ProgressReport::EstimatedTime));
    EXPECT_EQ(sent[1].value(ProgressReport::EstimatedTime), "");
    EXPECT_TRUE(third.takeReports().isEmpty()) << "taken once";

    EXPECT_EQ(accounting.successCount(), 2);
    EXPECT_EQ(accounting.incSuccessCount(), 2);
}
