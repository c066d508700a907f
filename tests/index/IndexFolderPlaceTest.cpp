#include "IndexFixture.h"

#include "common/context/ProgramContext.h"
#include "common/files/IndexFolderPlace.h"
#include "index/IndexFiles.h"
#include "index/IndexHealth.h"
#include "index/journals/JournalMergeLock.h"
#include "support/DriveImage.h"
#include "support/IsolatedRerun.h"
#include "support/OtherUser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

// The user's index lies in a folder of the user's own below the index folder
// the machine's users share: no other user can make a name beside the index,
// and an index an earlier version left in the shared folder moves there.
class IndexFolderPlaceTest : public IndexFixture
{
protected:
    void SetUp() override
    {
        IndexFixture::SetUp();
        ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
        mShared = root() + "/users/ann/.index";
        ASSERT_TRUE(QDir().mkpath(QFileInfo(shared()).path()));
        OtherUser::openPathTo(root());
        mFolder = IndexFolderPlace::privateFolder(shared());
    }

    QString folder() const override { return mFolder; }
    QString shared() const { return mShared; }

    static mode_t modeOf(const QString &path)
    {
        struct stat info
        {};
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return info.st_mode & 07777;
    }

    QString mShared;
    QString mFolder;
};

TEST_F(IndexFolderPlaceTest, AnotherUserCannotMakeANameInTheUsersIndexFolder)
{
    ASSERT_NO_FATAL_FAILURE(addFiles({"/d/a.txt"}));
    EXPECT_EQ(modeOf(shared()), 01777u) << "shared by the machine's users";
    EXPECT_EQ(modeOf(folder()), 0700u) << "the user's own";
    const QString target = root() + "/target";
    writeText(target, "untouched");
    for (const QString &name :
         {kUser + ".qlenc-wal", kUser + ".qlenc-shm", kUser + ".qlenc-journal", kUser + ".qlenc.lock",
          kUser + ".qlenc.unlisted", kUser + ".qlenc.damaged", kUser + ".qlenc.damaged-told",
          QStringLiteral("2000-01-01 00.00.00.000 +0000_1-1.qlt.progress"), QStringLiteral("planted")}) {
        EXPECT_NE(OtherUser::run({"ln", "-s", target, folder() + "/" + name}), 0) << name.toStdString();
        EXPECT_NE(OtherUser::run({"touch", folder() + "/" + name + "-touched"}), 0) << name.toStdString();
    }
    EXPECT_EQ(folderEntries(), QStringList{kUser + ".qlenc"});

    // Widened by hand, it is narrowed at the next open.
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0777), 0);
    ASSERT_NO_FATAL_FAILURE(addFiles({"/d/b.txt"}));
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(fileRows(), (QStringList{"'/d/''a.txt'", "'/d/''b.txt'"}));
    EXPECT_EQ(readText(target), "untouched");
}

// A folder at the user's private name that another user made first, or a link
// there: where the user owns the shared folder, the entry is moved aside under a
// name that says whose it is, with a trace, and the user's own folder is made in
// its place; nothing of the index is written through it. The aside name ends in a
// part that user cannot know: names they made first where they could guess it
// (from their id and their entry's inode, as folders or as links to the user's
// home and /etc) keep nothing in place, and nothing is followed.
TEST_F(IndexFolderPlaceTest, AnEntryAnotherUserMadeAtThePrivateNameIsMovedAsideAndTheIndexOpens)
{
    RecordingTrace trace;
    ProgramContext::current().setService<IndexTraceLog>(&trace);
    const QString elsewhere = root() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir().mkpath(shared()));
    ASSERT_EQ(::chmod(QFile::encodeName(shared()).constData(), 01777), 0);
    const QString asidePrefix = QFileInfo(folder()).fileName() + ".made-by-uid-" + QString::number(OtherUser::kUid);
    // The names an aside could be given by the other user's id and by the inode of their entry ($1).
    const QString guessedNames =
        "g=\"$1.made-by-uid-" + QString::number(OtherUser::kUid) + "\"; i=$(stat -c %i \"$1\"); ";
    const struct
    {
        const char *name;
        QString plant;
        bool isLink;
        qsizetype guessed;  // how many of the guessed names were made first
    } cases[] = {
        {"their folder", "mkdir -m 0777 \"$1\" && : > \"$1/theirs\"", false, 0},
        {"their link", "ln -s \"$2\" \"$1\"", true, 0},
        {"their folder, the guessed names made first as folders",
         "mkdir -m 0777 \"$1\" && : > \"$1/theirs\" && " + guessedNames + "mkdir -m 0777 \"$g\" \"$g-$i\" \"$g-\"",
         false, 3},
        {"their link, the guessed names made first as links to the user's home and /etc",
         "ln -s \"$2\" \"$1\" && " + guessedNames + "ln -s \"$3\" \"$g\" && ln -s /etc \"$g-$i\" && ln -s /etc \"$g-\"",
         true, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The private folder below the shared one, never a link (whose target would be emptied).
        ASSERT_TRUE(folder().startsWith(shared() + '/') && !QFileInfo(folder()).isSymLink());
        ASSERT_TRUE(QDir(folder()).removeRecursively());
        trace.lines.clear();
        ASSERT_EQ(OtherUser::run({"sh", "-c", c.plant, "plant", folder(), elsewhere, QDir::homePath()}), 0);
        // The guessed names, beside the entry at the private name.
        QStringList before = QDir(shared()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        ASSERT_TRUE(before.removeOne(QFileInfo(folder()).fileName()));
        ASSERT_EQ(before.size(), c.guessed) << before.join(", ").toStdString();
        ASSERT_NO_FATAL_FAILURE(addFiles({"/d/a.txt"}));
        EXPECT_EQ(modeOf(folder()), 0700u);
        EXPECT_EQ(folderEntries(), QStringList{kUser + ".qlenc"});
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
        for (const QString &followed : {QDir::homePath(), QStringLiteral("/etc")})
            EXPECT_FALSE(QFileInfo::exists(followed + '/' + kUser + ".qlenc")) << followed.toStdString();

        // The entry is at a name of its own, beside the planted ones, which are left as they were.
        QStringList asides = QDir(shared()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        asides.removeOne(QFileInfo(folder()).fileName());
        for (const QString &name : before)
            asides.removeOne(name);
        ASSERT_EQ(asides.size(), 1) << asides.join(", ").toStdString();
        const QString aside = shared() + '/' + asides.first();
        EXPECT_TRUE(asides.first().startsWith(asidePrefix + '-') && asides.first().size() > asidePrefix.size() + 8)
            << asides.first().toStdString();
        struct stat movedAside
        {};
        ASSERT_EQ(::lstat(QFile::encodeName(aside).constData(), &movedAside), 0);
        EXPECT_EQ(S_ISLNK(movedAside.st_mode), c.isLink);
        EXPECT_EQ(movedAside.st_uid, OtherUser::kUid);
        if (!c.isLink) {
            EXPECT_EQ(QDir(aside).entryList(QDir::Files), QStringList{"theirs"}) << "left as it was";
        }
        for (const QString &name : before) {
            struct stat planted
            {};
            ASSERT_EQ(::lstat(QFile::encodeName(shared() + '/' + name).constData(), &planted), 0);
            EXPECT_EQ(planted.st_uid, OtherUser::kUid) << name.toStdString();
            EXPECT_EQ(S_ISLNK(planted.st_mode), c.isLink) << name.toStdString();
        }
        ASSERT_EQ(trace.lines.size(), 1) << trace.lines.join(" | ").toStdString();
        EXPECT_TRUE(trace.lines.first().contains(folder() + " was made by another user (") &&
                    trace.lines.first().contains("moved aside to " + asides.first()))
            << trace.lines.first().toStdString();
        ASSERT_EQ(OtherUser::run({"sh", "-c", "rm -r \"$1\".made-by-uid-*", "clear", folder()}), 0);
    }
}

// Where the shared folder is root's, the user cannot move another user's entry at its private name:
// the refusal says who can clear it, and the entry is left as it is. Run as a user other than root.
TEST(IndexFolderOfAnotherUserTest, AnEntryAtThePrivateNameInRootsSharedFolderIsRefusedWithWhoClearsIt)
{
    const QString givenShared = qEnvironmentVariable("TX_TEST_SHARED_INDEX");
    if (!givenShared.isEmpty()) {
        const QString folder = IndexFolderPlace::privateFolder(givenShared);
        QString error;
        EXPECT_FALSE(IndexFiles::ensureIndexFolder(folder, &error));
        EXPECT_TRUE(error.contains(folder + " was made by another user (user id 4242) before you") &&
                    error.contains("or an administrator can remove it"))
            << error.toStdString();
        return;
    }
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    QTemporaryDir sandbox;
    const QString shared = sandbox.path() + "/users/ann/.index";
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    OtherUser::openPathTo(shared);
    // The rerun's user is the other user; the entry at its name is a third user's.
    const QByteArray strangers = QFile::encodeName(shared + "/uid-" + QString::number(OtherUser::kUid));
    ASSERT_EQ(::mkdir(strangers.constData(), 0755), 0);
    ASSERT_EQ(::chown(strangers.constData(), 4242, 4242), 0);
    ASSERT_TRUE(rerunAsAnotherUser({{"TX_TEST_SHARED_INDEX", shared}}));
    struct stat info
    {};
    ASSERT_EQ(::lstat(strangers.constData(), &info), 0);
    EXPECT_EQ(info.st_uid, 4242u);
    EXPECT_EQ(QDir(shared).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"uid-" + QString::number(OtherUser::kUid)});
}

// An earlier version kept the index in the shared folder. The next open moves
// the user's own files into the private folder (the index, its note) and reads
// the index whole there; what another user put in the shared folder, a link at
// one of the index's names among them, is neither read nor moved.
TEST_F(IndexFolderPlaceTest, AnIndexAnEarlierVersionLeftInTheSharedFolderIsMovedAndOpenedWhole)
{
    RecordingTrace trace;
    ProgramContext::current().setService<IndexTraceLog>(&trace);
    mFolder = shared();  // where an earlier version wrote it
    ASSERT_NO_FATAL_FAILURE(addFiles({"/d/a.txt", "/d/b.txt"}));
    IndexHealth::unlistedFilesFound(mainIndexPath(), "an earlier daemon ended during a backup");
    ASSERT_EQ(::chmod(QFile::encodeName(shared()).constData(), 01777), 0);
    const QString target = root() + "/target";
    writeText(target, "untouched");
    const QString theirs = shared() + "/bob.qlenc";
    ASSERT_EQ(OtherUser::run({"ln", "-s", target, shared() + "/" + kUser + ".qlenc-wal"}), 0);
    ASSERT_EQ(OtherUser::run({"install", "-m", "0644", "/dev/null", theirs}), 0);

    mFolder = IndexFolderPlace::privateFolder(shared());
    ASSERT_NO_FATAL_FAILURE(addFiles({"/d/c.txt"}));
    ProgramContext::current().setService<IndexTraceLog>(nullptr);

    EXPECT_EQ(fileRows(), (QStringList{"'/d/''a.txt'", "'/d/''b.txt'", "'/d/''c.txt'"}));
    EXPECT_EQ(IndexHealth::unlistedFilesReason(mainIndexPath()), "an earlier daemon ended during a backup\n");
    EXPECT_EQ(folderEntries(), (QStringList{kUser + ".qlenc", kUser + ".qlenc.unlisted"}));
    EXPECT_EQ(QDir(shared()).entryList(QDir::Files | QDir::System, QDir::Name),
              (QStringList{kUser + ".qlenc-wal", "bob.qlenc"}))
        << "another user's names stay where they were";
    EXPECT_EQ(readText(target), "untouched");
    EXPECT_TRUE(trace.lines.join('\n').contains("of an earlier version were moved from " + shared()))
        << trace.lines.join('\n').toStdString();
}

// On an exFAT drive (FUSE, which cannot refuse a name when it renames) the earlier
// index moves all the same and is read whole in the user's folder. The move is
// tried once, at the first open: what stays (here a side file whose index is not
// there) is traced once with its reason, and left as it is.
TEST_F(IndexFolderPlaceTest, AnIndexAnEarlierVersionLeftOnAnExfatDriveIsMovedAndOpenedWhole)
{
    const DriveImage drive(DriveImage::FileSystem::Exfat, root() + "/exfat", "uid=0,umask=022");
    ASSERT_TRUE(drive.isMounted()) << qPrintable(drive.reason());
    RecordingTrace trace;
    ProgramContext::current().setService<IndexTraceLog>(&trace);
    mShared = drive.mountPoint() + "/users/ann/.index";
    ASSERT_TRUE(QDir().mkpath(shared()));
    mFolder = shared();  // where an earlier version wrote it
    ASSERT_NO_FATAL_FAILURE(addFiles({"/d/a.txt", "/d/b.txt"}));
    writeText(shared() + "/bob.qlenc-wal", "stray");

    mFolder = IndexFolderPlace::privateFolder(shared());
    ASSERT_NO_FATAL_FAILURE(addFiles({"/d/c.txt"}));
    ASSERT_NO_FATAL_FAILURE(addFiles({"/d/d.txt"}));
    ProgramContext::current().setService<IndexTraceLog>(nullptr);

    EXPECT_EQ(fileRows(), (QStringList{"'/d/''a.txt'", "'/d/''b.txt'", "'/d/''c.txt'", "'/d/''d.txt'"}));
    EXPECT_EQ(folderEntries(), QStringList{kUser + ".qlenc"});
    EXPECT_EQ(QDir(shared()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"bob.qlenc-wal"});
    const QString traced = trace.lines.join('\n');
    EXPECT_EQ(traced.count("The index files " + kUser + ".qlenc of an earlier version were moved from " + shared()), 1)
        << traced.toStdString();
    EXPECT_EQ(traced.count("The index files bob.qlenc-wal (its index file bob.qlenc did not move) of an earlier "
                           "version stayed in " +
                           shared()),
              1)
        << traced.toStdString();
}

// A FUSE drive may fault on a write through a shared memory map: there the index keeps its
// rollback journal, and no open maps a log, not even of an index an earlier version left there in
// write-ahead logging (its stray "-shm" beside it), whether its last rows were folded in or a
// local disk kept them in the log. Made, merged into, closed and opened again, whole.
TEST_F(IndexFolderPlaceTest, TheIndexOnAFuseDriveIsWrittenAndOpenedAgainWithoutASharedMemoryMap)
{
    const struct
    {
        DriveImage::FileSystem fileSystem;
        bool rowsInTheLog;
    } cases[] = {{DriveImage::FileSystem::Exfat, false}, {DriveImage::FileSystem::Exfat, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rowsInTheLog ? "rows in the log" : "log folded in");
        const QString name = QString(DriveImage::name(c.fileSystem)) + (c.rowsInTheLog ? "-log" : "");
        const DriveImage drive(c.fileSystem, root() + "/" + name, "uid=0,umask=022");
        ASSERT_TRUE(drive.isMounted()) << qPrintable(drive.reason());
        // An index in write-ahead logging, as a local disk keeps it.
        mFolder = root() + "/local-" + name;
        ASSERT_TRUE(QDir().mkpath(mFolder));
        ASSERT_NO_FATAL_FAILURE(addFiles({"/d/a.txt"}));
        FMDatabase holder(mainIndexPath());
        ASSERT_TRUE(holder.open());
        ASSERT_TRUE(holder.setWal());
        if (c.rowsInTheLog)  // held open, so that the log is not folded in as the merge closes
            ASSERT_TRUE(holder.executeQuery("PRAGMA wal_autocheckpoint = 0")->next());
        else
            holder.close();
        ASSERT_NO_FATAL_FAILURE(addFiles({"/d/b.txt"}));
        mShared = drive.mountPoint() + "/users/ann/.index";
        ASSERT_TRUE(QDir().mkpath(shared()));
        const QString onDrive = IndexFolderPlace::privateFolder(shared());
        ASSERT_EQ(QFile::exists(mainIndexPath() + "-wal"), c.rowsInTheLog);
        for (const char *suffix : {"", "-wal"})
            if (QFile::exists(mainIndexPath() + suffix))
                writeText(onDrive + "/" + kUser + ".qlenc" + suffix, readText(mainIndexPath() + suffix));
        writeText(onDrive + "/" + kUser + ".qlenc-shm", QByteArray());
        holder.close();
        mFolder = onDrive;

        ASSERT_NO_FATAL_FAILURE(addFiles({"/d/c.txt"}));
        ASSERT_NO_FATAL_FAILURE(addFiles({"/d/d.txt"}));
        EXPECT_EQ(fileRows(), (QStringList{"'/d/''a.txt'", "'/d/''b.txt'", "'/d/''c.txt'", "'/d/''d.txt'"}));
        EXPECT_EQ(column("PRAGMA journal_mode"), QStringList{"delete"});
        EXPECT_FALSE(QFile::exists(mainIndexPath() + "-wal"));
    }
}

// The notes beside the index are read and written only as the user's own
// regular files: a link (to /dev/zero), a FIFO or another user's file is read
// as none of them and ends at once with the reason, which holds as a noted
// death or damage does; a note made then takes its place.
TEST_F(IndexFolderPlaceTest, ANoteThatIsNotTheUsersOwnFileEndsAtOnceWithTheReason)
{
    ASSERT_NO_FATAL_FAILURE(addFiles({"/d/a.txt"}));
    const QString unlisted = mainIndexPath() + ".unlisted";
    const QString damaged = mainIndexPath() + ".damaged";
    const struct
    {
        const char *name;
        std::function<bool(const QString &)> plant;
        QString reason;
    } cases[] = {
        {"a link to /dev/zero", [](const QString &path) { return QFile::link("/dev/zero", path); },
         "is a link, which is never followed"},
        {"a FIFO", [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
         "is not a regular file"},
        {"another user's file",
         [](const QString &path) {
             return QFile(path).open(QIODevice::WriteOnly) &&
                    ::chown(QFile::encodeName(path).constData(), OtherUser::kUid, OtherUser::kUid) == 0;
         },
         "belongs to another user"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingTrace trace;
        ProgramContext::current().setService<IndexTraceLog>(&trace);
        for (const QString &note : {unlisted, damaged})
            ASSERT_TRUE(c.plant(note));
        const std::optional<QString> reason = IndexHealth::unlistedFilesReason(mainIndexPath());
        ASSERT_TRUE(reason.has_value());
        EXPECT_TRUE(reason->contains(unlisted + " " + c.reason)) << reason->toStdString();
        const std::optional<QString> damage = IndexHealth::untoldDamage(mainIndexPath());
        ASSERT_TRUE(damage.has_value());
        EXPECT_TRUE(damage->contains(damaged + " " + c.reason)) << damage->toStdString();

        // A death noted now replaces it with the user's own note, in the user's own folder.
        IndexHealth::unlistedFilesFound(mainIndexPath(), "a writer died");
        ProgramContext::current().setService<IndexTraceLog>(nullptr);
        ASSERT_EQ(trace.lines.size(), 1);
        EXPECT_FALSE(trace.lines.first().contains("could not be made")) << trace.lines.first().toStdString();
        EXPECT_EQ(IndexHealth::unlistedFilesReason(mainIndexPath()), "a writer died\n");
        for (const QString &note : {unlisted, damaged})
            ASSERT_TRUE(QFile::remove(note));
    }
    EXPECT_EQ(fileRows(), QStringList{"'/d/''a.txt'"});
}
