/*
 * Each run goes through four steps in order: reset the controller, write the scenario, set the
 * arguments, and start; the test then waits for the finish notice. SessionController stands in for
 * a session: it parses each delivered batch with QLSYNCParser, records files whose per column
 * reads "100", and keeps the error text and a count of finish notices. SetUp writes three
 * 2000-byte local files and a SourceA list naming them, then points the engine at out and error
 * data files in the operation folder. setScenario writes a property list and passes its path to
 * the engine process through TXRUVO_SCENARIO. The runner tests use TXCommandExcecuter with a
 * QuotaDelegate, which copies the error and output texts when the task finishes.
 */
#include "EngineTestSupport.h"
#include "common/account/User.h"
#include "common/texts/QLLocalizedString.h"
#include "common/transfer/FileTransferData.h"
#include "engine/command/EngineArgumentsBuilder.h"
#include "engine/command/EngineCommandLines.h"
#include "engine/command/TXCommandDelegate.h"
#include "engine/command/TXCommandExcecuter.h"
#include "engine/command/TarnixProcessLib.h"
#include "engine/command/TarnixProcessLibController.h"
#include "engine/parsing/QLSYNCParser.h"
#include "platform/PropertyList.h"
#include "support/SandboxFixture.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

// Runs of the stand-in engine through the runner and the session wrapper, as
// the operations make them. The wrapper runs a backup of three files, under
// the scenarios the stand-in offers for troublesome engines.

namespace {

// Parses the delivered lines as a session does and keeps the completed files.
class SessionController : public TarnixProcessLibController
{
public:
    void updateProgress(const QString &lines, TarnixProcessLib *) override
    {
        ++progressCalls;
        // Each batch handed over must end at a line break, so no line reaches the parser split
        // across two calls.
        EXPECT_TRUE(lines.endsWith(u'\n'));
        for (const QString &line : lines.split(u'\n', Qt::SkipEmptyParts)) {
            ++lineCount;
            FileTransferData record;
            // A file counts only when the line parses and its per column is exactly "100", so the
            // earlier progress lines for that file add nothing to completed.
            if (QLSYNCParser::ParseLineStr(line, record, lineType) == 0 && record.per() == u"100")
                completed << record.fname().toString();
        }
    }
    // Error text is appended across calls, so a message delivered in pieces is kept whole.
    void getError(const QString &text, TarnixProcessLib *) override { errors += text; }
    void processFinishedOfEngine(TarnixProcessLib *) override { ++finishedCount; }

    // Type 0 is the transfer progress column list, the one that includes per and fname.
    int lineType = 0;
    int progressCalls = 0;
    int lineCount = 0;
    QStringList completed;
    QString errors;
    int finishedCount = 0;
};

class QuotaDelegate : public TXCommandDelegate
{
public:
    void ruvoTaskFinished(TXCommandExcecuter *runner) override
    {
        ++finishedCount;
        // Both texts are copied at the moment of the finish call, so the checks see what the
        // runner held when it reported the end.
        error = runner->errorStr();
        output = runner->outStr();
    }
    int finishedCount = 0;
    QString error;
    QString output;
};

// Short durations keep the engine's ticks and notices quick enough for many runs in one test.
constexpr TarnixProcessLibTimings kQuickEngineTimings{std::chrono::milliseconds(40), std::chrono::milliseconds(100),
                                                      std::chrono::milliseconds(50)};

class StandInEngineTest : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        QDir().mkpath(dataRoot());
        QDir().mkpath(operation());
        for (const QString &name : fileNames()) {
            // Each file holds 2000 bytes of 'x'.
            writeText(localFolder() + u'/' + name, QByteArray(2000, 'x'));
            listLines << localFolder() + u'/' + name;
        }
        // SourceA lists the three absolute paths, one per line, as the engine's --files-from list.
        writeText(operation() + "/SourceA", listLines.join(u'\n').toUtf8());
        engine.setOutDataText(operation() + "/OutData_0.txt");
        engine.setErrorDataText(operation() + "/ErrorData_0.txt");
    }

    // One name is accented UTF-8 and one contains a blank, so both the name encoding and the line
    // splitting are exercised.
    static QStringList fileNames() { return {QString::fromUtf8("caf\xC3\xA9.txt"), "b c.txt", "plain.txt"}; }
    QString localFolder() const { return root() + "/local/Docs"; }
    QString dataRoot() const { return volumes() + "/Drive/TarnixVidezud/alice/Office"; }
    QString operation() const { return applicationFolder() + "/operation"; }
    // The engine's path comes from the localized text table under this key.
    static QString executable() { return QLLocalizedString("ExecuterPathRuvo"); }

    // An account as the quota controller has it.
    static User quotaAccount()
    {
        User account;
        account.setUserName("Alice");
        account.setRuvoServerIP("10.0.0.1");
        account.setPassword("secret");
        account.setPrivateKey("key");
        account.setPort("--port=443");
        return account;
    }

    void setScenario(const QVariantMap &scenario)
    {
        const QString path = root() + "/scenario.plist";
        ASSERT_TRUE(PropertyList::write(path, scenario));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TXRUVO_SCENARIO", path);
        // The scenario reaches the engine through the environment given to the process, which
        // leaves the test process's own environment untouched.
        engine.setEnvironment(environment);
    }

    // The backup vector of a session's first launch in backup mode.
    EngineArguments backupVector(const QString &password = "secret") const
    {
        const QString o = operation();
        return EngineArgumentsBuilder()
            .add(executable())
            .add("--o=", o + "/OutData_0.txt")
            .add("--e=", o + "/ErrorData_0.txt")
            .add("--bw-file=", o + "/QLThrottle")
            .add("--relative")
            .add("--xml-output")
            .add("--portable")
            .add("--portable-dest=", dataRoot())
            .add("--temp=", o)
            .port("--port=443")
            .privateKey("TXE1:key")
            .passwordFile(password)
            .add("--chk-cancel=", o + "/intCancel")
            .add("--files-from=", o + "/SourceA")
            .add("/")
            .remote("alice", "10.0.0.1", dataRoot())
            .build();
    }

    bool waitForFinish()
    {
        // Waits for processFinishedOfEngine, the point at which the session would treat the run as
        // over.
        return waitUntil([&] { return controller.finishedCount > 0; });
    }

    QStringList listLines;
    SessionController controller;
    // The controller is declared before the engine, so it exists when the engine receives its
    // address and is destroyed after the engine.
    TarnixProcessLib engine{&controller, nullptr, kQuickEngineTimings};
};

TEST_F(StandInEngineTest, EveryFileArrivesOnceWhateverTheOutputLooksLike)
{
    const struct
    {
        const char *name;
        QVariantMap scenario;
        int lineType;
        int minimumLines;
    } cases[] = {
        {"plain", {}, 0, 3},
        {"slow output", {{"lineDelayMs", 120}}, 0, 3},
        {"characters cut between ticks", {{"splitWrites", true}, {"splitDelayMs", 120}}, 0, 3},
        {"Mac Roman names", {{"macRomanNames", true}}, 0, 3},
        {"no line break after the last line", {{"omitFinalNewline", true}}, 0, 3},
        {"large output", {{"progressLinesPerFile", 3000}}, 0, 3 * 3001},
        {"bracketed columns", {{"lineForm", "bracket"}}, 0, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning a fresh controller resets the counts while the engine keeps its pointer to the
        // same object.
        controller = SessionController();
        controller.lineType = c.lineType;
        // Emptying the data root keeps one case's backup from carrying into the next.
        QDir(dataRoot()).removeRecursively();
        QDir().mkpath(dataRoot());
        setScenario(c.scenario);

        engine.setArguments(backupVector());
        engine.startProcess();
        ASSERT_TRUE(waitForFinish());
        // Waiting twice the finish-notice interval gives a second finish notice time to arrive;
        // finishedCount must still be 1 afterwards.
        spinFor(int(kQuickEngineTimings.finishNotice.count()) * 2);

        EXPECT_EQ(controller.finishedCount, 1);
        EXPECT_EQ(controller.errors, "");
        EXPECT_EQ(engine.terminationStatus(), 0);
        // For large output, 3 files with at least 3001 lines each gives 9003 lines as the minimum.
        EXPECT_GE(controller.lineCount, c.minimumLines);
        QStringList completed = controller.completed;
        completed.sort();
        QStringList expected = listLines;
        expected.sort();
        EXPECT_EQ(completed, expected) << completed.join(" | ").toStdString();
        // The out and error data files must be gone once the run has finished.
        EXPECT_FALSE(QFile::exists(operation() + "/OutData_0.txt"));
        EXPECT_FALSE(QFile::exists(operation() + "/ErrorData_0.txt"));
    }
}

TEST_F(StandInEngineTest, ACrashedOrStoppedEngineStillFinishesItsRun)
{
    const struct
    {
        const char *name;
        const char *stopMode;
        bool stopIt;
    } cases[] = {
        {"crash after the first file", "crash", false},
        {"hang after the first file, then stopped", "hang", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        controller = SessionController();
        setScenario({{"stopAfterFiles", 1}, {"stopMode", c.stopMode}});
        engine.setArguments(backupVector());
        engine.startProcess();
        if (c.stopIt) {
            // Stopping only after the first file has completed makes sure the engine has reached
            // its hang.
            ASSERT_TRUE(waitUntil([&] { return controller.completed.size() == 1; }));
            EXPECT_TRUE(engine.isRunning());
            engine.stopProcess();
        }
        ASSERT_TRUE(waitForFinish());
        // Only the file finished before the crash or the stop is reported as complete, and the
        // termination status is nonzero.
        EXPECT_EQ(controller.completed, QStringList{listLines.first()});
        EXPECT_NE(engine.terminationStatus(), 0);
        EXPECT_FALSE(engine.isRunning());
    }
}

TEST_F(StandInEngineTest, CredentialsTravelInPrivateFilesThatGoAfterTheRun)
{
    const struct
    {
        const char *name;
        QString password;
        const char *error;
    } cases[] = {
        {"matching", "secret", ""},
        {"wrong password", "guess", "@ERROR: password mismatch"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        controller = SessionController();
        setScenario({{"password", "secret"}, {"privateKey", "TXE1:key"}});
        EngineArguments arguments = backupVector(c.password);
        const QString passwordArgument = arguments.arguments.filter("--password-file=").value(0);
        const QString passwordFile = passwordArgument.mid(QStringLiteral("--password-file=").size());
        ASSERT_TRUE(QFile::exists(passwordFile));
        engine.setArguments(std::move(arguments));
        engine.startProcess();
        ASSERT_TRUE(waitForFinish());
        EXPECT_EQ(controller.errors.left(qstrlen(c.error)), c.error) << controller.errors.toStdString();
        // A case that expects an error must complete no file; the matching case must complete at
        // least one.
        EXPECT_EQ(controller.completed.isEmpty(), *c.error != 0);
        // The password file is gone after the run, whether the run succeeded or failed.
        EXPECT_FALSE(QFile::exists(passwordFile));
    }
}

TEST_F(StandInEngineTest, TheRunnerCollectsTheEngineErrorAndLetsGoOfTheCredentials)
{
    const User account = quotaAccount();
    EngineArguments arguments = EngineCommandLines::quota(account, "--proxy=", true);
    // Index 3 holds the password file in quota's vector, as in the command-line tests.
    const QString passwordFile = arguments.arguments[3].mid(QStringLiteral("--password-file=").size());

    QuotaDelegate delegate;
    TXCommandExcecuter runner;
    runner.setDelegate(&delegate);
    runner.setCommandString(executable());
    runner.setCommandArguments(std::move(arguments));
    runner.performAsynchronousExecutionFor(TXCommandExcecuter::kPlainRun, QString());
    ASSERT_TRUE(waitUntil([&] { return delegate.finishedCount > 0; }));
    EXPECT_TRUE(delegate.error.contains("txruvo error: --quota-fromfile is not supported"))
        << delegate.error.toStdString();
    EXPECT_EQ(runner.outStr(), "");
    // The credential file is removed even though the engine failed and wrote no output.
    EXPECT_FALSE(QFile::exists(passwordFile));
}

// The proxy's user and password reach the engine in a private file: the
// engine's command line, as every local user reads it in /proc, holds neither,
// and the stand-in still gets the proxy setting.
TEST_F(StandInEngineTest, TheProxyPasswordStaysOffTheEngineCommandLine)
{
    const User account = quotaAccount();
    const QString setting = "proxyuser:pr%40xy-pass@px.example:8080";

    QuotaDelegate delegate;
    TXCommandExcecuter runner;
    runner.setDelegate(&delegate);
    // The extra arguments go in front of the quota vector. The counter is reset before each run,
    // so the wait sees only this run's finish.
    const auto runQuota = [&](const QString &engine, const QStringList &before) {
        EngineArguments arguments = EngineCommandLines::quota(account, "--proxy=" + setting, false);
        arguments.arguments = before + arguments.arguments;
        runner.setCommandString(engine);
        runner.setCommandArguments(std::move(arguments));
        delegate.finishedCount = 0;
        runner.performAsynchronousExecutionFor(TXCommandExcecuter::kPlainRun, QString());
        return waitUntil([&] { return delegate.finishedCount > 0; });
    };

    // The shell prints its own command line from /proc, with NULs turned into line breaks, so the
    // output is exactly what another local user could read for that process.
    ASSERT_TRUE(runQuota("/bin/sh", {"-c", R"(tr '\0' '\n' < /proc/$$/cmdline)"}));
    EXPECT_TRUE(delegate.output.contains("--get-quota")) << delegate.output.toStdString();
    EXPECT_TRUE(delegate.output.contains("--proxy-file=")) << delegate.output.toStdString();
    EXPECT_FALSE(delegate.output.contains("pr%40xy-pass") || delegate.output.contains("proxyuser"))
        << delegate.output.toStdString();

    const QString scenario = root() + "/scenario.plist";
    // The variable is set in this test process. The scope guard unsets it when the test ends, even
    // when an ASSERT returns early.
    qputenv("TXRUVO_SCENARIO", scenario.toUtf8());
    const auto noScenarioAfterwards = qScopeGuard([] { qunsetenv("TXRUVO_SCENARIO"); });
    const struct
    {
        const char *name;
        QString expected;
        QString error;
    } cases[] = {
        {"the proxy the account set", setting, ""},
        {"another proxy", "other:pass@px.example:8080", "@ERROR: proxy authentication failed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(PropertyList::write(scenario, QVariantMap{{"proxy", c.expected}}));
        ASSERT_TRUE(runQuota(executable(), {}));
        EXPECT_EQ(delegate.error.left(c.error.size()), c.error) << delegate.error.toStdString();
        EXPECT_EQ(delegate.output.startsWith("<quota"), c.error.isEmpty()) << delegate.output.toStdString();
    }
}

}  // namespace
