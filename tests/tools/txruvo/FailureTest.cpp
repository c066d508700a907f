#include "EngineHarness.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

#include "engine/EngineTestSupport.h"
#include "platform/ChildOutputDecoder.h"
#include "txruvo/account/EngineEncoding.h"

namespace {

class FailureTest : public EngineHarness
{
protected:
    // Every test starts with a.txt holding "alpha" as the only line of SourceA;
    // FullDriveStopsTheRunAndKeepsWhatWasStored depends on that content being the stored copy.
    void SetUp() override
    {
        EngineHarness::SetUp();
        a = source("/a.txt");
        writeText(a, "alpha");
        writeList({a});
    }

    // Undoes what a case of a table broke.
    void arrangeFresh()
    {
        // Recreates the computer folder that the "missing drive" case and the delete tests remove.
        QDir().mkpath(drive());
        // Rewrites SourceA, which the "missing list" case deletes.
        writeList({a});
        // Puts the credential files back to owner-only, undoing both "readable by other users"
        // cases.
        for (const QString &name : QStringList{"/password", "/key"})
            QFile::setPermissions(operation() + name, QFile::ReadOwner | QFile::WriteOwner);
        // Drops the scenario a case set, so that it does not carry into the next case.
        mScenarioPath.clear();
    }

    QString a;
};

TEST_F(FailureTest, RunEndingFailuresUseThePhrasesTheClientRecognises)
{
    struct Case
    {
        const char *name;
        std::function<void(QStringList &)> arrange;
        QString phrase;
    };
    // Each case breaks exactly one thing. The key-file case expects the full message with the
    // key's path, and the "no data root" case removes the --portable-dest= option from the vector
    // itself.
    const Case cases[] = {
        {"missing drive", [this](QStringList &) { QDir(drive()).removeRecursively(); }, "device is not connected"},
        {"missing list", [this](QStringList &) { QFile::remove(operation() + "/SourceA"); },
         "invalid source path for operation"},
        {"wrong password",
         [this](QStringList &) {
             setScenario({{"password", "other"}});
         },
         "@ERROR: password mismatch"},
        {"encoded password accepted, wrong key",
         [this](QStringList &) {
             setScenario({{"password", "secret"}, {"privateKey", "other"}});
         },
         "encryption verification failed"},
        {"credential readable by others",
         [this](QStringList &) {
             QFile::setPermissions(operation() + "/password", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
         },
         "password mismatch"},
        {"key file readable by others: no verdict on the key",
         [this](QStringList &) {
             QFile::setPermissions(operation() + "/key", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
         },
         "txruvo error: private key file " + operation() + "/key: readable by other users"},
        {"no data root",
         [](QStringList &v) { v.removeIf([](const QString &s) { return s.startsWith("--portable-dest="); }); },
         "txruvo error: invalid path"},
    };
    for (const Case &c : cases) {
        arrangeFresh();
        // The vector is built again for each case, because an arrange step may have removed an
        // element from the previous one.
        QStringList vector = backupVector();
        c.arrange(vector);
        const Run result = run(vector);
        EXPECT_NE(result.exitCode, 0) << c.name;
        EXPECT_TRUE(result.errors.contains(c.phrase)) << c.name << ": " << qPrintable(result.errors);
        // The error file's last line must end with a newline, even when the run stops early.
        EXPECT_TRUE(result.errors.endsWith('\n')) << c.name;
        EXPECT_TRUE(result.lines().isEmpty()) << c.name;
    }
}

TEST_F(FailureTest, TheDriveHoldsLaterRunsToTheAccountsFirstPasswordAndKey)
{
    // The first run stores the key encoded. The "same key in plain" case then passes "k1"
    // unencoded and must still be accepted.
    const QByteArray encodedKey = EngineEncoding::encode("k1").toUtf8();
    writeCredentials("secret", encodedKey);
    ASSERT_EQ(run(backupVector()).exitCode, 0);
    const QString record = userRoot() + "/.txruvo-account-alice";
    ASSERT_TRUE(QFileInfo::exists(record)) << "the first run records the account in its user folder";
    // Masking with the group and other read bits must give zero: the account record is readable by
    // its owner only.
    EXPECT_EQ(QFileInfo(record).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    EXPECT_FALSE(stored(record).contains("k1")) << "a fingerprint, never the key";

    const QString o = operation();
    // The quota query has no --o or --e options, so its refusal is read from standard error.
    const QStringList quota = {
        engine(),   "--get-quota",          "--password-file=" + o + "/password", "--pvt-key=" + o + "/key",
        "--proxy=", "alice@10.0.0.1::home/"};
    QStringList asBob = backupVector();
    // Only the account in the remote argument changes, so bob's runs use alice's drive and data
    // root.
    asBob.last().replace("alice@", "bob@");
    struct Case
    {
        const char *name;
        QStringList vector;
        QByteArray password;
        QByteArray key;
        QString refusal;  // empty: the run is accepted
    };
    // The cases depend on their order. The fifth records bob with key k2 on his first run, and the
    // sixth is refused because k3 is not that first key.
    const Case cases[] = {
        {"the same key in plain", backupVector(), "secret", "k1", {}},
        {"another key", backupVector(), "secret", "k2", "encryption verification failed (private key is not this"},
        {"another password", restoreVector("/Office", source("/back")), "other", encodedKey,
         "@ERROR: password mismatch (password is not this account's)"},
        {"the quota with another key", quota, "secret", "k2", "encryption verification failed (private key"},
        {"another account on the same drive", asBob, "bob's", "k2", {}},
        {"that account's own key from then on", asBob, "bob's", "k3", "encryption verification failed ("},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeCredentials(c.password, c.key);
        writeList({a});
        // Removing the error file keeps an earlier case's text out of result.errors for the quota
        // case, which writes nothing there.
        QFile::remove(operation() + "/ErrorData_0.txt");  // the quota writes to its standard error alone
        const Run result = run(c.vector);
        // Both channels are joined so that one startsWith check covers runs that report in the
        // file and runs that report on standard error.
        const QString errors = result.errors + QString::fromUtf8(result.stdErr);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(result.exitCode, 0) << qPrintable(errors);
            continue;
        }
        EXPECT_EQ(result.exitCode, 1);
        // The refusal must open the errors: nothing may be written before it.
        EXPECT_TRUE(errors.startsWith(c.refusal)) << qPrintable(errors);
        EXPECT_TRUE(result.lines().isEmpty() && result.stdOut.isEmpty()) << "a refused run stores and answers nothing";
    }
}

TEST_F(FailureTest, FullDriveStopsTheRunAndKeepsWhatWasStored)
{
    ASSERT_EQ(run(backupVector()).exitCode, 0);
    // 3 << 20 makes a 3145728-byte rewrite, and the capacity of 1 << 20 (1048576 bytes) cannot
    // hold it.
    writeText(a, QByteArray(3 << 20, 'n'));
    setScenario({{"driveCapacity", 1 << 20}});
    const Run result = run(backupVector());
    EXPECT_NE(result.exitCode, 0);
    EXPECT_EQ(result.errors, "txruvo error: error in file write (No space left on device)\n");
    // The failed rewrite leaves the earlier "alpha" copy in place, and no staged .part file stays
    // beside it.
    EXPECT_EQ(stored(drive() + a), "alpha");
    EXPECT_EQ(QDir(drive() + source(QString())).entryList({"*.part"}, QDir::Files | QDir::Hidden).size(), 0);
}

TEST_F(FailureTest, ScenarioErrorsAndPerFileFailuresReachTheErrorFile)
{
    const QString b = source("/b.txt");
    writeText(b, "bee");
    writeList({a, b});
    // The scenario both adds a run-wide error text and makes b's copy fail with a chosen reason.
    setScenario({{"errorText", "account is under maintenance"}, {"failFiles", QVariantMap{{b, "Permission denied"}}}});
    const Run result = run(backupVector());
    EXPECT_EQ(result.exitCode, 0);
    // The scenario text comes first, then one IOERROR line naming b. The run still exits 0, and
    // only a's element line is written.
    EXPECT_EQ(result.errors, "account is under maintenance\nIOERROR: [" + b + "], : Permission denied\n");
    EXPECT_EQ(result.lines().size(), 1);
}

TEST_F(FailureTest, ScenarioEndsTheRunByExitCrashOrHang)
{
    // a is listed twice, since source("/a.txt") is a itself. With stopAfterFiles at 1, only one
    // element line must come out before exit code 7.
    writeList({a, source("/a.txt")});
    setScenario({{"stopMode", "exit"}, {"stopAfterFiles", 1}, {"exitCode", 7}});
    Run result = run(backupVector());
    EXPECT_EQ(result.exitCode, 7);
    EXPECT_EQ(result.lines().size(), 1);

    setScenario({{"stopMode", "crash"}});
    result = run(backupVector());
    EXPECT_EQ(result.exitStatus, QProcess::CrashExit);

    setScenario({{"stopMode", "hang"}});
    const std::unique_ptr<QProcess> process = start(backupVector());
    // A 500 ms wait that times out shows the hanging run is still alive. It is then killed, so no
    // process outlives the test.
    EXPECT_FALSE(process->waitForFinished(500));
    process->kill();
    EXPECT_TRUE(process->waitForFinished());
}

TEST_F(FailureTest, ScenarioOutputOddities)
{
    const QString name = source("/café.txt");
    writeText(name, "x");
    writeList({name});

    setScenario({{"progressLinesPerFile", 400}});
    Run result = run(backupVector());
    EXPECT_GT(result.output.size(), 51200);
    // For the one listed file, 400 progress lines and one further line make 401 element lines,
    // over 51200 bytes of output.
    EXPECT_EQ(result.lines().size(), 401);

    setScenario({{"macRomanNames", true}});
    result = run(backupVector());
    // The raw bytes, read as UTF-8, do not contain "café". ChildOutputDecoder must still recover
    // the name.
    EXPECT_FALSE(QString::fromUtf8(result.output).contains(name));
    EXPECT_TRUE(ChildOutputDecoder::decodeChildOutput(result.output).contains(name));

    setScenario({{"omitFinalNewline", true}});
    result = run(backupVector());
    EXPECT_TRUE(result.output.endsWith("/>"));

    setScenario({{"lineForm", "bracket"}});
    result = run(backupVector());
    EXPECT_TRUE(result.output.startsWith('[')) << result.output.constData();
    EXPECT_EQ(result.output.count(']'), 13);

    // A line cut inside "é": the first write alone is not valid UTF-8. The output of the runs
    // above goes first, so that what is read is this run's first write, however late it starts.
    setScenario({{"splitWrites", true}, {"splitDelayMs", 600}});
    const QString outputFile = operation() + "/OutData_0.txt";
    // Removing the output file first means the wait below sees only bytes written by this run.
    QFile::remove(outputFile);
    const std::unique_ptr<QProcess> process = start(backupVector());
    // Waits up to 20 s for the first write, which the 600 ms delay keeps apart from the second.
    EXPECT_TRUE(waitUntil([&] { return !readText(outputFile).isEmpty(); }, 20000));
    const QByteArray half = readText(outputFile);
    result = collect(*process);
    EXPECT_FALSE(half.isEmpty());
    // No newline in the first read shows the line was cut mid-way, and the finished output must
    // continue from it.
    EXPECT_FALSE(half.contains('\n'));
    EXPECT_TRUE(result.output.startsWith(half));
    EXPECT_EQ(result.lines().value(0).value("fname"), name);
}

TEST_F(FailureTest, ArgvLogRecordsEveryVector)
{
    const QString log = root() + "/argv.log";
    qputenv("TXRUVO_ARGV_LOG", log.toUtf8());
    const QStringList vector = backupVector();
    run(vector);
    run(vector);
    qunsetenv("TXRUVO_ARGV_LOG");
    const QList<QByteArray> lines = readText(log).split('\n');
    // Two runs log two lines. Splitting "x\ny\n" on '\n' gives "x", "y" and an empty last part,
    // hence three.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(QJsonDocument::fromJson(lines[0]).object().value("argv").toVariant().toStringList(), vector);
}

// A drive pulled (its folder removed) or renamed while the engine holds its
// folders open: the copies that follow land in folders no longer on the
// drive's path, so the run ends as a lost device and does not report them.
TEST_F(FailureTest, ADriveRemovedOrMovedMidRunEndsItAsNotConnected)
{
    const QString volume = volumes() + "/BackupDrive";
    const struct
    {
        const char *name;
        std::function<bool()> takeAway;
    } cases[] = {
        {"removed", [&] { return QDir(volume).removeRecursively(); }},
        {"renamed", [&] { return QDir().rename(volume, volume + " 1"); }},
    };
    const QStringList files{source("/Docs/a.txt"), source("/Docs/b.txt"), source("/Docs/c.txt")};
    for (const QString &file : files)
        writeText(file, file.toUtf8());
    for (const auto &c : cases) {
        // Clears the " 1" folder the rename case left, so that renaming onto it works in the next
        // case.
        QDir(volume + " 1").removeRecursively();
        // Recreates the data root below the volume, which the previous case took away.
        QDir().mkpath(drive());
        writeList(files);
        const QString release = root() + "/release";
        writeText(release, "");  // the run holds while it is there
        // An old .reached marker would let the wait below pass before this run reaches its hold.
        QFile::remove(release + ".reached");
        // Removing the output file makes the check below see this run's first line, not a stale
        // one.
        QFile::remove(operation() + "/OutData_0.txt");
        setScenario({{"stopAfterFiles", 1}, {"stopMode", "hold"}, {"holdFile", release}});
        const std::unique_ptr<QProcess> process = start(backupVector());
        // Held once the first file is reported: nothing is written while the drive is taken away.
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(release + ".reached"); }, 30000)) << c.name;
        ASSERT_FALSE(readText(operation() + "/OutData_0.txt").isEmpty())
            << c.name << ": its line is out before the hold";
        // The drive is taken away only while the engine holds, so no write races the removal.
        ASSERT_TRUE(c.takeAway()) << c.name;
        QFile::remove(release);
        const Run result = collect(*process);
        EXPECT_EQ(result.exitCode, 1) << c.name;
        EXPECT_TRUE(result.errors.contains("txruvo error: device is not connected"))
            << c.name << ": " << qPrintable(result.errors);
        // Only the file reported before the hold counts. b and c, copied after the drive went, are
        // not reported.
        EXPECT_EQ(result.completed().keys(), QStringList{files[0]}) << c.name;
        // After a rename, the old volume path must not be created again by later copies.
        EXPECT_FALSE(QFile::exists(volume)) << c.name << ": nothing is made in the drive's place";
    }
}

// A restore whose backup drive is taken away (unmounted lazily, as a desktop does when a stick is
// pulled) once its last copy is written and before that copy is made durable: the copy was read
// whole, so it is restored and counted with the files before it, and the run then says that the
// drive went, since the folders it changed cannot be given their stored times from it.
TEST_F(FailureTest, ARestoreWhoseDriveGoesAfterItsLastCopyCountsWhatItRestored)
{
    // A real ext4 image, because the drive must be unmounted under the running engine, not just
    // deleted.
    const std::unique_ptr<DriveImage> image = mountDrive(DriveImage::FileSystem::Ext4);
    ASSERT_TRUE(image->isMounted()) << qPrintable(image->reason());
    QStringList files;
    for (int i = 0; i < 8; ++i) {
        files << source(QStringLiteral("/Docs/f%1.txt").arg(i));
        writeText(files.last(), files.last().toUtf8());
    }
    writeList(files);
    const Run backup = run(backupVector());
    ASSERT_EQ(backup.exitCode, 0) << qPrintable(backup.errors);
    QStringList lines;
    // completed() is keyed by source path. Each restore line joins the stored "mpc", "folder_id"
    // and "enc_name" attributes with '/'.
    for (const QString &file : std::as_const(files)) {
        const auto line = backup.completed().value(file);
        lines << line["mpc"] + '/' + line["folder_id"] + '/' + line["enc_name"];
    }
    writeList(lines);
    const QString target = root() + "/restored";
    // The first restore brings back all eight files, so the second has only the removed one to
    // copy.
    ASSERT_EQ(run(restoreVector("//", target)).exitCode, 0);
    // Seven are there already; the last is copied again, and the run holds before its sync.
    const QString last = target + files.last();
    ASSERT_TRUE(QFile::remove(last));
    const QString release = root() + "/release";
    writeText(release, "");
    setScenario({{"holdBeforeSync", true}, {"holdFile", release}});
    const std::unique_ptr<QProcess> process = start(restoreVector("//", target));
    // The scenario creates release.reached once the last copy is written and the engine holds
    // before syncing it. The test waits up to 30 s for it.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(release + ".reached"); }, 30000));
    // MNT_DETACH unmounts lazily: files the engine already has open stay usable while the path
    // goes away.
    ASSERT_EQ(::umount2(QFile::encodeName(image->mountPoint()).constData(), MNT_DETACH), 0) << std::strerror(errno);
    QFile::remove(release);
    const Run result = collect(*process);

    // All eight files count as restored, with the last marked FULL, even though the run then ends
    // with exit code 1.
    EXPECT_EQ(result.completed().size(), files.size()) << result.output.constData();
    EXPECT_EQ(result.completed().value(files.last()).value("trf_type"), "FULL");
    EXPECT_EQ(stored(last), files.last().toUtf8());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.errors.contains("txruvo error: device is not connected")) << qPrintable(result.errors);
    EXPECT_FALSE(result.errors.contains("IOERROR")) << qPrintable(result.errors);
}

// A delete killed at any point leaves what a retry finishes: the item, its
// marker, its versions with their markers and its thumbnail are all gone
// after it. Before, the item went first, and a retry found nothing to
// delete while the rest stayed on the drive for good.
TEST_F(FailureTest, ADeleteKilledAtEachStepIsFinishedByItsRetry)
{
    const QString folderMarker = drive() + QFileInfo(a).path() + "/.txruvo-folder_.chk";
    // Counts every file on the drive whose name starts with "a.txt", in any subfolder, so
    // versions, markers and the thumbnail are all found.
    const auto storedFilesOfA = [this] {
        QStringList found;
        QDirIterator it(drive(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (const QString path = it.next(); QFileInfo(path).fileName().startsWith("a.txt"))
                found << path;
        return found;
    };
    // The item, two versions with their markers, its marker and a thumbnail: seven files.
    constexpr int kStoredFiles = 7;
    // killedAfter 0 runs the delete with no crash. Values 1 to 6 crash it after that many
    // removals, before the seventh, the item itself.
    for (int killedAfter = 0; killedAfter < kStoredFiles; ++killedAfter) {
        SCOPED_TRACE(killedAfter);
        QDir(drive()).removeRecursively();
        arrangeFresh();
        // Three backups with different contents leave the item and two earlier versions.
        for (const char *content : {"1", "22", "333"}) {
            writeText(a, content);
            ASSERT_EQ(run(backupVector()).exitCode, 0);
        }
        // The thumbnail is written directly, since no backup creates it.
        writeText(drive() + a + "_THSML", "small");
        ASSERT_EQ(storedFilesOfA().size(), kStoredFiles) << storedFilesOfA().join(' ').toStdString();
        // The folder marker's first line is "folder_id=<id>". The part after '=' names the folder
        // in the delete list.
        const QString folderId =
            QString::fromUtf8(stored(folderMarker)).section('\n', 0, 0).section('=', 1);  // "folder_id=<id>"
        // The name is given in hex, so the line reads "/<id>/612e747874".
        writeList({"/" + folderId + "/" + QString::fromLatin1(QByteArray("a.txt").toHex())});
        const QStringList deletion{engine(),
                                   "--delete-items",
                                   "--portable-dest=" + userRoot(),
                                   "--files-from=" + operation() + "/SourceA",
                                   "--password-file=" + operation() + "/password",
                                   "alice@10.0.0.1::home" + drive()};
        if (killedAfter > 0) {
            setScenario({{"crashAfterRemovals", killedAfter}});
            const Run killed = run(deletion);
            EXPECT_EQ(killed.exitStatus, QProcess::CrashExit);
            // Each removal takes exactly one file: after k removals, 7 − k are left, and the item
            // is still among them.
            EXPECT_EQ(storedFilesOfA().size(), kStoredFiles - killedAfter);
            EXPECT_TRUE(QFile::exists(drive() + a)) << "the item goes last";
            // Clearing the scenario lets the retry run to its end instead of crashing again.
            mScenarioPath.clear();
        }
        const Run retry = run(deletion);
        EXPECT_EQ(retry.exitCode, 0) << retry.stdErr.toStdString();
        // The retry must report the item as deleted, even when earlier steps were already done by
        // the killed run.
        EXPECT_TRUE(retry.stdOut.contains("op=\"deleted\"")) << retry.stdOut.toStdString();
        EXPECT_EQ(storedFilesOfA(), QStringList()) << "nothing of the item is left";
    }
}

// A run killed as it wrote an item's marker leaves it empty beside the whole item: a delete of the
// item removes both and says so. A damaged marker cannot tell whose item stands there: the delete
// leaves it, with the reason, never as "no such file" that the client takes for an item gone.
TEST_F(FailureTest, ADeleteRemovesAnItemWhoseMarkerAKillLeftEmptyAndLeavesOneBesideADamagedMarker)
{
    const struct
    {
        const char *name;
        QByteArray marker;
        bool deleted;
    } cases[] = {{"empty", "", true}, {"damaged", "not a marker", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(drive()).removeRecursively();
        arrangeFresh();
        ASSERT_EQ(run(backupVector()).exitCode, 0);
        const QString item = drive() + a;
        // Overwrites a's own marker: empty, as a killed write leaves it, or with text that is not
        // a marker.
        writeText(item + "_.chk", c.marker);
        const QString folderMarker = drive() + QFileInfo(a).path() + "/.txruvo-folder_.chk";
        const QString folderId = QString::fromUtf8(stored(folderMarker)).section('\n', 0, 0).section('=', 1);
        writeList({"/" + folderId + "/" + QString::fromLatin1(QByteArray("a.txt").toHex())});
        const Run deletion = run({engine(), "--delete-items", "--portable-dest=" + userRoot(),
                                  "--files-from=" + operation() + "/SourceA",
                                  "--password-file=" + operation() + "/password", "alice@10.0.0.1::home" + drive()});
        // Whether standard output reports op="deleted" must match what the case expects for that
        // marker.
        EXPECT_EQ(deletion.stdOut.contains("op=\"deleted\""), c.deleted) << deletion.stdOut.toStdString();
        EXPECT_EQ(QFile::exists(item), !c.deleted);
        EXPECT_EQ(QFile::exists(item + "_.chk"), !c.deleted);
        if (!c.deleted) {
            const QString told = QString::fromUtf8(deletion.stdOut);
            EXPECT_TRUE(told.contains("Reason: the item stays: its marker " + item + "_.chk is damaged"))
                << qPrintable(told);
            // A kept item must not be reported as "No such file", which would read as the item
            // being gone.
            EXPECT_FALSE(told.contains("No such file")) << qPrintable(told);
        }
    }
}

}  // namespace
