// The log period both programs' session-log viewers keep, through its one owner.

#include "desktop/logs/LogPeriodStore.h"

#include "desktop/logs/LogViewRules.h"
#include "platform/PropertyList.h"
#include "support/SandboxFixture.h"
#include "support/WriterProcesses.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using namespace LogViewRules;

// Gives each test a sandbox and creates the folder of the period file, so store() can write the
// file directly.
class LogPeriodStoreTest : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        QDir().mkpath(QFileInfo(LogPeriodStore::path()).absolutePath());
    }
    // Writes a property list straight to the store's path, without going through LogPeriodStore,
    // to set up what read() will find.
    static void store(const QVariantMap &entries) { ASSERT_TRUE(PropertyList::write(LogPeriodStore::path(), entries)); }
};

TEST_F(LogPeriodStoreTest, AStoredPeriodOfTheMenuIsReadAndAnythingElseIsLastWeekWithoutAWrite)
{
    EXPECT_EQ(LogPeriodStore::read(), kLastWeek) << "no file";
    EXPECT_FALSE(QFileInfo::exists(LogPeriodStore::path())) << "reading writes nothing";
    // Every case also stores an unrelated Other entry. The file's bytes are compared before and
    // after read() to show that falling back to kLastWeek leaves the file untouched. A number
    // stored as text, such as "2", still counts.
    const struct
    {
        const char *name;
        QVariant stored;  // invalid: no entry
        int period;
    } cases[] = {
        {"two weeks", kLastTwoWeeks, kLastTwoWeeks},
        {"from the beginning as text", "2", kFromTheBeginning},
        {"no entry", QVariant(), kLastWeek},
        // Shown as "Last week" in the menu, the viewer listed nothing for it.
        {"no period of the menu", 9, kLastWeek},
        {"not a number", "soon", kLastWeek},
    };
    for (const auto &c : cases) {
        QVariantMap entries{{"Other", "kept"}};
        if (c.stored.isValid())
            entries.insert("logsFrom", c.stored);
        store(entries);
        const QByteArray before = readText(LogPeriodStore::path());
        EXPECT_EQ(LogPeriodStore::read(), c.period) << c.name;
        EXPECT_EQ(readText(LogPeriodStore::path()), before) << c.name << ": reading writes nothing";
    }
}

TEST_F(LogPeriodStoreTest, AWriteKeepsTheOtherEntriesAndTheModeAndADamagedFileIsLeftByteForByte)
{
    store({{"Other", "kept"}});
    // Grants the group read access, so the check below shows that write() keeps the file's mode
    // instead of resetting it.
    QFile(LogPeriodStore::path())
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    ASSERT_TRUE(LogPeriodStore::write(kLastMonth));
    EXPECT_EQ(LogPeriodStore::read(), kLastMonth);
    // write(kLastMonth) stores 1 under logsFrom, next to the untouched Other entry.
    EXPECT_EQ(PropertyList::readDictionary(LogPeriodStore::path()), (QVariantMap{{"Other", "kept"}, {"logsFrom", 1}}));
    EXPECT_TRUE(QFileInfo(LogPeriodStore::path()).permissions() & QFileDevice::ReadGroup);

    // One file ends inside a key; the other has an array where the dictionary should be. For both,
    // read() falls back to kLastWeek, and write() refuses with a message instead of replacing the
    // bytes.
    for (const QByteArray &damaged : {QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>logsFrom"),
                                      QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>")}) {
        writeText(LogPeriodStore::path(), damaged);
        EXPECT_EQ(LogPeriodStore::read(), kLastWeek);
        QString error;
        EXPECT_FALSE(LogPeriodStore::write(kFromTheBeginning, &error));
        EXPECT_TRUE(error.contains("damaged") && error.contains("left as it is")) << error.toStdString();
        EXPECT_EQ(readText(LogPeriodStore::path()), damaged);
    }
}

// The number of reads made while the writer process runs; more reads make it likelier to land on a
// half-written file.
constexpr int kReads = 1000;

// The other program's viewer keeps a period while this one reads it: never a damaged file, never a
// period nobody chose.
TEST_F(LogPeriodStoreTest, AViewerReadingWhileTheOtherProgramsViewerWritesSeesAChosenPeriod)
{
    ASSERT_TRUE(LogPeriodStore::write(kLastTwoWeeks));
    // Runs the KeepsPeriods test below in another process, which alternates between two periods,
    // and checks that each read here sees one of them.
    readWhileAnotherProcessWrites("LogPeriodWriterProcess.KeepsPeriods", kReads, [] {
        const int period = LogPeriodStore::read();
        EXPECT_TRUE(period == kLastTwoWeeks || period == kFromTheBeginning) << period;
    });
    // Once the writer stops, the file holds whichever of the two periods it wrote last.
    EXPECT_TRUE(LogPeriodStore::read() == kLastTwoWeeks || LogPeriodStore::read() == kFromTheBeginning);
}

// The writer process of the test above; run alone, it writes once.
using LogPeriodWriterProcess = WriterProcessFixture;

TEST_F(LogPeriodWriterProcess, KeepsPeriods)
{
    // Odd turns write kFromTheBeginning and even turns write kLastTwoWeeks. writeUntilStopped must
    // report at least one write.
    EXPECT_GE(
        writeUntilStopped([](int i) { ASSERT_TRUE(LogPeriodStore::write(i % 2 ? kFromTheBeginning : kLastTwoWeeks)); }),
        1);
}

}  // namespace
