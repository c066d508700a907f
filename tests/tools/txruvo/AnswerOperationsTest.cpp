/*
 * Exercises the engine runs that answer on standard output: quota, version listing, the bandwidth
 * test and move-to-original. The fixture points TMPDIR at a scratch folder under root(), so a test
 * can check the engine left nothing there. backUp stores a file through a full backup run and
 * gives back the server path the other runs take. Each test builds an argument vector, calls
 * run(), and checks exit code, stdout and stderr. A map passed to setScenario shapes how the next
 * runs answer, such as line form, injected errors or how the run stops.
 */
#include "EngineHarness.h"

#include "support/DriveImage.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>
#include <optional>

namespace {

// The quota, version list and bandwidth test: runs that answer on standard output.
class AnswerOperationsTest : public EngineHarness
{
protected:
    void SetUp() override
    {
        EngineHarness::SetUp();
        // Temporary files the engine makes land in scratch(), where the bandwidth test expects to
        // find nothing afterwards.
        qputenv("TMPDIR", scratch().toUtf8());
        QDir().mkpath(scratch());
    }
    void TearDown() override
    {
        // Unset before the base teardown so no later test inherits the redirect.
        qunsetenv("TMPDIR");
        EngineHarness::TearDown();
    }

    QString scratch() const { return root() + "/tmp"; }

    // Backs the file up with the content; answers its server path "/<folder id>/<enc name>".
    QString backUp(const QString &path, const QByteArray &content)
    {
        writeText(source(path), content);
        // The backup run takes its sources from this list, so each call backs up only this one
        // file.
        writeList({source(path)});
        const Run result = run(backupVector());
        EXPECT_EQ(result.exitCode, 0) << qPrintable(result.errors);
        // completed() is keyed by source path; the line's folder_id and enc_name fields are the
        // two parts of the server path.
        const auto line = result.completed().value(source(path));
        return '/' + line["folder_id"] + '/' + line["enc_name"];
    }

    QStringList quotaVector() const
    {
        // at(2) here is "--timeout=30", which is what the trace in the error test shows for quota
        // runs.
        return QStringList{engine(), "--get-quota", "--timeout=30", "--port=443"} + credentials() +
               QStringList{"--xml-output", "--proxy=", "alice@10.0.0.1::home/"};
    }
    QStringList bandwidthVector(bool upload) const
    {
        // at(2) is the rate flag, so traces tell the upload run apart.
        return QStringList{engine(), "--xml-output", upload ? "--trf-uprate" : "--trf-downrate"} + credentials() +
               QStringList{"Alice@10.0.0.1::home/"};
    }
};

// Expected used quota is 13 ("alpha, longer") + 4 ("beta") + 100 (c.bin) = 117 over 3 files. The
// old 5-byte "alpha" version, bob's 1000 bytes, the .chk markers and the 5000-byte index are all
// left out.
TEST_F(AnswerOperationsTest, QuotaCountsTheAccountsItemsOnEveryDriveAndNothingElse)
{
    backUp("/a.txt", "alpha");
    backUp("/a.txt", "alpha, longer");  // the earlier copy becomes a version, which does not count
    backUp("/Docs/b.txt", "beta");
    // The account folder is spelled ALICE on the second drive and still counts toward alice.
    writeText(volumes() + "/Second/QuellonVidezud/ALICE/Office/c.bin", QByteArray(100, 'c'));
    writeText(volumes() + "/Second/QuellonVidezud/ALICE/Office/.txruvo-folder_.chk", "folder_id=12ab");
    writeText(volumes() + "/Second/TarnixVidezud/bob/Office/d.bin", QByteArray(1000, 'd'));
    writeText(volumes() + "/Second/TarnixVidezud/bob/Office/.txruvo-folder_.chk", "folder_id=34cd");
    writeText(userRoot() + "/.index/alice.qlenc", QByteArray(5000, 'i'));  // the client's index, no stored data

    const Run plain = run(quotaVector());
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.stdOut, "<quota usedquota=\"117\" totalquota=\"10737418240\" filecount=\"3\"/>\n");

    // accountSize 5000 does not change the figures: usedquota is still 117, counted from the
    // drives. The bracket form gives [used][count].
    setScenario({{"accountSize", 5000}, {"lineForm", "bracket"}});
    EXPECT_EQ(run(quotaVector()).stdOut, "[117][3]\n");
    // The answer is XML again, so this map replaces the earlier scenario rather than merging with
    // it.
    setScenario({{"breakElementLines", true}});
    EXPECT_EQ(run(quotaVector()).stdOut, "<quota usedquota=\"117\"\ntotalquota=\"10737418240\" filecount=\"3\"/>\n");
}

TEST_F(AnswerOperationsTest, ScenarioErrorsCredentialsAndEarlyEndsReachTheErrorStream)
{
    // One failure mode. errorStart must prefix stderr, and answered says whether stdout is
    // expected to be non-empty.
    struct Case
    {
        const char *name;
        QVariantMap scenario;
        int exitCode;
        QString errorStart;
        bool answered;
    };
    const Case cases[] = {
        {"error text beside the answer", {{"errorText", "ERROR: busy"}}, 0, "ERROR: busy\n", true},
        {"under maintenance",
         {{"errorText", "account is under maintenance"}, {"stopMode", "exit"}},
         1,
         "account is under maintenance\n",
         false},
        {"wrong password", {{"password", "other"}}, 1, "@ERROR: password mismatch (", false},
        {"wrong key", {{"privateKey", "other"}}, 1, "encryption verification failed (", false},
    };
    for (const Case &c : cases) {
        // Each case runs against both a quota run and an upload bandwidth run, and both must
        // behave the same.
        for (const QStringList &vector : {quotaVector(), bandwidthVector(true)}) {
            SCOPED_TRACE(std::string(c.name) + " " + vector.at(2).toStdString());
            setScenario(c.scenario);
            const Run result = run(vector);
            EXPECT_EQ(result.exitCode, c.exitCode);
            EXPECT_TRUE(QString::fromUtf8(result.stdErr).startsWith(c.errorStart)) << result.stdErr.toStdString();
            // An error text with an answer still exits 0. The exit stop mode, the wrong password
            // and the wrong key each exit 1 with nothing on stdout.
            EXPECT_EQ(!result.stdOut.isEmpty(), c.answered);
        }
    }
    // A crash stop must show up as QProcess::CrashExit with no answer written.
    setScenario({{"stopMode", "crash"}});
    const Run crashed = run(quotaVector());
    EXPECT_EQ(crashed.exitStatus, QProcess::CrashExit);
    EXPECT_TRUE(crashed.stdOut.isEmpty());
}

TEST_F(AnswerOperationsTest, VersionListNamesEveryStoredVersionAndTheCurrentOne)
{
    // The three contents are 3, 11 and 19 bytes long, which gives the expected "1: 3", "2: 11" and
    // "3: 19".
    const QString serverPath = backUp("/Docs/a.txt", "one");
    backUp("/Docs/a.txt", "two, longer");
    backUp("/Docs/a.txt", "three, longer still");
    // The current copy's mtime in UTC, in the engine's format, must match the mod_time of version
    // 3, the current one.
    const QString currentTime =
        QFileInfo(drive() + source("/Docs/a.txt")).lastModified().toUTC().toString("yyyy-MM-dd HH:mm:ss +0000");
    for (bool ownKey : {false, true}) {
        SCOPED_TRACE(ownKey ? "own key" : "default key");
        const Run result = run(versionVector(serverPath, ownKey));
        EXPECT_EQ(result.exitCode, 0) << result.stdErr.toStdString();
        const auto lines = answers(result);
        ASSERT_EQ(lines.size(), 3);
        QStringList versions;
        for (const auto &line : lines)
            versions << line["ver"] + ": " + line["size"];
        EXPECT_EQ(versions, QStringList({"1: 3", "2: 11", "3: 19"}));
        EXPECT_EQ(lines[2]["mod_time"], currentTime);
    }
    setScenario({{"lineForm", "bracket"}});
    // The last bracket line ends with size 19, then version 3.
    EXPECT_TRUE(run(versionVector(serverPath)).stdOut.endsWith("][19][3]\n"));
}

TEST_F(AnswerOperationsTest, VersionListOfSomethingThatIsNoStoredItemFails)
{
    const QString serverPath = backUp("/a.txt", "alpha");
    QStringList noDrive = versionVector(serverPath);
    // Only the destination argument changes, to a folder that does not exist, so the run meets no
    // drive.
    noDrive.replaceInStrings(QRegularExpression("^--portable-dest=.*"), "--portable-dest=" + root() + "/gone");
    const struct
    {
        const char *name;
        QStringList vector;
        QString error;
    } cases[] = {
        {"unknown item", versionVector("/12ab/6e6f6e65"), "txruvo error: No such file or directory (/12ab/6e6f6e65)"},
        {"no item path", versionVector("/just-one-part"), "txruvo error: invalid path (not a stored item"},
        {"no drive", noDrive, "txruvo error: device is not connected"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Run result = run(c.vector);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_TRUE(QString::fromUtf8(result.stdErr).startsWith(c.error)) << result.stdErr.toStdString();
        EXPECT_TRUE(result.stdOut.isEmpty());
    }
}

TEST_F(AnswerOperationsTest, BandwidthTestReportsARateAndLeavesNoScratchFile)
{
    // The rate needs two decimals and a KB/s suffix. chopped(4) strips the suffix so the number
    // can be checked to be above zero.
    static const QRegularExpression rate("^\\d+\\.\\d\\dKB/s$");
    for (bool upload : {true, false}) {
        SCOPED_TRACE(upload ? "upload" : "download");
        const Run result = run(bandwidthVector(upload));
        EXPECT_EQ(result.exitCode, 0) << result.stdErr.toStdString();
        const auto lines = answers(result);
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines[0]["trf_type"], upload ? "upload" : "download");
        EXPECT_TRUE(rate.match(lines[0]["trf_rate"]).hasMatch()) << lines[0]["trf_rate"].toStdString();
        EXPECT_GT(lines[0]["trf_rate"].chopped(4).toDouble(), 0);
    }
    // Checked after both directions have run, through the TMPDIR redirect from SetUp.
    EXPECT_TRUE(QDir(scratch()).isEmpty());
    setScenario({{"transferRate", 1024}});
    // A fixed transferRate of 1024 must be printed as exactly 1024.00KB/s.
    EXPECT_EQ(run(bandwidthVector(true)).stdOut, "<transfer trf_type=\"upload\" trf_rate=\"1024.00KB/s\"/>\n");
}

// An item is put back from its newest version slot only when its own place is empty; every
// line that can be neither moved nor found in place gets an error line, and the run goes on.
// On a plain disk and on a FUSE exFAT drive, which can refuse no name in a rename of its own.
TEST_F(AnswerOperationsTest, MoveToOriginalPutsBackWhatIsMissingAndReportsEveryLine)
{
    for (const std::optional<DriveImage::FileSystem> fileSystem :
         {std::optional<DriveImage::FileSystem>(), std::optional(DriveImage::FileSystem::Exfat)}) {
        SCOPED_TRACE(fileSystem ? DriveImage::name(*fileSystem) : "plain disk");
        std::unique_ptr<DriveImage> image;
        if (fileSystem) {
            // The plain folder is removed so the image can be mounted in its place. drive() is
            // then made again inside the mounted file system.
            ASSERT_TRUE(QDir(volumes() + "/BackupDrive").removeRecursively());
            image = std::make_unique<DriveImage>(*fileSystem, volumes() + "/BackupDrive", "uid=0,umask=022");
            ASSERT_TRUE(image->isMounted()) << qPrintable(image->reason());
            ASSERT_TRUE(QDir().mkpath(drive()));
        }
        backUp("/Docs/a.txt", "one");
        backUp("/Docs/a.txt", "two");
        backUp("/Docs/b.txt", "bee");
        const QString a = drive() + source("/Docs/a.txt");
        // Renaming the current copy into slot 002 leaves its own place empty. The newest slot then
        // holds "two", which the move must put back.
        const QString slot2 = drive() + "/alice.ver" + source("/Docs/a.txt") + ".qlvn002";
        ASSERT_TRUE(QFile::rename(a, slot2));
        QDir().mkpath(drive() + source("/Docs/folder"));
        const QString b = drive() + source("/Docs/b.txt");
        // Expected outcomes in list order: a moved, b in place, then error lines for the folder,
        // the missing file, the relative path and the ".." path.
        writeList(
            {a, b, drive() + source("/Docs/folder"), drive() + source("/Gone/c.txt"), "relative/x", drive() + "/../x"},
            "MoveFiles.txt");
        const QStringList vector =
            QStringList{engine(),       "--moveto-original", "--no-relative", "--timeout=900",
                        "--xml-output", "--proxy=",          "--port=443",    "--e=" + operation() + "/errorM.txt"} +
            credentials() + QStringList{"--files-from=" + operation() + "/MoveFiles.txt", "alice@10.0.0.1::home/"};
        // Exit 0 even with four bad lines. The errors go to the --e file, while stdout holds only
        // the moved and in_place items and the summary.
        const Run result = run(vector);
        EXPECT_EQ(result.exitCode, 0) << result.stdErr.toStdString();
        EXPECT_EQ(QString::fromUtf8(result.stdOut), "<item op=\"moved\" fname=\"" + a +
                                                        "\"/>\n<item op=\"in_place\" fname=\"" + b +
                                                        "\"/>\n<summary tot_items_moved=\"1\"/>\n");
        EXPECT_EQ(stored(a), "two");
        EXPECT_FALSE(QFile::exists(slot2));
        EXPECT_EQ(QString::fromUtf8(readText(operation() + "/errorM.txt")),
                  "IOERROR: [" + drive() + source("/Docs/folder") +
                      "], : Operation not permitted (not a stored item)\n"
                      "IOERROR: [" +
                      drive() + source("/Gone/c.txt") +
                      "], : No such file or directory\n"
                      "IOERROR: [relative/x], : Operation not permitted (not an absolute path)\n"
                      "IOERROR: [" +
                      drive() + "/../x], : Operation not permitted (. or .. in the path)\n");
        // Run again: everything is in place, nothing moves.
        EXPECT_TRUE(run(vector).stdOut.startsWith("<item op=\"in_place\" fname=\"" + a.toUtf8()));
        // Without its list the run ends.
        QFile::remove(operation() + "/MoveFiles.txt");
        // With the files-from list deleted the run cannot start and exits 1.
        const Run noList = run(vector);
        EXPECT_EQ(noList.exitCode, 1);
        EXPECT_TRUE(noList.stdErr.startsWith("txruvo error: invalid source path for operation"))
            << noList.stdErr.toStdString();
    }
}

}  // namespace
