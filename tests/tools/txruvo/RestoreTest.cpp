#include "EngineHarness.h"

#include "support/AccessList.h"
#include "support/EventLoopWait.h"
#include "support/OtherUser.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Backs files up first, then restores them by the identifiers the backup reported.
class RestoreTest : public EngineHarness
{
protected:
    // Backs up the files and answers each one's restore line "/Office/<folder id>/<enc name>".
    QStringList backUp(const QList<QPair<QString, QByteArray>> &files)
    {
        QStringList list;
        for (const auto &[path, content] : files) {
            writeText(source(path), content);
            list << source(path);
        }
        writeList(list);
        const Run result = run(backupVector());
        EXPECT_EQ(result.exitCode, 0);
        QStringList restoreLines;
        for (const QString &path : list) {
            const auto line = result.completed().value(path);
            restoreLines << line["mpc"] + '/' + line["folder_id"] + '/' + line["enc_name"];
        }
        return restoreLines;
    }

    QString target() const { return root() + "/restored"; }
};

TEST_F(RestoreTest, RestoresLatestUnderTheFullPathOrTheNameAlone)
{
    const QStringList lines = backUp({{"/Docs/a.txt", "alpha"}, {"/Docs/Sub/b b\"].txt", "beta"}});
    writeList(lines);

    const Run relative = run(restoreVector("//", target()));
    EXPECT_EQ(relative.exitCode, 0);
    EXPECT_TRUE(relative.errors.isEmpty()) << qPrintable(relative.errors);
    EXPECT_EQ(stored(target() + source("/Docs/a.txt")), "alpha");
    EXPECT_EQ(stored(target() + source("/Docs/Sub/b b\"].txt")), "beta");
    // Two folders, restored on threads of their own: the lines come in no fixed order.
    ASSERT_EQ(relative.lines().size(), 2);
    EXPECT_EQ(relative.completed().value(source("/Docs/a.txt")).value("trf_type"), "FULL");

    const Run again = run(restoreVector("//", target()));
    EXPECT_EQ(again.completed().value(source("/Docs/a.txt")).value("trf_type"), "FILE IN SYNC");

    writeList({lines[1]});
    const QString flat = root() + "/flat";
    run(restoreVector("/", flat, false));
    EXPECT_EQ(stored(flat + "/b b\"].txt"), "beta");
}

struct FolderState
{
    mode_t mode;
    timespec modified;
};

FolderState folderState(const QString &path)
{
    struct stat status
    {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << qPrintable(path);
    return {mode_t(status.st_mode & 07777), status.st_mtim};
}

void setFolderState(const QString &path, const FolderState &state)
{
    const timespec times[2] = {state.modified, state.modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), state.mode), 0);
}

void expectFolderState(const QString &path, const FolderState &expected)
{
    const FolderState restored = folderState(path);
    EXPECT_EQ(restored.mode, expected.mode) << qPrintable(path);
    EXPECT_EQ(restored.modified.tv_sec, expected.modified.tv_sec) << qPrintable(path);
    EXPECT_EQ(restored.modified.tv_nsec, expected.modified.tv_nsec) << qPrintable(path);
}

void setMode(const QString &path, mode_t mode) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0); }

// A change of mode alone, narrower or wider, is a change: the next backup
// gives the stored copy the new mode (no copy, no version) and a restore
// brings the file back with it, over a file of another mode too.
TEST_F(RestoreTest, AModeChangeAloneIsBackedUpAndRestored)
{
    const struct
    {
        const char *path;
        mode_t before;
        mode_t after;
    } cases[] = {{"/Docs/private.txt", 0644, 0600}, {"/Docs/tool.sh", 0751, 0700}, {"/Docs/shared.txt", 0600, 0644}};
    QList<QPair<QString, QByteArray>> files;
    for (const auto &c : cases)
        files.append(qMakePair(QString(c.path), QByteArray(c.path)));
    backUp(files);
    for (const auto &c : cases)
        setMode(source(c.path), c.before);
    QStringList list;
    for (const auto &c : cases)
        list << source(c.path);
    writeList(list);
    ASSERT_EQ(run(backupVector()).exitCode, 0);

    for (const auto &c : cases)
        setMode(source(c.path), c.after);
    const Run rebackup = run(backupVector());
    ASSERT_EQ(rebackup.exitCode, 0) << qPrintable(rebackup.errors);
    for (const auto &c : cases) {
        const auto line = rebackup.completed().value(source(c.path));
        EXPECT_EQ(line.value("trf_type"), "INCREMENTAL") << c.path;
        EXPECT_EQ(line.value("file_ver"), "1") << c.path << ": no version for a mode";
        EXPECT_EQ(folderState(drive() + source(c.path)).mode, c.after) << c.path;
    }
    EXPECT_FALSE(QFileInfo::exists(drive() + "/alice.ver")) << "nothing was copied";

    QStringList restoreLines;
    for (const auto &c : cases) {
        const auto line = rebackup.completed().value(source(c.path));
        restoreLines << line["mpc"] + '/' + line["folder_id"] + '/' + line["enc_name"];
    }
    writeList(restoreLines);
    ASSERT_EQ(run(restoreVector("//", target())).exitCode, 0);
    for (const auto &c : cases)
        EXPECT_EQ(folderState(target() + source(c.path)).mode, c.after) << c.path;
    for (const auto &c : cases)
        setMode(target() + source(c.path), c.before);
    const Run over = run(restoreVector("//", target()));
    for (const auto &c : cases) {
        EXPECT_EQ(over.completed().value(source(c.path)).value("trf_type"), "INCREMENTAL") << c.path;
        EXPECT_EQ(folderState(target() + source(c.path)).mode, c.after) << c.path;
    }
}

// A private folder comes back private, with its times: made 0700 while the
// restore fills it, given its own mode and times once its files are in.
TEST_F(RestoreTest, RestoredFoldersTakeTheStoredModeAndTimesNeverWider)
{
    const QStringList lines = backUp({{"/Private/Group/b.txt", "beta"}, {"/Private/a.txt", "alpha"}});
    const FolderState privateFolder{0700, {1400000000, 123456789}};
    const FolderState groupFolder{0750, {1500000000, 987654321}};
    setFolderState(source("/Private/Group"), groupFolder);
    setFolderState(source("/Private"), privateFolder);
    run(backupVector());  // an unchanged re-backup records the folders as they are now
    writeList(lines);

    // Held once the first file is in: the folders are looked at while the restore fills them.
    const QString release = root() + "/release";
    writeText(release, "");
    setScenario({{"stopAfterFiles", 1}, {"stopMode", "hold"}, {"holdFile", release}});
    const std::unique_ptr<QProcess> process = start(restoreVector("//", target()));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(release + ".reached"); }, 30000));
    ASSERT_TRUE(QFileInfo::exists(target() + source("/Private/Group")));
    EXPECT_EQ(folderState(target() + source("/Private")).mode, 0700u);
    EXPECT_EQ(folderState(target() + source("/Private/Group")).mode, 0700u);
    QFile::remove(release);
    const Run result = collect(*process);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.errors.isEmpty()) << qPrintable(result.errors);
    expectFolderState(target() + source("/Private"), privateFolder);
    expectFolderState(target() + source("/Private/Group"), groupFolder);
    EXPECT_EQ(stored(target() + source("/Private/Group/b.txt")), "beta");

    // On many threads, a folder's times are set after every thread wrote below it.
    mScenarioPath.clear();
    const FolderState narrowed{0711, {1600000000, 5}};
    setFolderState(source("/Private"), narrowed);
    writeList({source("/Private/Group/b.txt"), source("/Private/a.txt")});
    ASSERT_EQ(run(backupVector()).exitCode, 0);
    writeList(lines);
    const QString second = root() + "/second";
    ASSERT_EQ(run(restoreVector("//", second)).exitCode, 0);
    expectFolderState(second + source("/Private"), narrowed);
    expectFolderState(second + source("/Private/Group"), groupFolder);

    // Two runs fill one folder (the client's list blocks): the later run,
    // which made a folder in it, gives it its time again.
    const QString third = root() + "/third";
    for (const QString &line : {lines[1], lines[0]}) {
        writeList({line});
        ASSERT_EQ(run(restoreVector("//", third)).exitCode, 0);
    }
    expectFolderState(third + source("/Private"), narrowed);
    expectFolderState(third + source("/Private/Group"), groupFolder);
}

TEST_F(RestoreTest, RestoresAnEarlierVersionByItsNumber)
{
    const QString line = backUp({{"/a.txt", "v1"}}).value(0);
    writeText(source("/a.txt"), "v2 is longer");
    run(backupVector());
    writeText(source("/a.txt"), "v3");
    QFile(source("/a.txt")).setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    run(backupVector());

    struct Case
    {
        QString suffix;
        QByteArray content;
    };
    const Case cases[] = {{"_QLVER001", "v1"}, {"_QLVER002", "v2 is longer"}, {"_QLVER003", "v3"}, {"", "v3"}};
    for (const Case &c : cases) {
        QDir(target()).removeRecursively();
        writeList({line + c.suffix});
        const Run result = run(restoreVector("//", target(), false));
        EXPECT_EQ(stored(target() + "/a.txt"), c.content) << qPrintable(c.suffix);
    }
    writeList({line + "_QLVER004"});
    EXPECT_TRUE(run(restoreVector("//", target(), false)).errors.contains("], : No such file or directory"));
}

TEST_F(RestoreTest, VersionRestoreVectorReadsBelowTheComputerFolder)
{
    const QString line = backUp({{"/a.txt", "old"}}).value(0);
    writeText(source("/a.txt"), "newer");
    run(backupVector());
    // The version restore's own vector: the computer folder as data root, a
    // remote "::home/<computer folder>/" and a line without the computer part.
    const QString o = operation();
    writeList({line.section('/', 2).prepend('/') + "_QLVER001"});
    const Run result = run({engine(),
                            "--no-relative",
                            "--add-progress",
                            "--xml-output",
                            "--encode",
                            "--enc-opt",
                            "--mask-name",
                            "--errlog-from=" + o + "/ErrorA",
                            "--temp=" + o,
                            "--port=443",
                            "--timeout=900",
                            "--proxy=",
                            "--password-file=" + o + "/password",
                            "--pvt-key=" + o + "/key",
                            "--o=" + o + "/OutData_0.txt",
                            "--e=" + o + "/ErrorData_0.txt",
                            "--portable",
                            "--portable-dest=" + drive(),
                            "--chk-cancel=" + o + "/intCancel",
                            "--files-from=" + o + "/SourceA",
                            "alice@10.0.0.1::home/" + drive() + "/",
                            target()});
    EXPECT_TRUE(result.errors.isEmpty()) << qPrintable(result.errors);
    EXPECT_EQ(result.lines().value(0).value("file_ver"), "1");
    EXPECT_EQ(stored(target() + "/a.txt"), "old");
}

TEST_F(RestoreTest, FindsItemsTheClientRenamedOnTheDrive)
{
    const QString line = backUp({{"/Docs/a.txt", "alpha"}}).value(0);
    writeText(source("/Docs/a.txt"), "alpha 2");
    run(backupVector());
    // What the client's rename does: the item with its marker, then its folder.
    const QString docs = drive() + source("/Docs");
    ASSERT_TRUE(QFile::rename(docs + "/a.txt", docs + "/renamed.txt"));
    ASSERT_TRUE(QFile::rename(docs + "/a.txt_.chk", docs + "/renamed.txt_.chk"));
    ASSERT_TRUE(QDir().rename(docs, drive() + source("/Papers")));

    writeList({line, line + "_QLVER001"});
    const Run result = run(restoreVector("//", target()));
    EXPECT_TRUE(result.errors.isEmpty()) << qPrintable(result.errors);
    ASSERT_EQ(result.lines().size(), 2);
    EXPECT_EQ(result.lines()[0]["fname"], source("/Papers/renamed.txt"));
    // The second line restored version 1 over the same target.
    EXPECT_EQ(stored(target() + source("/Papers/renamed.txt")), "alpha");
}

// A run killed as it wrote an item's marker leaves it empty beside a whole copy, not yet stamped
// for it: a restore names the item and why it cannot restore it, and the next backup writes the
// marker again, after which the item restores.
TEST_F(RestoreTest, AnItemWhoseMarkerAKillLeftEmptyIsToldAndWrittenAgainByTheNextBackup)
{
    const QString line = backUp({{"/Docs/a.txt", "alpha"}}).value(0);
    const QString copy = drive() + source("/Docs/a.txt");
    ASSERT_TRUE(QFile::resize(copy + "_.chk", 0));
    const struct timespec readNow[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), readNow, 0), 0);

    writeList({line});
    const Run refused = run(restoreVector("//", target()));
    EXPECT_EQ(refused.errors, "IOERROR: [" + line + "], : No such file or directory (its marker " + copy +
                                  "_.chk is empty or damaged: the next backup of the file writes it again)\n");
    EXPECT_TRUE(refused.lines().isEmpty());

    writeList({source("/Docs/a.txt")});
    const Run again = run(backupVector());
    EXPECT_EQ(again.exitCode, 0) << qPrintable(again.errors);
    writeList({line});
    const Run restored = run(restoreVector("//", target()));
    EXPECT_TRUE(restored.errors.isEmpty()) << qPrintable(restored.errors);
    EXPECT_EQ(stored(target() + source("/Docs/a.txt")), "alpha");
}

TEST_F(RestoreTest, UnknownItemsAndForeignRemotesAreRefused)
{
    const QString line = backUp({{"/a.txt", "a"}}).value(0);
    writeList({"/Office/nosuchfolder/612e747874", "/Office/" + line.section('/', 2, 2) + "/ffff", "garbage", line});
    const Run result = run(restoreVector("//", target()));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.errors.count("IOERROR: ["), 3) << qPrintable(result.errors);
    EXPECT_EQ(result.lines().size(), 1);

    QStringList outside = restoreVector("//", target());
    outside[outside.size() - 2] = "alice@10.0.0.1::home/somewhere/else";
    const Run refused = run(outside);
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_TRUE(refused.errors.startsWith("txruvo error: invalid path")) << qPrintable(refused.errors);
}

TEST_F(RestoreTest, AKilledRestoreLeavesNoTemporaryFilesInTheTarget)
{
    // Many small copies wait for their sync together; a large one is half done for a while.
    QList<QPair<QString, QByteArray>> files;
    for (int i = 0; i < 300; ++i)
        files << qMakePair(QStringLiteral("/Docs/f%1.txt").arg(i), QByteArray(64 + i, char('a' + i % 26)));
    files << qMakePair(QStringLiteral("/Docs/big.bin"), QByteArray(40 << 20, 'b'));
    writeList(backUp(files));
    const auto checkTarget = [&](const QString &when) {
        QDirIterator found(target(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (found.hasNext()) {
            const QString path = found.next();
            const QString local = path.mid(target().size());
            const auto original = std::find_if(files.cbegin(), files.cend(),
                                               [&](const auto &file) { return source(file.first) == local; });
            ASSERT_NE(original, files.cend()) << qPrintable(when) << ": left behind " << qPrintable(path);
            EXPECT_EQ(stored(path), original->second) << qPrintable(when) << ": torn " << qPrintable(path);
        }
    };
    for (int delayMs = 0; delayMs <= 150; delayMs += 10) {
        const std::unique_ptr<QProcess> process = start(restoreVector("//", target()));
        QThread::msleep(ulong(delayMs));
        process->kill();
        process->waitForFinished();
        checkTarget(QStringLiteral("killed after %1 ms").arg(delayMs));
    }
    const Run finished = run(restoreVector("//", target()));
    EXPECT_EQ(finished.exitCode, 0);
    EXPECT_EQ(finished.completed().size(), files.size());
    checkTarget(QStringLiteral("after a whole run"));
}

// Detaches a mount at the end of a test, before the sandbox is removed.
struct Unmounted
{
    QByteArray path;
    ~Unmounted() { ::umount2(path.constData(), MNT_DETACH); }
};

// A restore into a folder all users may write, on a file system the engine does not know
// (a ramfs here, as NFS or FUSE in the field): the engine probes what it keeps there, by a
// file of its own read back under its name in upper case. Another user's links at those
// names for every process id, to an endless device or to a FIFO no one writes, are neither
// followed nor waited on; every file is restored, and the links are left as they are.
TEST_F(RestoreTest, LinksAnotherUserPutsAtTheProbesNamesAreNeitherReadNorWaitedOn)
{
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    const QList<QPair<QString, QByteArray>> files{
        {"/Docs/a.txt", "alpha"}, {"/Docs/b.txt", "beta"}, {"/Docs/Sub/c.txt", "gamma"}};
    writeList(backUp(files));
    const QString shared = root() + "/shared";
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::mount("ramfs", QFile::encodeName(shared).constData(), "ramfs", 0, nullptr), 0) << std::strerror(errno);
    const Unmounted unmounted{QFile::encodeName(shared)};
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString fifo = root() + "/fifo";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
    QFile pidMax("/proc/sys/kernel/pid_max");
    ASSERT_TRUE(pidMax.open(QIODevice::ReadOnly));
    const int pids = pidMax.readAll().trimmed().toInt();
    ASSERT_GT(pids, 0);
    for (const QString &target : {QStringLiteral("/dev/zero"), fifo}) {
        SCOPED_TRACE(target.toStdString());
        const QByteArray native = QFile::encodeName(target);
        for (int pid = 1; pid <= pids; ++pid) {
            const QByteArray link = QFile::encodeName(shared + "/.TXRUVO-" + QString::number(pid) + "-0.PART");
            ASSERT_EQ(::symlink(native.constData(), link.constData()), 0);
            ASSERT_EQ(::lchown(link.constData(), OtherUser::kUid, OtherUser::kUid), 0);
        }
        const Run restored = run(restoreVector("//", shared));
        EXPECT_EQ(restored.exitCode, 0);
        EXPECT_TRUE(restored.errors.isEmpty()) << qPrintable(restored.errors);
        for (const auto &[path, content] : files)
            EXPECT_EQ(stored(shared + source(path)), content) << qPrintable(path);
        QDir links(shared, ".TXRUVO-*", QDir::Name, QDir::AllEntries | QDir::System | QDir::Hidden);
        EXPECT_EQ(links.count(), uint(pids));
        for (const QString &name : links.entryList())
            ASSERT_TRUE(links.remove(name));
        const QString restoredTree = shared + source("/");
        ASSERT_TRUE(restoredTree.startsWith(shared + '/') && restoredTree.size() > shared.size() + 1);
        ASSERT_TRUE(QDir(restoredTree).removeRecursively());
    }
}

// Removes what stands at the path without following a link there.
void removePlant(const QString &path)
{
    struct stat status
    {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return;
    if (S_ISDIR(status.st_mode))
        ASSERT_TRUE(QDir(path).removeRecursively()) << qPrintable(path);
    else
        ASSERT_EQ(::unlink(QFile::encodeName(path).constData()), 0) << qPrintable(path);
}

// A restore into a folder all users may write (sticky, as /tmp) walks each item's folders down
// from it held, never through a link, and only through folders of the user or root that no one
// else may change. What another user put on the restored path beforehand (its folders, its links
// to the user's originals, to /etc or to a folder of its own, a FIFO or a file where a folder
// belongs) or a folder of the user's own left
// open to all stops each item below it with whose it is and what clears it: nothing lands where
// that user could read or move it, and nothing is found "in sync" through it. Without one, every
// item comes back with its modes.
TEST_F(RestoreTest, AFolderOrLinkAnotherUserCouldChangeOnTheRestoredPathIsNeverUsed)
{
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    const QList<QPair<QString, QByteArray>> files{{"/tree/a.txt", "alpha"}, {"/tree/private/secret.txt", "secret"}};
    const QStringList lines = backUp(files);
    setMode(source("/tree/private/secret.txt"), 0600);
    setMode(source("/tree/private"), 0700);
    writeList({source("/tree/a.txt"), source("/tree/private/secret.txt")});
    ASSERT_EQ(run(backupVector()).exitCode, 0);
    writeList(lines);

    const QString shared = root() + "/shared";
    ASSERT_TRUE(QDir().mkpath(shared));
    setMode(shared, 01777);
    OtherUser::openPathTo(shared);
    const QString common = root() + "/common";
    ASSERT_TRUE(QDir().mkpath(common));
    setMode(common, 01777);
    const QString othersOwn = common + "/others";
    ASSERT_EQ(OtherUser::run({"mkdir", "-m", "0777", othersOwn}), 0);
    // Every restored path starts with the sandbox's first folder; a plant stands there.
    const QString first = '/' + root().section('/', 1, 1);
    const QString plant = shared + first;
    const QString other = QStringLiteral("user id %1").arg(OtherUser::kUid);
    const struct
    {
        const char *name;
        QStringList planter;  // run as the other user; none: the user's own plant, or none at all
        QString reason;       // why each item is refused, naming the plant; none: every item is restored
    } cases[] = {
        {"nothing planted", {}, {}},
        {"another user's folders",
         {"mkdir", "-p", "-m", "0777", shared + source("/tree/private")},
         plant + ", a folder of another user ("},
        {"a link to the user's originals", {"ln", "-s", first, plant}, "through " + plant + ", a link of "},
        {"a link to /etc", {"ln", "-s", "/etc", plant}, "through " + plant + ", a link of "},
        {"a link to the other user's own folder", {"ln", "-s", othersOwn, plant}, "through " + plant + ", a link of "},
        {"another user's FIFO",
         {"mkfifo", "-m", "0666", plant},
         "through " + plant + ", a FIFO, another user's (nobody, " + other +
             "), where a folder belongs: you can remove it (rm " + plant + "), or choose another folder"},
        {"another user's file",
         {"touch", plant},
         "through " + plant + ", a file, another user's (nobody, " + other +
             "), where a folder belongs: you can remove it (rm " + plant + "), or choose another folder"},
        {"a folder of the user's own open to all",
         {},
         plant + ", a folder of root, user id 0, that other users may change (mode 0777"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.planter.isEmpty())
            ASSERT_EQ(OtherUser::run(c.planter), 0);
        else if (!c.reason.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(plant));
            setMode(plant, 0777);
        }
        const QByteArray originalSecret = stored(source("/tree/private/secret.txt"));
        const Run restored = run(restoreVector("//", shared));
        EXPECT_EQ(restored.exitCode, 0);
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(restored.errors.isEmpty()) << qPrintable(restored.errors);
            for (const auto &[path, content] : files)
                EXPECT_EQ(stored(shared + source(path)), content) << qPrintable(path);
            EXPECT_EQ(folderState(shared + source("/tree/private")).mode, 0700u);
            EXPECT_EQ(folderState(shared + source("/tree/private/secret.txt")).mode, 0600u);
            EXPECT_NE(OtherUser::run({"cat", shared + source("/tree/private/secret.txt")}), 0);
        } else {
            // Each item refused once, naming the plant and whose it is; none restored or found in sync.
            EXPECT_TRUE(restored.lines().isEmpty()) << restored.output.constData();
            EXPECT_EQ(restored.errors.count(c.reason), files.size()) << qPrintable(restored.errors);
            EXPECT_EQ(restored.errors.count(c.planter.isEmpty() ? QStringLiteral("user id 0") : other), files.size())
                << qPrintable(restored.errors);
            EXPECT_EQ(restored.errors.count("IOERROR: ["), files.size()) << qPrintable(restored.errors);
        }
        // Nothing of the user's landed in another user's folder, nor was an original touched.
        QDirIterator others(othersOwn, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
        EXPECT_FALSE(others.hasNext()) << qPrintable(others.next());
        if (!c.planter.isEmpty() && c.planter.first() == "mkdir") {
            QDirIterator planted(plant, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
            EXPECT_FALSE(planted.hasNext()) << qPrintable(planted.next());
        }
        EXPECT_EQ(stored(source("/tree/private/secret.txt")), originalSecret);
        removePlant(plant);
    }
}

// The state of what stands at a path, a link not followed: its owner, kind and content (a link's text).
struct Standing
{
    uid_t owner = 0;
    mode_t type = 0;
    QByteArray content;
    bool operator==(const Standing &) const = default;
};

void PrintTo(const Standing &standing, std::ostream *out)
{
    *out << "user id " << standing.owner << ", type 0" << std::oct << standing.type << std::dec << ", \""
         << standing.content.toStdString() << '"';
}

Standing standingAt(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status
    {};
    if (::lstat(native.constData(), &status) != 0)
        return {};
    Standing standing{status.st_uid, mode_t(status.st_mode & S_IFMT), {}};
    if (S_ISLNK(status.st_mode)) {
        char text[4096];
        const ssize_t size = ::readlink(native.constData(), text, sizeof text);
        standing.content = QByteArray(text, int(std::max<ssize_t>(size, 0)));
    } else if (S_ISREG(status.st_mode)) {
        standing.content = stored(path);
    }
    return standing;
}

// A file of the user's in a folder all users may write (sticky, as /tmp), backed up and then
// restored, into such a folder and to its original place once lost. What another user put at
// its name beforehand (a file of the same size and time to the nanosecond, one of another size,
// a link to /etc/passwd or to the user's own file, a FIFO) is never told "in sync", replaced,
// or written through: the item fails naming what stands there, whose it is and who can remove
// it. The user's own file of the same stamp is in sync; with nothing there the file comes back
// with its content, mode and time.
TEST_F(RestoreTest, OnlyTheUsersOwnFileAtTheItemsNameIsInSyncOrReplaced)
{
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    const QString sticky = source("/tmp");
    const QString original = sticky + "/notes.txt";
    const QByteArray words = "the user's own words, kept private\n";
    writeText(original, words);
    writeText(source("/kept.txt"), "kept");
    setMode(sticky, 01777);
    setMode(original, 0600);
    setMode(source("/kept.txt"), 0600);
    const timespec stamp{1700000000, 123456789};
    const timespec times[2] = {stamp, stamp};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(original).constData(), times, 0), 0);
    writeList({original});
    const Run backup = run(backupVector());
    ASSERT_EQ(backup.exitCode, 0) << qPrintable(backup.errors);
    const auto storedLine = backup.completed().value(original);
    writeList({storedLine["mpc"] + '/' + storedLine["folder_id"] + '/' + storedLine["enc_name"]});

    const QString shared = root() + "/shared";
    ASSERT_TRUE(QDir().mkpath(shared));
    setMode(shared, 01777);
    OtherUser::openPathTo(shared);
    OtherUser::openPathTo(sticky);
    // What the other user copies in: as long as the user's file, and longer.
    const QString sameSize = root() + "/same-size";
    const QString otherSize = root() + "/other-size";
    writeText(sameSize, QByteArray("another user's words, not yours!!\n").leftJustified(words.size(), '.'));
    writeText(otherSize, "another user's longer words, which are not the user's own\n");
    ASSERT_EQ(stored(sameSize).size(), words.size());
    const QByteArray passwd = stored("/etc/passwd");
    const QString stampText = QStringLiteral("@%1.%2").arg(stamp.tv_sec).arg(stamp.tv_nsec, 9, 10, QChar(u'0'));

    const struct
    {
        const char *name;
        QString target;    // restored into; "/" with the full path: the original place, where the file was lost
        QString at;        // the item's name there
        QString usersOwn;  // a file of the user's a link may lead to
    } targets[] = {
        {"into a shared folder", shared, shared + "/notes.txt", original},
        {"to the original place", "/", original, source("/kept.txt")},
    };
    for (const auto &t : targets) {
        SCOPED_TRACE(t.name);
        const bool inPlace = t.target == "/";
        const QString &at = t.at;
        const struct
        {
            const char *name;
            QList<QStringList> planter;  // run as the other user, in order
            QString kind;                // told of what stands there
        } plants[] = {
            {"a file of the same size and time",
             {{"cp", sameSize, at}, {"chmod", "0600", at}, {"touch", "-m", "-d", stampText, at}},
             "a file"},
            {"a file of another size", {{"cp", otherSize, at}}, "a file"},
            {"a link to /etc/passwd", {{"ln", "-s", "/etc/passwd", at}}, "a link"},
            {"a link to the user's own file", {{"ln", "-s", t.usersOwn, at}}, "a link"},
            {"a FIFO", {{"mkfifo", "-m", "0666", at}}, "a FIFO"},
        };
        if (inPlace) {
            ASSERT_TRUE(QFile::remove(original));
        }
        for (const auto &plant : plants) {
            SCOPED_TRACE(plant.name);
            for (const QStringList &command : plant.planter)
                ASSERT_EQ(OtherUser::run(command), 0) << qPrintable(command.join(' '));
            const Standing planted = standingAt(at);
            const QByteArray usersOwn = stored(t.usersOwn);
            const Run restored = run(restoreVector("//", t.target, inPlace));
            EXPECT_EQ(restored.exitCode, 0);
            EXPECT_TRUE(restored.lines().isEmpty()) << restored.output.constData();
            EXPECT_EQ(restored.errors.count("IOERROR: ["), 1) << qPrintable(restored.errors);
            EXPECT_TRUE(restored.errors.contains(
                at + " cannot be restored over " + plant.kind + ", another user's (nobody, user id 65534), which " +
                "stands at its name: you can remove it (rm " + at + "), or choose another folder"))
                << qPrintable(restored.errors);
            // Nothing replaced, nothing written through a link.
            EXPECT_EQ(standingAt(at), planted);
            EXPECT_EQ(stored(t.usersOwn), usersOwn);
            EXPECT_EQ(stored("/etc/passwd"), passwd);
            ASSERT_TRUE(QFile::remove(at));
        }

        // The user's own file of the same stamp is the item; with nothing there, it comes back whole.
        const Run first = run(restoreVector("//", t.target, inPlace));
        EXPECT_TRUE(first.errors.isEmpty()) << qPrintable(first.errors);
        EXPECT_EQ(first.completed().value(original).value("trf_type"), "FULL");
        EXPECT_EQ(stored(at), words);
        const struct stat back = [&] {
            struct stat status
            {};
            EXPECT_EQ(::lstat(QFile::encodeName(at).constData(), &status), 0);
            return status;
        }();
        EXPECT_EQ(back.st_mode, S_IFREG | 0600);
        EXPECT_EQ(back.st_mtim.tv_sec, stamp.tv_sec);
        EXPECT_EQ(back.st_mtim.tv_nsec, stamp.tv_nsec);
        const Run again = run(restoreVector("//", t.target, inPlace));
        EXPECT_TRUE(again.errors.isEmpty()) << qPrintable(again.errors);
        EXPECT_EQ(again.completed().value(original).value("trf_type"), "FILE IN SYNC");
        if (!inPlace) {
            ASSERT_TRUE(QFile::remove(at));
        }
    }
}

// A folder of the user's that an access list lets another user write in is not the user's alone,
// though its mode shows no one else may: a restore through it refuses each item, naming the folder,
// and leaves nothing there. One whose list lets that user only read is the user's, and the item
// comes back through it.
TEST_F(RestoreTest, AFolderAnAccessListLetsAnotherUserWriteInIsNeverRestoredThrough)
{
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    writeList(backUp({{"/tree/a.txt", "alpha"}}));
    const QString other = QString::number(OtherUser::kUid);
    const struct
    {
        const char *name;
        QString list;
        bool refused;
    } cases[] = {
        {"shared for reading", "u::rwx,u:" + other + ":r-x,g::---,m::r-x,o::---", false},
        {"shared for writing", "u::rwx,u:" + other + ":rwx,g::---,m::rwx,o::---", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString into = root() + "/" + QString::fromLatin1(c.name).replace(' ', '-');
        // Every restored path starts with the sandbox's first folder: the shared folder stands there.
        const QString shared = into + '/' + root().section('/', 1, 1);
        ASSERT_TRUE(QDir().mkpath(shared));
        setMode(shared, 0700);
        const QString listError = AccessList::set(shared, c.list);
        ASSERT_TRUE(listError.isEmpty()) << qPrintable(listError);
        const Run restored = run(restoreVector("//", into));
        EXPECT_EQ(restored.exitCode, 0);
        if (c.refused) {
            EXPECT_EQ(restored.errors.count("in " + shared +
                                            ", a folder of root, user id 0, that other users may "
                                            "change (mode 0770, not sticky): close it to them (chmod go-w " +
                                            shared + ")"),
                      1)
                << qPrintable(restored.errors);
            EXPECT_TRUE(restored.lines().isEmpty()) << restored.output.constData();
            EXPECT_FALSE(QFileInfo::exists(into + source("/tree")));
        } else {
            EXPECT_TRUE(restored.errors.isEmpty()) << qPrintable(restored.errors);
            EXPECT_EQ(stored(into + source("/tree/a.txt")), "alpha");
        }
    }
}

}  // namespace
