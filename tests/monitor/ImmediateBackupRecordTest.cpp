// The one-off record of the status menu's Backup now.

#include "monitor/app/ImmediateBackupRecord.h"

#include "support/SandboxFixture.h"
#include "support/SelectionCases.h"

#include "common/texts/QLLocalizedString.h"
#include "platform/PathStandardizer.h"
#include "platform/PathTemplate.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// The helpers stage the last login and the backup set as property lists before each test calls
// backupNow; now is fixed so that the schedule time can be compared exactly.
class ImmediateBackupRecordTest : public SandboxFixture
{
protected:
    static void writePlist(const QString &path, const QVariant &value)
    {
        // The parent folder is made first so that the write has somewhere to go in a fresh
        // sandbox.
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(PropertyList::write(path, value));
    }
    static QString backupSet()
    {
        // This is ann's backup set path, filled from the localized template; cleanPath makes it
        // comparable with the record's processReferenceFile.
        return QDir::cleanPath(PathTemplate::fillTemplate(QLLocalizedString("BackupsetPath"), {"ann"}));
    }
    void logIn()
    {
        // These are the details of the last login; the record's username and quota server are
        // expected to come from here, not from any schedule item.
        writePlist(PathStandardizer::standardizePath(QLLocalizedString("LastUserLoginDetailsFilePath")),
                   QVariantMap{{"TarnixUsername", "ann"},
                               {"Username", "ann@server"},
                               {"serverName", "10.0.0.1"},
                               {"quotaServername", "quota.example"},
                               {"SSL", "YES"}});
    }
    const QDateTime now{QDate(2026, 12, 11), QTime(10, 0)};
};

TEST_F(ImmediateBackupRecordTest, NoLoginOrNoBackupSetGivesNoRecord)
{
    // Each step supplies one more piece, so each false result pins down one cause: no login, then
    // no set file, then a set with no paths.
    EXPECT_FALSE(ImmediateBackupRecord::backupNow({}, now)) << "nobody logged in";
    logIn();
    EXPECT_FALSE(ImmediateBackupRecord::backupNow({}, now)) << "no backup set";
    writePlist(backupSet(), QVariantList());
    EXPECT_FALSE(ImmediateBackupRecord::backupNow({}, now)) << "an empty backup set";
}

TEST_F(ImmediateBackupRecordTest, TheRecordOfTheLastUser)
{
    logIn();
    writePlist(backupSet(), QVariantList{"/home/ann/Documents"});
    // bob's item comes first, so the record has to find ann's item by user name, not by position.
    TarnixScheduleItem other;
    other.setTarnixUserName("bob");
    other.setEmailids("bob@example.com");
    TarnixScheduleItem own;
    own.setTarnixUserName("ann");
    own.setSendEmailNotification(true);
    own.setEmailids("ann@example.com");

    const auto record = ImmediateBackupRecord::backupNow({other, own}, now);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->frequency(), 0);
    // The record is due 45 seconds after now, e.g. 10:00:45 for the fixed 10:00, with frequency 0
    // and status 0.
    EXPECT_EQ(record->scheduleTime(), now.addSecs(45));
    EXPECT_EQ(record->status(), 0);
    EXPECT_EQ(record->tarnixUserName(), "ann");
    EXPECT_EQ(record->username(), "ann@server");
    EXPECT_EQ(record->quotaServername(), "quota.example");
    EXPECT_EQ(record->processReferenceFile(), backupSet());
    EXPECT_TRUE(record->displayDesktopNotification());
    EXPECT_EQ(record->emailids(), "ann@example.com") << "the user's own first record lends its e-mail settings";
    EXPECT_TRUE(record->sendEmailNotification());
    // The message prints the error text only when there is one.
    EXPECT_FALSE(record->validationError()) << record->validationError().value_or(QString()).toStdString();
}

// The selection as every backup reads it: damage of either file is refused naming the file, an
// empty selection gives no record, another user's Time Machine list is left out.
TEST_F(ImmediateBackupRecordTest, TheSelectionIsReadAsEveryBackupReadsIt)
{
    logIn();
    const QString list = PathStandardizer::standardizePath(
        PathTemplate::fillTemplate(QLLocalizedString("TimeMachineBackupReferencePath"), {"ann"}));
    // The shared selection cases each arrange both files for ann, then state the expected paths,
    // refusal start and left-out start.
    for (const SelectionCase &c : selectionCases(backupSet(), list, "/home/ann/Documents", "/media/ann/TM")) {
        SCOPED_TRACE(c.name);
        c.arrange(backupSet(), list);
        QString refusal;
        QString leftOut;
        const auto record = ImmediateBackupRecord::backupNow({}, now, &refusal, &leftOut);
        // A record exists exactly when the case leaves paths to back up.
        EXPECT_EQ(record.has_value(), !c.paths.isEmpty());
        // Left-out and refusal texts are compared by their start only; an empty expectation
        // demands an empty text.
        EXPECT_TRUE(c.leftOut.isEmpty() ? leftOut.isEmpty() : leftOut.startsWith(c.leftOut)) << leftOut.toStdString();
        EXPECT_TRUE(refusal.startsWith(c.refusalStart) && refusal.isEmpty() == c.refusalStart.isEmpty())
            << refusal.toStdString();
    }
}

TEST_F(ImmediateBackupRecordTest, ComputerFolderOfSeveralComputers)
{
    logIn();
    writePlist(backupSet(), QVariantList{"/home/ann/Documents"});
    const QString state = PathStandardizer::standardizePath(QLLocalizedString("MultiplePCStateFilePath"));
    // A default item's destination stands for "unchanged" when backing up several computers is
    // off.
    const QString unchanged = TarnixScheduleItem().destination();
    // Key "1" with a name gives that name; key "1" with an empty name gives "MyTarnix"; key "2"
    // also gives "MyTarnix", name or not; key "0" keeps the default.
    const QList<QPair<QVariantMap, QString>> cases = {
        {{{"EnableMultipleMacBackupKey", "1"}, {"MultipleMacFolderName", "Office"}}, "Office"},
        {{{"EnableMultipleMacBackupKey", "1"}, {"MultipleMacFolderName", ""}}, "MyTarnix"},
        {{{"EnableMultipleMacBackupKey", "2"}, {"MultipleMacFolderName", "Office"}}, "MyTarnix"},
        {{{"EnableMultipleMacBackupKey", "0"}, {"MultipleMacFolderName", "Office"}}, unchanged},
    };
    for (const auto &[entry, destination] : cases) {
        // The state file is keyed by user name and is rewritten for each case.
        writePlist(state, QVariantMap{{"ann", entry}});
        const auto record = ImmediateBackupRecord::backupNow({}, now);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->destination(), destination)
            << entry.value("EnableMultipleMacBackupKey").toString().toStdString();
    }
}

}  // namespace
