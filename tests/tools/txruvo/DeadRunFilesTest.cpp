#include "EngineHarness.h"

#include "support/OtherUser.h"

#include "txruvo/drive/RunLock.h"

#include "platform/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a restore that starts in a folder makes of the files of the engine's names found there:
// only what a dead run of the user's own provably left goes. Another user of the computer plants
// such names where that user may write (a sticky folder open to all, the user's own folder shared
// by an ACL): a lock noting paths of the user's files, a temporary copy, a FIFO at a lock's name.
class DeadRunFilesTest : public EngineHarness
{
protected:
    // Backs up one file and answers its restore line.
    QString backUpOne()
    {
        writeText(source("/a.txt"), "restored");
        writeList({source("/a.txt")});
        const Run result = run(backupVector());
        EXPECT_EQ(result.exitCode, 0) << qPrintable(result.errors);
        const auto line = result.completed().value(source("/a.txt"));
        return line["mpc"] + '/' + line["folder_id"] + '/' + line["enc_name"];
    }

    static uid_t ownerOf(const QString &path)
    {
        struct stat status
        {};
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_uid : uid_t(-1);
    }

    // The leftovers of a dead restore of the user's own in the folder, as a killed run leaves them:
    // its lock (held by no process) noting the numbers of the temporary names it gave out, and a
    // copy under each; one more copy under a number it never noted.
    static void leaveOwnDeadRun(const QString &folder)
    {
        const QString run = folder + "/.txruvo-4246-cafebabe";
        writeText(run + ".lock", "part\t0\npart\t1\n");
        writeText(run + "-0.part", "half a copy");
        writeText(run + "-1.part", "another half");
        writeText(run + "-7.part", "not noted");
        for (const char *name : {".lock", "-0.part", "-1.part", "-7.part"})
            ASSERT_EQ(::chmod(QFile::encodeName(run + name).constData(), 0600), 0);
    }
};

TEST_F(DeadRunFilesTest, OnlyWhatTheUsersOwnDeadRunProvablyLeftIsRemovedAndEveryPlantIsToldOnce)
{
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    const QString line = backUpOne();
    const QString other = QStringLiteral("another user's (nobody, user id %1)").arg(OtherUser::kUid);
    const struct
    {
        const char *name;
        mode_t mode;
        bool sharedByAcl;
    } folders[] = {{"a sticky folder open to all", 01777, false}, {"the user's folder shared by an ACL", 0700, true}};
    for (const auto &folder : folders) {
        SCOPED_TRACE(folder.name);
        const QString pub = root() + "/pub-" + QString::number(folder.sharedByAcl);
        ASSERT_TRUE(QDir().mkpath(pub + "/vdir"));
        OtherUser::openPathTo(root());
        ASSERT_EQ(::chmod(QFile::encodeName(pub).constData(), folder.mode), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(pub + "/vdir").constData(), 0700), 0);
        if (folder.sharedByAcl) {
            ASSERT_EQ(QProcess::execute("setfacl", {"-m", QStringLiteral("u:%1:rwx").arg(OtherUser::kUid), pub}), 0);
        }
        writeText(pub + "/top.txt", "the user's own");
        writeText(pub + "/vdir/keep.txt", "kept");
        const QByteArray topBefore = stored(pub + "/top.txt");

        // The other user's plants: a lock of an old engine's form naming the user's files, a
        // temporary copy, and a FIFO at a lock's name.
        const QString plantedLock = pub + "/.txruvo-4243-deadbeef.lock";
        const QString plantedPart = pub + "/.txruvo-4243-deadbeef-0.part";
        const QString fifo = pub + "/.txruvo-4245-deadbeef.lock";
        ASSERT_EQ(
            OtherUser::run({"sh", "-c",
                            "printf 'write\\t0\\tnew\\t/vdir/keep.txt\\nwrite\\t1\\taside\\t/top.txt\\n' > \"$0\"",
                            plantedLock}),
            0);
        ASSERT_EQ(OtherUser::run({"sh", "-c", "printf 'their words' > \"$0\"", plantedPart}), 0);
        ASSERT_EQ(OtherUser::run({"mkfifo", "-m", "0666", fifo}), 0);
        ASSERT_NO_FATAL_FAILURE(leaveOwnDeadRun(pub));

        // Restored twice into the folder: the second run finds what the first left as it was.
        for (int restore = 0; restore < 2; ++restore) {
            SCOPED_TRACE(restore);
            writeList({line});
            QFile::remove(pub + "/a.txt");
            const Run restored = run(restoreVector("//", pub, false));
            ASSERT_EQ(restored.exitCode, 0) << qPrintable(restored.errors);
            EXPECT_EQ(restored.failures(), "");
            EXPECT_EQ(stored(pub + "/a.txt"), "restored");
            // Each plant stays where it is, the other user's, told once with whose it is.
            for (const QString &plant : {plantedLock, plantedPart, fifo}) {
                EXPECT_EQ(ownerOf(plant), OtherUser::kUid) << qPrintable(plant);
                const QString kind = plant == fifo ? "a FIFO" : "a file";
                EXPECT_EQ(restored.errors.count("txruvo notice: " + plant + " was left as it is: " + kind + ", " +
                                                other + ", which no run of this engine is known to have left there"),
                          1)
                    << qPrintable(restored.errors);
            }
            // The user's files as they were.
            EXPECT_EQ(stored(pub + "/top.txt"), topBefore);
            EXPECT_EQ(stored(pub + "/vdir/keep.txt"), "kept");
            // The user's own dead run's noted leftovers are gone, the first time; what it never noted
            // stays, told as the user's own.
            for (const char *name : {".lock", "-0.part", "-1.part"})
                EXPECT_FALSE(QFileInfo::exists(pub + "/.txruvo-4246-cafebabe" + name)) << name;
            EXPECT_EQ(restored.errors.count("txruvo notice: " + pub +
                                            "/.txruvo-4246-cafebabe-7.part was left as it is: a file, yours"),
                      1)
                << qPrintable(restored.errors);
            // Nothing of the restores' own left.
            const QStringList engineFiles =
                QDir(pub).entryList({".txruvo-*"}, QDir::Files | QDir::Hidden | QDir::System);
            EXPECT_EQ(engineFiles.size(), 4) << qPrintable(engineFiles.join(' '));
        }
    }
}

// Names of the engine's form planted by the thousand where a restore goes are each left as they are,
// at every restore, and told in a few lines: the first few by name, the rest by their number.
TEST_F(DeadRunFilesTest, ThousandsOfPlantedNamesAreToldInAFewLines)
{
    const QString line = backUpOne();
    const QString folder = root() + "/planted";
    ASSERT_TRUE(QDir().mkpath(folder));
    constexpr int kPlanted = 2000;
    for (int i = 0; i < kPlanted; ++i)
        writeText(QStringLiteral("%1/.txruvo-%2-deadbeef-0.part").arg(folder).arg(10000 + i), "planted");
    for (int restore = 0; restore < 2; ++restore) {
        SCOPED_TRACE(restore);
        writeList({line});
        QFile::remove(folder + "/a.txt");
        const Run restored = run(restoreVector("//", folder, false));
        ASSERT_EQ(restored.exitCode, 0) << qPrintable(restored.errors);
        EXPECT_EQ(stored(folder + "/a.txt"), "restored");
        EXPECT_EQ(restored.errors.count(" was left as it is: a file, yours"), 5);
        EXPECT_EQ(restored.errors.count("txruvo notice: "), 6) << qPrintable(restored.errors.left(2000));
        EXPECT_EQ(restored.errors.count(QStringLiteral("txruvo notice: %1 more entries of this engine's names in %2 "
                                                       "were left as they are")
                                            .arg(kPlanted - 5)
                                            .arg(folder)),
                  1)
            << qPrintable(restored.errors.right(1000));
        EXPECT_EQ(QDir(folder).entryList({".txruvo-*"}, QDir::Files | QDir::Hidden).size(), kPlanted);
    }
}

// A run's lock is the user's alone, and a later run takes what stands at a lock's name for a dead
// run's lock only when it is the user's own regular file that no process holds: it opens a FIFO
// there without waiting, and never follows a link.
TEST_F(DeadRunFilesTest, ALockIsTheUsersAloneAndOnlyTheUsersOwnUnheldFileIsADeadRunsLock)
{
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    const QString folder = root() + "/locks";
    ASSERT_TRUE(QDir().mkpath(folder));
    const UniqueFd folderFd(::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(folderFd.isValid());
    const mode_t umaskBefore = ::umask(0);
    const UniqueFd live = RunLock::take(folderFd.get(), "live.lock");
    ::umask(umaskBefore);
    ASSERT_TRUE(live.isValid());
    struct stat status
    {};
    ASSERT_EQ(::fstat(live.get(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    writeText(folder + "/dead.lock", "");
    writeText(folder + "/theirs.lock", "");
    ASSERT_EQ(::chown(QFile::encodeName(folder + "/theirs.lock").constData(), OtherUser::kUid, OtherUser::kUid), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/fifo.lock").constData(), 0600), 0);
    ASSERT_EQ(::symlink("dead.lock", QFile::encodeName(folder + "/link.lock").constData()), 0);
    using State = RunLock::Found::State;
    const struct
    {
        const char *name;
        State state;
    } cases[] = {{"live.lock", State::Alive},    {"dead.lock", State::Ended},  {"missing.lock", State::Gone},
                 {"theirs.lock", State::NotOwn}, {"fifo.lock", State::NotOwn}, {"link.lock", State::NotOwn}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const RunLock::Found found = RunLock::find(folderFd.get(), c.name);
        EXPECT_EQ(found.state, c.state);
        EXPECT_EQ(found.lock.isValid(), c.state == State::Ended);
    }
}

}  // namespace
