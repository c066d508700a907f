#include "IndexFixture.h"

#include "index/IndexHealth.h"
#include "index/rebuild/ReindexBuilder.h"
#include "support/IndexKeyNotDerived.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QFileInfo>

#include <thread>

// A main index whose pages after the first are damaged: the schema still reads,
// so opening succeeds, but every statement that reaches the rows fails midway.
class DamagedIndexTest : public IndexFixture
{
protected:
    void SetUp() override
    {
        IndexFixture::SetUp();
        QStringList paths;
        for (int number = 0; number < 200; ++number)
            paths.append(QStringLiteral("/docs/folder%1/file%1.txt").arg(number));
        addFiles(paths);
        damagePagesAfterTheFirst();
        wrapper.setDelegate(&delegate);
        ASSERT_TRUE(wrapper.initializeDatabaseAtPath(folder(), kUser, TXDatabaseWrapper::kListingMode));
    }

    void damagePagesAfterTheFirst() const
    {
        QFile file(mainIndexPath());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        constexpr qint64 kPageSize = 4096;
        for (qint64 page = 2; page * kPageSize <= file.size(); ++page) {
            file.seek((page - 1) * kPageSize + 100);
            file.write(QByteArray(64, '\x5a'));
        }
    }

    TXDatabaseWrapper wrapper{kShortTimings};
    RecordingDelegate delegate;
};

TEST_F(DamagedIndexTest, ReportingQueriesFailWithTheLibrarysReasonInsteadOfAPartialAnswer)
{
    wrapper.fetchChildrenForPath("docs");
    wrapper.searchForKeyInsidePath({{"SearchKey", "file"}, {"PathRootForSearch", ""}});
    wrapper.searchEncryptedNameInsidePath("/docs");
    EXPECT_FALSE(delegate.reported());
    ASSERT_EQ(delegate.errors.size(), 3);
    for (const QString &error : delegate.errors)
        EXPECT_FALSE(error.isEmpty() || error == "not an error") << error.toStdString();
}

TEST_F(DamagedIndexTest, ReturningQueriesAnswerNothingRatherThanAbsent)
{
    EXPECT_FALSE(wrapper.getAllFilesInside("/docs").has_value());
    EXPECT_FALSE(wrapper.doesFileExistOnPortable("/docs/folder150/file150.txt").has_value());
}

// An index cut to half its size: every merge into it fails, and its journals
// wait. The damage is traced once and noted until the user was told, once; a
// rebuild from the drive makes it sound and takes the waiting journals in at once.
using DamageNoticeTest = IndexFixture;

TEST_F(DamageNoticeTest, AnIndexCutToHalfIsTracedAndToldOnceAndARebuildMendsIt)
{
    RecordingTrace trace;
    ProgramContext::current().setService<IndexTraceLog>(&trace);
    ASSERT_NO_FATAL_FAILURE(cutIndexToHalf());

    for (const QString path : {"/docs/new1.txt", "/docs/new2.txt"}) {
        writeJournal({{path}});
        EXPECT_FALSE(mergeJournals());
    }
    EXPECT_EQ(folderEntries().filter(".qlt").size(), 2);
    ASSERT_EQ(trace.lines.size(), 1) << trace.lines.join('\n').toStdString();
    EXPECT_TRUE(trace.lines.first().contains("is damaged")) << trace.lines.first().toStdString();

    const std::optional<QString> damage = IndexHealth::untoldDamage(mainIndexPath());
    ASSERT_TRUE(damage.has_value());
    EXPECT_FALSE(damage->isEmpty());
    IndexHealth::markDamageTold(mainIndexPath());
    writeJournal({{"/docs/new3.txt"}});
    EXPECT_FALSE(mergeJournals());
    EXPECT_EQ(IndexHealth::untoldDamage(mainIndexPath()), std::nullopt) << "told once";
    EXPECT_EQ(trace.lines.size(), 1);

    ReindexBuilder builder(folder(), kUser, kShortTimings);
    QString error;
    ASSERT_TRUE(builder.start(&error)) << error.toStdString();
    builder.addFile("/docs", {"kept.txt", "2014-05-06 10:11:12 +0000", "10", "1", "fid", "/Office", "e"});
    ASSERT_TRUE(builder.finish(&error)) << error.toStdString();
    EXPECT_EQ(folderEntries(), QStringList{"ann.qlenc"}) << "the rebuild took the waiting journals in";
    EXPECT_EQ(fileRows(),
              QStringList({"'/docs/''kept.txt'", "'/docs/''new1.txt'", "'/docs/''new2.txt'", "'/docs/''new3.txt'"}));
    ProgramContext::current().setService<IndexTraceLog>(nullptr);
}

// The health checks' first open of an index this program has not opened derives its key, tens of milliseconds
// of a core: the look that tells so reads no page of it, and once a worker derived the key the checks open it
// at once and answer as before.
using HealthCheckKeyTest = IndexFixture;

TEST_F(HealthCheckKeyTest, AKeyNotYetDerivedIsToldAndAWorkerDerivesItForEveryLaterOpen)
{
    addFiles({"/Office/docs/a.txt", "/Office/Docs/b.txt"});
    const QStringList rows = fileRows();
    ASSERT_EQ(rows.size(), 2);
    ASSERT_TRUE(rewriteUnderANewSalt(mainIndexPath()));
    const QByteArray rewritten = readText(mainIndexPath());
    EXPECT_TRUE(IndexHealth::checksWouldDeriveKey(mainIndexPath()));
    EXPECT_EQ(readText(mainIndexPath()), rewritten) << "the look writes nothing";

    std::thread([this] { IndexHealth::deriveKey(mainIndexPath()); }).join();
    EXPECT_FALSE(IndexHealth::checksWouldDeriveKey(mainIndexPath()));
    EXPECT_FALSE(IndexHealth::foldsLetterCase(mainIndexPath()));
    EXPECT_EQ(fileRows(), rows);

    // No index, or none the checks would open: nothing to derive.
    EXPECT_FALSE(IndexHealth::checksWouldDeriveKey(folder() + "/none.qlenc"));
}

// An index another program is making, its file there and its tables not made yet (a second account's, logged in
// in a running window): nothing refuses it, nor calls it damaged; the listing waits for its maker.
using IndexBeingMadeTest = IndexFixture;

TEST_F(IndexBeingMadeTest, AnIndexWhoseTablesAreNotMadeYetIsNeitherRefusedNorDamaged)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    {
        FMDatabase made(mainIndexPath());
        ASSERT_TRUE(made.open());
        ASSERT_TRUE(made.executeUpdate("PRAGMA user_version = 0"));
    }
    ASSERT_TRUE(QFileInfo::exists(mainIndexPath()));
    EXPECT_EQ(IndexHealth::openRefusal(mainIndexPath()), std::nullopt);
    EXPECT_EQ(IndexHealth::damageOf(mainIndexPath()), std::nullopt);
}
