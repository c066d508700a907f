#include "EngineHarness.h"

#include "support/DriveImage.h"

#include "txruvo/drive/DriveLayout.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using FileSystem = DriveImage::FileSystem;

// The calls by which the engine changes what a drive holds: a kill is tried before each of them.
const QStringList kChangingCalls{"openat",   "write",     "pwrite64",        "ftruncate", "fsync",    "fdatasync",
                                 "rename",   "renameat",  "renameat2",       "link",      "linkat",   "unlink",
                                 "unlinkat", "mkdir",     "mkdirat",         "utimensat", "fchmod",   "fchmodat",
                                 "symlink",  "symlinkat", "copy_file_range", "sendfile",  "futimesat"};

constexpr qint64 kFirstTime = 1'600'000'000;

// The engine killed before each call that changes the drive, one call at a time, by strace's
// fault injection (a run for every call and every count an unkilled run reaches): at no boundary
// does a backup with a full shelf of versions, or a restore over the user's file, leave a version
// lost, listed twice or with another's time, the item away from its name or an empty file under a
// real name; and the next run leaves the whole state and nothing of the killed one.
class BoundaryKillsTest : public EngineHarness
{
protected:
    // How many times each changing call is made by the busiest thread of an unkilled run (strace
    // counts a call per thread), which also runs it.
    QHash<QString, int> callsOf(const QStringList &vector)
    {
        const QString log = root() + "/calls.log";
        const Run counted =
            run(QStringList{"strace", "-f", "-qq", "-o", log, "-e", "trace=" + kChangingCalls.join(',')} + vector);
        EXPECT_EQ(counted.exitCode, 0) << counted.stdErr.constData();
        QHash<QString, QHash<QString, int>> byThread;
        static const QRegularExpression call(QStringLiteral(R"(^(\d+)\s+([a-z0-9_]+)\()"));
        for (const QByteArray &line : QByteArray(stored(log)).split('\n')) {
            const QRegularExpressionMatch match = call.match(QString::fromUtf8(line));
            if (match.hasMatch())
                ++byThread[match.captured(2)][match.captured(1)];
        }
        QHash<QString, int> calls;
        for (auto thread = byThread.cbegin(); thread != byThread.cend(); ++thread) {
            const QList<int> counts = thread->values();
            calls.insert(thread.key(), *std::max_element(counts.cbegin(), counts.cend()));
        }
        return calls;
    }
    // Runs the vector, killed as the thread that first makes its `count`th call `name` makes it.
    void runKilledAt(const QStringList &vector, const QString &name, int count)
    {
        run(QStringList{"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + name, "-e",
                        QStringLiteral("inject=%1:signal=KILL:when=%2").arg(name).arg(count)} +
            vector);
    }
    // Runs `killedAt` with each call name and each count up to those of `calls`; answers how many.
    static int forEachBoundary(const QHash<QString, int> &calls,
                               const std::function<void(const QString &name, int count)> &killedAt)
    {
        int kills = 0;
        for (auto call = calls.cbegin(); call != calls.cend(); ++call) {
            for (int count = 1; count <= call.value(); ++count, ++kills) {
                SCOPED_TRACE(QStringLiteral("killed at %1 #%2").arg(call.key()).arg(count).toStdString());
                killedAt(call.key(), count);
            }
        }
        return kills;
    }
    // Every regular file below the folder that is empty, the engine's scratch names left out (its
    // staging folder's drafts, a restore's copies and locks beside its targets): no real names,
    // and the next run clears them.
    static QString emptyFilesBelow(const QString &folder)
    {
        static const QRegularExpression scratch(QStringLiteral(R"(/\.txruvo-tmp/|/\.txruvo-[^/]*\.(?:part|lock)$)"));
        QStringList empty;
        QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QFileInfo file(files.next());
            if (!file.isSymLink() && file.size() == 0 && !scratch.match(file.filePath()).hasMatch())
                empty << file.filePath();
        }
        return empty.join(' ');
    }
    static std::string journalTime(qint64 seconds)
    {
        return (QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString("yyyy-MM-dd HH:mm:ss") + " +0000")
            .toStdString();
    }
    static void setTime(const QString &path, qint64 seconds)
    {
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    }
    std::unique_ptr<DriveImage> mounted(FileSystem fileSystem)
    {
        std::unique_ptr<DriveImage> image = mountDrive(fileSystem, DriveImage::kRealSizeMiB);
        EXPECT_TRUE(image->isMounted()) << qPrintable(image->reason());
        return image;
    }
};

// The contents a file takes, each told by its size and given a time of its own.
class SweepContents
{
public:
    QByteArray bytes(int index) const { return QByteArray(1000 + 37 * index, char('A' + index % 26)); }
    qint64 time(int index) const { return kFirstTime + 10 * index; }
    // Which content a size is, -1 for none.
    int ofSize(qint64 size) const { return size >= 1000 && (size - 1000) % 37 == 0 ? int((size - 1000) / 37) : -1; }
};

TEST_F(BoundaryKillsTest, ABackupWithAFullShelfKilledAtEachCallKeepsEveryVersionOnceWithItsTime)
{
    for (const FileSystem fileSystem : {FileSystem::Exfat, FileSystem::Ext4}) {
        SCOPED_TRACE(DriveImage::name(fileSystem));
        const std::unique_ptr<DriveImage> image = mounted(fileSystem);
        ASSERT_TRUE(image->isMounted());
        const SweepContents contents;
        const QString file = source("/Sweep/report.bin");
        int next = 0;
        const auto change = [&] {
            writeText(file, contents.bytes(next));
            setTime(file, contents.time(next));
            return next++;
        };
        writeList({file});
        Run last;
        for (int step = 0; step <= 5; ++step) {
            change();
            last = run(backupVector());
            ASSERT_EQ(last.exitCode, 0) << qPrintable(last.errors);
        }
        const auto line = last.completed().value(file);
        const QString serverPath = '/' + line["folder_id"] + '/' + line["enc_name"];
        // The contents the version list names, oldest first, the item last; each line checked for
        // its own time. Empty when the list cannot be read.
        const auto listed = [&] {
            const Run versions = run(versionVector(serverPath));
            EXPECT_EQ(versions.exitCode, 0) << versions.stdErr.constData();
            QList<int> shown;
            for (const auto &version : answers(versions)) {
                const int index = contents.ofSize(version.value("size").toLongLong());
                EXPECT_GE(index, 0) << qPrintable(version.value("size"));
                EXPECT_EQ(version.value("mod_time").toStdString(), journalTime(contents.time(index)))
                    << "content " << index;
                shown << index;
            }
            return shown;
        };
        QList<int> before = listed();
        ASSERT_EQ(before, QList<int>({0, 1, 2, 3, 4, 5}));
        change();
        const QHash<QString, int> calls = callsOf(backupVector());
        before = before.mid(1) << next - 1;
        ASSERT_EQ(listed(), before);
        const int kills = forEachBoundary(calls, [&](const QString &name, int count) {
            const int written = change();
            runKilledAt(backupVector(), name, count);
            // The versions stored, oldest first, or those with the oldest dropped, then the new content.
            const QList<int> shifted = before.mid(1);
            const QList<int> now = listed();
            EXPECT_TRUE(now == before || now == shifted || now == QList<int>(shifted) << written)
                << qPrintable(QDebug::toString(now));
            EXPECT_EQ(emptyFilesBelow(userRoot()).toStdString(), "");
            const Run after = run(backupVector());
            ASSERT_EQ(after.exitCode, 0) << qPrintable(after.errors);
            EXPECT_EQ(after.failures(), "");
            before = QList<int>(shifted) << written;
            EXPECT_EQ(listed(), before);
            EXPECT_EQ(QDir(drive() + "/.txruvo-tmp")
                          .entryList(QDir::Files | QDir::Hidden | QDir::System)
                          .join(' ')
                          .toStdString(),
                      "");
            EXPECT_EQ(emptyFilesBelow(userRoot()).toStdString(), "");
            // Five slots and their marker versions, no more.
            EXPECT_EQ(QDir(drive() + "/alice.ver" + QFileInfo(file).path())
                          .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                          .size(),
                      2 * DriveLayout::kMaxVersions);
            EXPECT_EQ(stored(drive() + file), contents.bytes(written));
        });
        EXPECT_GT(kills, 20);
        QDir(source("")).removeRecursively();
    }
}

// The restore writes one file over the user's and one under a new name.
TEST_F(BoundaryKillsTest, ARestoreKilledAtEachCallLeavesTheUsersFileWholeAndNothingAfterTheNext)
{
    for (const FileSystem fileSystem : {FileSystem::Exfat, FileSystem::Ext4}) {
        SCOPED_TRACE(DriveImage::name(fileSystem));
        const std::unique_ptr<DriveImage> image = mounted(fileSystem);
        ASSERT_TRUE(image->isMounted());
        const SweepContents contents;
        const QStringList files{source("/Sweep/report.bin"), source("/Sweep/fresh.bin")};
        for (int index = 1; index <= 2; ++index) {
            writeText(files.at(index - 1), contents.bytes(index));
            setTime(files.at(index - 1), contents.time(index));
        }
        writeList(files);
        const Run backup = run(backupVector());
        ASSERT_EQ(backup.exitCode, 0) << qPrintable(backup.errors);
        QStringList lines;
        for (const QString &file : files) {
            const auto line = backup.completed().value(file);
            lines << line["mpc"] + '/' + line["folder_id"] + '/' + line["enc_name"];
        }
        // Restored into a folder of the same drive, as a user restores to a stick.
        const QString target = volumes() + "/BackupDrive/Restored";
        const QString atUsersName = target + "/report.bin";
        const QString atNewName = target + "/fresh.bin";
        const auto usersFiles = [&] {
            writeText(atUsersName, contents.bytes(0));
            setTime(atUsersName, contents.time(0));
            QFile::remove(atNewName);
        };
        const auto restore = [&] {
            writeList(lines);
            return restoreVector("//", target, false);
        };
        // The content at a name, -1 for none of them (or none there), checked for its time.
        const auto standing = [&](const QString &path) {
            const QByteArray bytes = stored(path);
            const int index = contents.ofSize(bytes.size());
            if (index < 0 || bytes != contents.bytes(index))
                return -1;
            EXPECT_EQ(journalTimeOf(path).toStdString(), journalTime(contents.time(index)));
            return index;
        };
        usersFiles();
        const QHash<QString, int> calls = callsOf(restore());
        ASSERT_EQ(standing(atUsersName), 1);
        const int kills = forEachBoundary(calls, [&](const QString &name, int count) {
            usersFiles();
            runKilledAt(restore(), name, count);
            const int left = standing(atUsersName);
            EXPECT_TRUE(left == 0 || left == 1) << left;
            EXPECT_TRUE(!QFileInfo::exists(atNewName) || standing(atNewName) == 2);
            EXPECT_EQ(emptyFilesBelow(target).toStdString(), "");
            const Run next = run(restore());
            ASSERT_EQ(next.exitCode, 0) << qPrintable(next.errors);
            EXPECT_EQ(next.failures(), "");
            EXPECT_EQ(standing(atUsersName), 1);
            EXPECT_EQ(standing(atNewName), 2);
            EXPECT_EQ(QDir(target)
                          .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                          .join(' ')
                          .toStdString(),
                      "fresh.bin report.bin");
        });
        EXPECT_GT(kills, 20);
        QDir(source("")).removeRecursively();
    }
}

}  // namespace
