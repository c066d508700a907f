/*
 * Tests the log viewer controller against day files written into a sandboxed session-logs folder.
 * The fixture builds a SessionLogsFolder under the sandbox root and hands the controller scripted
 * alerts and hooks. Its postPeriod hook only records the period names it is given, so a test can
 * check a period change before feeding the matching notification back by hand. Loading is
 * asynchronous: tests call DisplayLogsFrom and then run the event loop through waitForRecords or
 * waitForToday before they read records(). Tests that need other hooks build a second controller
 * on the same folder and alerts.
 */
#include "desktop/logs/views/LogViewController.h"
#include "common/logging/SessionLogsFolder.h"
#include "desktop/kit/views/DraggableTableView.h"
#include "desktop/logs/LogPeriodStore.h"
#include "desktop/logs/LogViewRules.h"
#include "support/EventLoopWait.h"
#include "support/SandboxFixture.h"
#include "support/ScriptedAlerts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class LogViewControllerTest : public SandboxFixture
{
protected:
    // Shared deadline for every wait in this file.
    static constexpr int kStateLimitMs = 60000;

    void SetUp() override
    {
        // Runs first, because the folder path below comes from root().
        SandboxFixture::SetUp();
        folder = std::make_unique<SessionLogsFolder>(root() + "/SessionLogs");
        // mkpath also creates missing parents, so the XML folder is present even in tests that
        // write no day file.
        QDir().mkpath(folder->logXmlFolder());
        LogViewController::Hooks hooks;
        // The controller's request for a new period is recorded here and goes nowhere else, so
        // nothing changes until a test calls sortLogsFromNotification itself.
        hooks.postPeriod = [this](const QString &name) { posted.append(name); };
        // A dialog that no test scripted is answered with kAnswerDefault.
        alerts.unscripted = AlertPresenter::kAnswerDefault;
        viewer = std::make_unique<LogViewController>(*folder, alerts, hooks, LogViewController::Timings{0ms});
    }

    // A day file with one backup record of the account whose session log is logFile.
    void writeDay(const QDate &day, const QString &logFile, const QString &account = "ann")
    {
        // The same key names the day file and fills the record's logname, which waitForToday
        // compares against.
        const QString key = SessionLogsFolder::dayKey(day);
        // arg with three strings fills the lowest placeholder first: logFile goes to %1 (logfile),
        // key to %2 (logname) and account to %3 (uname). The datetime is fixed, so only the day
        // key tells the days apart.
        const QString record =
            QStringLiteral("<record><datetime>Dec 01, 2026 10:00:00 AM</datetime><uname>%3</uname>"
                           "<status>Success</status><files>3</files><optype>1</optype><logfile>%1</logfile>"
                           "<logname>%2</logname></record>")
                .arg(logFile, key, account);
        // The file holds just this one record inside a records element.
        writeText(folder->dayFilePath(key),
                  ("<?xml version=\"1.0\" encoding=\"utf-8\"?><records>" + record + "</records>").toUtf8());
    }

    // Runs the event loop until the viewer holds count records (a state that comes; the
    // deadline only ends a test that fails).
    void waitForRecords(qsizetype count)
    {
        // The check uses >=, so the wait also ends when more records than asked for have come; the
        // tests then assert the exact size.
        waitUntil([&] { return viewer->records().size() >= count; }, kStateLimitMs);
    }

    // Days are parsed and delivered in the order asked for, today's last: once it has come,
    // everything the period asked for has.
    void waitForToday()
    {
        const QString today = SessionLogsFolder::dayKey(QDate::currentDate());
        // Records are listed newest first, so today's key at the front means the whole load has
        // been delivered.
        waitUntil([&] { return !viewer->records().isEmpty() && viewer->records().first().logname == today; },
                  kStateLimitMs);
    }

    // Built in SetUp rather than here, since its path needs the sandbox root.
    std::unique_ptr<SessionLogsFolder> folder;
    ScriptedAlerts alerts;
    std::unique_ptr<LogViewController> viewer;
    // Period names passed to postPeriod, in call order.
    QStringList posted;
};

TEST_F(LogViewControllerTest, AFolderThatCannotBeWrittenOffersAnotherAndHelpOpensTheHelpPage)
{
    // QStringList::value returns an empty string past the end, so any further call to the chooser
    // also reads as Cancel.
    QStringList answers = {root() + "/missing", ""};  // a folder that is not there, then "Cancel"
    int choices = 0;
    QList<QUrl> opened;
    LogViewController::Hooks hooks;
    // Trace: the first call returns the missing folder and the alert appears; the unscripted alert
    // takes its default, "Select another"; the second call returns "" and the loop ends, leaving
    // choices at 2.
    hooks.chooseFolder = [&] { return answers.value(choices++); };
    hooks.openLink = [&](const QUrl &url) { opened.append(url); };
    hooks.helpPage = QUrl("https://example.test/help/Mac/log.htm");
    LogViewController logs(*folder, alerts, hooks, LogViewController::Timings{0ms});

    // Called with no records loaded: the chooser is asked all the same.
    logs.archiveSelectedLog();
    EXPECT_EQ(choices, 2);  // "Select another" opened the chooser again
    // Only one alert appears, because the empty second answer ends the loop without raising
    // another.
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].title, "Unable to write the file(s)");
    // The comparison is exact, including the trailing space.
    EXPECT_EQ(alerts.shown[0].message, "Selected folder doesn't have write permission. ");
    EXPECT_EQ(alerts.shown[0].defaultButton, "Select another");
    EXPECT_EQ(alerts.shown[0].alternateButton, "OK");

    // helpButton() returns a pointer, which is non-null only when a help page hook is set.
    ASSERT_TRUE(logs.helpButton());
    logs.helpButton()->click();
    EXPECT_EQ(opened, QList<QUrl>{hooks.helpPage});
    EXPECT_FALSE(viewer->helpButton());  // no help page, no button
}

// A log whose name stands in the chosen folder already is not copied over the user's file: the user hears
// which log was not copied and why, and the others are copied.
TEST_F(LogViewControllerTest, ALogNotCopiedToTheChosenFolderIsToldAndTheOthersAreCopied)
{
    const QDate today = QDate::currentDate();
    writeText(root() + "/log-a", "log a");
    writeText(root() + "/log-b", "log b");
    writeDay(today, root() + "/log-a");
    // Two days in the last week: log-a today, log-b yesterday.
    writeDay(today.addDays(-1), root() + "/log-b");
    const QString chosen = root() + "/chosen";
    // A file that is already in the chosen folder under the same name as the second log.
    writeText(chosen + "/log-b", "the user's own");
    LogViewController::Hooks hooks;
    hooks.chooseFolder = [&] { return chosen; };
    LogViewController logs(*folder, alerts, hooks, LogViewController::Timings{0ms});
    // Period 0 is the last week, so both days load.
    logs.DisplayLogsFrom(0);
    // Waits on this local controller, since waitForRecords watches only the fixture's viewer.
    ASSERT_TRUE(waitUntil([&] { return logs.records().size() == 2; }, kStateLimitMs));
    // Selecting every row makes the archive cover both logs.
    logs.tableView()->selectAll();

    logs.archiveSelectedLog();
    EXPECT_EQ(readText(chosen + "/log-a"), "log a");
    EXPECT_EQ(readText(chosen + "/log-b"), "the user's own");
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown[0].title, "Unable to copy the log(s)");
    const QString told = alerts.shown[0].message;
    // The message names the folder, then each log that was not copied by its file name, followed
    // by ": " and a reason; the wording of the reason is not checked.
    EXPECT_TRUE(told.startsWith("These logs were not copied to " + chosen + ":\nlog-b: ")) << told.toStdString();
    EXPECT_FALSE(told.contains("log-a")) << told.toStdString();
}

TEST_F(LogViewControllerTest, LastWeekShowsEightDaysWithTodayNewestFirst)
{
    const QDate today = QDate::currentDate();
    // Nine day files, from today back to eight days ago.
    for (int daysAgo = 0; daysAgo <= 8; ++daysAgo)
        writeDay(today.addDays(-daysAgo), root() + QStringLiteral("/log-%1").arg(daysAgo));
    // Period 0 takes today plus seven days: eight records, so the day eight days ago is left out.
    viewer->DisplayLogsFrom(0);
    waitForToday();
    ASSERT_EQ(viewer->records().size(), 8) << "today and the seven days before it";
    EXPECT_EQ(viewer->records().first().logname, SessionLogsFolder::dayKey(today));
    EXPECT_EQ(viewer->records().last().logname, SessionLogsFolder::dayKey(today.addDays(-7)));

    // Period 2 reads every day file, so all nine records are expected.
    viewer->DisplayLogsFrom(2);
    // waitForToday could already be met by the previous load, so this wait goes by count.
    waitForRecords(9);
    EXPECT_EQ(viewer->records().size(), 9) << "from the beginning: every day file";
}

// One computer user's sessions of several accounts share the page: each row names its account.
TEST_F(LogViewControllerTest, EachRowNamesItsAccount)
{
    const QDate today = QDate::currentDate();
    writeDay(today, root() + "/log-ann", "ann");
    writeDay(today.addDays(-1), root() + "/log-bob", "bob");
    viewer->DisplayLogsFrom(0);
    waitForRecords(2);
    // Reads the table's model rather than records(), so what the row actually shows is checked.
    const QAbstractItemModel *model = viewer->tableView()->model();
    // The column is found by its header text, so its position is free to change; -1 fails the
    // ASSERT below.
    int accountColumn = -1;
    for (int column = 0; column < model->columnCount(); ++column)
        if (model->headerData(column, Qt::Horizontal).toString() == "Account")
            accountColumn = column;
    ASSERT_GE(accountColumn, 0);
    QStringList accounts;
    for (int row = 0; row < model->rowCount(); ++row)
        accounts << model->index(row, accountColumn).data().toString();
    // ann's day is today, so her row comes first.
    EXPECT_EQ(accounts, (QStringList{"ann", "bob"}));
}

TEST_F(LogViewControllerTest, AChosenPeriodOnlyTakesEffectWhenItsNotificationComesBack)
{
    // Asking for period 3 only posts its name; selectedPeriod keeps its starting value 0 until the
    // notification arrives.
    viewer->sortLogs(3);
    EXPECT_EQ(posted, QStringList{"LastTwoWeeks"});
    EXPECT_EQ(viewer->selectedPeriod(), 0);
    viewer->sortLogsFromNotification("LastTwoWeeks");
    EXPECT_EQ(viewer->selectedPeriod(), 3);
    // A fresh controller with no hooks reads back the period that was kept.
    LogViewController other(*folder, alerts, {}, LogViewController::Timings{0ms});
    other.reloadLogViewOnTableViewSelectionChange();
    EXPECT_EQ(other.selectedPeriod(), 3) << "the period is kept for the next time";
}

// The viewer keeps its period through LogPeriodStore: a damaged preference file is neither
// written over nor a reason to show another period than the one chosen.
TEST_F(LogViewControllerTest, APeriodChosenOverADamagedPreferenceFileIsShownAndTheFileLeftAsItIs)
{
    // A preference file cut off partway through a key.
    const QByteArray damaged = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>logsFrom";
    writeText(LogPeriodStore::path(), damaged);
    // The notification is applied even though the stored file cannot be read.
    viewer->sortLogsFromNotification("FromTheBeginning");
    EXPECT_EQ(viewer->selectedPeriod(), LogViewRules::kFromTheBeginning);
    // Byte for byte unchanged: the store did not write over the damaged file.
    EXPECT_EQ(readText(LogPeriodStore::path()), damaged);
    viewer->reloadLogViewOnTableViewSelectionChange();
    EXPECT_EQ(viewer->selectedPeriod(), LogViewRules::kLastWeek) << "nothing was kept: the first period";
}

TEST_F(LogViewControllerTest, LogsAreClippedAfter10240BytesAndTheSummaryTabComesAndGoes)
{
    const QString exact = root() + "/exact", longer = root() + "/longer";
    // Exactly 10240 bytes is at the limit and is shown whole; 10241 bytes is one over, so that log
    // shows its first 10240 bytes followed by the notice.
    writeText(exact, QByteArray(10240, 'a'));
    writeText(longer, QByteArray(10241, 'b'));
    // The summary file sits beside its log, with ".summary" added to the name.
    writeText(longer + ".summary", "Click here to view excluded files/ folders");
    writeDay(QDate::currentDate(), exact);
    writeDay(QDate::currentDate().addDays(-1), longer);
    viewer->DisplayLogsFrom(0);
    waitForRecords(2);
    ASSERT_EQ(viewer->records().size(), 2);

    // The row is picked by its logfile, so the test does not depend on the order of the records.
    const int exactRow = viewer->records().first().logfile == exact ? 0 : 1;
    viewer->selectRow(exactRow);
    EXPECT_EQ(viewer->detailText(), QString(10240, 'a')) << "shown whole, without the notice";
    EXPECT_FALSE(viewer->hasSummaryTab());

    viewer->selectRow(1 - exactRow);
    // The clip notice is appended verbatim after the first 10240 characters.
    EXPECT_EQ(viewer->detailText(), QString(10240, 'b') + "... \n [Log clipped]  View entire log");
    EXPECT_TRUE(viewer->hasSummaryTab()) << "a record with a summary brings its tab back in first place";
    EXPECT_EQ(viewer->summaryText(), "Click here to view excluded files/ folders");
}

TEST_F(LogViewControllerTest, DeletingTheOnlyRecordOfADayRemovesItsFileAndLog)
{
    // The log sits in the folder's Backup subfolder.
    const QString log = folder->subfolder("Backup") + "/12-01-2026-10-00-00";
    writeText(log, "log");
    writeDay(QDate::currentDate(), log);
    viewer->DisplayLogsFrom(0);
    waitForRecords(1);
    ASSERT_EQ(viewer->records().size(), 1);
    // Deleting the last record of a day removes both the log it names and the day file.
    viewer->deleteRow(0);
    EXPECT_TRUE(viewer->records().isEmpty());
    EXPECT_FALSE(QFile::exists(log));
    EXPECT_FALSE(QFile::exists(folder->dayFilePath(SessionLogsFolder::dayKey(QDate::currentDate()))));
}

}  // namespace
