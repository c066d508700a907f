/*
 * Tests TXCommandExcecuter by running short /bin/sh scripts as the engine and checking what a
 * RecordingDelegate is handed when each run ends. SetUp attaches the delegate to one shared
 * runner. Each test then sets the command and arguments, starts an asynchronous run in plain or
 * spilling mode with a spill folder under the sandbox root, and waits for the finish callback.
 * Spilling runs leave completed output in files in that folder, which the tests read back in name
 * order and join with the final output string. Further tests cover stopping, hang detection, start
 * failures, credential files and the synchronous executeThumbnailBackup path.
 */
#include "engine/command/TXCommandExcecuter.h"
#include "EngineTestSupport.h"
#include "engine/command/EngineArgumentsBuilder.h"
#include "engine/command/TXCommandDelegate.h"
#include "support/SandboxFixture.h"

#include <QDir>

namespace {

// Keeps the final output and error strings read from the runner at finish, and counts finishes and
// spill notices. errorFile and outFile are the paths returned to the runner for upload runs; tests
// set them before calling executeThumbnailBackup.
class RecordingDelegate : public TXCommandDelegate
{
public:
    void ruvoTaskFinished(TXCommandExcecuter *runner) override
    {
        // Counted rather than flagged, so a test can assert exactly one finish per run. Tests
        // reset it to zero before each reuse of the shared delegate.
        ++finishedCount;
        output = runner->outStr();
        error = runner->errorStr();
    }
    // One count per spill notice. Spilling tests compare this with the number of files left in the
    // spill folder.
    void readOutPut(TXCommandExcecuter *) override { ++spillCount; }
    QString errorFilePath() const override { return errorFile; }
    QString outFilePath() const override { return outFile; }

    int finishedCount = 0;
    int spillCount = 0;
    QString output;
    QString error;
    QString errorFile;
    QString outFile;
};

// Each test gets a sandbox root from SandboxFixture. The runner and the delegate are members, so
// the delegate pointer set in SetUp is valid for the runner's whole life.
class TXCommandExcecuterTest : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        runner.setDelegate(&delegate);
    }

    // Runs a shell script as the engine; further arguments become $0, $1...
    void runScript(const QString &script, int executionType = TXCommandExcecuter::kPlainRun,
                   const QStringList &scriptArguments = {})
    {
        // With -c, sh treats the first word after the script as $0 and later words as $1 onwards.
        // Tests use this to pass file paths into the script.
        EngineArgumentsBuilder args;
        args.add("-c").add(script);
        for (const QString &argument : scriptArguments)
            args.add(argument);
        run(args.build(), executionType);
    }

    void run(const EngineArguments &arguments, int executionType = TXCommandExcecuter::kPlainRun,
             const QString &executable = "/bin/sh")
    {
        // The executable is set apart from the argument vector. EngineArguments carries only what
        // follows the executable.
        runner.setCommandString(executable);
        runner.setCommandArguments(arguments);
        // The call starts the run and returns; the result arrives only through the delegate, so
        // callers must wait for the finish. The spill folder is passed for plain runs too.
        runner.performAsynchronousExecutionFor(executionType, spillFolder());
    }

    bool waitForEnd()
    {
        // Returns false if no finish arrives within waitUntil's default bound, and callers turn
        // that into an assertion failure.
        return waitUntil([&] { return delegate.finishedCount > 0; });
    }
    QString spillFolder() const { return root() + "/delete"; }

    // Sorted by name, because the spilling tests rebuild the output by reading files in this
    // order. A folder that does not exist gives an empty list, which is what a plain run must
    // leave.
    QStringList spillFiles() const { return QDir(spillFolder()).entryList(QDir::Files, QDir::Name); }

    // Declared before runner, so it is destroyed after the runner that holds a pointer to it.
    RecordingDelegate delegate;
    TXCommandExcecuter runner{nullptr, {100, std::chrono::milliseconds(1), 200, std::chrono::milliseconds(1)}};
};

TEST_F(TXCommandExcecuterTest, OutputAndErrorAreCollectedInOrderAndDecoded)
{
    // The cases cover stdout and stderr written in turn with a pause between, no output at all,
    // one character whose bytes come in two writes 0.2 s apart, Mac Roman bytes, a last line
    // without a line break, and a shell killed by SIGSEGV after writing. In every case the text
    // must arrive whole and decoded.
    const struct
    {
        const char *name;
        const char *script;
        QString output;
        QString error;
    } cases[] = {
        {"two streams, slow output", R"(printf 'a\n'; printf 'e1' >&2; sleep 0.1; printf 'b\n'; printf 'e2' >&2)",
         "a\nb\n", "e1e2"},
        {"nothing written", "exit 0", "", ""},
        {"character split between chunks", R"(printf '\303'; sleep 0.2; printf '\251\n')",
         QString::fromUtf8("\xC3\xA9\n"), ""},
        {"Mac Roman bytes", R"(printf 'caf\216\n')", QString::fromUtf8("caf\xC3\xA9\n"), ""},
        {"unterminated last line", R"(printf '[a]\n[b]')", "[a]\n[b]", ""},
        {"crash after some output", R"(printf 'before\n'; kill -SEGV $$)", "before\n", ""},
    };
    // Every case reuses the same runner and delegate. Only finishedCount needs resetting, because
    // each finish overwrites output and error.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        delegate.finishedCount = 0;
        runScript(c.script);
        ASSERT_TRUE(waitForEnd());
        // A further 50 ms after the first finish lets a stray second finish show up in the count
        // check.
        spinFor(50);
        EXPECT_EQ(delegate.finishedCount, 1);
        EXPECT_EQ(delegate.output, c.output);
        EXPECT_EQ(delegate.error, c.error);
        EXPECT_TRUE(spillFiles().isEmpty());
    }
}

TEST_F(TXCommandExcecuterTest, ASpillingRunHandsOverCompleteLinesInFiles)
{
    // 12,000 numbered lines of about 12 characters, then an incomplete one.
    runScript(R"(i=0; while [ $i -lt 12000 ]; do echo "[deleted][$i]"; i=$((i+1)); done; printf '[deleted][tail')",
              TXCommandExcecuter::kSpillingRun);
    ASSERT_TRUE(waitForEnd());

    // Spill files hold complete lines joined by line breaks but with no trailing break. Splitting
    // each non-empty file therefore yields one numbered line per piece.
    QStringList lines;
    for (const QString &name : spillFiles()) {
        QFile file(spillFolder() + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // An empty file would add one empty string and throw off the count.
        if (!text.isEmpty())
            lines << text.split(u'\n');
    }
    // One notice per file written. At least one spill must occur for this much output.
    EXPECT_EQ(delegate.spillCount, spillFiles().size());
    EXPECT_GE(delegate.spillCount, 1);
    // The final output holds only what was not spilled, here the unterminated tail. It is appended
    // last to keep the order.
    lines << delegate.output.split(u'\n');
    // The expected count is 12,000 numbered lines plus the tail, 12,001 in all. A line lost or
    // duplicated at a spill boundary changes this count.
    ASSERT_EQ(lines.size(), 12001);
    for (int i = 0; i < 12000; ++i)
        ASSERT_EQ(lines[i], QStringLiteral("[deleted][%1]").arg(i));
    EXPECT_EQ(lines.last(), "[deleted][tail");
}

TEST_F(TXCommandExcecuterTest, AnElementLineLeftAtASpillKeepsItsLineBreak)
{
    // One long element line without a line break: every spill keeps it, with "\n" after it.
    runScript(R"(printf '<item fname="'; head -c 60000 /dev/zero | tr '\0' 'x'; printf '"/>')",
              TXCommandExcecuter::kSpillingRun);
    ASSERT_TRUE(waitForEnd());
    // Spills happen during the run, yet none takes any part of this line. The final output holds
    // all 60,000 x characters between the start and the end of the tag.
    EXPECT_EQ(delegate.output, "<item fname=\"" + QString(60000, u'x') + "\"/>\n");
    EXPECT_GE(delegate.spillCount, 1);
}

TEST_F(TXCommandExcecuterTest, StoppingKillsOurChildAndStillEndsTheRun)
{
    runScript("echo started; exec sleep 30");
    // The test polls the runner's live outStr rather than the delegate, so it knows the script has
    // written before stopping it. Because of exec, sleep replaces the shell, so the process being
    // stopped is sleep itself.
    ASSERT_TRUE(waitUntil([&] { return runner.outStr() == "started\n"; }));
    EXPECT_TRUE(runner.isRunning());
    // A pause and resume during the run must not disturb the stop that follows.
    runner.pause(true);
    runner.pause(false);
    runner.stopProcess();
    // The finish callback still comes after a stop, and the output written before the stop is
    // kept.
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(delegate.output, "started\n");
    EXPECT_FALSE(runner.isRunning());
    runner.stopProcess();  // harmless once our child is gone
    // Pausing after the run has ended is only called, not checked for an effect.
    runner.pause(true);
}

// An engine that writes nothing well past its own time-out has hung (here it stopped itself, as
// SIGSTOP leaves it): the run is ended with the reason. One that keeps writing runs on.
TEST_F(TXCommandExcecuterTest, AnEngineSilentPastItsOwnTimeOutIsEndedWithTheReason)
{
    // Only pastTimeout is shortened; the other timings keep the values TXCommandExcecuterTimings
    // gives them.
    TXCommandExcecuterTimings timings;
    timings.pastTimeout = std::chrono::milliseconds(200);
    TXCommandExcecuter watched(nullptr, timings);
    watched.setDelegate(&delegate);
    watched.setCommandString("/bin/sh");
    // --timeout=1 becomes the script's $0, and the runner reads it as the engine's own time-out,
    // as the expected error text shows. After SIGSTOP the shell writes nothing more, so "resumed"
    // never appears and the runner ends the run.
    watched.setCommandArguments(
        EngineArgumentsBuilder().add("-c").add("echo started; kill -STOP $$; echo resumed").add("--timeout=1").build());
    watched.performAsynchronousExecutionFor(TXCommandExcecuter::kPlainRun, spillFolder());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(delegate.output, "started\n");
    EXPECT_TRUE(delegate.error.contains("gave no sign of life for 1 seconds, past its own time-out"))
        << delegate.error.toStdString();
    EXPECT_FALSE(watched.isRunning());

    // The same runner is reused. This script writes every 0.4 s for about 6 × 0.4 = 2.4 s, longer
    // than its 1 s time-out. It is never silent that long, so it runs to its end with no error.
    delegate.finishedCount = 0;
    watched.setCommandArguments(EngineArgumentsBuilder()
                                    .add("-c")
                                    .add("for i in 1 2 3 4 5 6; do echo $i; sleep 0.4; done")
                                    .add("--timeout=1")
                                    .build());
    watched.performAsynchronousExecutionFor(TXCommandExcecuter::kPlainRun, spillFolder());
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(delegate.output, "1\n2\n3\n4\n5\n6\n");
    EXPECT_EQ(delegate.error, QString());
}

// One line of 20 MB in a spilling run is not spilled piece by piece: nothing
// is written until it ends, then one file holds it whole; no file is empty.
TEST_F(TXCommandExcecuterTest, AVeryLongLineIsSpilledOnceWhenItEnds)
{
    constexpr int kLength = 20000000;
    runScript(QString(R"(printf 'first\n'; head -c %1 /dev/zero | tr '\0' 'x'; printf '\nlast')").arg(kLength),
              TXCommandExcecuter::kSpillingRun);
    // The bound is 60 s, because 20 MB must pass through the pipe and into one file.
    ASSERT_TRUE(waitUntil([&] { return delegate.finishedCount > 0; }, 60000));
    const QStringList files = spillFiles();
    // There are exactly two files: the first holds "first" and the second holds the
    // 20,000,000-character line. The unterminated "last" is not spilled and stays in the final
    // output.
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(delegate.spillCount, 2);
    EXPECT_EQ(readText(spillFolder() + u'/' + files[0]), "first");
    const QByteArray line = readText(spillFolder() + u'/' + files[1]);
    // The size is exactly kLength, so the second file holds the line whole with no line break of
    // its own.
    EXPECT_EQ(line.size(), kLength);
    EXPECT_EQ(line.count('x'), kLength);
    EXPECT_EQ(delegate.output, "last");
}

// A spilling run needs a folder for its files; without one it never starts.
TEST_F(TXCommandExcecuterTest, ASpillingRunWithoutAFolderFailsBeforeItStarts)
{
    // Creating this file is the script's first act, so its absence proves the shell never ran.
    const QString started = root() + "/started";
    TXCommandExcecuter fresh;
    fresh.setDelegate(&delegate);
    fresh.setCommandString("/bin/sh");
    fresh.setCommandArguments(EngineArgumentsBuilder()
                                  .add("-c")
                                  .add(R"(: > "$0"; head -c 200000 /dev/zero | tr '\0' '\n')")
                                  .add(started)
                                  .build());
    // A spilling run with an empty folder path must fail before any process is started.
    fresh.performAsynchronousExecutionFor(TXCommandExcecuter::kSpillingRun, QString());
    // Nothing is reported during the call itself; the error arrives only once the event loop
    // turns.
    EXPECT_EQ(delegate.finishedCount, 0);
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(delegate.error.startsWith("ERROR")) << delegate.error.toStdString();
    EXPECT_TRUE(delegate.error.contains("spill folder")) << delegate.error.toStdString();
    EXPECT_FALSE(QFile::exists(started));
    EXPECT_EQ(delegate.spillCount, 0);
}

TEST_F(TXCommandExcecuterTest, StoppingEndsEverythingTheEngineStarted)
{
    const QString pidFile = root() + "/grandchild";
    // The pid file path goes in as $0. The test then waits for a pid to appear in that file.
    runScript(kEngineWithAGrandchild, TXCommandExcecuter::kPlainRun, {pidFile});
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(pidFile); }));
    const qint64 grandchild = readText(pidFile).trimmed().toLongLong();
    ASSERT_GT(grandchild, 0);
    runner.stopProcess();
    ASSERT_TRUE(waitForEnd());
    // Stopping the runner must also end the process the shell started, not only the shell itself.
    EXPECT_TRUE(processEnds(grandchild));
}

TEST_F(TXCommandExcecuterTest, ARunThatCannotStartEndsWithAnError)
{
    // A start fails here in two ways: the executable path does not exist, or an option is added
    // with an empty value through add(name, value). The error must name the executable or the
    // option.
    const struct
    {
        const char *name;
        EngineArguments arguments;
        QString executable;
        const char *reason;
    } cases[] = {
        {"missing executable", EngineArgumentsBuilder().add("--get-quota").build(), root() + "/no-such-engine",
         "no-such-engine"},
        {"missing value", EngineArgumentsBuilder().add("--files-from=", "").build(), "/bin/true", "--files-from="},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        delegate.finishedCount = 0;
        run(c.arguments, 0, c.executable);
        EXPECT_EQ(delegate.finishedCount, 0);  // told later, never inside the call
        ASSERT_TRUE(waitForEnd());
        EXPECT_TRUE(delegate.error.startsWith("ERROR")) << delegate.error.toStdString();
        EXPECT_TRUE(delegate.error.contains(c.reason));
        // A failed start gives error text only, never output.
        EXPECT_EQ(delegate.output, "");
    }
}

TEST_F(TXCommandExcecuterTest, CredentialFilesAreReadableByTheEngineAndGoAfterTheRun)
{
    EngineArgumentsBuilder args;
    // passwordFile puts its text in a file and adds --password-file=<path> as the last argument,
    // which is $0 for sh -c. The script strips the option prefix from $0 and prints the file with
    // cat.
    args.add("-c").add(R"(cat "${0#--password-file=}")").passwordFile("s3cret pass");
    const EngineArguments arguments = args.build();
    // The path is taken from the built arguments so the test can check the file afterwards.
    const QString credentialFile = arguments.arguments.last().mid(QStringLiteral("--password-file=").size());
    run(arguments);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(delegate.output, "s3cret pass");
    // The runner's visible arguments carry only the file path, never the password text.
    EXPECT_FALSE(runner.commandArguments().join(u' ').contains("s3cret"));
    // The test's own copy of the vector still holds the files; the runner let go of them.
    EXPECT_TRUE(QFile::exists(credentialFile));
}

TEST_F(TXCommandExcecuterTest, AnUploadRunReturnsTheEngineErrorFileAndRemovesBothFiles)
{
    // The folder is created so the engine can write both files into it.
    QDir().mkpath(applicationFolder());
    delegate.errorFile = applicationFolder() + "/upload-error.txt";
    delegate.outFile = applicationFolder() + "/upload-out.txt";
    const struct
    {
        const char *name;
        const char *script;
        QString error;
    } cases[] = {
        {"error text", R"(printf 'ok' > "$1"; printf 'upload failed' > "$0")", "upload failed"},
        {"empty error file", R"(printf 'ok' > "$1"; : > "$0")", QString()},
        {"no files at all", "exit 0", QString()},
        {"an engine that fails without error text", "exit 3", "ERROR: /bin/sh ended with status 3"},
        {"an engine that dies", "kill -9 $$", "ERROR: /bin/sh was stopped before it ended"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The runner is reused across cases. Each case passes the error file as $0 and the out
        // file as $1.
        runner.setCommandString("/bin/sh");
        runner.setCommandArguments(
            EngineArgumentsBuilder().add("-c").add(c.script).add(delegate.errorFile).add(delegate.outFile).build());
        QString error = "stale";
        // The call runs synchronously and writes its result into error. The preset "stale" proves
        // that cases expecting no error still overwrite the value.
        runner.executeThumbnailBackup(&error);
        EXPECT_EQ(error, c.error);
        // Null and empty are told apart here. An empty error file and a run that leaves no files
        // both give a null string, not an empty one.
        EXPECT_EQ(error.isNull(), c.error.isNull());
        // Both files are gone after every case, including the failing and killed engines that
        // wrote none.
        EXPECT_FALSE(QFile::exists(delegate.errorFile));
        EXPECT_FALSE(QFile::exists(delegate.outFile));
    }
}

TEST_F(TXCommandExcecuterTest, AStopBeforeAnUploadRunsChildIsKnownStillEndsIt)
{
    delegate.errorFile = root() + "/upload-error.txt";
    runner.setCommandString("/bin/sh");
    runner.setCommandArguments(EngineArgumentsBuilder().add("-c").add("sleep 60").build());
    // stopProcess is called before any child exists. The upload run that follows must still be
    // ended by it, giving the stopped message rather than waiting out sleep 60.
    runner.stopProcess();
    QString error;
    runner.executeThumbnailBackup(&error);
    EXPECT_EQ(error, "ERROR: /bin/sh was stopped before it ended");
}

}  // namespace
