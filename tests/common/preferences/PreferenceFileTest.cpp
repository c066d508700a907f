/*
 * Tests PreferenceFile, one property-list file that holds top-level monitor settings and one
 * dictionary per user, together with its writers. updateUser changes one user, update changes the
 * whole file, and MonitorExclusionPreferences writes a user's exclusions. The tests require
 * unknown keys and the file's mode to survive every writer. A damaged file must be refused with a
 * reason and left untouched, and reading must never write. The last pair starts two writer
 * processes at once through runWritersTogether, each running WritesItsKeys in its own role, and
 * checks that none of their keys is lost.
 */
#include "common/preferences/PreferenceFile.h"

#include "common/backupset/MonitorExclusionPreferences.h"
#include "common/preferences/PreferenceKeys.h"
#include "platform/PropertyList.h"
#include "support/SandboxFixture.h"
#include "support/WriterProcesses.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Enough writes per process for the two writers to overlap many times; each key is set to 1, so
// summing the values counts the keys that landed.
constexpr int kWrites = 300;

// One process's writes, each of a key of its own: the client's exclusions, or
// the monitor's settings of the same user dictionary.
bool writeAll(const QString &role)
{
    for (int i = 0; i < kWrites; ++i) {
        // Keys carry the role and the index, such as /exclusions/7 and /settings/7, so the two
        // processes never write the same key.
        const QString key = QStringLiteral("/%1/%2").arg(role).arg(i);
        const bool written =
            role == QLatin1String("exclusions")
                ? MonitorExclusionPreferences::writeFilePathToExcludePreferences("demo", key, true)
                : PreferenceFile::updateUser("demo", [&key](UserPreferences &user) { user.setEntry(key, 1); });
        // Stops at the first failed write so that the caller's ASSERT reports it.
        if (!written)
            return false;
    }
    return true;
}

class PreferenceFileTest : public SandboxFixture
{
protected:
    QString file() const { return PreferenceFile::path(); }

    void writeFile(const QByteArray &bytes)
    {
        writeText(file(), bytes);
        // Back in time, so that a rewrite within the same second still shows.
        QFile stored(file());
        ASSERT_TRUE(stored.open(QIODevice::ReadWrite));
        ASSERT_TRUE(stored.setFileTime(QDateTime::currentDateTimeUtc().addDays(-1), QFileDevice::FileModificationTime));
    }

    QDateTime modified() const { return QFileInfo(file()).lastModified(); }
    // Owner, group and others only: Qt adds the running user's own rights beside them.
    static QFileDevice::Permissions modeOf(const QString &path)
    {
        return QFileInfo(path).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    }

    static QByteArray wellFormed()
    {
        // Known keys sit beside top-level and per-user keys the code does not define, plus another
        // user's exclusions, so the tests can see whether a write keeps what it does not read.
        return PropertyList::toData(QVariantMap{
            {PreferenceKeys::kShowHiddenFilesKey, true},
            {"Future top-level key", "kept"},
            {"bob", QVariantMap{{PreferenceKeys::kUserSpecifiedExclusion, QVariantMap{{"/home/bob/Films", 1}}}}},
            {"demo", QVariantMap{{"mNumberOfDays", 12}, {"Future user key", QVariantList{1, "two"}}}}});
    }
};

// Every writer of this layer, by name.
const std::vector<std::pair<const char *, std::function<bool(QString *)>>> &writers()
{
    // Built once; each entry uses a different entry point and passes the error pointer through, so
    // the reason for a refusal can be checked.
    static const std::vector<std::pair<const char *, std::function<bool(QString *)>>> all{
        {"exclusion of the client's tree",
         [](QString *error) {
             return MonitorExclusionPreferences::writeFilePathToExcludePreferences("demo", "/tmp/x", true, error);
         }},
        {"a user's typed setting",
         [](QString *error) {
             return PreferenceFile::updateUser(
                 "demo", [](UserPreferences &user) { user.setEnableVersion(true); }, PreferenceFile::MissingUser::Make,
                 error);
         }},
        {"the whole file, a user among it",
         [](QString *error) {
             return PreferenceFile::update(
                 [](MonitorPreferences &all) {
                     all.setShowHiddenFiles(false);
                     // The user is taken out, changed and stored back with setUser before update
                     // writes the file.
                     UserPreferences user = all.user("demo");
                     user.setPromptRestoreDestinationPanel(true);
                     all.setUser("demo", user);
                 },
                 error);
         }},
    };
    return all;
}

TEST_F(PreferenceFileTest, ADamagedFileIsLeftByteForByteAndEveryWriteIsRefusedWithAReason)
{
    const QByteArray good = wellFormed();
    // The cases are a truncated file, an empty file, text that is not a property list, a root of
    // the wrong type, and one user's entry of the wrong type beside a valid user.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"cut short by 40 bytes (a torn write)", good.left(good.size() - 40)},
        {"cut to nothing", QByteArray()},
        {"not a property list", "not a plist"},
        {"a list, not a dictionary", PropertyList::toData(QVariantList{"demo", 1})},
        {"the user's entry is not a dictionary",
         PropertyList::toData(QVariantMap{{"demo", "a text"}, {"bob", QVariantMap{{"x", 1}}}})},
    };
    for (const auto &c : cases) {
        for (const auto &[writer, write] : writers()) {
            SCOPED_TRACE(std::string(c.name) + " / " + writer);
            writeFile(c.bytes);
            const QDateTime before = modified();
            QString error;
            EXPECT_FALSE(write(&error));
            // Both the bytes and the modification time must be unchanged, which shows the refusal
            // comes before anything is written.
            EXPECT_EQ(readText(file()), c.bytes);
            EXPECT_EQ(modified(), before);
            EXPECT_TRUE(error.contains("damaged")) << error.toStdString();
        }
    }
}

TEST_F(PreferenceFileTest, UnknownKeysSurviveEveryWriterAndTheFileKeepsItsMode)
{
    for (const auto &[writer, write] : writers()) {
        SCOPED_TRACE(writer);
        writeFile(wellFormed());
        ASSERT_TRUE(
            QFile::setPermissions(file(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
        QString error;
        ASSERT_TRUE(write(&error)) << error.toStdString();
        const QVariantMap all = PropertyList::readDictionary(file());
        EXPECT_EQ(all.value("Future top-level key"), QVariant("kept"));
        EXPECT_EQ(all.value("bob").toMap().value(PreferenceKeys::kUserSpecifiedExclusion).toMap(),
                  (QVariantMap{{"/home/bob/Films", 1}}));
        EXPECT_EQ(all.value("demo").toMap().value("Future user key"), (QVariantList{1, "two"}));
        EXPECT_EQ(all.value("demo").toMap().value("mNumberOfDays"), 12);
        EXPECT_EQ(modeOf(file()), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    }
}

TEST_F(PreferenceFileTest, LoadingWritesNothingWhetherTheFileIsWholeOrDamaged)
{
    const QByteArray good = wellFormed();
    // A damaged file reads as no preferences: zero days, hidden files off and no exclusions, while
    // the whole file yields its stored values.
    for (const QByteArray &bytes : {good, good.left(good.size() - 40)}) {
        writeFile(bytes);
        const QDateTime before = modified();
        const std::optional<MonitorPreferences> read = PreferenceFile::read();
        EXPECT_EQ(read.has_value(), bytes == good);
        EXPECT_EQ(PreferenceFile::user("demo").numberOfDays(), bytes == good ? 12 : 0);
        EXPECT_EQ(PreferenceFile::ShowHiddenFilesKey(), bytes == good);
        EXPECT_TRUE(MonitorExclusionPreferences::userSpecifiedExclusions("bob").isEmpty() != (bytes == good));
        EXPECT_EQ(readText(file()), bytes);
        EXPECT_EQ(modified(), before);
    }
    QFile::remove(file());
    EXPECT_TRUE(PreferenceFile::read().has_value()) << "a missing file reads as empty";
    EXPECT_FALSE(QFileInfo::exists(file())) << "and is not made by reading";
}

TEST_F(PreferenceFileTest, AMissingUserIsMadeOrRefusedAsAsked)
{
    QString error;
    EXPECT_FALSE(PreferenceFile::updateUser(
        "demo", [](UserPreferences &) {}, PreferenceFile::MissingUser::Refuse, &error));
    EXPECT_FALSE(QFileInfo::exists(file()));
    EXPECT_FALSE(PreferenceFile::updateUser(
        "", [](UserPreferences &) {}, PreferenceFile::MissingUser::Make, &error));
    EXPECT_TRUE(error.contains("no user name")) << error.toStdString();
    // Called without a MissingUser choice, this first write still creates both the user and the
    // file.
    ASSERT_TRUE(PreferenceFile::updateUser("demo", [](UserPreferences &user) { user.setNumberOfDays(9); }));
    EXPECT_EQ(PreferenceFile::user("demo").numberOfDays(), 9);
    EXPECT_EQ(modeOf(file()), PropertyList::kDefaultMode) << "a new file is the user's alone";
}

TEST_F(PreferenceFileTest, TwoProcessesWritingDifferentKeysAtOnceLoseNothing)
{
    // The role names match the branches in writeAll; each process writes kWrites keys of its own
    // for user demo.
    runWritersTogether("PreferenceWriterProcess.WritesItsKeys", {"exclusions", "settings"});
    const UserPreferences demo = PreferenceFile::user("demo");
    int exclusions = 0;
    int settings = 0;
    for (int i = 0; i < kWrites; ++i) {
        // Each landed key adds 1, so both sums reach kWrites only if neither process overwrote the
        // other's changes.
        exclusions += demo.userSpecifiedExclusion().value(QStringLiteral("/exclusions/%1").arg(i)).toInt();
        settings += demo.entries().value(QStringLiteral("/settings/%1").arg(i)).toInt();
    }
    EXPECT_EQ(exclusions, kWrites);
    EXPECT_EQ(settings, kWrites);
}

// A writer process of the test above; run alone (no role given), one writer's keys all land in a sandbox.
using PreferenceWriterProcess = WriterProcessFixture;

TEST_F(PreferenceWriterProcess, WritesItsKeys)
{
    waitForTheStart();
    // With no role the process runs by itself as the exclusions writer and then checks that all
    // its keys were stored.
    const QString role = writerRole().isEmpty() ? QStringLiteral("exclusions") : writerRole();
    ASSERT_TRUE(writeAll(role));
    if (writerRole().isEmpty()) {
        EXPECT_EQ(MonitorExclusionPreferences::userSpecifiedExclusions("demo").size(), kWrites);
    }
}

}  // namespace
