/*
 * Tests TarnixProcessLib, which starts an engine process and reads its output and error text from
 * the files named by setOutDataText and setErrorDataText, handing them to a
 * TarnixProcessLibController. In most tests a shell script waits while the test itself appends to
 * those files, and the script exits once the test creates a go file. The controller receives
 * complete output lines through updateProgress, decoded error text through getError, and one
 * processFinishedOfEngine per run after the timings' grace and notice delays. Further tests cover
 * a start while a run is finishing, stopping, start failures, slicing of large reads, holding back
 * output through takesMoreOutput and readOn, and removal of credential files.
 */
#include "engine/command/TarnixProcessLib.h"
#include "EngineTestSupport.h"
#include "engine/command/EngineArgumentsBuilder.h"
#include "engine/command/TarnixProcessLibController.h"
#include "support/SandboxFixture.h"
#include "support/TimeBound.h"

#include "engine/command/EngineSecretFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace {

// Records the callbacks of a run in order, and when the run finished.
class RecordingController : public TarnixProcessLibController
{
public:
    // The prefixes keep output and error in one ordered list, so a test can compare the whole
    // interleaving at once.
    void updateProgress(const QString &lines, TarnixProcessLib *) override { events << "out:" + lines; }
    void getError(const QString &text, TarnixProcessLib *) override { events << "err:" + text; }
    void processFinishedOfEngine(TarnixProcessLib *engine) override
    {
        events << "finished";
        // Measured on the clock started in SetUp, so it can be compared with when the test let the
        // engine exit.
        finishedAtMs = clock.elapsed();
        // An optional hook run inside the finish callback, so a test can record the finishing
        // wrapper's state at that moment.
        if (atFinish)
            atFinish(engine);
    }
    int finishedCount() const { return events.count("finished"); }

    QStringList events;
    QElapsedTimer clock;
    qint64 finishedAtMs = -1;
    std::function<void(TarnixProcessLib *)> atFinish;
};

// Counts what a run delivers without keeping it.
class CountingController : public TarnixProcessLibController
{
public:
    // Keeps totals only, so 100 MB of output is never held in memory. largestDelivery records the
    // biggest single handover, to check the slice bound.
    void updateProgress(const QString &lines, TarnixProcessLib *) override
    {
        characters += lines.size();
        lineCount += lines.count(u'\n');
        largestDelivery = std::max(largestDelivery, lines.size());
    }
    void getError(const QString &, TarnixProcessLib *) override {}
    void processFinishedOfEngine(TarnixProcessLib *) override { ++finishedCount; }

    qsizetype characters = 0;
    qsizetype lineCount = 0;
    qsizetype largestDelivery = 0;
    int finishedCount = 0;
};

// All three values are at most 150 ms, so polls, the finish grace and the finish notice pass
// quickly. Tests wait for multiples of these fields.
constexpr TarnixProcessLibTimings kShortTimings{std::chrono::milliseconds(40), std::chrono::milliseconds(150),
                                                std::chrono::milliseconds(100)};

class TarnixProcessLibTest : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        // The folder must exist before the test or an engine appends to the data files.
        QDir().mkpath(applicationFolder());
        outputFile = applicationFolder() + "/out.txt";
        errorFile = applicationFolder() + "/err.txt";
        goFile = root() + "/go";
        // Started here, so finish times are measured from the start of each test.
        controller.clock.start();
        engine.setOutDataText(outputFile);
        engine.setErrorDataText(errorFile);
    }

    // An engine that runs until the test creates the go file.
    EngineArguments waitingEngine() const
    {
        // $0 is the go file. The shell checks for it every 10 ms and exits with status 0 once it
        // exists, so the test decides when the engine ends.
        return EngineArgumentsBuilder()
            .add("/bin/sh")
            .add("-c")
            .add("while [ ! -e \"$0\" ]; do sleep 0.01; done")
            .add(goFile)
            .build();
    }

    bool waitForEvent(const QString &event)
    {
        return waitUntil([&] { return controller.events.contains(event); });
    }

    QString outputFile, errorFile, goFile;
    RecordingController controller;
    // Declared after controller, so it is destroyed first while the controller it reports to still
    // exists.
    TarnixProcessLib engine{&controller, nullptr, kShortTimings};
};

TEST_F(TarnixProcessLibTest, LinesAreCarriedAcrossTicksAndTheLastOneIsNotLost)
{
    engine.setArguments(waitingEngine());
    engine.startProcess();
    // The output file now holds one complete line and the start of the next. Only the complete
    // line may be passed on.
    appendTo(outputFile, "[a]\n[b");
    ASSERT_TRUE(waitForEvent("out:[a]\n"));
    appendTo(errorFile, "E1\xC3");  // error text cut inside a character
    appendTo(outputFile, "]\n");
    // The partial "[b" is carried across ticks and delivered only once its line break arrives.
    ASSERT_TRUE(waitForEvent("out:[b]\n"));
    // Three polls pass with the error text still cut. The lone leading byte must not be delivered
    // until its continuation byte arrives.
    spinFor(int(kShortTimings.poll.count()) * 3);
    appendTo(errorFile, "\xA9");
    ASSERT_TRUE(waitForEvent(QString::fromUtf8("err:\xC3\xA9")));
    appendTo(outputFile, "[c");  // the engine's last line, without its line break

    // Taken just before the go file lets the engine exit, so the finish notice can be timed from
    // that point.
    const qint64 exitAtMs = controller.clock.elapsed();
    appendTo(goFile, "");
    ASSERT_TRUE(waitForEvent("finished"));
    spinFor(int(kShortTimings.finishNotice.count()) * 3);

    // The last line, which the engine never ended, is delivered with a line break added and before
    // the finish.
    EXPECT_EQ(controller.events, (QStringList{"out:[a]\n", "err:E1", "out:[b]\n", QString::fromUtf8("err:\xC3\xA9"),
                                              "out:[c\n", "finished"}));
    // The finish comes no sooner than finishGrace plus finishNotice after the test let the engine
    // exit.
    EXPECT_GE(controller.finishedAtMs - exitAtMs,
              kShortTimings.finishGrace.count() + int(kShortTimings.finishNotice.count()));
    // Both data files are deleted once the run has read them.
    EXPECT_FALSE(QFile::exists(outputFile));
    EXPECT_FALSE(QFile::exists(errorFile));
    EXPECT_FALSE(engine.isRunning());
    EXPECT_EQ(engine.terminationStatus(), 0);
}

TEST_F(TarnixProcessLibTest, ASecondStartDuringARunIsIgnored)
{
    engine.setArguments(waitingEngine());
    engine.startProcess();
    // This call comes while the first run is live and starts nothing, so only one set of events
    // follows.
    engine.startProcess();
    appendTo(outputFile, "[x]\n");
    ASSERT_TRUE(waitForEvent("out:[x]\n"));
    appendTo(goFile, "");
    ASSERT_TRUE(waitForEvent("finished"));
    spinFor(int(kShortTimings.finishNotice.count()) * 3);
    EXPECT_EQ(controller.events, (QStringList{"out:[x]\n", "finished"}));
}

TEST_F(TarnixProcessLibTest, AHangingEngineIsStoppedAndTheRunStillFinishes)
{
    engine.setArguments(EngineArgumentsBuilder().add("/bin/sleep").add("30").build());
    engine.startProcess();
    // Status 0 together with isRunning is taken as proof that the engine has started and not yet
    // ended.
    ASSERT_TRUE(waitUntil([&] { return engine.terminationStatus() == 0 && engine.isRunning(); }));
    appendTo(outputFile, "[partial]\n");
    ASSERT_TRUE(waitForEvent("out:[partial]\n"));
    engine.stopProcess();
    ASSERT_TRUE(waitForEvent("finished"));
    // An engine ended by stopProcess has a nonzero status.
    EXPECT_NE(engine.terminationStatus(), 0);
    engine.stopProcess();  // harmless once our engine is gone
    // A second stop adds no second finish.
    EXPECT_EQ(controller.finishedCount(), 1);
}

TEST_F(TarnixProcessLibTest, AnEngineThatCannotStartIsReportedAndFinishes)
{
    const struct
    {
        const char *name;
        EngineArguments arguments;
        const char *reason;
    } cases[] = {
        {"missing executable", EngineArgumentsBuilder().add(root() + "/no-such-engine").add("--o=x").build(),
         "no-such-engine"},
        {"missing value", EngineArgumentsBuilder().add("/bin/true").add("--o=", QString()).build(), "--o="},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        controller.events.clear();
        engine.setArguments(c.arguments);
        engine.startProcess();
        ASSERT_TRUE(waitForEvent("finished"));
        // Exactly two events are expected: the error, then the finish, with no output.
        ASSERT_EQ(controller.events.size(), 2);
        EXPECT_TRUE(controller.events[0].startsWith("err:ERROR")) << controller.events[0].toStdString();
        EXPECT_TRUE(controller.events[0].contains(c.reason));
        EXPECT_FALSE(engine.isRunning());
    }
}

// A run started while the previous one is still finishing (its engine has
// exited, its last read or its notice is still to come) waits for that notice:
// each notice belongs to its own run, and none arrives while a later run goes.
TEST_F(TarnixProcessLibTest, EveryFinishNoticeBelongsToItsOwnRun)
{
    // Grace and notice are 1000 ms each here, long enough for the second start to land while the
    // first run is still finishing.
    const TarnixProcessLibTimings slowFinish{std::chrono::milliseconds(20), std::chrono::milliseconds(1000),
                                             std::chrono::milliseconds(1000)};
    const QString startedFile = root() + "/second-started";
    enum class StartDuring
    {
        Grace,
        NoticeDelay
    };
    // Each case builds its own wrapper. Only the controller and the files are shared, and they are
    // cleared first.
    for (const StartDuring when : {StartDuring::NoticeDelay, StartDuring::Grace}) {
        SCOPED_TRACE(when == StartDuring::Grace ? "start during the grace" : "start while the notice is pending");
        QFile::remove(goFile);
        QFile::remove(startedFile);
        controller.events.clear();
        struct Notice
        {
            int status;
            bool secondRunStarted;
        };
        QList<Notice> notices;
        // At each notice, records the finishing run's status and whether the second script has
        // already created its started file.
        controller.atFinish = [&](TarnixProcessLib *finished) {
            notices << Notice{finished->terminationStatus(), QFile::exists(startedFile)};
        };
        TarnixProcessLib wrapper(&controller, nullptr, slowFinish);
        wrapper.setOutDataText(outputFile);
        wrapper.setErrorDataText(errorFile);

        wrapper.setArguments(EngineArgumentsBuilder()
                                 .add("/bin/sh")
                                 .add("-c")
                                 .add("printf '[one]\\n' >> \"$0\"; exit 5")
                                 .add(outputFile)
                                 .build());
        ASSERT_TRUE(wrapper.startProcess());
        // In the grace case, the test waits until the first engine's exit status 5 is known. In
        // the notice case, it waits until the first run's output was delivered and its output file
        // removed, so that only the notice is still pending.
        if (when == StartDuring::Grace)
            ASSERT_TRUE(waitUntil([&] { return wrapper.terminationStatus() == 5; }));
        else
            ASSERT_TRUE(
                waitUntil([&] { return controller.events.contains("out:[one]\n") && !QFile::exists(outputFile); }));
        // If a notice has already come, the window for starting during the finish was missed and
        // nothing below would test it.
        ASSERT_TRUE(notices.isEmpty()) << "the test missed its moment";

        wrapper.setArguments(
            EngineArgumentsBuilder()
                .add("/bin/sh")
                .add("-c")
                .add("printf '[two]\\n' >> \"$0\"; : > \"$1\"; while [ ! -e \"$2\" ]; do sleep 0.01; done; exit 7")
                .add(outputFile)
                .add(startedFile)
                .add(goFile)
                .build());
        // This start is accepted and held until the first run's notice has been given.
        EXPECT_TRUE(wrapper.startProcess());
        EXPECT_FALSE(wrapper.startProcess()) << "only one start waits; a further one is refused";
        // isRunning already reports true while the accepted start waits.
        EXPECT_TRUE(wrapper.isRunning());

        // The first notice must carry status 5 and must come before the second script created its
        // started file.
        ASSERT_TRUE(waitUntil([&] { return notices.size() == 1; }));
        EXPECT_EQ(notices[0].status, 5);
        EXPECT_FALSE(notices[0].secondRunStarted) << "the first run's notice came while the second run went";
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(startedFile); }));
        // Lets the second script exit with status 7.
        appendTo(goFile, "");
        ASSERT_TRUE(waitUntil([&] { return notices.size() == 2; }));
        EXPECT_EQ(notices[1].status, 7);
        spinFor(100);
        // Each run's output comes before its own finish, and nothing is interleaved between the
        // two runs.
        EXPECT_EQ(controller.events, (QStringList{"out:[one]\n", "finished", "out:[two]\n", "finished"}));
        EXPECT_FALSE(wrapper.isRunning());
        // The hook captures this loop's locals by reference, so it is cleared before they go out
        // of scope.
        controller.atFinish = nullptr;
    }
}

TEST_F(TarnixProcessLibTest, StoppingEndsEverythingTheEngineStarted)
{
    const QString pidFile = root() + "/grandchild";
    engine.setArguments(
        EngineArgumentsBuilder().add("/bin/sh").add("-c").add(kEngineWithAGrandchild).add(pidFile).build());
    engine.startProcess();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(pidFile); }));
    const qint64 grandchild = readText(pidFile).trimmed().toLongLong();
    ASSERT_GT(grandchild, 0);
    engine.stopProcess();
    ASSERT_TRUE(waitForEvent("finished"));
    EXPECT_TRUE(processEnds(grandchild));
}

// 100 MB of output that appears at once is handed over in bounded slices,
// and the main thread's event loop keeps turning between them: a 10 ms timer
// keeps firing. The bound on its gaps is generous; a whole read at once
// stalls the loop for far longer.
TEST_F(TarnixProcessLibTest, AFloodOfOutputIsReadInSlicesWhileTheEventLoopKeepsTurning)
{
    // 100 bytes per line times 1,048,576 lines gives 104,857,600 bytes.
    constexpr qsizetype kLineLength = 100;  // with its line break
    constexpr qsizetype kLines = 1024 * 1024;
    CountingController counting;
    TarnixProcessLib wrapper(&counting, nullptr, kShortTimings);
    wrapper.setOutDataText(outputFile);
    wrapper.setErrorDataText(errorFile);
    // The engine's whole output moves into place at once.
    wrapper.setArguments(EngineArgumentsBuilder()
                             .add("/bin/sh")
                             .add("-c")
                             .add(QString(R"(yes '%1' | head -c %2 > "$0.part"; mv "$0.part" "$0")")
                                      .arg(QString(kLineLength - 1, u'x'))
                                      .arg(kLineLength * kLines))
                             .add(outputFile)
                             .build());

    QElapsedTimer sinceTick;
    qint64 longestGapMs = 0;
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(10);
    // Tracks the longest gap between timer ticks. A read that took the whole file in one go would
    // block the loop and show as a long gap.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGapMs = std::max(longestGapMs, sinceTick.restart());
        ++ticks;
    });
    wrapper.startProcess();
    // Started after startProcess, so the start call itself is not measured as a gap.
    sinceTick.start();
    ticker.start();
    ASSERT_TRUE(waitUntil([&] { return counting.finishedCount == 1; }, 120000));
    ticker.stop();

    EXPECT_EQ(counting.lineCount, kLines);
    EXPECT_EQ(counting.characters, kLineLength * kLines);
    // A single delivery is at most one read slice plus one line carried over from the previous
    // slice, so the carried part is bounded by kLineLength.
    EXPECT_LE(counting.largestDelivery, TarnixProcessLib::kReadSliceBytes + kLineLength)
        << "one slice and a carried line at most";
    EXPECT_GT(ticks, 10);
    EXPECT_LT(longestGapMs, timeBound(1000)) << "the event loop stalled";
}

// A controller still working through what it was given (the index rebuild's, whose worker writes
// the rows) is given nothing more until it asks: the files wait on the disk, and nothing is lost
// or reordered.
TEST_F(TarnixProcessLibTest, AControllerThatTakesNoMoreOutputIsGivenNoneUntilItAsks)
{
    class OneBlockAtATime : public TarnixProcessLibController
    {
    public:
        // Each delivery switches taking off. A further delivery before the test switches it back
        // on is counted in givenWhileFull.
        void updateProgress(const QString &lines, TarnixProcessLib *) override
        {
            givenWhileFull += !taking;
            taking = false;
            ++blocks;
            text += lines;
        }
        void getError(const QString &, TarnixProcessLib *) override {}
        void processFinishedOfEngine(TarnixProcessLib *) override { ++finished; }
        // The wrapper checks this before it hands over more output.
        bool takesMoreOutput() const override { return taking; }

        bool taking = true;
        int blocks = 0;
        int givenWhileFull = 0;
        QString text;
        int finished = 0;
    };
    OneBlockAtATime slow;
    TarnixProcessLib wrapper(&slow, nullptr, kShortTimings);
    wrapper.setOutDataText(outputFile);
    wrapper.setErrorDataText(errorFile);
    // Numbers from seq 1000000 upward take 7 digits plus a line break, 8 bytes each, while they
    // stay seven digits. This many lines fills four read slices.
    constexpr int kLines = 4 * TarnixProcessLib::kReadSliceBytes / 8;
    wrapper.setArguments(EngineArgumentsBuilder()
                             .add("/bin/sh")
                             .add("-c")
                             .add(QString(R"(seq 1000000 %1 > "$0.part"; mv "$0.part" "$0")").arg(1000000 + kLines - 1))
                             .add(outputFile)
                             .build());
    wrapper.startProcess();
    // Each round waits for one more block or for the finish. The loop ends when a wait ends with
    // the finish and no new block.
    for (;;) {
        const int given = slow.blocks;
        ASSERT_TRUE(waitUntil([&] { return slow.blocks > given || slow.finished > 0; }, 60000));
        if (slow.blocks == given)
            break;
        // Three polls pass while the controller takes nothing, and the block count must not move.
        spinFor(int(kShortTimings.poll.count()) * 3);
        EXPECT_EQ(slow.blocks, given + 1) << "given more while it took none";
        // taking is switched back on before readOn, so the wrapper finds the controller ready when
        // it resumes.
        slow.taking = true;
        wrapper.readOn();
    }
    // Four slices' worth of text must arrive in at least four blocks.
    EXPECT_GE(slow.blocks, 4);
    EXPECT_EQ(slow.givenWhileFull, 0);
    QStringList expected;
    for (int line = 0; line < kLines; ++line)
        expected << QString::number(1000000 + line);
    // Every line must arrive once, in order, with the final line break kept.
    EXPECT_EQ(slow.text, expected.join('\n') + '\n');
    EXPECT_EQ(slow.finished, 1);
}

// The credential files of a run go as soon as its engine has ended, however
// it ended; a start that is refused keeps none either.
TEST_F(TarnixProcessLibTest, NoCredentialFileOutlivesItsEngine)
{
    // Lists the shared credential folder, so a file left over from any run shows up.
    const auto credentialFiles = [] { return QDir(EngineSecretFiles::folder()).entryList(QDir::Files); };
    const struct
    {
        const char *name;
        EngineArgumentsBuilder engine;
        bool stop;
    } cases[] = {
        {"ends by itself", EngineArgumentsBuilder().add("/bin/sh").add("-c").add("exit 3"), false},
        {"stopped", EngineArgumentsBuilder().add("/bin/sleep").add("30"), true},
        {"cannot start", EngineArgumentsBuilder().add(root() + "/no-such-engine"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        controller.events.clear();
        EngineArguments arguments = EngineArgumentsBuilder(c.engine).passwordFile("pw").build();
        // Building with passwordFile creates the credential file at once, before any run.
        ASSERT_EQ(credentialFiles().size(), 1);
        // Moved in, so the wrapper holds the only copy of the arguments that carry the file.
        engine.setArguments(std::move(arguments));
        engine.startProcess();
        if (c.stop) {
            ASSERT_TRUE(waitUntil([&] { return engine.isRunning() && engine.terminationStatus() == 0; }));
            engine.stopProcess();
        }
        // Checked the moment the engine has gone, before the run's last read.
        ASSERT_TRUE(waitUntil([&] { return engine.terminationStatus() != 0; }));
        // The file must already be gone here, whether the engine exited, was stopped or never
        // started.
        EXPECT_TRUE(credentialFiles().isEmpty());
        ASSERT_TRUE(waitForEvent("finished"));
    }

    // A run is left waiting so that the next start comes while it is live.
    engine.setArguments(waitingEngine());
    engine.startProcess();
    // The arguments for the refused start carry a credential file of their own.
    engine.setArguments(EngineArgumentsBuilder().add("/bin/true").passwordFile("pw").build());
    EXPECT_FALSE(engine.startProcess());
    EXPECT_TRUE(credentialFiles().isEmpty()) << "a refused start keeps no credential file";
    // Ends the waiting run so the test can see its finish.
    appendTo(goFile, "");
    ASSERT_TRUE(waitForEvent("finished"));
}

}  // namespace
