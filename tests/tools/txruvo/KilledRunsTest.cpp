#include "EngineHarness.h"

#include "support/DriveImage.h"

#include "txruvo/drive/DriveLayout.h"
#include "txruvo/drive/VersionShelf.h"

#include <QDir>
#include <QFileInfo>

#include <sys/inotify.h>

#include <memory>

namespace {

using FileSystem = DriveImage::FileSystem;

constexpr int kKills = 20;
constexpr FileSystem kDrives[] = {FileSystem::Exfat, FileSystem::Ext4};

// The engine killed at chosen moments of its work on a drive of real size (exFAT through
// exfat-fuse, ext4): whatever a kill cuts short, no torn bytes are ever
// restored or left at the user's name, nothing of the killed run is left after the next one,
// and every whole copy restores.
class KilledRunsTest : public EngineHarness
{
protected:
    // Starts the run and kills it once `count` changes (an entry made, renamed in or written)
    // were seen in the folder, or once it ended first.
    void killAfterChanges(const QStringList &vector, const QString &folder, int count)
    {
        int seen = 0;
        killWhen(vector, folder, IN_CREATE | IN_MOVED_TO | IN_MODIFY,
                 [&seen, count](const inotify_event &) { return ++seen >= count; });
    }
    // Content that tells a torn copy: `size` bytes of one letter.
    static QByteArray contentOf(char letter, qsizetype size) { return QByteArray(size, letter); }
    // Whether the bytes are whole copies of one of the contents written.
    static bool isOneOf(const QByteArray &bytes, const QList<QByteArray> &written) { return written.contains(bytes); }
    static QString restoreLineOf(const Run &backup, const QString &file, const QString &suffix = {})
    {
        const auto line = backup.completed().value(file);
        return line["mpc"] + '/' + line["folder_id"] + '/' + line["enc_name"] + suffix;
    }
    // The engine's files left in a folder, "." entries of its own.
    static QStringList engineFilesIn(const QString &folder)
    {
        return QDir(folder).entryList({".txruvo-*"}, QDir::Files | QDir::Hidden | QDir::System);
    }
};

// A kill while the oldest version is dropped (one rename per slot) never leaves a slot that is
// counted as a version with torn bytes; after the next backup the versions and the item are the
// contents stored, oldest first, each once: none whole is lost or listed twice, nothing of the
// killed run is left, and every version restores whole.
TEST_F(KilledRunsTest, AKillAtTheVersionShiftLeavesNoTornVersion)
{
    for (const FileSystem fileSystem : kDrives) {
        SCOPED_TRACE(DriveImage::name(fileSystem));
        const std::unique_ptr<DriveImage> image = mountDrive(fileSystem, DriveImage::kRealSizeMiB);
        ASSERT_TRUE(image->isMounted()) << qPrintable(image->reason());
        const QString file = source("/Shift/report.bin");
        const QString relative = file;  // below the computer folder, as the backup stores it
        QList<QByteArray> written;
        // Shorter and longer by turns, so that a copy cut short over another shows.
        const auto change = [&](int step) {
            written << contentOf(char('A' + step % 26), (step % 2 ? 96 : 160) * 1024 + step);
            writeText(file, written.last());
        };
        writeList({file});
        for (int step = 0; step < 6; ++step) {
            change(step);
            ASSERT_EQ(run(backupVector()).exitCode, 0);
        }
        const QString versions = drive() + "/alice.ver" + QFileInfo(file).path();
        const DriveLayout layout(drive(), true);
        const VersionShelf shelf(layout);
        // Which of the contents written each version and the item hold, oldest first (-1: none of them).
        const auto kept = [&] {
            QList<qsizetype> contents;
            for (int slot = 1; slot <= DriveLayout::kMaxVersions; ++slot) {
                if (shelf.isVersion(relative, slot))
                    contents << written.indexOf(stored(layout.versionPath(relative, slot)));
            }
            return contents << written.indexOf(stored(drive() + file));
        };
        QList<qsizetype> before = kept();
        Run last;
        for (int round = 0; round < kKills; ++round) {
            SCOPED_TRACE(round);
            change(6 + 2 * round);
            ASSERT_NO_FATAL_FAILURE(killAfterChanges(backupVector(), versions, 1 + round % 12));
            for (int slot = 1; slot <= DriveLayout::kMaxVersions; ++slot) {
                if (shelf.isVersion(relative, slot)) {
                    EXPECT_TRUE(isOneOf(stored(layout.versionPath(relative, slot)), written)) << "slot " << slot;
                }
            }
            const qsizetype killedContent = written.size() - 1;
            change(7 + 2 * round);
            last = run(backupVector());
            ASSERT_EQ(last.exitCode, 0) << qPrintable(last.errors);
            // The killed run's content, where it was stored, then the next one's; the oldest beyond
            // the versions kept dropped.
            const QList<qsizetype> after = kept();
            QList<qsizetype> expected = before;
            if (after.contains(killedContent))
                expected << killedContent;
            expected << written.size() - 1;
            expected = expected.mid(std::max<qsizetype>(0, expected.size() - (DriveLayout::kMaxVersions + 1)));
            EXPECT_EQ(after, expected);
            before = after;
            EXPECT_EQ(QDir(drive() + "/.txruvo-tmp").entryList(QDir::Files | QDir::Hidden | QDir::System),
                      QStringList());
            // After a whole run every slot on the drive is a whole version: none torn is kept.
            for (int slot = 1; slot <= DriveLayout::kMaxVersions; ++slot) {
                const QByteArray kept = stored(layout.versionPath(relative, slot));
                if (!kept.isNull()) {
                    EXPECT_TRUE(shelf.isVersion(relative, slot) && isOneOf(kept, written)) << "slot " << slot;
                }
            }
            EXPECT_EQ(stored(drive() + file), written.last());
        }
        EXPECT_EQ(shelf.count(relative), DriveLayout::kMaxVersions);
        for (int slot = 1; slot <= DriveLayout::kMaxVersions; ++slot) {
            SCOPED_TRACE(slot);
            const QString target =
                root() + QStringLiteral("/restored-%1-%2").arg(DriveImage::name(fileSystem)).arg(slot);
            writeList({restoreLineOf(last, file, QStringLiteral("_QLVER%1").arg(slot, 3, 10, QLatin1Char('0')))});
            const Run restored = run(restoreVector("//", target));
            EXPECT_EQ(restored.failures(), "");
            EXPECT_EQ(stored(target + file), stored(layout.versionPath(relative, slot)));
        }
        QDir(source("")).removeRecursively();
    }
}

// A kill while a restore writes over the user's file leaves that file as it was or as restored,
// never torn (the copy is renamed over it); once the next restore into the folder has run,
// nothing of the killed run stays there.
TEST_F(KilledRunsTest, AKillAtARestoreOverAnExistingFileLeavesItWhole)
{
    for (const FileSystem fileSystem : {FileSystem::Exfat, FileSystem::Ext4}) {
        SCOPED_TRACE(DriveImage::name(fileSystem));
        const std::unique_ptr<DriveImage> image = mountDrive(fileSystem, DriveImage::kRealSizeMiB);
        ASSERT_TRUE(image->isMounted()) << qPrintable(image->reason());
        const QString file = source("/Restore/" + QString(120, u'r') + ".bin");
        const QString other = source("/Restore/other.txt");
        const QByteArray restoredContent = contentOf('N', 2 * 1024 * 1024);
        const QByteArray usersContent = contentOf('O', 2 * 1024 * 1024 + 512 * 1024);
        writeText(file, restoredContent);
        writeText(other, "other");
        writeList({file, other});
        const Run backup = run(backupVector());
        ASSERT_EQ(backup.exitCode, 0) << qPrintable(backup.errors);

        // Restored into a folder of the same drive, as a user restores to a stick.
        const QString target = volumes() + "/BackupDrive/Restored";
        const QString atUsersName = target + '/' + QFileInfo(file).fileName();
        for (int round = 0; round < kKills; ++round) {
            SCOPED_TRACE(round);
            writeText(atUsersName, usersContent);
            writeList({restoreLineOf(backup, file)});
            ASSERT_NO_FATAL_FAILURE(killAfterChanges(restoreVector("//", target, false), target, 1 + round % 10));
            // The next restore into the folder settles what the killed one left.
            QFile::remove(target + "/other.txt");
            writeList({restoreLineOf(backup, other)});
            const Run next = run(restoreVector("//", target, false));
            ASSERT_EQ(next.exitCode, 0) << qPrintable(next.errors);
            const QByteArray left = stored(atUsersName);
            EXPECT_TRUE(left == usersContent || left == restoredContent)
                << left.size() << " bytes, starting " << left.left(1).constData() << ", ending "
                << left.right(1).constData();
            EXPECT_EQ(engineFilesIn(target), QStringList());
        }
        writeList({restoreLineOf(backup, file)});
        const Run restored = run(restoreVector("//", target, false));
        EXPECT_EQ(restored.failures(), "");
        EXPECT_EQ(stored(atUsersName), restoredContent);
        QDir(source("")).removeRecursively();
    }
}

// A kill while a first copy is written never leaves a copy that an index rebuilt from the drive
// lists unless it is whole; the next backup stores it, and everything restores.
TEST_F(KilledRunsTest, AKillAsAFirstCopyIsWrittenLeavesNoPartialCopyTakenAsWhole)
{
    for (const FileSystem fileSystem : kDrives) {
        SCOPED_TRACE(DriveImage::name(fileSystem));
        const std::unique_ptr<DriveImage> image = mountDrive(fileSystem, DriveImage::kRealSizeMiB);
        ASSERT_TRUE(image->isMounted()) << qPrintable(image->reason());
        QStringList files;
        for (int round = 0; round < kKills; ++round) {
            SCOPED_TRACE(round);
            const QString file = source(QStringLiteral("/First/f%1.bin").arg(round));
            writeText(file, contentOf(char('a' + round), 2 * 1024 * 1024 + round));
            files << file;
            writeList({file});
            ASSERT_NO_FATAL_FAILURE(killAfterChanges(backupVector(), drive() + source("/First"), 1 + round % 5));
            const Run listing =
                run({engine(), "--o=" + operation() + "/OutData_0.txt", "--e=" + operation() + "/ErrorData_0.txt",
                     "--expressdb-recreate", "--portable-dest=" + userRoot(), "--user=alice"});
            ASSERT_EQ(listing.exitCode, 0) << qPrintable(listing.errors);
            for (const auto &line : listing.lines())
                EXPECT_EQ(stored(drive() + line.value("fname")), stored(line.value("fname")))
                    << qPrintable(line.value("fname"));
        }
        writeList(files);
        const Run next = run(backupVector());
        ASSERT_EQ(next.exitCode, 0) << qPrintable(next.errors);
        EXPECT_EQ(next.failures(), "");
        const QStringList staged = QDir(drive() + "/.txruvo-tmp").entryList({"*.part"}, QDir::Files | QDir::Hidden);
        EXPECT_EQ(staged, QStringList());
        QStringList lines;
        for (const QString &file : std::as_const(files))
            lines << restoreLineOf(next, file);
        writeList(lines);
        const QString target = root() + "/restored-" + DriveImage::name(fileSystem);
        const Run restored = run(restoreVector("//", target));
        EXPECT_EQ(restored.failures(), "");
        for (const QString &file : std::as_const(files))
            EXPECT_EQ(stored(target + file), stored(file)) << qPrintable(file);
        QDir(source("")).removeRecursively();
    }
}

}  // namespace
