/*
 * Tests QLSYNCParser::ParseLineStr on both line forms the engine writes. The bracketed column form
 * is named by the output type: for example, type 5 gives quota_used and files_count. The element
 * form takes its keys from attribute names and ignores the type. The tests also cover the entity
 * decoder. RecordingHandler captures each key and value in the order they are handed over.
 * DeleteHandlerData, QuotaHandlerData and VersionData show which keys each record keeps and that a
 * rejected line clears it. ParseLineStr returns 0 for a parsed line; the table shows which
 * rejected lines give -1 and which give -2.
 */
#include "engine/parsing/DeleteHandlerData.h"
#include "engine/parsing/QLSYNCParser.h"
#include "engine/parsing/QuotaHandlerData.h"
#include "engine/parsing/VersionData.h"

#include <gtest/gtest.h>

namespace {

// Records what the parser hands over, in order, as "key=value" texts.
class RecordingHandler : public DataHandler
{
public:
    // The parser passes the value first and the key second; both are recorded as one "key=value"
    // text in call order.
    void Data(QStringView value, QStringView key) override { calls << key.toString() + u'=' + value.toString(); }
    // Counting clears lets the table check that every parse, rejected or not, clears the handler
    // exactly once.
    void ClearData() override
    {
        calls.clear();
        ++clears;
    }
    QStringList calls;
    int clears = 0;
};

struct LineCase
{
    const char *line;
    int type;
    int result;
    QStringList calls;
};

// The table's cases show the following rules. An empty line or a lone "[" gives -1. A line that
// begins with neither "[" nor "<" gives -2. The last column runs to the line's final "]", so
// "[1][2] [3]" of type 4 gives fname "2] [3". Type 10 has no column names, so it gives -1.
TEST(ParserTest, LinesOfBothFormsAndEveryOutputType)
{
    const LineCase cases[] = {
        // too short, or neither form
        {"", 4, -1, {}},
        {"[", 4, -1, {}},
        {" [D][/a]", 4, -2, {}},
        {"D][/a]", 4, -2, {}},
        {"$x", 4, -2, {}},
        // columns
        {"[D][/a/b]", 4, 0, {"op=D", "fname=/a/b"}},
        {"[D]", 4, -1, {}},
        {"[D][/a/my]file]", 4, 0, {"op=D", "fname=/a/my]file"}},
        {"[D][/x]]y]", 4, 0, {"op=D", "fname=/x]y"}},
        {"[1][2] [3]", 3, 0, {"mod_time=1", "size=2", "ver=3"}},
        {"[1][2] [3]", 4, 0, {"op=1", "fname=2] [3"}},
        {"[a&amp;b][c]", 4, 0, {"op=a&amp;b", "fname=c"}},  // columns are not entity-decoded
        {"[0][10][5][10][5][50][1.5][3][FULL][7][mac][e1][/f]",
         0,
         0,
         {"offset=0", "size=10", "tottrf_sz=5", "tot_sz=10", "cum_size=5", "per=50", "rate_trf=1.5", "remain_time=3",
          "trf_type=FULL", "folder_id=7", "mpc=mac", "enc_name=e1", "fname=/f"}},
        {"[t][1][2][0][/f]", 1, 0, {"mod_time=t", "size=1", "file_ver=2", "in_trash=0", "fname=/f"}},
        {"[rw][1][2][t][/f]", 2, 0, {"perm=rw", "size=1", "file_ver=2", "mod_time=t", "fname=/f"}},
        {"[1024][12]", 5, 0, {"quota_used=1024", "files_count=12"}},
        {"[99][3]", 6, 0, {"folder_size=99", "files_count=3"}},
        {"[0][10][5][10][5][50][1.5][3][FULL][/f]",
         7,
         0,
         {"offset=0", "size=10", "tottrf_sz=5", "tot_sz=10", "cum_size=5", "per=50", "rate_trf=1.5", "remain_time=3",
          "trf_type=FULL", "fname=/f"}},
        {"[t][1][2][0][/f][4][/old]",
         8,
         0,
         {"mod_time=t", "size=1", "file_ver=2", "in_trash=0", "fname=/f", "index=4", "fnameOld=/old"}},
        {"[rw][1][t][/f]", 9, 0, {"perm=rw", "size=1", "mod_time=t", "fname=/f"}},
        {"[a][b]", 10, -1, {}},  // no column list above 9
        // elements
        {R"(<item trf_type="up" trf_rate="12.5"/>)", 5, 0, {"trf_type=up", "trf_rate=12.5"}},
        {R"(<item fname="a b=c" op="deleted"/>)", 4, 0, {"fname=a b=c", "op=deleted"}},
        {R"(<item fname="a&amp;b"/>)", 4, 0, {"fname=a&b"}},
        {R"(<item a="1" b="2">)", 4, 0, {"a=1"}},                    // b has no blank or "/>" after it
        {R"(<item a="1" />)", 99, 0, {"a=1"}},                       // elements ignore the type
        {R"(<item  a="1"  b=""/>)", 4, 0, {"a=1", "b="}},            // stray blanks are skipped
        {R"(<item x= a="1"/>)", 4, 0, {"a=1"}},                      // too short to hold a value
        {R"(<item a="x/>y z" b="2"/>)", 4, 0, {"a=x/>y z", "b=2"}},  // quoted, "/>" and blanks end nothing
        {R"(<item a="1" b="2/>)", 4, 0, {"a=1"}},                    // an open quote runs to the line's end
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.line);
        RecordingHandler handler;
        // The stale entry shows up in the result if a parse fails to clear the handler first.
        handler.calls << "stale";
        EXPECT_EQ(QLSYNCParser::ParseLineStr(QString::fromUtf8(c.line), handler, c.type), c.result);
        EXPECT_EQ(handler.clears, 1);
        EXPECT_EQ(handler.calls, c.calls);
    }
}

// A single pass means decoded text is never scanned again: "&amp;lt;" becomes "&lt;" and not "<".
TEST(ParserTest, EntitiesAreDecodedInOnePass)
{
    const std::pair<QString, QString> cases[] = {
        {"plain", "plain"},
        {"&amp;lt;", "&lt;"},
        {"&apos;&quot;&lt;&gt;", R"('"<>)"},
        {"&#65;&#x41;", "AA"},
        {"&#65x", "Ax"},                                       // the ";" is optional
        {"&#x1F600;", QString::fromUtf8("\xF0\x9F\x98\x80")},  // beyond 16 bits: the whole character
        {"&#zz;", "&#zz;"},
        {"&#zz", "&#zz"},              // nothing is added to a name
        {"&#x110000;", "&#x110000;"},  // no Unicode character: kept
        {"&#xD800;", "&#xD800;"},
        {"&copy; ok", "&copy; ok"},
        {"AT & T", "AT & T"},
        {"a&b;&amp;", "a&b;&"},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(QLSYNCParser_Private::stringByDecodingXMLEntities(input), expected) << input.toStdString();
}

// Getters return null strings after a rejected line, not empty ones, so the checks use isNull() to
// tell the cleared state apart.
TEST(ParserTest, RecordsTakeTheirKeysAndClearOnARejectedLine)
{
    DeleteHandlerData deleted;
    // The unknown "other" attribute is handed over like any key; these checks only look at the
    // record's own getters.
    ASSERT_EQ(QLSYNCParser::ParseLineStr(R"(<d op="deleted" fname="/a" tot_items_deleted="3" other="x"/>)", deleted, 4),
              0);
    EXPECT_EQ(deleted.operationStatus(), "deleted");
    EXPECT_EQ(deleted.fileName(), "/a");
    EXPECT_EQ(deleted.totalItemsDeleted(), "3");
    // "x" is too short and gives -1, yet it still clears the values kept from the line before.
    EXPECT_EQ(QLSYNCParser::ParseLineStr("x", deleted, 4), -1);
    EXPECT_TRUE(deleted.operationStatus().isNull());
    EXPECT_TRUE(deleted.fileName().isNull());

    QuotaHandlerData quota;
    ASSERT_EQ(
        QLSYNCParser::ParseLineStr(R"(<quota usedquota="1024" totalquota="5368709120" filecount="12"/>)", quota, 5), 0);
    EXPECT_EQ(quota.usedQuota(), "1024");
    EXPECT_EQ(quota.totalQuota(), "5368709120");
    EXPECT_EQ(quota.totalFilesCount(), "12");
    // Column form with type 5 gives only quota_used and files_count, so the total quota from the
    // earlier element line is gone.
    ASSERT_EQ(QLSYNCParser::ParseLineStr("[1024][12]", quota, 5), 0);
    EXPECT_EQ(quota.usedQuota(), "1024");
    EXPECT_EQ(quota.totalFilesCount(), "12");
    EXPECT_TRUE(quota.totalQuota().isNull());
    // "quota" starts with neither "[" nor "<", so it gives -2 and clears the record.
    EXPECT_EQ(QLSYNCParser::ParseLineStr("quota", quota, 5), -2);
    EXPECT_TRUE(quota.usedQuota().isNull());

    VersionData version;
    // The ID is set before the parse to show that parsing a line resets it.
    version.setVersionID(4);
    // Type 3 names the columns mod_time, size and ver.
    ASSERT_EQ(QLSYNCParser::ParseLineStr("[2024/01/02 10:00:00][1536.5 B][3]", version, 3), 0);
    EXPECT_EQ(version.LMD(), "2024/01/02 10:00:00");
    EXPECT_DOUBLE_EQ(version.SizeinBytes(), 1536.5);  // the number the text begins with
    EXPECT_TRUE(version.size().isNull());             // the display size is the reader's
    EXPECT_EQ(version.version(), "3");
    EXPECT_FALSE(version.versionID().has_value());
    ASSERT_EQ(QLSYNCParser::ParseLineStr("[t][none][1]", version, 3), 0);
    // A size text with no leading number gives 0 bytes.
    EXPECT_DOUBLE_EQ(version.SizeinBytes(), 0);
}

}  // namespace
