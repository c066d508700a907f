// The schedule record, its display texts and the schedules archive file.

#include "common/schedules/ScheduleArchive.h"
#include "common/schedules/TarnixScheduleItem.h"

#include "support/SandboxFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The fixture path is built from the TX_SOURCE_DIR environment variable, so the test runner must
// set it to the source tree.
QString goldenArchive()
{
    return qEnvironmentVariable("TX_SOURCE_DIR") + "/tests/fixtures/schedules/golden-schedules.archive";
}

QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0)
{
    // Pinned to UTC, so comparisons with archived times don't depend on the machine's local zone.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

// Sets only frequency, days and user, the fields the day-text tests vary; every record defaults to
// the user "ann" so the archive fallback can match them by user.
TarnixScheduleItem recordWith(int frequency, const QVariantList &days, const QString &user = "ann")
{
    TarnixScheduleItem record;
    record.setFrequency(frequency);
    record.setSelectedDaysForSchedule(days);
    record.setUsername(user);
    return record;
}

// A record with every field away from its default.
TarnixScheduleItem fullRecord()
{
    TarnixScheduleItem r;
    r.setScheduleType(1);
    // The extra 900 ms gives the round trip a fraction to drop; it should read back as exactly
    // 04:05:06.
    r.setScheduleTime(utc(2026, 2, 3, 4, 5, 6).addMSecs(900));
    r.setFrequency(5);
    r.setStatus(2);
    r.setDestination("Studio");
    r.setUsername("ann");
    r.setTarnixUserName("ann.t");
    r.setEmailids("a@b.c,d@e.f");
    r.setDisplayDesktopNotification(true);
    r.setShouldStartMissedScheduleBackup(true);
    r.setSendEmailNotification(true);
    r.setUserAtServer("ann@server");
    r.setServerName("10.0.0.1");
    r.setQuotaServerName("quota.example");
    r.setPassword("TXE1:pw");
    r.setProcessReferenceFile("/home/ann/set.plist");
    // Exactly "YES"; the copy test shows that a lower-case "yes" leaves isUseSSL false.
    r.setSSL("YES");
    // Nonzero, so the copy test can see copy() reset it to 0.
    r.setScheduleTimeSettings(3);
    // Mixes an integer with a numeric text; validation accepts this, while a day name such as
    // "Monday" is refused.
    r.setSelectedDaysForSchedule({1, QStringLiteral("3")});
    r.setSendLogExtract(true);
    r.setNotifyOnFailure(true);
    r.setIsAutoSyncEnabled(true);
    return r;
}

class ScheduleRecordTest : public SandboxFixture
{
protected:
    // Inside the sandbox root, so each test writes its own archive file.
    QString archive() const { return root() + "/Schedules.archive"; }
};

TEST_F(ScheduleRecordTest, NewRecordArchivesEveryKeyWithItsDefault)
{
    const KeyedArchive::ArchivedObject object = TarnixScheduleItem().toArchivedObject();
    EXPECT_EQ(object.className, "TarnixScheduleItem");
    for (const QString &key : TarnixScheduleItem::archivedKeys())
        EXPECT_TRUE(object.fields.contains(key)) << key.toStdString();
    // The 20 fields in the map below plus selectedDaysForSchedule and scheduleTime, which are
    // checked separately because one is a list and the other depends on the clock.
    EXPECT_EQ(TarnixScheduleItem::archivedKeys().size(), 22);
    const QVariantMap expected{{"scheduleType", 0},
                               {"frequency", 2},
                               {"status", 0},
                               {"destination", "My Tarnix"},
                               {"username", "None"},
                               {"tarnixUserName", "None"},
                               {"emailids", ""},
                               {"displayDesktopNotification", false},
                               {"shouldStartMissedScheduleBackup", false},
                               {"sendEmailNotification", false},
                               {"userAtServer", ""},
                               {"serverName", ""},
                               {"quotaServerName", ""},
                               {"password", ""},
                               {"processReferenceFile", ""},
                               {"isUseSSL", false},
                               {"scheduleTimeSettings", 0},
                               {"sendLogExtract", false},
                               {"notifyOnFailure", false},
                               {"isAutoSyncEnabled", false}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(object.fields.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_TRUE(object.fields.value("selectedDaysForSchedule").toList().isEmpty());
    // A new record's time is near the moment it was made; 5 seconds either way allows for the
    // test's own running time.
    EXPECT_LE(qAbs(object.fields.value("scheduleTime").toDateTime().secsTo(QDateTime::currentDateTime())), 5);
}

TEST_F(ScheduleRecordTest, ArchiveRoundTripKeepsEveryFieldAndTruncatesTheTime)
{
    const TarnixScheduleItem written = fullRecord();
    // Writes two records, the full one and a default one, and leaves the other two members of
    // Contents empty.
    ASSERT_TRUE(ScheduleArchive::write(archive(), {{written, TarnixScheduleItem()}, {}, {}}));
    // Every group and other bit; the archive must have none of them, leaving access to the owner
    // alone.
    const QFileDevice::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_FALSE(QFile::permissions(archive()) & others) << "it holds passwords";

    const auto read = ScheduleArchive::read(archive());
    ASSERT_TRUE(read);
    ASSERT_EQ(read->records.size(), 2);
    const TarnixScheduleItem &back = read->records.first();
    EXPECT_EQ(back.scheduleTime(), utc(2026, 2, 3, 4, 5, 6)) << "whole seconds";
    TarnixScheduleItem expected = written;
    // The expected record takes back the truncated time, so the comparison below checks that every
    // other field is unchanged.
    expected.setScheduleTime(back.scheduleTime());
    EXPECT_EQ(back.toArchivedObject(), expected.toArchivedObject());
    // isSameRecord still holds after archiving, unlike for a copy.
    EXPECT_TRUE(back.isSameRecord(written));
}

TEST_F(ScheduleRecordTest, GoldenArchiveWrittenByHandReadsAndKeepsUnknownKeys)
{
    // Hand-written fixture with two records, one for ann and one for bob.
    const auto read = ScheduleArchive::read(goldenArchive());
    ASSERT_TRUE(read);
    ASSERT_EQ(read->records.size(), 2);
    const TarnixScheduleItem &ann = read->records[0];
    EXPECT_EQ(ann.scheduleTime(), utc(2026, 1, 5, 9, 0, 0)) << "calendar date, fraction dropped";
    EXPECT_EQ(ann.frequency(), 5);
    EXPECT_EQ(ann.username(), "ann");
    EXPECT_EQ(ann.password(), "secret");
    EXPECT_TRUE(ann.isUseSSL());
    EXPECT_TRUE(ann.notifyOnFailure());
    EXPECT_EQ(ann.scheduledDays(), "Monday,Wednesday") << "days stored as texts";
    // Seven flags indexed from Sunday = 0 to Saturday = 6, so days 1 and 3 set Monday and
    // Wednesday.
    EXPECT_EQ(ann.daysArray(), (QList<bool>{false, true, false, true, false, false, false}));

    const TarnixScheduleItem &bob = read->records[1];
    EXPECT_EQ(bob.scheduleTime(), utc(2026, 1, 6, 22, 30, 0)) << "plain date";
    EXPECT_EQ(bob.statusString(), "Completed");
    // Missing from bob's record, destination reads as a null string, not the default a new record
    // would archive.
    EXPECT_TRUE(bob.destination().isNull()) << "a key missing from an older archive reads as nothing";
    EXPECT_FALSE(bob.displayDesktopNotification());
    EXPECT_TRUE(bob.selectedDaysForSchedule().isEmpty());

    // A rewrite keeps the key no reader knows, and root entries beside the schedules.
    ScheduleArchive::Contents withRoot = *read;
    withRoot.otherRootEntries.insert("Other", "kept");
    ASSERT_TRUE(ScheduleArchive::write(archive(), withRoot));
    EXPECT_EQ(ScheduleArchive::read(archive())->otherRootEntries.value("Other"), "kept");
    const auto again = ScheduleArchive::read(archive());
    ASSERT_TRUE(again);
    // "futureKey" is not among archivedKeys, yet it survives a read and a rewrite.
    EXPECT_EQ(again->records[0].toArchivedObject().fields.value("futureKey"), "MyTarnix");
    // After the rewrite, ann's whole archived object equals the one first read.
    EXPECT_EQ(again->records[0].toArchivedObject(), ann.toArchivedObject());
}

TEST_F(ScheduleRecordTest, DamagedOrMissingArchiveIsRefusedWithAReason)
{
    // Starts like a binary property list but is not one, so the read fails on its content while
    // the file exists.
    writeText(archive(), "bplist00 this is not an archive");
    QString error;
    // Starts true so the test can see read actively clear it for a file that is present.
    bool missing = true;
    EXPECT_FALSE(ScheduleArchive::read(archive(), &error, &missing));
    EXPECT_FALSE(missing);
    EXPECT_FALSE(error.isEmpty());

    // A path with no file fails and sets missing.
    EXPECT_FALSE(ScheduleArchive::read(root() + "/none.archive", &error, &missing));
    EXPECT_TRUE(missing);

    // A link in its place, to a sound archive, is neither read through nor written through.
    const QString elsewhere = root() + "/elsewhere.archive";
    // An empty Contents still writes a valid archive for the link to point at.
    ASSERT_TRUE(ScheduleArchive::write(elsewhere, {}));
    const QByteArray before = readText(elsewhere);
    QFile::remove(archive());
    ASSERT_TRUE(QFile::link(elsewhere, archive()));
    EXPECT_FALSE(ScheduleArchive::read(archive(), &error, &missing));
    EXPECT_FALSE(missing);
    EXPECT_EQ(error, "a link stands in the place of " + archive());
    // update fails too, even with a callback that accepts the change.
    EXPECT_FALSE(ScheduleArchive::update(
        archive(), [](ScheduleArchive::Contents &) { return true; }, &error));
    // The target's bytes are unchanged, so nothing was written through the link.
    EXPECT_EQ(readText(elsewhere), before);
}

TEST_F(ScheduleRecordTest, DisplayTexts)
{
    struct Case
    {
        int frequency;
        int status;
        int type;
        const char *frequencyText;
        const char *statusText;
        const char *typeText;
    };
    // Frequency 1 reads "Hourly " with a trailing space, type 2 gives a null string (nullptr
    // here), status 0 an empty text, status 7 "InvalidStatus" and frequency 9 "None".
    const Case cases[] = {
        {0, 0, 0, "Immediate", "", "Backup"},
        {1, 1, 1, "Hourly ", "In progress", "Restore"},
        {2, 2, 2, "Daily", "Canceled", nullptr},
        {3, 3, 0, "Weekdays", "Completed", "Backup"},
        {4, 7, 0, "Monthly", "InvalidStatus", "Backup"},
        {9, 0, 0, "None", "", "Backup"},
    };
    for (const Case &c : cases) {
        TarnixScheduleItem r;
        r.setFrequency(c.frequency);
        r.setStatus(c.status);
        r.setScheduleType(c.type);
        EXPECT_EQ(r.frequencyString(), c.frequencyText);
        EXPECT_EQ(r.statusString(), c.statusText);
        EXPECT_EQ(r.scheduleTypeString(), c.typeText ? QString(c.typeText) : QString());
    }
    TarnixScheduleItem r;
    // A time with no zone; 21:04:09 on 5 January 2026, a Monday, shows on a 12-hour clock with a
    // zero-padded day.
    r.setScheduleTime(QDateTime(QDate(2026, 1, 5), QTime(21, 4, 9)));
    EXPECT_EQ(r.scheduleTimeString(), "Mon Jan 05 2026 09:04:09 PM");
}

TEST_F(ScheduleRecordTest, ScheduledDaysInListOrderWithTheArchiveFallback)
{
    // With frequency 5, names follow the list's own order rather than the order of the week.
    EXPECT_EQ(recordWith(5, {1, 3}).scheduledDays(), "Monday,Wednesday");
    EXPECT_EQ(recordWith(5, {3, 1}).scheduledDays(), "Wednesday,Monday");
    EXPECT_EQ(recordWith(5, {3, 7, 1}).scheduledDays(), "Wednesday,Monday") << "an index outside 0-6 is skipped";
    // With frequency 2 the days are ignored and the text is "Daily".
    EXPECT_EQ(recordWith(2, {1}).scheduledDays(), "Daily");

    const QList<TarnixScheduleItem> archive{recordWith(5, {0, 6}), recordWith(2, {}, "bob"), recordWith(2, {})};
    // With no days of its own, the record takes them from ann's archived records in order: Sunday
    // and Saturday from the first, then the five weekday names from the frequency-2 one; bob's
    // record adds nothing.
    EXPECT_EQ(recordWith(5, {}).scheduledDays(archive), "Sunday,Saturday,Monday,Tuesday,Wednesday,Thursday,Friday");
    // No archived record for carl, so the fallback gives "None"; an empty archive does the same.
    EXPECT_EQ(recordWith(5, {}, "carl").scheduledDays(archive), "None");
    EXPECT_EQ(recordWith(5, {}).scheduledDays({}), "None");
}

TEST_F(ScheduleRecordTest, EqualityAllowsTheFirstUpToSixtySecondsLater)
{
    const QDateTime base = utc(2026, 1, 5, 9, 0, 0);
    struct Case
    {
        int laterBy;
        bool equal;
    };
    // Equal only when the first record's time is 0 to 60 seconds after the second's: 61 seconds
    // later or 1 second earlier fails.
    for (const Case c : {Case{0, true}, Case{45, true}, Case{60, true}, Case{61, false}, Case{-1, false}}) {
        TarnixScheduleItem first = fullRecord(), second = fullRecord();
        first.setScheduleTime(base.addSecs(c.laterBy));
        second.setScheduleTime(base);
        // Frequency differs, yet the records still compare equal.
        second.setFrequency(0);  // not compared
        EXPECT_EQ(first.isEqualToScheduleItem(second), c.equal) << c.laterBy;
    }
    TarnixScheduleItem other = fullRecord();
    other.setEmailids("x@y.z");
    // The e-mail list is compared, so one changed address breaks equality.
    EXPECT_FALSE(fullRecord().isEqualToScheduleItem(other));
}

TEST_F(ScheduleRecordTest, CopyLeavesDaysTimeSettingsAndIdentityBehind)
{
    TarnixScheduleItem original = fullRecord();
    // Set so the copy can be seen to drop it.
    original.setBackupNow(true);
    const TarnixScheduleItem copy = original.copy();
    EXPECT_TRUE(copy.selectedDaysForSchedule().isEmpty());
    EXPECT_EQ(copy.scheduleTimeSettings(), 0);
    EXPECT_FALSE(copy.isBackupNow());
    // The copy gets its own identity but is equal in every compared field, password and SSL
    // included.
    EXPECT_FALSE(copy.isSameRecord(original)) << "a copy is a job of its own";
    EXPECT_TRUE(copy.isEqualToScheduleItem(original));
    EXPECT_EQ(copy.password(), original.password());
    EXPECT_TRUE(copy.isUseSSL());

    TarnixScheduleItem ssl;
    ssl.setSSL("yes");
    EXPECT_FALSE(ssl.isUseSSL());
}

TEST_F(ScheduleRecordTest, FieldsAreCheckedBeforeARecordIsStored)
{
    // A record with every field set passes with no error.
    EXPECT_FALSE(fullRecord().validationError());
    struct Case
    {
        const char *name;
        std::function<void(TarnixScheduleItem &)> change;
    };
    // Each case breaks one field of an otherwise valid record: type 2, frequency 6, status −1, a
    // null time, a blank user, day index 7, a day given by name, or an e-mail list with one entry
    // that isn't an address.
    const Case cases[] = {
        {"type", [](TarnixScheduleItem &r) { r.setScheduleType(2); }},
        {"frequency", [](TarnixScheduleItem &r) { r.setFrequency(6); }},
        {"status", [](TarnixScheduleItem &r) { r.setStatus(-1); }},
        {"time", [](TarnixScheduleItem &r) { r.setScheduleTime({}); }},
        {"user", [](TarnixScheduleItem &r) { r.setUsername(" "); }},
        {"day",
         [](TarnixScheduleItem &r) {
             r.setSelectedDaysForSchedule({1, 7});
         }},
        {"day text", [](TarnixScheduleItem &r) { r.setSelectedDaysForSchedule({QStringLiteral("Monday")}); }},
        {"address", [](TarnixScheduleItem &r) { r.setEmailids("a@b.c,not-an-address"); }},
    };
    for (const Case &c : cases) {
        TarnixScheduleItem record = fullRecord();
        c.change(record);
        EXPECT_TRUE(record.validationError()) << c.name;
    }
}

}  // namespace
