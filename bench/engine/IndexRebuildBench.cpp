// An index rebuild of 6,000 stored items, started as the client starts one after a backup that
// ended unexpectedly: the rebuild's controller runs the stand-in engine's listing of the drive
// and writes the rebuilt index in place of the main one, while the main thread's event loop is
// watched. The figures are the longest time the loop was held up in a round (the median and the
// longest of all rounds), which is what the user feels as a window that stops drawing, and the
// time until the rebuild's end.
// The reference, measured in the same run, is the same rebuild done on the main thread, as the
// client did it before: the re-index database opened in the start's turn, the listing's slices
// (as the engine wrapper reads them, one per turn of the event loop) read into it, and the swap
// in the last turn. Both keep the product's waits (the engine wrapper's polls, the index's wait
// before it opens a database).
// The whole start is measured too: the client put together as the program does (its Backup, Restore and Log
// tabs) against the stand-in web service, started, logged in and rebuilding the index that a killed Backup
// Now left marked, from the window's construction to the rebuild's end: the log-in and the index's health
// checks beside the rebuild's own turns. A program derives an index's key once, at its first open: the index
// is rewritten under a new salt before each start, so that the start derives it as a new client does. The work
// the start leaves to worker threads (the log-in's engine runs, the key's derivation) is timed alone beside.
// TX_BENCH_ROUNDS sets the number of rounds (5).

#include "client/backup/views/LoggedInClientFixture.h"
#include "client/browser/views/RestoreTab.h"
#include "common/account/ComputerFolder.h"
#include "common/account/User.h"
#include "common/context/ProgramContext.h"
#include "common/files/ApplicationFile.h"
#include "common/files/TXSupportFileManager.h"
#include "common/utility/QLUtility.h"
#include "engine/command/TarnixProcessLib.h"
#include "engine/rebuild/DatabaseInitializerController.h"
#include "engine/rebuild/DatabaseInitializerControllerDelegateProtocol.h"
#include "engine/rebuild/ReindexListingReader.h"
#include "index/IndexHealth.h"
#include "index/IndexSchema.h"
#include "index/rebuild/ReindexBuilder.h"
#include "index/sqlite/FMDatabaseKey.h"
#include "support/IndexKeyNotDerived.h"
#include "support/ScriptedAlerts.h"
#include "support/WebServiceStandIn.h"

#include "../common/MachineLoad.h"
#include "../common/MainThreadWatch.h"
#include "../common/ScratchRoots.h"
#include "../common/SmokeRun.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// The stand-in web service's account.
const QString kUser = QStringLiteral("demo");
const int kItems = SmokeRun::count(6000, 20);
const int kItemsPerFolder = 100;

QTemporaryDir &scratch()
{
    static QTemporaryDir folder;
    return folder;
}

QString path(const QString &relative) { return scratch().filePath(relative); }
QString volumes() { return path("roots/TX_VOLUMES_ROOT"); }
QString dataRoot() { return volumes() + "/Backup/TarnixVidezud/" + kUser; }
// This computer's folder on the drive, as the client names it when none was chosen.
QString computerFolder() { return ComputerFolder::onDrive(QString()); }
QString indexFolder()
{
    return TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::LDBFolder);
}
QString mainIndex() { return IndexSchema::mainIndexPath(indexFolder(), kUser); }

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::abort();
}

void runEngine(const QStringList &arguments)
{
    QProcess engine;
    engine.setProcessChannelMode(QProcess::ForwardedChannels);
    engine.start(QStringLiteral(TXRUVO_PATH), arguments);
    if (!engine.waitForFinished(-1) || engine.exitStatus() != QProcess::NormalExit || engine.exitCode() != 0)
        fail(QStringLiteral("txruvo %1 failed").arg(arguments.join(' ')));
}

// Backs up kItems small files in folders of kItemsPerFolder through the stand-in engine, so that
// the drive holds them as a backup leaves them.
void storeItems()
{
    QStringList files;
    for (int i = 0; i < kItems; ++i) {
        const QString file = path(QStringLiteral("local/folder%1/file%2.txt").arg(i / kItemsPerFolder).arg(i));
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(QByteArray::number(i)) <= 0)
            fail(QStringLiteral("cannot write %1").arg(file));
        files << file;
    }
    const QString list = path("operation/list");
    QDir().mkpath(path("operation"));
    QFile out(list);
    if (!out.open(QIODevice::WriteOnly) || out.write(files.join('\n').toUtf8()) < 0)
        fail(QStringLiteral("cannot write %1").arg(list));
    out.close();
    const QString destination = dataRoot() + computerFolder();
    QDir().mkpath(destination);
    runEngine({"--o=" + path("operation/out"), "--e=" + path("operation/err"), "--relative",
               "--portable-dest=" + destination, "--files-from=" + list, "/", kUser + "@10.0.0.1::home" + destination});
}

// The engine's listing of the drive, cut into the blocks of whole lines the engine wrapper hands
// over: at most one read slice each.
QStringList listingBlocks()
{
    runEngine({"--expressdb-recreate", "--portable-dest=" + dataRoot(), "--o=" + path("operation/listing"),
               "--e=" + path("operation/listing-errors"), "--user=" + kUser});
    QFile file(path("operation/listing"));
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("no listing"));
    const QByteArray listing = file.readAll();
    QStringList blocks;
    for (qsizetype at = 0; at < listing.size();) {
        qsizetype end = std::min(at + TarnixProcessLib::kReadSliceBytes, listing.size());
        if (end < listing.size())
            end = listing.lastIndexOf('\n', end - 1) + 1;
        blocks << QString::fromUtf8(listing.mid(at, end - at));
        at = end;
    }
    if (listing.count('\n') != kItems)
        fail(QStringLiteral("the listing has %1 lines for %2 items").arg(listing.count('\n')).arg(kItems));
    return blocks;
}

class EndWatch : public DatabaseInitializerControllerDelegateProtocol
{
public:
    void databaseInitialisationDidStart(DatabaseInitializerController *) override {}
    void databaseInitialisationDidFailWitherror(const QString &error) override { fail(error); }
    void databaseInitialisationDidFinish(DatabaseInitializerController *controller) override
    {
        ended = true;
        replaced = controller->indexWasReplaced();
    }
    bool ended = false;
    bool replaced = false;
};

// The product: the rebuild's controller, as the Restore page starts it.
MainThreadWatch::Run rebuildThroughTheController()
{
    DatabaseInitializerController controller;
    User account;
    account.setUserName(kUser);
    controller.setUser(account);
    controller.setDestinationDrive(dataRoot());
    controller.setMpcName(computerFolder());
    controller.setMExecutorPath(QStringLiteral(TXRUVO_PATH));
    controller.setMBackupMode(true);
    EndWatch end;
    controller.setDelegate(&end);
    const MainThreadWatch::Run run =
        MainThreadWatch::watch([&] { controller.startIndexing(); }, [&] { return end.ended; });
    if (!end.replaced)
        fail(QStringLiteral("the rebuild kept the index"));
    return run;
}

// The reference: the same rebuild on the main thread, a block of the listing in each turn.
MainThreadWatch::Run rebuildOnTheMainThread(const QStringList &blocks)
{
    ReindexBuilder builder(indexFolder(), kUser);
    ReindexListingReader reader(builder, true, computerFolder());
    qsizetype next = 0;
    bool ended = false;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        if (next < blocks.size()) {
            reader.read(blocks.at(next++));
            return;
        }
        turn.stop();
        QString error;
        if (reader.unreadableLines() > 0 || !builder.finish(&error))
            fail(QStringLiteral("the rebuild on the main thread failed: %1").arg(error));
        ended = true;
    });
    return MainThreadWatch::watch(
        [&] {
            QString error;
            if (!builder.start(&error))
                fail(error);
            turn.start();
        },
        [&] { return ended; });
}

// The client as the program puts it together, with its Restore tab; its alerts are kept.
struct Client
{
    explicit Client(AlertPresenter &alerts)
        : window({volumes(), path("startup"), QStringLiteral("Startup"), path("startup/home")}, &alerts)
        , restoreTab(window.shell, &alerts)
    {}
    ClientWindow window;  // started by its construction
    RestoreTab restoreTab;
};

// The whole start after a Backup Now was killed: the client built, started and logged in by its login
// window, until the rebuild of the index the Backup Now left marked has ended.
MainThreadWatch::Run startTheClient()
{
    // As a new client finds it: its key not yet derived by this program.
    if (!rewriteUnderANewSalt(mainIndex()))
        fail(QStringLiteral("the index could not be rewritten under a new salt"));
    IndexHealth::unlistedFilesFound(mainIndex(), QStringLiteral("a Backup Now ended unexpectedly"));
    ScriptedAlerts alerts;
    std::unique_ptr<Client> client;
    QList<bool> rebuilding;
    const MainThreadWatch::Run run = MainThreadWatch::watch(
        [&] {
            client = std::make_unique<Client>(alerts);
            QObject::connect(&client->window.shell.mainController(), &TXMainController::reIndexInProgressChanged,
                             [&rebuilding](bool on) { rebuilding << on; });
            // The user logs in once the window is up, in a turn of its own.
            LoginFormView *form = client->window.shell.loginWindows().loginForm();
            QTimer::singleShot(0, form, [form] {
                form->mUserNameTextField->setText(kUser);
                form->mSecureTextField->setText(QStringLiteral("demo password"));
                form->mLoginButton->click();
            });
        },
        [&] { return rebuilding.size() == 2 || !alerts.shown.isEmpty(); });
    if (!alerts.shown.isEmpty())
        fail(QStringLiteral("the client said: %1").arg(alerts.texts().join(" | ")));
    if (rebuilding != QList<bool>{true, false} || IndexHealth::unlistedFilesReason(mainIndex()))
        fail(QStringLiteral("the client's start did not rebuild the index"));
    return run;
}

std::map<std::string, std::vector<MainThreadWatch::Run>> gRuns;
// Seconds of single steps of the client's start, each timed alone.
std::map<std::string, std::vector<double>> gSteps;

void timeStep(const std::string &name, const std::function<void()> &step)
{
    QElapsedTimer clock;
    clock.start();
    step();
    gSteps[name].push_back(clock.nsecsElapsed() / 1e9);
}

// Work of the start done on worker threads: the engine run that encodes a text for later engine runs (the
// log-in runs it for the password and for the key), and the derivation of an index's key (a new client's first
// look at the index).
void timeStartSteps()
{
    timeStep("encoding", [] {
        QString error;
        if (!QLUtility::encodeString(QStringLiteral("demo password"), &error))
            fail(QStringLiteral("the engine encoded nothing: %1").arg(error));
    });
    timeStep("key", [] {
        if (FMDatabaseKey::derivedKey("passphrase", QByteArray(FMDatabaseKey::kSaltBytes, 's')).isEmpty())
            fail(QStringLiteral("no key derived"));
    });
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

std::vector<double> figure(const std::string &name, double MainThreadWatch::Run::*field)
{
    std::vector<double> values;
    for (const MainThreadWatch::Run &run : gRuns[name])
        values.push_back(run.*field);
    return values;
}

void printFigures(const char *what, const std::string &name, const std::string &reference,
                  double MainThreadWatch::Run::*held = &MainThreadWatch::Run::longestStall)
{
    const std::vector<double> stalls = figure(name, held);
    const double stall = median(stalls);
    const double referenceStall = median(figure(reference, &MainThreadWatch::Run::longestStall));
    const std::vector<double> work = figure(name, &MainThreadWatch::Run::longestWork);
    const double done = median(figure(name, &MainThreadWatch::Run::untilDone));
    std::printf("%-26s %8.1f ms %8.1f ms %7.3fx %8.1f ms %10.2f s\n", what, stall * 1000,
                *std::max_element(stalls.begin(), stalls.end()) * 1000, stall / referenceStall,
                *std::max_element(work.begin(), work.end()) * 1000, done);
}

}  // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Where the stand-in web service and its certificates are found.
    qputenv("TX_BIN_DIR", TX_BIN_PATH);
    qputenv("TX_SOURCE_DIR", TX_SOURCE_PATH);
    // Every file the program writes stays in the scratch folder.
    ScratchRoots::enter(scratch().path(), TX_RESOURCES_PATH);
    QApplication app(argc, argv);
    if (!ProgramContext::textTableReadable())
        return 1;
    ProgramContext context;
    TXSupportFileManager &files = TXSupportFileManager::txFileManager();
    files.setTarnixUserName(kUser);
    bool changed = false;
    files.setDestinationDrive(QStringLiteral("Backup"), &changed);
    // The drive as the client's choice of it names it.
    QFile choice(files.pathForApplicationFile(ApplicationFile::DestinationDrivePath));
    QDir().mkpath(QFileInfo(choice).absolutePath());
    if (!choice.open(QIODevice::WriteOnly) || choice.write((volumes() + "/Backup").toUtf8()) <= 0)
        fail(QStringLiteral("cannot write %1").arg(choice.fileName()));
    choice.close();
    QDir().mkpath(path("startup/home"));
    const std::unique_ptr<WebServiceStandIn> service =
        WebServiceStandIn::startForClient(path("webservice"), WebServiceStandIn::demoAccount());
    if (!service)
        fail(QStringLiteral("the stand-in web service did not start"));
    const int asked = qEnvironmentVariableIntValue("TX_BENCH_ROUNDS");
    const int rounds = SmokeRun::count(asked > 0 ? asked : 5, 1);

    std::printf("storing %d items in folders of %d through the stand-in engine...\n", kItems, kItemsPerFolder);
    std::fflush(stdout);
    storeItems();
    const QStringList blocks = listingBlocks();
    MachineLoad::print("at the start");
    for (int round = 0; round < rounds; ++round) {
        // Each takes the first turn every other round, on a cache the other warmed.
        if (round % 2 == 0)
            gRuns["controller"].push_back(rebuildThroughTheController());
        gRuns["main thread"].push_back(rebuildOnTheMainThread(blocks));
        if (round % 2 != 0)
            gRuns["controller"].push_back(rebuildThroughTheController());
        gRuns["client start"].push_back(startTheClient());
        timeStartSteps();
    }

    std::printf("\nAn index of %d items rebuilt from the drive, %zu rounds; ratios (of medians) against the same "
                "rebuild on the main thread\n",
                kItems, gRuns["controller"].size());
    std::printf("%-26s %32s %11s %21s\n", "", "main thread held up: median, max", "cpu max", "until done (median)");
    printFigures("rebuild (the controller):", "controller", "main thread");
    printFigures("rebuild on the main thread:", "main thread", "main thread");
    printFigures("the client's whole start:", "client start", "main thread");
    printFigures(" after its first turn:", "client start", "main thread", &MainThreadWatch::Run::longestLater);
    std::printf("cpu max: the main thread's own processor time in its longest turn (the rest of a hold-up is "
                "waiting for a core on a busy machine)\nthe client's whole start: from the window's construction (its "
                "first turn, %.1f ms median, before anything is drawn), its log-in and the index's checks to the "
                "rebuild's end\ngoal: the main thread never held up over 50 ms\n",
                median(figure("client start", &MainThreadWatch::Run::startTurn)) * 1000);
    std::printf("work the start leaves to worker threads, each timed alone (median): an engine run encoding a text "
                "%.1f ms (the log-in runs two), an index key derived %.1f ms\n",
                median(gSteps["encoding"]) * 1000, median(gSteps["key"]) * 1000);
    MachineLoad::print("at the end");
    return 0;
}
