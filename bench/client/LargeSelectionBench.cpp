// A backup set of 100,000 files as the Backup page handles it, with its outline and its set
// list on screen (offscreen): loading the set into the tree, opening the folder of 100,000
// files in the outline, one check-box click in it (the set file and the size file written
// again) and a rebuild of the set list. Each runs to its end (the loaded set saved again, the
// folder's rows shown, the click's files written, the list's rows shown) while the main
// thread's event loop is watched; the figures are the longest time the loop was held up,
// which is what the user feels as a frozen window (the median and the longest of all runs),
// and the time until the end. The reference is the bare file work each stands on, measured
// in the same run: reading the list and looking at each path, listing the folder with each
// entry's status, or writing the list.
// The folder's listing rests after every few thousand entries (a fixed wait, left out of
// the runs); the time a user waits for the folder, those rests included, is printed beside.
// A profiler sees only the timed runs, or those of one kind with TX_BENCH_PROFILE=load, open,
// click or rebuild (ProfiledSpan.h).

#include "client/backup/localtree/FileSystemController.h"
#include "client/backup/localtree/LocalTreeModel.h"
#include "client/backup/localtree/LocalTreeTimings.h"
#include "client/backup/localtree/TreeViewController.h"
#include "client/backup/setlist/BackupsetViewController.h"
#include "client/backup/views/LocalTreeView.h"
#include "client/backup/views/SetListView.h"
#include "common/backupset/BackupSetFiles.h"
#include "common/context/ProgramContext.h"
#include "common/files/TXSupportFileManager.h"
#include "desktop/alerts/AlertPresenter.h"

#include "../common/MachineLoad.h"
#include "../common/MainThreadWatch.h"
#include "../common/ProfiledSpan.h"

#include "../common/SmokeRun.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

const int kFiles = SmokeRun::count(100000, 100);
const int kRuns = SmokeRun::count(5, 1);

class SilentAlerts : public AlertPresenter
{
public:
    int runModalAlert(const AlertRequest &) override { return 0; }
    void showAlert(const AlertRequest &) override {}
};

struct Selection
{
    QTemporaryDir dir;
    QStringList files;

    QString startup() const { return dir.path() + "/startup"; }
    QString folder() const { return startup() + "/big"; }
    LocalVolumeLayout layout() const
    {
        return {dir.path() + "/volumes", startup(), QStringLiteral("Startup"), startup() + "/home/me"};
    }
    static BackupSetFiles setFiles() { return BackupSetFiles(QStringLiteral("bench"), true); }
    QString setFile() const { return setFiles().pathForDataFile(); }

    Selection()
    {
        qputenv("XDG_DATA_HOME", (dir.path() + "/data").toUtf8());
        qputenv("TX_SUPPORT_ROOT", (dir.path() + "/support").toUtf8());
        QDir().mkpath(startup() + "/home/me");
        QDir().mkpath(dir.path() + "/volumes");
        QDir().mkpath(folder());
        for (int i = 0; i < kFiles; ++i) {
            const QString path = QStringLiteral("%1/file%2.txt").arg(folder()).arg(i);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                std::abort();
            files.append(layout().storedForm(layout().treePathOfDiskPath(path)));
        }
    }

    void writeSet() const
    {
        if (!BackupSetFiles::writeList(setFile(), files))
            std::abort();
    }
};

Selection &selection()
{
    static Selection instance;
    return instance;
}

LocalTreeTimings quickTimings()
{
    LocalTreeTimings timings;
    timings.listingPause = std::chrono::milliseconds(0);
    timings.sizeRunDelay = std::chrono::hours(1);  // folder sizing is not what is measured
    return timings;
}

std::map<std::string, std::vector<double>> gFigures;

void record(const std::string &name, double seconds) { gFigures[name].push_back(seconds); }

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double longest(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

void waitUntil(const std::function<bool()> &condition)
{
    while (!condition()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::usleep(200);
    }
}

void timeRuns(benchmark::State &state, const std::string &name, const std::function<void()> &prepare,
              const std::function<MainThreadWatch::Run()> &operation)
{
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        MainThreadWatch::Run run;
        {
            const ProfiledSpan profiled(name.c_str());
            run = operation();
        }
        state.SetIterationTime(run.untilDone);
        record(name + " stall", run.longestStall);
        record(name + " work", run.longestWork);
        record(name + " done", run.untilDone);
    }
    state.counters["longest_stall_ms"] = longest(gFigures[name + " stall"]) * 1000;
}

// The bare file work.
void timeBare(benchmark::State &state, const std::string &name, const std::function<void()> &work)
{
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        work();
        const double seconds = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        record(name, seconds);
    }
}

void readAndLookAtEachPath()
{
    int present = 0;
    const QStringList paths = BackupSetFiles::readList(selection().setFile()).value_or(QStringList());
    for (const QString &path : paths)
        present += QFileInfo::exists(selection().layout().diskPath(selection().layout().treePath(path)));
    benchmark::DoNotOptimize(present);
}

// Counts the times a widget was drawn.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget &widget) { widget.installEventFilter(this); }
    int paints() const { return mPaints; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        mPaints += event->type() == QEvent::Paint;
        return false;
    }

private:
    int mPaints = 0;
};

// The outline as the Backup page shows it, on a tree of its own.
struct ShownTree
{
    ShownTree()
        : controller(selection().layout(), quickTimings())
        , view(controller.outlineModel())
    {
        controller.setMUserName(QStringLiteral("bench"));
        QObject::connect(&controller, &FileSystemController::BackupSetSavedAtPath, &controller, [this] { ++saves; });
        view.resize(800, 600);
        view.show();
    }

    FileSystemController controller;
    LocalTreeView view;
    int saves = 0;
};

// --- Loading the set ---

void BM_ReadSetFile(benchmark::State &state)
{
    selection().writeSet();
    timeBare(state, "read", readAndLookAtEachPath);
}

void BM_LoadSetIntoTree(benchmark::State &state)
{
    std::unique_ptr<ShownTree> shown;
    timeRuns(
        state, "load",
        [&] {
            shown.reset();
            selection().writeSet();
            shown = std::make_unique<ShownTree>();
        },
        [&] {
            // The load ends when the loaded set has been saved again.
            return MainThreadWatch::watch([&] { shown->controller.loadDataFromDisk(); },
                                          [&] { return shown->saves > 0; });
        });
}

// --- Opening the folder of 100,000 files ---

void BM_ListFolder(benchmark::State &state)
{
    timeBare(state, "list", [] {
        int entries = 0;
        QDirIterator items(selection().folder(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        while (items.hasNext())
            entries += items.nextFileInfo().lastModified().isValid();
        benchmark::DoNotOptimize(entries);
    });
}

// The loaded set's tree with the large folder's row shown and not yet opened.
std::unique_ptr<ShownTree> treeWithClosedFolder(TreeViewNode *&folder)
{
    auto shown = std::make_unique<ShownTree>();
    shown->controller.loadDataFromDisk();
    TreeViewController &tree = shown->controller.mController();
    const QString folderPath = selection().layout().startupVolumePath() + "/big";
    waitUntil([&] { return tree.nodeForPath(folderPath) && shown->controller.isThreadRunning() == 0; });
    folder = tree.nodeForPath(folderPath);
    // The rows above it open in the view, as the user has them before the click.
    LocalTreeModel &model = shown->controller.outlineModel();
    for (QModelIndex above = model.indexForNode(folder).parent(); above.isValid(); above = above.parent())
        shown->view.expand(above);
    QCoreApplication::processEvents();
    if (!model.canFetchMore(model.indexForNode(folder)))
        std::abort();  // the open would not list the folder
    return shown;
}

void BM_OpenLargeFolder(benchmark::State &state)
{
    selection().writeSet();
    std::unique_ptr<ShownTree> shown;
    TreeViewNode *folder = nullptr;
    timeRuns(
        state, "open",
        [&] {
            shown.reset();
            shown = treeWithClosedFolder(folder);
        },
        [&] {
            // As a click on the folder's arrow: the view asks the model for the rows. The open
            // ends when every row is in the tree and the view has drawn them after that, in a
            // turn of the event loop (laying out the rows is part of the drawing).
            const PaintCounter painted(*shown->view.viewport());
            int paintsWhenListed = -1;
            return MainThreadWatch::watch(
                [&] { shown->view.expand(shown->controller.outlineModel().indexForNode(folder)); },
                [&] {
                    if (paintsWhenListed >= 0)
                        return painted.paints() > paintsWhenListed;
                    if (folder->children().size() != size_t(kFiles) || shown->controller.isThreadRunning() != 0)
                        return false;
                    paintsWhenListed = painted.paints();
                    shown->view.viewport()->update();
                    return false;
                });
        });
}

// --- One check-box click ---

void BM_WriteSetFile(benchmark::State &state)
{
    timeBare(state, "write", [] { BackupSetFiles::writeList(selection().setFile(), selection().files); });
}

void BM_ClickOneCheckBox(benchmark::State &state)
{
    selection().writeSet();
    ShownTree shown;
    shown.controller.loadDataFromDisk();
    TreeViewController &tree = shown.controller.mController();
    const QString folderPath = selection().layout().startupVolumePath() + "/big";
    waitUntil([&] { return tree.nodeForPath(folderPath) && shown.controller.isThreadRunning() == 0; });
    TreeViewNode *folder = tree.nodeForPath(folderPath);
    shown.controller.expandNode(folder);
    waitUntil([&] { return folder->children().size() == size_t(kFiles) && shown.controller.isThreadRunning() == 0; });
    shown.view.expand(shown.controller.outlineModel().indexForNode(folder));
    TreeViewNode *file = folder->children().front();
    timeRuns(
        state, "click", [&] { shown.controller.finishSaving(); },
        [&] {
            // The click ends when its set file and size file are written.
            const int before = shown.saves;
            return MainThreadWatch::watch([&] { shown.controller.toggleCheckBoxState(file); },
                                          [&] { return shown.saves > before; });
        });
}

// --- Rebuilding the set list ---

void BM_RebuildSetList(benchmark::State &state)
{
    // The set and its size file as the tree leaves them.
    selection().writeSet();
    {
        ShownTree shown;
        shown.controller.loadDataFromDisk();
        waitUntil([&] { return shown.saves > 0; });
    }
    SilentAlerts alerts;
    BackupsetViewController list(alerts);
    SetListView view(list);
    view.resize(800, 400);
    view.show();
    int shownRows = 0;
    QObject::connect(&list, &BackupsetViewController::rowsChanged, &list, [&] { ++shownRows; });
    list.setFiles({selection().setFile(), Selection::setFiles().sizeFilePath(), selection().dir.path() + "/tm.plist"});
    waitUntil([&] { return shownRows > 0; });
    if (list.backupSet().size() != kFiles)
        std::abort();
    timeRuns(
        state, "rebuild", [] {},
        [&] {
            const int before = shownRows;
            return MainThreadWatch::watch([&] { list.readBackupSetFromFile(selection().setFile()); },
                                          [&] { return shownRows > before; });
        });
}

BENCHMARK(BM_ReadSetFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRuns);
BENCHMARK(BM_LoadSetIntoTree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRuns);
BENCHMARK(BM_ListFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRuns);
BENCHMARK(BM_OpenLargeFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRuns);
BENCHMARK(BM_WriteSetFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRuns);
BENCHMARK(BM_ClickOneCheckBox)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRuns);
BENCHMARK(BM_RebuildSetList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRuns);

// fixedWait: the product's rests the operation takes on top of its runs here (left out of them).
void printFigures(const char *what, const std::string &work, const std::string &reference,
                  std::chrono::milliseconds fixedWait = {})
{
    if (!gFigures.count(work + " stall") || !gFigures.count(reference))
        return;
    const double bare = median(gFigures[reference]);
    const double stall = median(gFigures[work + " stall"]);
    const double worst = longest(gFigures[work + " stall"]);
    const double worstWork = longest(gFigures[work + " work"]);
    const double done = median(gFigures[work + " done"]);
    std::printf("%-22s %8.0f ms %8.0f ms %6.2fx %8.0f ms %10.0f ms %6.2fx %10.0f ms %12.0f ms\n", what, stall * 1000,
                worst * 1000, stall / bare, worstWork * 1000, done * 1000, done / bare, bare * 1000,
                done * 1000 + double(fixedWait.count()));
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!ProgramContext::textTableReadable())
        return 1;
    ProgramContext context;
    TXSupportFileManager::txFileManager().setTarnixUserName(QStringLiteral("bench"));
    benchmark::Initialize(&argc, argv);
    selection();  // the files are made before any timing
    MachineLoad::print("at the start");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nA set of %d files, %d runs each; ratios (of medians) against the bare file work\n", kFiles, kRuns);
    std::printf("%-22s %32s %11s %20s %13s %15s\n", "", "main thread held up: median, max", "cpu max", "until done",
                "bare work", "user waits");
    printFigures("load into the tree:", "load", "read");
    // The listing rests after every kEntriesPerListingPause entries.
    printFigures("open the large folder:", "open", "list",
                 LocalTreeTimings().listingPause * (kFiles / kEntriesPerListingPause));
    printFigures("one check-box click:", "click", "write");
    printFigures("rebuild the set list:", "rebuild", "read");
    std::printf("cpu max: the main thread's own processor time in its longest turn (the rest of a hold-up is "
                "waiting for a core on a busy machine)\n");
    std::printf("user waits: until done, with the product's fixed waits the runs leave out (the open's listing "
                "rests %d x %lld ms)\ngoal: the main thread never held up over 50 ms\n",
                kFiles / kEntriesPerListingPause, qint64(LocalTreeTimings().listingPause.count()));
    MachineLoad::print("at the end");
    return 0;
}
