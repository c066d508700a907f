/*
 * Checks how session-log day files are written. SessionLogXmlFile builds one record per finished
 * operation from the clock, the user and the shared operation state the fixture sets.
 * SessionDayFile appends that record to a file named for the record's day, under a folder it
 * creates. Files are read back through the viewer's parser. The cases cover escaping, damaged or
 * cut files, a full drive, concurrent threads and processes, the day boundary, the operation table
 * and a folder that is not absolute.
 */
#include "SessionLogsFixture.h"

#include "common/logging/SessionDayFile.h"
#include "support/TimeBound.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

class SessionLogXmlFileTest : public SessionLogsFixture
{};

TEST_F(SessionLogXmlFileTest, FirstRecordOfTheDayMakesThePrivateFolderAndTheFile)
{
    // Files 3 and in-sync 1 show up both as elements and inside the content text. The clock's
    // 14:05:09 is written as 02:05:09 PM.
    writer().sendSessionLogInformationWithOperation("Backup", 3, 1, "/logs/Backup/12-08-2026-14-00-00", "00:05:09");

    const QString path = dayFile("12-08-2026");
    EXPECT_EQ(writer().logXmlFilePath(), path);
    // Every folder the first write creates, from the first missing parent down, must be open to
    // its owner only.
    for (const QString &created : {root() + "/missing", folder().path(), folder().logXmlFolder()}) {
        const int permissions = int(QFileInfo(created).permissions());
        EXPECT_EQ(permissions & 0x0077, 0) << created.toStdString();  // nothing for group or others
        // 0x7000 is read, write and execute for the owner in Qt's permission flags.
        EXPECT_EQ(permissions & 0x7000, 0x7000) << created.toStdString();
    }
    // The day file's name and the logname are month-day-year. The computer name from
    // TX_COMPUTER_NAME is escaped for XML, and the content joins its parts with "!!!".
    EXPECT_EQ(QString::fromUtf8(readText(path)),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><records>\n<record>\n"
              "    <datetime>Dec 08, 2026 02:05:09 PM</datetime>\n"
              "    <uname>alice</uname>\n"
              "    <status>Success</status>\n"
              "    <duration>00:05:09</duration>\n"
              "    <files>3</files>\n"
              "    <filesinsync>1</filesinsync>\n"
              "    <content>Ref : Username - alice!!!Computer Name : Büro &amp; &lt;Lab&gt;!!!Success!!!"
              "Backup Start Time : 12/08/2026 02:00:00 PM!!!Backup End Time : 12/08/2026 02:05:09 PM!!!"
              "Files considered for Backup: 3!!!Files already present in your device: 1!!!</content>\n"
              "    <optype>1</optype>\n"
              "    <logfile>/logs/Backup/12-08-2026-14-00-00</logfile>\n"
              "    <logname>12-08-2026</logname>\n"
              "</record>        \n</records>");
}

TEST_F(SessionLogXmlFileTest, RecordsReadBackAsWrittenThroughAppendsAndRewrites)
{
    // A user name containing every XML special character shows that escaping reads back unchanged.
    const QString oddUser = "Zoë & <Co> \"quoted\" 'single'";
    writer(oddUser).sendSessionLogInformationWithOperation("Restore", 10, 4, QString(), QString());
    writer().sendSessionLogInformationWithOperation("Delete", 2, 0, "/logs/Delete/ä & ü", "--:--:--");

    const QString path = dayFile("12-08-2026");
    QByteArray bytes = readText(path);
    // Two appends still share one records root, and the file then ends in "</records>" followed by
    // CRLF.
    EXPECT_EQ(bytes.count("<records>"), 1);
    EXPECT_EQ(bytes.count("</records>"), 1);
    EXPECT_TRUE(bytes.endsWith("</records>\r\n"));

    QList<LogNode> records = parsed(bytes);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].uname, oddUser);
    // A record without a log path reads "No File" as its logfile.
    EXPECT_EQ(records[0].logfile, "No File");
    EXPECT_EQ(records[0].duration, "");  // not given: no element
    EXPECT_EQ(records[0].optype, "3");
    EXPECT_TRUE(records[0].content.startsWith("Ref : Username - " + oddUser + "!!!Computer Name : Büro & <Lab>!!!"));
    // For Restore, the count of existing files is worded as present in the restore location.
    EXPECT_TRUE(records[0].content.endsWith(
        "Files considered for Restore: 10!!!Files already present in the restore location: 4!!!"));
    EXPECT_EQ(records[1].logfile, "/logs/Delete/ä & ü");
    EXPECT_EQ(records[1].optype, "5");
    EXPECT_EQ(records[1].logname, "12-08-2026");

    // The viewer's rewrite ends in "</records>" and a line feed; an append after it still reads.
    writeText(path, LogManager::getXMLfromNodes({records[1]}).toUtf8());
    writer().sendSessionLogInformationWithOperation("Archive Cleanup", 7, 0, "/logs/Archive Cleanup/x", "00:00:01");
    records = parsed(readText(path));
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].logfile, "/logs/Delete/ä & ü");
    EXPECT_EQ(records[1].optype, "8");
}

TEST_F(SessionLogXmlFileTest, AFileWithoutItsClosingTagIsSetAsideAndTheDayStartsAgain)
{
    const QString path = dayFile("12-08-2026");
    const QByteArray torn = "<?xml version=\"1.0\" encoding=\"utf-8\"?><records>\n<record>\n    <datetime>Dec 08";
    // The file holds a record that was begun but never closed, so it cannot be read.
    writeText(path, torn);

    writer().sendSessionLogInformationWithOperation("Backup", 1, 0, "/logs/a", "00:00:01");
    writeText(path + ".unreadable", "an earlier one");  // a second damaged file gets a name of its own
    writeText(path, torn);
    writer().sendSessionLogInformationWithOperation("Backup", 1, 0, "/logs/b", "00:00:01");

    // The second torn file goes to .unreadable-2 because .unreadable is taken, and each time the
    // day starts over with only the new record.
    EXPECT_EQ(readText(path + ".unreadable-2"), torn);
    EXPECT_EQ(readText(path + ".unreadable"), "an earlier one");
    const QList<LogNode> records = parsed(readText(path));
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].logfile, "/logs/b");
}

TEST_F(SessionLogXmlFileTest, AFileCutAfterAWholeRecordGoesOnAfterIt)
{
    writer().sendSessionLogInformationWithOperation("Backup", 1, 0, "/logs/a", "00:00:01");
    const QString path = dayFile("12-08-2026");
    QByteArray bytes = readText(path);
    // Cuts the file back to just before "</records>" and adds half a record, as if a write had
    // stopped partway.
    bytes.chop(int(bytes.size() - bytes.lastIndexOf("</records>")));
    writeText(path, bytes + "<record>\n    <datetime>Dec 0");
    EXPECT_EQ(parsed(readText(path)).size(), 1) << "the whole record before the cut still reads";

    writer().sendSessionLogInformationWithOperation("Backup", 1, 0, "/logs/b", "00:00:01");
    const QList<LogNode> records = parsed(readText(path));
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].logfile, "/logs/a");
    EXPECT_EQ(records[1].logfile, "/logs/b");
    // The half record is gone and nothing is set aside: the append goes on after the last whole
    // record.
    EXPECT_FALSE(QFileInfo::exists(path + ".unreadable"));
}

TEST_F(SessionLogXmlFileTest, AnAppendTheDriveCannotTakeLeavesTheFileAsItWas)
{
    writer().sendSessionLogInformationWithOperation("Backup", 1, 0, "/logs/a", "00:00:01");
    const QString path = dayFile("12-08-2026");
    const QByteArray before = readText(path);
    // Room for a few bytes more than the file holds, as on a drive that fills up.
    rlimit saved{};
    // RLIMIT_FSIZE caps how large this process may make a file. With SIGXFSZ ignored, a write past
    // the cap fails with an error instead of ending the process.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    // Forty bytes beyond the current size is too little for a record, so the append cannot finish.
    tight.rlim_cur = rlim_t(before.size() + 40);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    const bool appended = writer().sessionLogInformation({{SessionLogXmlFile::kOpType, "Backup"}});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);

    EXPECT_FALSE(appended);
    // The failed append must not leave any partial record behind.
    EXPECT_EQ(readText(path), before);
}

TEST_F(SessionLogXmlFileTest, AppendsFromManyThreadsLoseNoRecord)
{
    const SessionLogXmlFile file = writer();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&file] {
            // Each thread works on its own copy of the writer, so only the day file is shared: 4
            // threads × 25 appends must give 100 records.
            SessionLogXmlFile own = file;
            for (int i = 0; i < 25; ++i)
                own.sendSessionLogInformationWithOperation("Backup", i, 0, "/logs/x", "00:00:01");
        });
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(parsed(readText(dayFile("12-08-2026"))).size(), 100);
}

TEST_F(SessionLogXmlFileTest, EachRecordGoesToTheFileOfItsOwnDay)
{
    // One record lands one second before midnight and one just after, so the record's own time
    // picks the day file and its logname.
    now = QDateTime(QDate(2026, 12, 8), QTime(23, 59, 59));
    writer().sendSessionLogInformationWithOperation("Backup", 1, 0, "/logs/late", "00:00:01");
    now = QDateTime(QDate(2026, 12, 9), QTime(0, 0, 1));
    writer().sendSessionLogInformationWithOperation("Backup", 1, 0, "/logs/early", "00:00:01");

    EXPECT_EQ(parsed(readText(dayFile("12-08-2026"))).value(0).logfile, "/logs/late");
    const LogNode early = parsed(readText(dayFile("12-09-2026"))).value(0);
    EXPECT_EQ(early.logfile, "/logs/early");
    EXPECT_EQ(early.logname, "12-09-2026");
}

TEST_F(SessionLogXmlFileTest, OperationNumbers)
{
    const QStringList names = {"Backup", "Scheduled Backup",  "Restore",         "Search",  "Delete",
                               "Rename", "Continuous Backup", "Archive Cleanup", "PutBack", "Periodic Cleanup"};
    // The table maps these names to 1 through 10 in order and matches case exactly, so "backup"
    // has no number.
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(SessionDayFile::operationType(names[i]), QString::number(i + 1)) << names[i].toStdString();
    EXPECT_TRUE(SessionDayFile::operationType("backup").isNull());

    // An operation outside the table writes no optype element.
    writer().sessionLogInformation({{SessionLogXmlFile::kOpType, "Upload"}});
    const QByteArray bytes = readText(dayFile("12-08-2026"));
    EXPECT_FALSE(bytes.contains("<optype>"));
    // Without counts, no files element is written either, and the missing log path reads as No
    // File.
    EXPECT_FALSE(bytes.contains("<files>"));
    EXPECT_EQ(parsed(bytes).value(0).logfile, "No File");
}

TEST_F(SessionLogXmlFileTest, WithoutAnAbsoluteFolderNothingIsWritten)
{
    ASSERT_FALSE(QFileInfo::exists("/LOGXML"));
    // An empty path and a relative one both count as no folder. The writer returns false, no
    // session log path is given, and neither /LOGXML nor relative is created.
    for (const QString &path : {QString(), QString("relative/SessionLogs")}) {
        const SessionLogsFolder none(path);
        EXPECT_FALSE(SessionLogXmlFile(
                         none, [] { return QString("alice"); }, clock())
                         .sessionLogInformation({{SessionLogXmlFile::kOpType, "Backup"}}));
        EXPECT_TRUE(none.newSessionLogPath("Backup", now).isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists("/LOGXML"));
    EXPECT_FALSE(QFileInfo::exists("relative"));
}

// The daemon ends a job while the client ends an operation: each appends the day file, and
// either may be killed in the middle. A kill at any moment of an append leaves every
// record whole, the file readable, and nothing set aside.
TEST_F(SessionLogXmlFileTest, AnAppendKilledAtAnyMomentLeavesTheDayWhole)
{
    SessionDayFile::Record record;
    record.end = now;
    record.userName = "alice";
    record.operation = "Scheduled Backup";
    record.files = "1";
    record.logFile = QString(20000, 'x');  // a long record, so that a kill often lands inside a write
    const QString xml = SessionDayFile::recordXml(record);
    const QString path = dayFile("12-08-2026");
    // Counts records as the viewer's parser reads them, or gives -1 when the file does not parse.
    const auto recordsNow = [&path] {
        const auto records = LogParseOperation(readText(path)).parsedData();
        return records ? records->size() : qsizetype(-1);
    };
    qsizetype expected = 0;
    for (int round = 1; round <= 12; ++round) {
        // The child appends forever; only the parent's SIGKILL ends it.
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            for (;;)
                SessionDayFile::append(folder(), now.date(), xml);
        }
        // Killed once it added `round` records of its own, in the middle of its next ones.
        QDeadlineTimer deadline(timeBound(60000));
        qsizetype seen = 0;
        // Polls the file while the child writes; the deadline keeps a stalled child from hanging
        // the run.
        while ((seen = recordsNow()) < expected + round && !deadline.hasExpired())
            QThread::yieldCurrentThread();
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);
        ASSERT_GE(seen, expected + round) << "the writer never got that far";
        const qsizetype after = recordsNow();
        // A kill in the middle of an append must leave at least as many readable records as were
        // seen. A file that no longer parses gives -1 and fails here.
        ASSERT_GE(after, seen) << "round " << round << ": the day no longer reads";
        expected = after;
    }
    // After twelve kills, one more append must add exactly one record, and no file may have been
    // set aside as unreadable.
    ASSERT_TRUE(SessionDayFile::append(folder(), now.date(), xml));
    EXPECT_EQ(recordsNow(), expected + 1);
    EXPECT_EQ(QDir(folder().logXmlFolder()).entryList({"*.unreadable*"}, QDir::Files), QStringList());
}
