// The archive's read-modify-write under its lock, as the backup daemon and the monitor both use it.

#include "common/schedules/ScheduleArchive.h"

#include "support/QtPrinters.h"
#include "support/SandboxFixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class ScheduleArchiveUpdateTest : public SandboxFixture
{
protected:
    QString archive() const { return root() + "/Schedules.archive"; }
};

TEST_F(ScheduleArchiveUpdateTest, RewritesOnlyWhatTheEditChangesOfTheGoldenArchive)
{
    ASSERT_TRUE(QFile::copy(
        qEnvironmentVariable("TX_SOURCE_DIR") + "/tests/fixtures/schedules/golden-schedules.archive", archive()));
    const auto before = ScheduleArchive::load(archive());
    ASSERT_TRUE(before);
    ASSERT_EQ(before->records.size(), 2);

    // The daemon runs bob's job: it gets an identity and a status; nothing else moves.
    ASSERT_TRUE(ScheduleArchive::update(archive(), [](ScheduleArchive::Contents &contents) {
        // Returning true asks update to write the edited contents back; the identifier is created
        // before the status is set on the same record.
        contents.records[1].ensureIdentifier();
        contents.records[1].setStatus(TarnixScheduleItem::InProgress);
        return true;
    }));
    const auto after = ScheduleArchive::load(archive());
    ASSERT_TRUE(after);
    // Record 0 is compared whole through its archived form, so any change to the untouched record
    // fails here, not only a change to the fields read below.
    EXPECT_EQ(after->records[0].toArchivedObject(), before->records[0].toArchivedObject());
    EXPECT_EQ(after->records[1].statusString(), "In progress");
    EXPECT_FALSE(after->records[1].scheduleIdentifier().isEmpty());
    EXPECT_EQ(after->records[1].scheduleTime(), before->records[1].scheduleTime());
    // The two entry collections the loader keeps beside the records must come back equal, so
    // update has to write back what it read, not only the records.
    EXPECT_EQ(after->otherEntries, before->otherEntries);
    EXPECT_EQ(after->otherRootEntries, before->otherRootEntries);
}

TEST_F(ScheduleArchiveUpdateTest, AMissingArchiveIsEmptyAndADamagedOneIsLeftAlone)
{
    // A missing file loads as empty contents rather than as a failure.
    const auto missing = ScheduleArchive::load(archive());
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->records.isEmpty());
    // An edit that returns false still makes update report success.
    EXPECT_TRUE(ScheduleArchive::update(archive(), [](ScheduleArchive::Contents &) { return false; }));
    EXPECT_FALSE(QFile::exists(archive())) << "an edit that changes nothing writes nothing";

    // Once the file holds text that does not parse, load fails and fills error.
    writeText(archive(), "not an archive");
    QString error;
    EXPECT_FALSE(ScheduleArchive::load(archive(), &error));
    EXPECT_FALSE(error.isEmpty());
    bool edited = false;
    // update must fail before it calls the edit: edited stays false and the file keeps its exact
    // text, so a damaged archive is never overwritten.
    EXPECT_FALSE(ScheduleArchive::update(
        archive(),
        [&edited](ScheduleArchive::Contents &) {
            edited = true;
            return true;
        },
        &error));
    EXPECT_FALSE(edited);
    EXPECT_EQ(readText(archive()), "not an archive");
}

}  // namespace
