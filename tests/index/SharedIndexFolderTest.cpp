#include "IndexFixture.h"

#include "common/context/ProgramContext.h"
#include "index/IndexFiles.h"
#include "index/IndexHealth.h"

#include "index/journals/JournalFiles.h"
#include "index/journals/JournalMergeLock.h"
#include "support/OtherUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

// The index folder is the user's own (no other user can make a name in it), but
// a drive's file system may not keep that (FAT) and an earlier version kept it
// shared: what another user put there must never change this user's index.
class SharedIndexFolderTest : public IndexFixture
{
protected:
    void SetUp() override
    {
        IndexFixture::SetUp();
        if (!OtherUser::available())
            GTEST_SKIP() << "acting as another user needs root";
        OtherUser::openPathTo(root());
    }

    // Runs a command of another user's that puts a file in the index folder, opened to others for the while.
    int plant(const QStringList &command) const
    {
        QDir().mkpath(folder());
        const QByteArray native = QFile::encodeName(folder());
        ::chmod(native.constData(), 01777);
        const int status = OtherUser::run(command);
        ::chmod(native.constData(), 0700);
        return status;
    }

    QString journalNamed(const QString &stem) const { return folder() + "/" + stem + ".qlt"; }

    // A folder of another user's, sticky and open to all, inside a shared sticky one.
    QString theirFolder() const { return root() + "/shared/theirs"; }
    void makeTheirFolder()
    {
        const QString shared = QFileInfo(theirFolder()).absolutePath();
        ASSERT_TRUE(QDir().mkpath(shared));
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        ASSERT_EQ(OtherUser::run({"mkdir", "-m", "1777", theirFolder()}), 0);
    }
};

TEST_F(SharedIndexFolderTest, AnotherUsersJournalIsNeverMergedAndTheIndexCannotBeMovedAway)
{
    addFiles({"/d/a.txt"});
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u) << "the user's own";

    // A journal that deletes a row and adds a fake one, copied in by another user.
    writeJournal({{"/d/a.txt", "DELETE"}, {"/d/fake.txt"}});
    const QString ours = folder() + "/" + folderEntries().filter(".qlt").value(0);
    const QString planted = journalNamed("2000-01-01 00.00.00 +0000_1");
    ASSERT_TRUE(QFile::setPermissions(ours, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));  // to copy it
    ASSERT_EQ(plant({"cp", ours, planted}), 0);
    ASSERT_TRUE(QFile::remove(ours));

    mergeJournals();
    EXPECT_EQ(fileRows(), QStringList{"'/d/''a.txt'"});
    EXPECT_TRUE(QFile::exists(planted)) << "another user's journal is left to that user";

    EXPECT_NE(OtherUser::run({"mv", mainIndexPath(), folder() + "/moved"}), 0);
    EXPECT_NE(OtherUser::run({"rm", "-f", mainIndexPath()}), 0);
    EXPECT_EQ(fileRows(), QStringList{"'/d/''a.txt'"});
}

TEST_F(SharedIndexFolderTest, AnIndexFileOfAnotherUserIsRefusedWithAMessage)
{
    addFiles({"/d/a.txt"});
    const QString foreign = folder() + "/bob.qlenc";
    ASSERT_TRUE(QFile::setPermissions(mainIndexPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    ASSERT_EQ(plant({"cp", mainIndexPath(), foreign}), 0);
    TXDatabaseWrapper index{kShortTimings};
    QString error;
    EXPECT_FALSE(index.initializeDatabaseAtPath(folder(), "bob", 1, &error));
    EXPECT_TRUE(error.contains("another user")) << error.toStdString();
}

TEST_F(SharedIndexFolderTest, AFolderAnotherUserLeftOpenToAllIsRefused)
{
    QDir().mkpath(QFileInfo(folder()).path());
    OtherUser::openPathTo(folder());
    ::chmod(QFile::encodeName(QFileInfo(folder()).path()).constData(), 01777);
    ASSERT_EQ(OtherUser::run({"mkdir", "-m", "0777", folder()}), 0);
    TXDatabaseWrapper index{kShortTimings};
    QString error;
    EXPECT_FALSE(index.initializeDatabaseAtPath(folder(), kUser, 1, &error));
    EXPECT_TRUE(error.contains(folder() + " belongs to another user")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(mainIndexPath()));
}

// SQLite's side files that another user made beside this user's index,
// read-only so that SQLite could never use them, would keep the index from
// opening for good: where the folder is this user's they are removed and the
// index goes on. Another user's index folder is refused as a whole.
TEST_F(SharedIndexFolderTest, AnotherUsersSideFilesNeverBlockTheIndexSilently)
{
    addFiles({"/d/a.txt"});
    const QStringList sideFiles{mainIndexPath() + "-wal", mainIndexPath() + "-shm", mainIndexPath() + "-journal"};
    for (const QString &side : sideFiles) {
        QFile::remove(side);
        ASSERT_EQ(plant({"install", "-m", "0444", "/dev/null", side}), 0);
    }
    addFiles({"/d/b.txt"});
    EXPECT_EQ(fileRows(), (QStringList{"'/d/''a.txt'", "'/d/''b.txt'"}));

    ASSERT_NO_FATAL_FAILURE(makeTheirFolder());
    const QString theirs = theirFolder();
    ASSERT_EQ(OtherUser::run({"install", "-m", "0444", "/dev/null", theirs + "/" + kUser + ".qlenc-wal"}), 0);
    TXDatabaseWrapper index{kShortTimings};
    QString error;
    EXPECT_FALSE(index.initializeDatabaseAtPath(theirs, kUser, 1, &error));
    EXPECT_TRUE(error.contains(theirs + " belongs to another user")) << error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(theirs + "/" + kUser + ".qlenc-wal"));
    EXPECT_FALSE(QFileInfo::exists(theirs + "/" + kUser + ".qlenc"));
}

// The lock that keeps the user's merges apart is a file of the user's own:
// one another user left there, open to all or a link, is removed where the
// folder is the user's and never blocks a merge; elsewhere it is refused.
TEST_F(SharedIndexFolderTest, AnotherUsersMergeLockFileNeverBlocksTheMerge)
{
    const QString lock = JournalMergeLock::pathFor(folder(), kUser);
    const QString target = root() + "/target";
    writeText(target, "untouched");
    addFiles({"/d/a.txt"});
    const QList<QStringList> plants{{"install", "-m", "0666", "/dev/null", lock}, {"ln", "-s", target, lock}};
    for (const QStringList &command : plants) {
        ASSERT_EQ(plant(command), 0) << command.join(' ').toStdString();
        addFiles({"/d/" + command.first() + ".txt"});
        EXPECT_FALSE(QFileInfo::exists(lock)) << command.first().toStdString();
    }
    EXPECT_EQ(fileRows(), (QStringList{"'/d/''a.txt'", "'/d/''install.txt'", "'/d/''ln.txt'"}));
    EXPECT_EQ(readText(target), "untouched");

    ASSERT_NO_FATAL_FAILURE(makeTheirFolder());
    const QString theirs = theirFolder();
    ASSERT_EQ(OtherUser::run({"install", "-m", "0666", "/dev/null", JournalMergeLock::pathFor(theirs, kUser)}), 0);
    const JournalMergeLock refused(theirs, kUser);
    EXPECT_EQ(refused.state(), JournalMergeLock::State::Refused);
    EXPECT_TRUE(refused.reason().contains(kUser + ".qlenc.lock belongs to another user"))
        << refused.reason().toStdString();
}

// A merge held back by a file another user left (here the merge lock, in a
// folder that is not this user's) is said in the program's log, once, not
// only on standard error: the journals wait, and whoever reads the log learns why.
TEST_F(SharedIndexFolderTest, AMergeRefusedForAnotherUsersFileIsTracedOnce)
{
    RecordingTrace trace;
    ProgramContext::current().setService<IndexTraceLog>(&trace);
    writeJournal({{"/d/a.txt"}});
    const QString lock = JournalMergeLock::pathFor(folder(), kUser);
    ASSERT_EQ(plant({"install", "-m", "0600", "/dev/null", lock}), 0);
    ASSERT_EQ(::chown(QFile::encodeName(folder()).constData(), OtherUser::kUid, OtherUser::kUid), 0);

    EXPECT_FALSE(mergeJournals());
    EXPECT_FALSE(mergeJournals());
    ProgramContext::current().setService<IndexTraceLog>(nullptr);
    ASSERT_EQ(trace.lines.size(), 1) << trace.lines.join('\n').toStdString();
    EXPECT_TRUE(trace.lines.first().contains(lock + " belongs to another user")) << trace.lines.first().toStdString();
    EXPECT_EQ(folderEntries().filter(".qlt").size(), 1) << "the journal waits";
}

// An unfinished journal another user left in the folder, with its rollback
// journal, is that user's: never finished (renamed) nor removed by this one.
TEST_F(SharedIndexFolderTest, AnotherUsersUnfinishedJournalIsLeftAsItIs)
{
    addFiles({"/d/a.txt"});
    const QString planted = folder() + "/2014-05-06 10.11.12.345 +0000_1-2147483000.qlt.progress";
    for (const QString &file : {planted, planted + "-journal"})
        ASSERT_EQ(plant({"install", "-m", "0600", "/dev/null", file}), 0);
    JournalFiles::finishAbandoned(folder());
    EXPECT_TRUE(QFileInfo::exists(planted));
    EXPECT_TRUE(QFileInfo::exists(planted + "-journal"));
    EXPECT_FALSE(QFileInfo::exists(planted.chopped(int(strlen(JournalFiles::kProgressExtension)))));
    EXPECT_EQ(fileRows(), QStringList{"'/d/''a.txt'"});
}

// Another user who takes a journal's finished name, before its writer
// finishes it or after the writer died, never strands it: in the user's own
// folder the file is removed and the journal finished and merged.
TEST_F(SharedIndexFolderTest, AnotherUsersFileAtAJournalsFinishedNameNeverStrandsIt)
{
    addFiles({"/d/a.txt"});
    const auto plantAtFinishedName = [this](const QString &progressName) {
        const QString finished = folder() + "/" + progressName.chopped(int(strlen(JournalFiles::kProgressExtension)));
        ASSERT_EQ(plant({"install", "-m", "0644", "/dev/null", finished}), 0);
        ASSERT_EQ(plant({"install", "-m", "0644", "/dev/null", finished + "-journal"}), 0);
    };

    // A writer that died before it finished: its process id runs no more.
    writeJournal({{"/d/dead.txt"}});
    const QString dead = "2014-05-06 10.11.12.345 +0000_1-2147483000.qlt.progress";
    ASSERT_TRUE(QFile::rename(folder() + "/" + folderEntries().filter(".qlt").value(0), folder() + "/" + dead));
    plantAtFinishedName(dead);

    // A writer finishing its journal.
    TXDatabaseWrapper journal{kShortTimings};
    QString error;
    ASSERT_TRUE(journal.initializeDatabaseAtPath(folder(), QString(), TXDatabaseWrapper::kJournalMode, &error))
        << error.toStdString();
    ASSERT_TRUE(journal.insertRecord(insertValues({"/d/live.txt"}), false, 0, &error)) << error.toStdString();
    ASSERT_TRUE(journal.commitTransaction());
    const QStringList writing = folderEntries().filter(".progress").filter(QRegularExpression("^(?!2014)"));
    ASSERT_EQ(writing.size(), 1);
    plantAtFinishedName(writing.first());
    journal.unInitializeDatabase();

    JournalFiles::finishAbandoned(folder());

    EXPECT_TRUE(mergeJournals());
    EXPECT_EQ(fileRows(), (QStringList{"'/d/''a.txt'", "'/d/''dead.txt'", "'/d/''live.txt'"}));
    EXPECT_EQ(folderEntries(), QStringList{kUser + ".qlenc"}) << "neither journal nor planted file is left";
}

// Journal names another user puts in the folder, one "being written" by a
// process that runs and one finished, are theirs: they neither hold this
// user's merges back nor count as this user's journals waiting (which holds
// the user's folder restores).
TEST_F(SharedIndexFolderTest, AnotherUsersJournalNamesHoldNothingBack)
{
    addFiles({"/d/a.txt"});
    const QString running = QString::number(::getppid());
    const QStringList planted{folder() + "/2000-01-01 00.00.00.000 +0000_1-" + running + ".qlt.progress",
                              folder() + "/2000-01-01 00.00.00.000 +0000_2-" + running + ".qlt"};
    for (const QString &file : planted)
        ASSERT_EQ(plant({"install", "-m", "0644", "/dev/null", file}), 0);
    writeJournal({{"/d/b.txt"}});
    EXPECT_TRUE(mergeJournals());
    EXPECT_EQ(fileRows(), (QStringList{"'/d/''a.txt'", "'/d/''b.txt'"}));
    EXPECT_TRUE(JournalFiles::journalNames(folder()).isEmpty())
        << JournalFiles::journalNames(folder()).join(", ").toStdString();
    EXPECT_TRUE(JournalFiles::beingWrittenElsewhere(folder()).isEmpty());
    for (const QString &file : planted)
        EXPECT_TRUE(QFileInfo::exists(file)) << "another user's file is left to that user";
}

// The damage notes beside the index are this user's alone: a note another user
// put there first (told or not, a file or a link) never silences the damage.
// In the user's own folder it is removed and the user's note made; where it
// cannot be, the trace says why. The damage is traced either way.
TEST_F(SharedIndexFolderTest, AnotherUsersDamageNoteNeverSilencesTheDamage)
{
    RecordingTrace trace;
    ProgramContext::current().setService<IndexTraceLog>(&trace);
    ASSERT_NO_FATAL_FAILURE(cutIndexToHalf());
    const QString note = mainIndexPath() + ".damaged";
    const QString told = mainIndexPath() + ".damaged-told";
    const QString target = root() + "/target";
    writeText(target, "untouched");
    const QList<QStringList> plants{{"install", "-m", "0644", "/dev/null", told},
                                    {"install", "-m", "0644", "/dev/null", note},
                                    {"ln", "-s", target, note}};
    for (const QStringList &command : plants) {
        SCOPED_TRACE(command.join(' ').toStdString());
        trace.lines.clear();
        IndexHealth::clearDamage(mainIndexPath());
        ASSERT_EQ(plant(command), 0);
        writeJournal({{"/docs/new.txt"}});
        EXPECT_FALSE(mergeJournals());
        ASSERT_EQ(trace.lines.size(), 1) << trace.lines.join('\n').toStdString();
        EXPECT_TRUE(trace.lines.first().contains("is damaged")) << trace.lines.first().toStdString();
        EXPECT_FALSE(QFileInfo::exists(told));
        EXPECT_TRUE(IndexFiles::isOwnOrAbsent(note) && QFileInfo(note).isFile() && !QFileInfo(note).isSymLink());
        const std::optional<QString> damage = IndexHealth::untoldDamage(mainIndexPath());
        ASSERT_TRUE(damage.has_value());
        EXPECT_FALSE(damage->isEmpty());
    }
    EXPECT_EQ(readText(target), "untouched");

    // Another user's folder: their note stays, and the trace says the user's could not be made.
    ASSERT_NO_FATAL_FAILURE(makeTheirFolder());
    const QString theirs = theirFolder();
    const QString theirIndex = theirs + "/" + kUser + ".qlenc";
    ASSERT_EQ(OtherUser::run({"install", "-m", "0644", "/dev/null", theirIndex + ".damaged-told"}), 0);
    trace.lines.clear();
    IndexHealth::damageFound(theirIndex, "cut short");
    ProgramContext::current().setService<IndexTraceLog>(nullptr);
    ASSERT_EQ(trace.lines.size(), 1);
    EXPECT_TRUE(trace.lines.first().contains("is damaged (cut short)") &&
                trace.lines.first().contains(theirIndex + ".damaged-told belongs to another user"))
        << trace.lines.first().toStdString();
    EXPECT_EQ(IndexHealth::untoldDamage(theirIndex), std::nullopt);
}

// The index and its journals name the user's files: no other user may read them.
class IndexFileModeTest : public IndexFixture
{
protected:
    static mode_t modeOf(const QString &path)
    {
        struct stat info
        {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return info.st_mode & 07777;
    }
};

TEST_F(IndexFileModeTest, TheIndexAndItsJournalsAreWrittenForTheUserAlone)
{
    QDir().mkpath(root());
    writeJournal({{"/d/a.txt"}});
    const QStringList journals = folderEntries().filter(".qlt");
    ASSERT_EQ(journals.size(), 1);
    EXPECT_EQ(modeOf(folder() + "/" + journals.first()), 0600u);
    ASSERT_TRUE(mergeJournals());
    EXPECT_EQ(modeOf(mainIndexPath()), 0600u);

    // An index an earlier version left open to others is closed at its next use.
    ASSERT_EQ(::chmod(QFile::encodeName(mainIndexPath()).constData(), 0644), 0);
    addFiles({"/d/b.txt"});
    EXPECT_EQ(modeOf(mainIndexPath()), 0600u);
}

// The index folder is made only in a folder that is there: a drive that went
// away is never made again on the system disk by its index.
TEST_F(IndexFileModeTest, TheIndexFolderIsNeverMadeWhereItsParentIsMissing)
{
    const QString volume = volumes() + "/Gone";
    TXDatabaseWrapper index{kShortTimings};
    QString error;
    EXPECT_FALSE(index.initializeDatabaseAtPath(volume + "/TarnixVidezud/ann/.index", kUser, 1, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(volume));
}
