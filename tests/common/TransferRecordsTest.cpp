/*
 * Tests the transfer records filled by the parser. FileTransferData and FileTransferRateData take
 * one attribute at a time through Data(value, key), and ClearData resets their fields to null
 * between lines. allFields reads all fifteen FileTransferData fields in a fixed order, so a test
 * can compare or count them together. FileSystemNode rows are checked for how they order by parent
 * folder and kind, and for the name they take from their path.
 */
#include "common/transfer/FileSystemNode.h"
#include "common/transfer/FileTransferData.h"
#include "common/transfer/FileTransferRateData.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The order matches the key list in EveryFieldIsFilledByItsOwnName, so the two lists compare
// position by position.
QStringList allFields(const FileTransferData &record)
{
    QStringList fields;
    for (const QStringView field :
         {record.offset(), record.size(), record.tottrf_sz(), record.tot_sz(), record.cum_size(), record.per(),
          record.rate_trf(), record.remain_time(), record.trf_type(), record.fname(), record.file_ver(), record.mpc(),
          record.enc_name(), record.folder_id(), record.mod_time()})
        fields << field.toString();
    return fields;
}

TEST(TransferRecordsTest, EveryFieldIsFilledByItsOwnName)
{
    const QStringList keys = {"offset",   "size",     "tottrf_sz",   "tot_sz",    "cum_size",
                              "per",      "rate_trf", "remain_time", "trf_type",  "fname",
                              "file_ver", "mpc",      "enc_name",    "folder_id", "mod_time"};
    FileTransferData record;
    // Each key gets a distinct value, so a key stored in the wrong field shows up as a mismatch at
    // that position.
    for (const QString &key : keys)
        record.Data("value of " + key, key);

    QStringList expected;
    for (const QString &key : keys)
        expected << "value of " + key;
    EXPECT_EQ(allFields(record), expected);
}

TEST(TransferRecordsTest, ClearingThenALineLeavesOnlyItsFields)
{
    FileTransferData record;
    record.Data(u"/old", u"fname");
    record.Data(u"FULL", u"trf_type");

    // What the parser does for <item fname="/a" per="50" offset="10" colour="red" mod_time=""/>.
    record.ClearData();
    record.Data(u"/a", u"fname");
    record.Data(u"50", u"per");
    record.Data(u"10", u"offset");
    // colour is not a field of the record; passing it must change nothing.
    record.Data(u"red", u"colour");
    record.Data(u"", u"mod_time");

    EXPECT_EQ(record.fname(), u"/a");
    EXPECT_EQ(record.per(), u"50");
    EXPECT_EQ(record.offset(), u"10");
    EXPECT_TRUE(record.trf_type().isNull());
    EXPECT_FALSE(record.mod_time().isNull()) << "an empty value is a value";
    EXPECT_TRUE(record.mod_time().isEmpty());
    int nullFields = 0;
    for (const QString &field : allFields(record))
        nullFields += field.isNull() ? 1 : 0;
    // Of the fifteen fields only fname, per, offset and mod_time are set, leaving eleven null; the
    // earlier FULL trf_type must not survive ClearData.
    EXPECT_EQ(nullFields, 11);

    // A key given twice: the later value counts.
    record.Data(u"75", u"per");
    EXPECT_EQ(record.per(), u"75");
    EXPECT_EQ(record.fname(), u"/a");
}

TEST(TransferRecordsTest, DescriptionNamesTheFileOnTheDrive)
{
    FileTransferData record;
    record.Data(u"2026/01/02 03:04:05", u"mod_time");
    record.Data(u"x1", u"enc_name");
    record.Data(u"Office", u"mpc");
    record.Data(u"7", u"folder_id");
    // The description lists mod_time, enc_name, mpc and folder_id in that order, with a space
    // before each newline and none after the last value.
    EXPECT_EQ(record.description(), "mModTime 2026/01/02 03:04:05 \nmEncFile x1 \nmMPCName Office \nmFolderID 7");
}

TEST(TransferRecordsTest, RateRecordTakesOnlyTypeAndRate)
{
    FileTransferRateData record;
    record.Data(u"up", u"trf_type");
    record.Data(u"12.5", u"trf_rate");
    // Keys the rate record does not hold are ignored, so only trf_type and trf_rate are kept.
    record.Data(u"100", u"quota_used");
    record.Data(u"3", u"files_count");
    EXPECT_EQ(record.FileTransferType(), "up");
    EXPECT_EQ(record.FileTransferRate(), "12.5");

    record.ClearData();
    EXPECT_TRUE(record.FileTransferType().isNull());
    EXPECT_TRUE(record.FileTransferRate().isNull());
}

}  // namespace

TEST(TransferRecordsTest, SearchRowsSortByParentFolderThenFilesBeforeFolders)
{
    // A trailing slash marks a folder row and any other path is a file; the other constructor
    // arguments are the same for every row.
    const auto row = [](const QString &path) { return FileSystemNode(path, "1 B", "", !path.endsWith('/'), "1"); };
    const struct
    {
        QString left, right;
        int parentOrder;  // sign of compareParentFolderPath
    } cases[] = {
        {"/Docs/b.txt", "/Docs/a.txt", 0},  // one folder: equal, whatever the names
        {"/Docs/Sub/", "/Docs/z.txt", 0},   // a folder row's parent is the folder above it
        {"/Docs/a.txt", "/Photos/a.txt", -1}, {"/docs/a.txt", "/Docs/a.txt", 1},  // case-sensitive
        {"/a.txt", "/Docs/a.txt", -1},                                            // "/" before "/Docs"
    };
    for (const auto &c : cases) {
        const int order = row(c.left).compareParentFolderPath(row(c.right));
        // Only the sign of compareParentFolderPath is checked, reduced to -1, 0 or 1.
        EXPECT_EQ((order > 0) - (order < 0), c.parentOrder) << c.left.toStdString() << " " << c.right.toStdString();
    }
    // Within one parent, compare puts a file before a folder whatever their names, and two files
    // compare equal.
    EXPECT_LT(row("/Docs/z.txt").compare(row("/Docs/A/")), 0);
    EXPECT_GT(row("/Docs/A/").compare(row("/Docs/z.txt")), 0);
    EXPECT_EQ(row("/Docs/z.txt").compare(row("/Docs/a.txt")), 0);

    FileSystemNode stored = row("/Docs/a.txt");
    stored.setFolderID("17");
    stored.setEncFileName("QmFy");
    EXPECT_EQ(stored.name, "a.txt");
    EXPECT_EQ(stored.folderID, "17");
    EXPECT_EQ(stored.encFileName, "QmFy");
    EXPECT_FALSE(row("/Docs/Sub/").isAFile);
    EXPECT_EQ(row("/Docs/Sub/").name, "Sub");
    EXPECT_EQ(row("plain.txt").name, "plain.txt");
    // The root path gives an empty name, and a path with no slash is its own name.
    EXPECT_EQ(row("/").name, "");
}
