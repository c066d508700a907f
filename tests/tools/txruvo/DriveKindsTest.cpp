#include "EngineHarness.h"

#include "support/DriveImage.h"

#include "txruvo/drive/DriveLayout.h"
#include "txruvo/drive/DriveTraits.h"
#include "txruvo/drive/PrivateFile.h"

#include "platform/JournalTime.h"
#include "platform/NoReplaceRename.h"
#include "platform/UniqueFd.h"
#include "support/EventLoopWait.h"
#include "support/OtherUser.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

namespace {

using FileSystem = DriveImage::FileSystem;
using std::chrono::nanoseconds;

// The engine on the drives users have: a real ext4 drive and a real exFAT
// drive (FUSE, as Debian mounts one).
class DriveKindsTest : public EngineHarness
{
protected:
    mode_t modeOf(const QString &path) const
    {
        struct stat status
        {};
        return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
    }
    void setMode(const QString &path, mode_t mode) const
    {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }
    // Starts the run and kills it as soon as an entry called `name` appears in the folder (made or
    // renamed there), or once the run ended without one.
    void killAsNameAppears(const QStringList &vector, const QString &folder, const QString &name)
    {
        const QByteArray wanted = QFile::encodeName(name);
        killWhen(vector, folder, IN_CREATE | IN_MOVED_TO,
                 [&wanted](const inotify_event &event) { return event.len > 0 && wanted == event.name; });
    }
    // The vector of a second run at once, of the same account: its own list (SourceB) and output files.
    static QStringList secondRun(QStringList vector)
    {
        for (QString &argument : vector)
            argument.replace("OutData_0", "OutData_1")
                .replace("ErrorData_0", "ErrorData_1")
                .replace("SourceA", "SourceB");
        return vector;
    }
    // The restore line of each file a backup stored, with `suffix` (a version's).
    static QStringList restoreLinesOf(const Run &backup, const QStringList &files, const QString &suffix = {})
    {
        QStringList lines;
        for (const QString &file : files) {
            const auto line = backup.completed().value(file);
            lines << line["mpc"] + '/' + line["folder_id"] + '/' + line["enc_name"] + suffix;
        }
        return lines;
    }
    // Every file below the folder, bookkeeping included.
    static QStringList filesBelow(const QString &folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().mid(folder.size());
        files.sort();
        return files;
    }
    // The index rebuild's listing of the drive.
    Run rebuildListing()
    {
        return run({engine(), "--o=" + operation() + "/OutData_0.txt", "--e=" + operation() + "/ErrorData_0.txt",
                    "--expressdb-recreate", "--portable-dest=" + userRoot(), "--user=alice"});
    }
    // The items an index rebuilt from the drive lists, in the listing's order; a listing that fails
    // says why instead.
    QStringList listedFromTheDrive()
    {
        const Run listing = rebuildListing();
        if (listing.exitCode != 0)
            return {"the listing failed: " + listing.errors};
        QStringList listed;
        for (const auto &line : listing.lines())
            listed << line.value("fname");
        return listed;
    }
};

// What the probe learns of each drive, and what a run compares by it.
TEST_F(DriveKindsTest, TheProbeLearnsWhatEachDriveKeeps)
{
    const struct
    {
        FileSystem fileSystem;
        nanoseconds resolution;
        bool keepsModes;
        bool foldsCase;
        bool keepsEarlyTimes;
        QString mountOptions;
    } cases[] = {
        {FileSystem::Ext4, nanoseconds(1), true, false, true, {}},
        {FileSystem::Exfat, std::chrono::seconds(1), false, true, true, "uid=0,umask=022"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(DriveImage::name(c.fileSystem));
        const DriveImage drive(c.fileSystem, root() + "/mnt-" + DriveImage::name(c.fileSystem), c.mountOptions);
        ASSERT_TRUE(drive.isMounted()) << qPrintable(drive.reason());
        const QString probe = drive.mountPoint() + "/.txruvo-probe.part";
        const DriveTraits traits = DriveTraits::probe(probe);
        EXPECT_EQ(traits.timeResolution(), c.resolution);
        EXPECT_EQ(traits.keepsModes(), c.keepsModes);
        EXPECT_EQ(traits.foldsCase(), c.foldsCase);
        EXPECT_EQ(traits.keepsEarlyTimes(), c.keepsEarlyTimes);
        EXPECT_TRUE(traits.recordsSourceTimes());
        EXPECT_EQ(QDir(drive.mountPoint()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList())
            << "the probe leaves nothing";
        // A Unix disk is known by its type, without a probe; any other drive is probed.
        bool probed = false;
        const DriveTraits learned = DriveTraits::of(drive.mountPoint(), [&] {
            probed = true;
            return probe;
        });
        EXPECT_EQ(probed, c.fileSystem != FileSystem::Ext4);
        EXPECT_EQ(learned.foldsCase(), c.foldsCase);
        EXPECT_EQ(learned.keepsModes(), c.keepsModes);
        EXPECT_EQ(learned.recordsSourceTimes(), c.fileSystem != FileSystem::Ext4);

        // A time the drive cannot keep to the nanosecond is the same at its resolution, a later second is not.
        const struct timespec given
        {
            1700000001, 999999999
        };
        EXPECT_EQ(traits.sameTime(given, {1700000001, 0}), c.resolution > nanoseconds(1));
        EXPECT_FALSE(traits.sameTime(given, {1700000005, 0}));
        EXPECT_TRUE(traits.sameTime(given, given));
        // Times before 1980 are one only where the drive cannot hold them.
        EXPECT_EQ(traits.sameTime({1, 0}, {315532800, 0}), !c.keepsEarlyTimes);

        // A record kept without replacing anything: a hard link on ext4, the whole draft renamed onto
        // a claim of the name on FUSE exFAT.
        const UniqueFd folder(::open(QFile::encodeName(drive.mountPoint()).constData(), O_PATH | O_DIRECTORY));
        QString error;
        EXPECT_EQ(PrivateFile::writeAt(folder.get(), "record", "first\n", false, &error), PrivateFile::Placed::Written)
            << error.toStdString();
        EXPECT_EQ(PrivateFile::writeAt(folder.get(), "record", "second\n", false, &error),
                  PrivateFile::Placed::NameTaken);
        EXPECT_EQ(stored(drive.mountPoint() + "/record"), "first\n");
        EXPECT_EQ(QDir(drive.mountPoint()).entryList(QDir::Files | QDir::Hidden),
                  QStringList({QStringLiteral("record")}))
            << "no draft is left";

        // A new spelling of a name, where the drive folds case, finds the item itself: renamed in place.
        EXPECT_EQ(NoReplaceRename::renameNoReplace(drive.mountPoint() + "/record", drive.mountPoint() + "/Record"),
                  QString());
        EXPECT_EQ(QDir(drive.mountPoint()).entryList(QDir::Files | QDir::Hidden), QStringList{"Record"});
        EXPECT_EQ(stored(drive.mountPoint() + "/Record"), "first\n");
        EXPECT_EQ(NoReplaceRename::renameNoReplace(drive.mountPoint() + "/Record", drive.mountPoint() + "/record"),
                  QString());
        ASSERT_TRUE(QDir().mkpath(drive.mountPoint() + "/Docs/inside"));
        // Another item at the name is never replaced.
        EXPECT_EQ(NoReplaceRename::renameNoReplace(drive.mountPoint() + "/record", drive.mountPoint() + "/Docs"),
                  QString::fromLocal8Bit(std::strerror(EEXIST)));
        EXPECT_EQ(NoReplaceRename::renameNoReplace(drive.mountPoint() + "/Docs", drive.mountPoint() + "/docs"),
                  QString());
        EXPECT_TRUE(QDir(drive.mountPoint()).entryList(QDir::Dirs).contains("docs"));
        EXPECT_FALSE(QDir(drive.mountPoint()).entryList(QDir::Dirs).contains("Docs"));
    }
}

// FAT through fusefat loses what is written to a file opened again, at every cluster size: a
// backup to such a drive (a small image of 512-byte clusters and a stick of real size, mounted
// for the user as a desktop mounts one) is refused before anything is written there, saying why
// and what to do, and the next backup is refused alike. Files read from such a drive as a
// backup's sources are stored as from any other.
TEST_F(DriveKindsTest, ADriverThatCannotKeepFilesIsRefusedAsABackupDriveAndReadAsASource)
{
    writeText(source("/a.txt"), "alpha");
    for (const int sizeMiB : {64, DriveImage::kRealSizeMiB}) {
        SCOPED_TRACE(sizeMiB);
        ASSERT_TRUE(QDir(volumes() + "/BackupDrive").removeRecursively());
        const DriveImage image(FileSystem::Fat32, volumes() + "/BackupDrive",
                               DriveImage::userDriveOptions(FileSystem::Fat32), sizeMiB);
        ASSERT_TRUE(image.isMounted()) << qPrintable(image.reason());
        ASSERT_TRUE(QDir().mkpath(drive()));
        for (int attempt = 0; attempt < 2; ++attempt) {
            writeList({source("/a.txt")});
            const Run refused = run(backupVector());
            EXPECT_EQ(refused.exitCode, 1);
            EXPECT_EQ(refused.errors, "txruvo error: this drive cannot keep backups (" + drive() +
                                          ": FAT mounted through fusefat, a FUSE driver that loses what is written "
                                          "to a file opened again): back up to another drive, or have this drive "
                                          "mounted by the system's own FAT driver (vfat), as the README says\n");
            EXPECT_TRUE(refused.output.isEmpty());
            EXPECT_EQ(filesBelow(image.mountPoint()), QStringList()) << "nothing is written there";
        }
    }

    // The backup drive a plain folder of the system disk again.
    ASSERT_TRUE(QDir().mkpath(drive()));
    const DriveImage sources(FileSystem::Fat32, root() + "/fat-sources",
                             DriveImage::userDriveOptions(FileSystem::Fat32), 64);
    ASSERT_TRUE(sources.isMounted()) << qPrintable(sources.reason());
    const QString onFat = sources.mountPoint() + "/notes.txt";
    writeText(onFat, "kept on a stick");
    writeList({onFat});
    const Run backup = run(backupVector());
    EXPECT_EQ(backup.exitCode, 0) << qPrintable(backup.errors);
    EXPECT_EQ(backup.completed().value(onFat).value("trf_type"), "FULL");
    EXPECT_EQ(stored(drive() + onFat), "kept on a stick");
}

// A Unix disk is known to keep everything by its type, but for a folder that folds
// case (ext4's "chattr +F", which this kernel cannot mount): that one is probed.
TEST_F(DriveKindsTest, AFolderThatFoldsCaseIsProbedOnAUnixDisk)
{
    const FileSystemKind ext4 = FileSystemKind::ofType(0xEF53);
    const FileSystemKind fuse = FileSystemKind::ofType(0x65735546);
    EXPECT_TRUE(DriveTraits::keepsEverything(ext4, 0));
    EXPECT_FALSE(DriveTraits::keepsEverything(ext4, FS_CASEFOLD_FL));
    EXPECT_FALSE(DriveTraits::keepsEverything(fuse, 0));
}

// A drive without modes keeps each file's mode in its marker: a restore gives
// it back (set-user-id bit included, which such a drive refuses), and a change
// of mode alone is a change without a copy, found once.
TEST_F(DriveKindsTest, ModesTheDriveCannotKeepTravelInTheMarker)
{
    // The drive is mounted where the harness made a plain folder for it.
    ASSERT_TRUE(QDir(volumes() + "/BackupDrive").removeRecursively());
    const DriveImage image(FileSystem::Exfat, volumes() + "/BackupDrive", "uid=0,umask=022");
    ASSERT_TRUE(image.isMounted()) << qPrintable(image.reason());
    ASSERT_TRUE(QDir().mkpath(drive()));
    const QList<QPair<QString, mode_t>> files{{"/Docs/private.txt", 0600}, {"/Docs/tool", 04751}};
    QStringList list;
    for (const auto &[path, mode] : files) {
        writeText(source(path), path.toUtf8());
        setMode(source(path), mode);
        list << source(path);
    }
    writeList(list);
    const Run first = run(backupVector());
    ASSERT_EQ(first.exitCode, 0) << qPrintable(first.errors);
    EXPECT_TRUE(first.failures().isEmpty()) << qPrintable(first.errors);

    setMode(source("/Docs/private.txt"), 0640);
    const Run modeChanged = run(backupVector());
    EXPECT_EQ(modeChanged.completed().value(source("/Docs/private.txt")).value("trf_type"), "INCREMENTAL");
    EXPECT_EQ(modeChanged.completed().value(source("/Docs/tool")).value("trf_type"), "FILE IN SYNC");
    const Run again = run(backupVector());
    EXPECT_EQ(again.completed().value(source("/Docs/private.txt")).value("trf_type"), "FILE IN SYNC");
    // The stored copies' times, as this drive keeps them, copied or found unchanged.
    for (const Run *each : {&first, &again}) {
        for (const auto &[path, mode] : files)
            EXPECT_EQ(each->completed().value(source(path)).value("mod_time"), journalTimeOf(drive() + source(path)));
    }
    EXPECT_FALSE(QFileInfo::exists(drive() + "/alice.ver")) << "no version for a mode";

    // A new content under a new mode: the version keeps the mode it had.
    writeText(source("/Docs/private.txt"), "the second version");
    setMode(source("/Docs/private.txt"), 0600);
    ASSERT_EQ(run(backupVector()).exitCode, 0);

    QStringList restoreLines;
    for (const QString &path : list) {
        const auto line = first.completed().value(path);
        restoreLines << line["mpc"] + '/' + line["folder_id"] + '/' + line["enc_name"];
    }
    writeList(restoreLines);
    const QString target = root() + "/restored";
    const Run restored = run(restoreVector("//", target));
    ASSERT_EQ(restored.exitCode, 0) << qPrintable(restored.errors);
    EXPECT_EQ(modeOf(target + source("/Docs/private.txt")), mode_t(0600));
    EXPECT_EQ(modeOf(target + source("/Docs/tool")), mode_t(04751));

    writeList({restoreLines.first() + "_QLVER001"});
    const QString older = root() + "/older";
    ASSERT_EQ(run(restoreVector("//", older)).exitCode, 0);
    EXPECT_EQ(stored(older + source("/Docs/private.txt")), "/Docs/private.txt");
    EXPECT_EQ(modeOf(older + source("/Docs/private.txt")), mode_t(0640));
}

// On a drive that folds case the first name of a folder's files is stored and
// each later one that folds onto it fails with its reason, again at the next
// run; of two folders whose names fold together, or two runs storing at once,
// one is stored and the other fails naming it (the run's threads take the two
// folders at once, so either may be first); the stored copy is never replaced.
TEST_F(DriveKindsTest, ANameThatFoldsOntoAStoredOneFailsWithItsReason)
{
    ASSERT_TRUE(QDir(volumes() + "/BackupDrive").removeRecursively());
    const DriveImage image(FileSystem::Exfat, volumes() + "/BackupDrive", "uid=0,umask=022");
    ASSERT_TRUE(image.isMounted()) << qPrintable(image.reason());
    ASSERT_TRUE(QDir().mkpath(drive()));
    const auto reason = [this](const QString &path, const QString &beside) {
        return "IOERROR: [" + source(path) + "], : Operation not permitted (" + source(path) +
               " cannot be stored beside " + source(beside) +
               " on this drive: names that differ only by letter case are one name there)\n";
    };
    const struct
    {
        const char *name;
        QStringList first;   // the first run's lines, in order
        QStringList second;  // a second run's, at the same time
        QString kept;        // what the drive holds of the two
    } cases[] = {
        {"two files", {"/one/Report.txt", "/one/report.txt"}, {}, "/one/Report.txt"},
        {"two folders", {"/two/Docs/a.txt", "/two/docs/b.txt"}, {}, {}},
        // Each run names its copies together at its end: both have looked before either names one.
        {"two runs at once", {"/three/Report.txt"}, {"/three/report.txt"}, {}},
    };
    const auto listOf = [this](const QStringList &paths, const QString &fillerPrefix) {
        QStringList lines;
        for (const QString &path : paths) {
            for (int i = 0; i < 20 && !fillerPrefix.isEmpty(); ++i) {
                const QString filler = QStringLiteral("%1/%2-%3").arg(QFileInfo(path).path(), fillerPrefix).arg(i);
                writeText(source(filler), "filler");
                lines << source(filler);
            }
            lines << source(path);
        }
        return lines;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList all = c.first + c.second;
        for (const QString &path : all)
            writeText(source(path), path.toUtf8());
        const bool together = !c.second.isEmpty();
        for (int repeat = 0; repeat < 2; ++repeat) {
            writeList(listOf(c.first, together ? "a" : ""));
            writeList(listOf(c.second, "b"), "SourceB");
            const std::unique_ptr<QProcess> first = start(backupVector());
            std::unique_ptr<QProcess> second;
            if (!c.second.isEmpty())
                second = start(secondRun(backupVector()));
            const Run firstRun = collect(*first);
            ASSERT_EQ(firstRun.exitCode, 0);
            QString errors = firstRun.failures();
            QList<QHash<QString, QString>> lines = firstRun.lines();
            if (second) {
                ASSERT_TRUE(second->waitForFinished(20000));
                errors += withoutNotices(QString::fromUtf8(readText(operation() + "/ErrorData_1.txt")));
                Run secondResult;
                secondResult.output = readText(operation() + "/OutData_1.txt");
                lines += secondResult.lines();
            }
            // Exactly one of the two is stored, whole, and reported; the other fails naming it.
            QStringList stored;
            for (const QString &path : all)
                if (QDir(QFileInfo(drive() + source(path)).path())
                        .entryList(QDir::Files)
                        .contains(QFileInfo(path).fileName()))
                    stored << path;
            ASSERT_EQ(stored.size(), 1) << qPrintable(errors);
            if (!c.kept.isEmpty()) {
                EXPECT_EQ(stored.first(), c.kept);
            }
            EXPECT_EQ(::stored(drive() + source(stored.first())), stored.first().toUtf8());
            const QString failed = all.at(1 - all.indexOf(stored.first()));
            const QString beside =
                c.name == QStringLiteral("two folders") ? QFileInfo(stored.first()).path() : stored.first();
            EXPECT_EQ(errors, reason(failed, beside));
            QStringList reported;
            for (const auto &line : std::as_const(lines))
                if (!line.value("fname").contains("/a-") && !line.value("fname").contains("/b-"))
                    reported << line.value("fname");
            EXPECT_EQ(reported, QStringList{source(stored.first())});
        }
    }
    // A folder whose name folds onto a file stored before.
    writeText(source("/five/Docs"), "a file");
    writeList({source("/five/Docs")});
    ASSERT_EQ(run(backupVector()).exitCode, 0);
    writeText(source("/five/docs/a.txt"), "in a folder");
    writeList({source("/five/docs/a.txt")});
    EXPECT_EQ(run(backupVector()).failures(), reason("/five/docs/a.txt", "/five/Docs"));
}

// A name holding a character exFAT refuses fails with that cause (never as a
// missing file), once, on a backup to an exFAT drive and on a restore into an
// exFAT folder, and the other files go on; ext4 stores them and gives them back
// under their own names. A name ending in a dot or a space is kept on both.
TEST_F(DriveKindsTest, NamesTheDriveCannotHoldFailWithTheirCause)
{
    const struct
    {
        QString path;
        QString refused;  // the name exFAT refuses on the path, and why
    } files[] = {
        {"/Docs/plain.txt", {}},
        {"/Docs/trailing dot.", {}},
        {"/Docs/trailing space ", {}},
        {"/Docs/a:b.txt", "the name a:b.txt holds ':'"},
        {"/Docs/say \"hi\"", "the name say \"hi\" holds '\"'"},
        {"/Docs/*.txt", "the name *.txt holds '*'"},
        {"/Docs/<b>", "the name <b> holds '<'"},
        {"/Docs/why?", "the name why? holds '?'"},
        {"/Docs/back\\slash", "the name back\\slash holds '\\'"},
        {"/Docs/a|b", "the name a|b holds '|'"},
        {"/Docs/bell\x07", "the name bell\x07 holds the control character U+0007"},
        {"/Do:cs/in.txt", "the name Do:cs holds ':'"},
    };
    QStringList list;
    for (const auto &file : files) {
        writeText(source(file.path), file.path.toUtf8());
        list << source(file.path);
    }
    const auto reason = [](const QString &path, const QString &verb, const QString &refused) {
        return "Operation not permitted (" + path + " cannot be " + verb + " on this drive: " + refused +
               ", which no name there may hold)";
    };
    for (const FileSystem fileSystem : {FileSystem::Ext4, FileSystem::Exfat}) {
        SCOPED_TRACE(DriveImage::name(fileSystem));
        const bool refuses = fileSystem == FileSystem::Exfat;
        const std::unique_ptr<DriveImage> image = mountDrive(fileSystem);
        ASSERT_TRUE(image->isMounted()) << qPrintable(image->reason());
        writeList(list);
        const Run backup = run(backupVector());
        ASSERT_EQ(backup.exitCode, 0) << qPrintable(backup.errors);
        QString expectedErrors;
        QStringList restoreLines;
        for (const auto &file : files) {
            const QString line = source(file.path);
            const bool fails = refuses && !file.refused.isEmpty();
            EXPECT_EQ(backup.completed().contains(line), !fails) << qPrintable(file.path);
            EXPECT_EQ(stored(drive() + line), fails ? QByteArray() : file.path.toUtf8()) << qPrintable(file.path);
            if (fails)
                expectedErrors += "IOERROR: [" + line + "], : " + reason(line, "stored", file.refused) + "\n";
            else
                restoreLines << backup.completed().value(line).value("mpc") + '/' +
                                    backup.completed().value(line).value("folder_id") + '/' +
                                    backup.completed().value(line).value("enc_name");
        }
        // Each fails once, with its cause; the order of the lines is the threads'.
        QStringList errors = backup.failures().split('\n', Qt::SkipEmptyParts);
        QStringList expected = expectedErrors.split('\n', Qt::SkipEmptyParts);
        errors.sort();
        expected.sort();
        EXPECT_EQ(errors, expected);

        // What was stored comes back under its own name; into an exFAT folder, what it cannot hold fails.
        const std::unique_ptr<DriveImage> exfatTarget =
            refuses ? nullptr
                    : std::make_unique<DriveImage>(FileSystem::Exfat, root() + "/exfat-target", "uid=0,umask=022");
        for (const QString &target : {root() + "/restored-" + DriveImage::name(fileSystem),
                                      exfatTarget ? exfatTarget->mountPoint() : QString()}) {
            if (target.isEmpty())
                continue;
            SCOPED_TRACE(target.toStdString());
            ASSERT_TRUE(!exfatTarget || exfatTarget->isMounted()) << qPrintable(exfatTarget->reason());
            const bool targetRefuses = exfatTarget && target == exfatTarget->mountPoint();
            writeList(restoreLines);
            const Run restored = run(restoreVector("//", target));
            ASSERT_EQ(restored.exitCode, 0) << qPrintable(restored.errors);
            QStringList restoreErrors;
            for (const auto &file : files) {
                if (!backup.completed().contains(source(file.path)))
                    continue;
                const bool fails = targetRefuses && !file.refused.isEmpty();
                EXPECT_EQ(stored(target + source(file.path)), fails ? QByteArray() : file.path.toUtf8())
                    << qPrintable(file.path);
                if (fails)
                    restoreErrors << reason(target + source(file.path), "restored", file.refused);
            }
            for (const QString &error : std::as_const(restoreErrors))
                EXPECT_EQ(restored.errors.count(error), 1) << qPrintable(restored.errors);
            EXPECT_EQ(restored.failures().count('\n'), restoreErrors.size()) << qPrintable(restored.errors);
        }
    }
}

// An engine killed as the account record's name appears (on a FUSE drive the name is claimed
// empty before the whole record is renamed onto it) leaves no record that blocks: every next run
// of the account backs up, and the record it keeps then holds the account to its key.
TEST_F(DriveKindsTest, AnEngineKilledAsTheRecordIsNamedLeavesNoRecordThatBlocks)
{
    const QString name = ".txruvo-account-alice";
    const QString a = source("/a.txt");
    writeText(a, "alpha");
    writeCredentials("secret", "k1");
    {
        const std::unique_ptr<DriveImage> image = mountDrive(FileSystem::Exfat);
        ASSERT_TRUE(image->isMounted()) << qPrintable(image->reason());
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(round);
            QFile::remove(userRoot() + "/" + name);
            writeList({a});
            ASSERT_NO_FATAL_FAILURE(killAsNameAppears(backupVector(), userRoot(), name));
            writeList({a});
            const Run next = run(backupVector());
            ASSERT_EQ(next.exitCode, 0) << qPrintable(next.errors);
            EXPECT_TRUE(stored(userRoot() + "/" + name).contains("\nkey="))
                << stored(userRoot() + "/" + name).constData();
        }
        writeCredentials("secret", "k2");
        writeList({a});
        EXPECT_EQ(run(backupVector()).exitCode, 1) << "another key is refused";
        writeCredentials("secret", "k1");
    }
}

// An engine killed as an item's marker is named leaves a whole copy beside a marker that may be
// empty: the next run stores what the marker lacks, and every item the drive holds restores.
TEST_F(DriveKindsTest, AnEngineKilledAsAMarkerIsNamedLeavesEveryItemRestorable)
{
    for (const FileSystem fileSystem : {FileSystem::Ext4, FileSystem::Exfat}) {
        SCOPED_TRACE(DriveImage::name(fileSystem));
        const std::unique_ptr<DriveImage> image = mountDrive(fileSystem);
        ASSERT_TRUE(image->isMounted()) << qPrintable(image->reason());
        QStringList files{source("/Docs/first.txt")};
        writeText(files.first(), "first");
        writeList(files);
        ASSERT_EQ(run(backupVector()).exitCode, 0);
        for (int round = 0; round < 20; ++round) {
            SCOPED_TRACE(round);
            const QString file = source(QStringLiteral("/Docs/f%1.txt").arg(round));
            writeText(file, file.toUtf8());
            files << file;
            writeList({file});
            ASSERT_NO_FATAL_FAILURE(
                killAsNameAppears(backupVector(), drive() + source("/Docs"), QFileInfo(file).fileName() + "_.chk"));
        }
        writeList(files);
        const Run next = run(backupVector());
        ASSERT_EQ(next.exitCode, 0) << qPrintable(next.errors);
        QStringList lines;
        for (const QString &file : std::as_const(files)) {
            const auto line = next.completed().value(file);
            lines << line["mpc"] + '/' + line["folder_id"] + '/' + line["enc_name"];
        }
        writeList(lines);
        const QString target = root() + "/restored-" + DriveImage::name(fileSystem);
        const Run restored = run(restoreVector("//", target));
        EXPECT_TRUE(restored.errors.isEmpty()) << qPrintable(restored.errors);
        for (const QString &file : std::as_const(files))
            EXPECT_EQ(stored(target + file), stored(file)) << qPrintable(file);
    }
}

// On a drive without an exclusive rename (FUSE exFAT) a new copy's name is
// claimed under its folder's lock before the copy is renamed onto it. A run
// killed between the two leaves nothing at the name; neither an index rebuilt from
// the drive nor the next run finds anything there of it (no version of it, no
// "unchanged", no item when the file is gone), and what was stored before stays
// whole. (ext4 renames without
// replacing and claims nothing.)
TEST_F(DriveKindsTest, AKillBetweenANamesClaimAndItsNamingLeavesNothingALaterRunKeeps)
{
    const struct
    {
        const char *name;
        QByteArray content;  // of the new file; null: deleted before the next run
    } cases[] = {
        {"a new file", "the new file"},
        {"an empty new file", ""},
        {"a new file deleted before the next run", QByteArray()},
    };
    const QString kept = source("/Docs/kept.txt");
    const QString added = source("/Docs/added.txt");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<DriveImage> image = mountDrive(FileSystem::Exfat);
        ASSERT_TRUE(image->isMounted()) << qPrintable(image->reason());
        writeText(kept, "stored before");
        writeList({kept});
        ASSERT_EQ(run(backupVector()).exitCode, 0);

        // Killed once the name of the new file is claimed.
        writeText(added, c.content.isNull() ? "soon deleted" : c.content);
        writeText(kept, "changed since then");
        writeList({added, kept});
        const QString release = root() + "/release";
        writeText(release, "");
        QFile::remove(release + ".reached");
        setScenario({{"holdAtClaim", true}, {"holdFile", release}});
        const std::unique_ptr<QProcess> killed = start(backupVector());
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(release + ".reached"); }, 30000));
        EXPECT_FALSE(QFileInfo::exists(drive() + added)) << "nothing stands at the name claimed";
        ::kill(pid_t(killed->processId()), SIGKILL);
        ASSERT_TRUE(killed->waitForFinished(20000));
        QFile::remove(release);
        mScenarioPath.clear();

        // An index rebuilt from the drive meanwhile lists the item stored before, not the claim.
        EXPECT_EQ(listedFromTheDrive(), QStringList{kept});
        EXPECT_FALSE(QFileInfo::exists(drive() + added)) << "the listing only reads the drive";

        if (c.content.isNull()) {
            QFile::remove(added);
            writeList({kept});
        }
        const Run next = run(backupVector());
        ASSERT_EQ(next.exitCode, 0) << qPrintable(next.errors);
        EXPECT_TRUE(next.failures().isEmpty()) << qPrintable(next.errors);
        if (!c.content.isNull()) {
            EXPECT_EQ(next.completed().value(added).value("trf_type"), "FULL");
            EXPECT_EQ(next.completed().value(added).value("file_ver"), "1");
        }
        EXPECT_EQ(stored(drive() + added), c.content);
        EXPECT_EQ(next.completed().value(kept).value("trf_type"), "INCREMENTAL");
        EXPECT_EQ(stored(drive() + kept), "changed since then");
        EXPECT_EQ(stored(drive() + "/alice.ver" + kept + ".qlvn001"), "stored before");
        // No version but the changed file's, and nothing of the killed run left behind.
        const QStringList versions = filesBelow(drive() + "/alice.ver");
        EXPECT_EQ(versions, QStringList({kept + ".qlvn001", kept + "_.chk.qlvn001"}));
        const QStringList staged = filesBelow(drive() + "/.txruvo-tmp");
        EXPECT_TRUE(staged.isEmpty()) << qPrintable(staged.join(' '));
        QDir(source("")).removeRecursively();
    }
}

// A drive that keeps times coarsely (exFAT to the second) keeps each file's exact time in its
// marker: a restore gives that time back, to the nanosecond, the current item's and a version's
// alike, so a file restored over its source is found unchanged by the next backup, which copies
// nothing and keeps the oldest version.
TEST_F(DriveKindsTest, ARestoreGivesBackTheExactTimeTheMarkerKeeps)
{
    constexpr int kBackups = 6;
    const struct
    {
        const char *path;
        struct timespec first;  // the first content's time; each later one 100 s on
    } files[] = {{"/Docs/fraction.txt", {1700000000, 123456789}}, {"/Docs/early.txt", {300000000, 500000001}}};
    const auto timeOf = [&](const auto &file, int backup) {
        return timespec{file.first.tv_sec + 100 * backup, file.first.tv_nsec};
    };
    const auto setTime = [](const QString &path, const timespec &time) {
        const timespec times[2] = {time, time};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    const auto expectTime = [](const QString &path, const timespec &expected) {
        struct stat status
        {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << qPrintable(path);
        EXPECT_EQ(status.st_mtim.tv_sec, expected.tv_sec) << qPrintable(path);
        EXPECT_EQ(status.st_mtim.tv_nsec, expected.tv_nsec) << qPrintable(path);
    };
    QStringList list;
    for (const auto &file : files)
        list << source(file.path);
    {
        const FileSystem fileSystem = FileSystem::Exfat;
        const std::unique_ptr<DriveImage> image = mountDrive(fileSystem);
        ASSERT_TRUE(image->isMounted()) << qPrintable(image->reason());
        writeList(list);
        Run backup;
        for (int i = 0; i < kBackups; ++i) {
            for (const auto &file : files) {
                writeText(source(file.path), QByteArray("v") + QByteArray::number(i + 1));
                setTime(source(file.path), timeOf(file, i));
            }
            backup = run(backupVector());
            ASSERT_EQ(backup.exitCode, 0) << qPrintable(backup.errors);
        }
        QStringList restoreLines;
        for (const auto &file : files) {
            const auto line = backup.completed().value(source(file.path));
            restoreLines << line["mpc"] + '/' + line["folder_id"] + '/' + line["enc_name"];
            ASSERT_TRUE(QFile::remove(source(file.path)));
        }

        // Restored over the sources, at their own paths.
        writeList(restoreLines);
        const Run restored = run(restoreVector("//", "/"));
        ASSERT_EQ(restored.exitCode, 0) << qPrintable(restored.errors);
        EXPECT_TRUE(restored.errors.isEmpty()) << qPrintable(restored.errors);
        for (const auto &file : files) {
            EXPECT_EQ(stored(source(file.path)), "v6") << file.path;
            expectTime(source(file.path), timeOf(file, kBackups - 1));
        }
        // A version comes back with the time its own marker keeps.
        QStringList firstVersions;
        for (const QString &line : std::as_const(restoreLines))
            firstVersions << line + "_QLVER001";
        writeList(firstVersions);
        const QString older = root() + "/older-" + DriveImage::name(fileSystem);
        ASSERT_EQ(run(restoreVector("//", older)).exitCode, 0);
        for (const auto &file : files) {
            EXPECT_EQ(stored(older + source(file.path)), "v1") << file.path;
            expectTime(older + source(file.path), timeOf(file, 0));
        }

        // The stored copies given another time by hand: what the engine reports of each item (the
        // client's index shows it) is still the time a restore gives back, the source's.
        for (const auto &file : files)
            setTime(drive() + source(file.path), timeOf(file, 40));
        writeList(list);
        const Run after = run(backupVector());
        ASSERT_EQ(after.exitCode, 0) << qPrintable(after.errors);
        QHash<QString, QString> listedTimes;
        for (const auto &line : rebuildListing().lines())
            listedTimes.insert(line.value("fname"), line.value("mod_time"));
        for (const auto &file : files) {
            const auto line = after.completed().value(source(file.path));
            EXPECT_EQ(line.value("trf_type"), "FILE IN SYNC") << file.path;
            EXPECT_EQ(stored(drive() + "/alice.ver" + source(file.path) + ".qlvn001"), "v1") << file.path;
            EXPECT_EQ(stored(drive() + source(file.path)), "v6") << file.path;
            const QString restoredTime = JournalTime::of(timeOf(file, kBackups - 1).tv_sec);
            EXPECT_EQ(line.value("mod_time"), restoredTime) << file.path;
            EXPECT_EQ(listedTimes.value(source(file.path)), restoredTime) << file.path;
            const auto versions = answers(run(versionVector('/' + line["folder_id"] + '/' + line["enc_name"])));
            ASSERT_EQ(versions.size(), kBackups) << file.path;
            EXPECT_EQ(versions.first().value("mod_time"), JournalTime::of(timeOf(file, 0).tv_sec)) << file.path;
            EXPECT_EQ(versions.last().value("mod_time"), restoredTime) << file.path;
        }
        QDir(source("")).removeRecursively();
    }
}

// A restore to the original places lands on each drive mounted below "/" by that drive's own
// rules, the drives mounted for the user as a desktop mounts sticks: the files of an ext4 and an
// exFAT drive come back whole, with their times (and on ext4 their modes), the exFAT drive, whose
// files every user of the computer can read, is told once; a folder on FAT32 through fusefat, whose driver
// does not keep what is written, is refused with the reason before anything is made or written
// there.
TEST_F(DriveKindsTest, ARestoreToTheOriginalPlacesFollowsTheRulesOfEachDrive)
{
    const struct
    {
        FileSystem fileSystem;
        const char *folder;
        mode_t mode;
    } sticks[] = {{FileSystem::Ext4, "/ext4", 0640}, {FileSystem::Exfat, "/exfat", 0}, {FileSystem::Fat32, "/fat", 0}};
    std::vector<std::unique_ptr<DriveImage>> images;
    QStringList files;
    for (const auto &stick : sticks) {
        images.push_back(std::make_unique<DriveImage>(stick.fileSystem, source(stick.folder),
                                                      DriveImage::userDriveOptions(stick.fileSystem),
                                                      DriveImage::kRealSizeMiB));
        ASSERT_TRUE(images.back()->isMounted()) << qPrintable(images.back()->reason());
        files << source(QString(stick.folder) + "/Docs/notes.txt");
        writeText(files.last(), files.last().toUtf8());
        if (stick.mode != 0)
            setMode(files.last(), stick.mode);
        const timespec times[2] = {{1700000000, 123456789}, {1700000000, 123456789}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(files.last()).constData(), times, 0), 0);
    }
    // What each drive kept of the file: it comes back as that.
    QList<struct stat> kept;
    for (const QString &file : std::as_const(files)) {
        struct stat status
        {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &status), 0);
        kept << status;
    }
    writeList(files);
    const Run backup = run(backupVector());
    ASSERT_EQ(backup.exitCode, 0) << qPrintable(backup.errors);
    writeList(restoreLinesOf(backup, files));
    for (const auto &stick : sticks)
        ASSERT_TRUE(QDir(source(QString(stick.folder) + "/Docs")).removeRecursively());

    const Run restored = run(restoreVector("//", "/"));
    EXPECT_EQ(restored.exitCode, 0) << qPrintable(restored.errors);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(DriveImage::name(sticks[i].fileSystem));
        EXPECT_EQ(restored.completed().value(files[i]).value("trf_type"), "FULL") << restored.output.constData();
        EXPECT_EQ(stored(files[i]), files[i].toUtf8());
        struct stat back
        {};
        ASSERT_EQ(::stat(QFile::encodeName(files[i]).constData(), &back), 0);
        EXPECT_EQ(back.st_mode, kept[i].st_mode);
        EXPECT_EQ(back.st_mtim.tv_sec, kept[i].st_mtim.tv_sec);
        EXPECT_EQ(back.st_mtim.tv_nsec, kept[i].st_mtim.tv_nsec);
    }
    const QString fat = images.back()->mountPoint();
    EXPECT_FALSE(restored.completed().contains(files[2]));
    EXPECT_EQ(restored.failures(),
              "IOERROR: [" + restoreLinesOf(backup, {files[2]}).first() + "], : Operation not permitted (" + files[2] +
                  " cannot be restored in " + fat +
                  ", on a drive mounted through fusefat, which does not keep what is written to its files: nothing "
                  "is written there; choose a folder on another drive, or have the drive mounted by the system's "
                  "own FAT driver (mount -t vfat))\n");
    EXPECT_EQ(filesBelow(fat), QStringList()) << "nothing is made or written on the refused drive";
    EXPECT_FALSE(QFileInfo::exists(fat + "/Docs"));
    // Nor is a new folder to restore into made there.
    const Run intoNewFolder = run(restoreVector("//", fat + "/Restored/Here"));
    EXPECT_EQ(intoNewFolder.exitCode, 1);
    EXPECT_EQ(intoNewFolder.failures(), "txruvo error: unable to create destination path (Operation not permitted (" +
                                            fat + "/Restored/Here cannot be restored in " + fat +
                                            ", on a drive mounted through fusefat, which does not keep what is written "
                                            "to its files: nothing is written there; choose a folder on another drive, "
                                            "or have the drive mounted by the system's own FAT driver (mount -t "
                                            "vfat)))\n");
    EXPECT_EQ(QDir(fat).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList());
    EXPECT_EQ(restored.errors.count("txruvo notice: other users of this computer can read the files restored on "
                                    "this drive (" +
                                    images[1]->mountPoint() +
                                    ": it keeps no modes of its own, and is mounted so that every file on it shows "
                                    "one that lets others read)"),
              1)
        << qPrintable(restored.errors);
    EXPECT_EQ(restored.errors.count("txruvo notice"), 1) << qPrintable(restored.errors);
}

// On a drive that keeps no owners every file shows the user who mounted it, whoever wrote it: a
// file of the item's size and time there is the item only when it holds the same bytes. On a
// drive every user may write, another user's other words of the same size, given the same time,
// are restored over, never "in sync"; the drive is told once as open to others.
TEST_F(DriveKindsTest, OnADriveWithoutOwnersOnlyTheSameBytesAreInSync)
{
    ASSERT_TRUE(OtherUser::available()) << "CI runs as root";
    const DriveImage stick(FileSystem::Exfat, root() + "/stick",
                           DriveImage::userDriveOptions(FileSystem::Exfat).replace("umask=022", "umask=000"));
    ASSERT_TRUE(stick.isMounted()) << qPrintable(stick.reason());
    const QString file = source("/Docs/notes.txt");
    const QByteArray words = "the user's own words\n";
    writeText(file, words);
    const timespec stamp{1700000000, 0};
    const timespec times[2] = {stamp, stamp};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    writeList({file});
    const Run backup = run(backupVector());
    ASSERT_EQ(backup.exitCode, 0) << qPrintable(backup.errors);
    writeList(restoreLinesOf(backup, {file}));
    // Into the drive's own folder by the name alone: every folder there shows a mode others may
    // change, which a restore never walks through.
    const QString target = stick.mountPoint();
    const QString at = target + "/notes.txt";
    const auto transferOf = [&] {
        const Run restored = run(restoreVector("//", target, false));
        EXPECT_EQ(restored.exitCode, 0) << qPrintable(restored.errors);
        EXPECT_EQ(restored.failures(), "");
        EXPECT_EQ(restored.errors.count("txruvo notice: other users of this computer can read, change and remove the "
                                        "files restored"),
                  1)
            << qPrintable(restored.errors);
        return restored.completed().value(file).value("trf_type");
    };
    EXPECT_EQ(transferOf(), "FULL");
    EXPECT_EQ(transferOf(), "FILE IN SYNC");

    const QString others = root() + "/others.txt";
    writeText(others, QByteArray("another user's words").leftJustified(words.size(), '!'));
    OtherUser::openPathTo(others);
    OtherUser::openPathTo(at);
    ASSERT_EQ(OtherUser::run({"cp", others, at}), 0);
    // Given the item's time: the kernel's FAT driver lets others set times on such a drive
    // (allow_utime), exfat-fuse only its owner, who stands in for them here.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(at).constData(), times, 0), 0);
    struct stat planted
    {};
    ASSERT_EQ(::stat(QFile::encodeName(at).constData(), &planted), 0);
    ASSERT_EQ(planted.st_size, words.size());
    ASSERT_EQ(planted.st_mtim.tv_sec, stamp.tv_sec);
    ASSERT_NE(stored(at), words);
    EXPECT_EQ(transferOf(), "INCREMENTAL");
    EXPECT_EQ(stored(at), words);
}

// Names of 248 to 255 bytes, eight in one folder: on exFAT and ext4, each is stored, each change
// is versioned past the versions kept (every shift a rename), the drive lists them all, and both
// the current items and their oldest versions come back, onto an exFAT drive too. Two runs at once
// store such names into one folder of an exFAT drive: both complete, and each file holds its own
// content.
TEST_F(DriveKindsTest, AFolderOfLongNamesIsStoredVersionedAndRestored)
{
    const auto longNames = [this](const QString &folder, const QString &tag) {
        QStringList files;
        for (int i = 0; i < 8; ++i) {
            const QString name = (tag + QString::number(i) + QString(300, u'n')).left(248 + i - 4) + ".txt";
            files << source(folder + '/' + name);
        }
        return files;
    };
    const auto writeRound = [this](const QStringList &files, int round) {
        for (const QString &file : files)
            writeText(file,
                      QStringLiteral("round %1 of %2").arg(round).arg(QFileInfo(file).fileName().left(3)).toUtf8() +
                          QByteArray(4000 / round, '.'));  // shorter each round
    };
    // Past the five versions kept: the oldest is dropped as each one moves down a slot.
    constexpr int kVersions = DriveLayout::kMaxVersions;
    constexpr int kRounds = kVersions + 2;
    const QStringList files = longNames("/Long", "a");
    // Restored onto an exFAT drive as well.
    const DriveImage exfatTarget(FileSystem::Exfat, root() + "/exfat-target", "uid=0,umask=022");
    ASSERT_TRUE(exfatTarget.isMounted()) << qPrintable(exfatTarget.reason());
    for (const FileSystem fileSystem : {FileSystem::Exfat, FileSystem::Ext4}) {
        SCOPED_TRACE(DriveImage::name(fileSystem));
        const std::unique_ptr<DriveImage> image = mountDrive(fileSystem);
        ASSERT_TRUE(image->isMounted()) << qPrintable(image->reason());
        Run backup;
        for (int round = 1; round <= kRounds; ++round) {
            SCOPED_TRACE(round);
            writeRound(files, round);
            writeList(files);
            backup = run(backupVector());
            ASSERT_EQ(backup.exitCode, 0) << qPrintable(backup.errors);
            EXPECT_TRUE(backup.failures().isEmpty()) << qPrintable(backup.errors);
            for (const QString &file : files) {
                EXPECT_EQ(backup.completed().value(file).value("file_ver"),
                          QString::number(std::min(round, kVersions + 1)));
                EXPECT_EQ(stored(drive() + file), stored(file)) << qPrintable(file);
            }
        }
        // The drive lists every item, once.
        QStringList listed = listedFromTheDrive();
        listed.sort();
        QStringList expected = files;
        expected.sort();
        EXPECT_EQ(listed, expected);

        const QString target = exfatTarget.mountPoint() + "/restored-" + DriveImage::name(fileSystem);
        writeList(restoreLinesOf(backup, files));
        const Run restored = run(restoreVector("//", target));
        EXPECT_EQ(restored.failures(), "") << qPrintable(restored.errors);
        const QString older = exfatTarget.mountPoint() + "/older-" + DriveImage::name(fileSystem);
        writeList(restoreLinesOf(backup, files, "_QLVER001"));
        const Run restoredVersions = run(restoreVector("//", older));
        EXPECT_EQ(restoredVersions.failures(), "") << qPrintable(restoredVersions.errors);
        writeRound(files, kRounds - kVersions);
        for (const QString &file : files)
            EXPECT_EQ(stored(older + file), stored(file)) << qPrintable(file);
        writeRound(files, kRounds);
        for (const QString &file : files)
            EXPECT_EQ(stored(target + file), stored(file)) << qPrintable(file);
    }

    // Two runs at once, each with names of its own in one folder.
    const std::unique_ptr<DriveImage> image = mountDrive(FileSystem::Exfat);
    ASSERT_TRUE(image->isMounted()) << qPrintable(image->reason());
    const QStringList first = longNames("/Shared", "a");
    const QStringList second = longNames("/Shared", "b");
    writeRound(first + second, 1);
    writeList(first);
    writeList(second, "SourceB");
    const std::unique_ptr<QProcess> firstRun = start(backupVector());
    const std::unique_ptr<QProcess> secondProcess = start(secondRun(backupVector()));
    const Run firstResult = collect(*firstRun);
    ASSERT_TRUE(secondProcess->waitForFinished(30000));
    EXPECT_EQ(firstResult.exitCode, 0);
    EXPECT_EQ(secondProcess->exitCode(), 0);
    EXPECT_EQ(firstResult.failures(), "");
    EXPECT_EQ(withoutNotices(readText(operation() + "/ErrorData_1.txt")), "");
    for (const QString &file : first + second)
        EXPECT_EQ(stored(drive() + file), stored(file)) << qPrintable(file);
}

}  // namespace
