// The search as a user meets it: a key typed into the search field of the
// client's window over a generated index of 1,000,000 files, timed until the
// first rows are drawn in the results table and until every row is drawn
// (sorted by folder), for a rare key (one file) and a common one (111,111
// files), with the longest time the main thread was held up meanwhile (the
// window does not answer while it is). Beside it, in the same run, the index
// query alone through the engine layer's search controller, to the first rows
// handed over and to its end.
//
// The index is built once; each figure is then taken in a fresh process, as a
// user meets the first search after opening the client: warm (the index's
// pages in the system's cache; one run before the timed ones brings them in)
// and cold (the index folder's files dropped from the cache with
// posix_fadvise before each run). The runs of the page and of the query alone
// take turns, so that both meet the same load. The summary prints p50 and p95
// and the page's p50 as ratios of the query's; the index format's fixed wait
// before a reader opens it (1 s) is left out of the runs and added in the
// column of the whole time a user waits.
//
//   bin/search_page_bench                       1,000,000 files
//   bin/search_page_bench --files=100000        a smaller index (quick)
//   bin/search_page_bench --index=DIR           keeps the generated index in DIR and reuses it
//   bin/search_page_bench --runs=N              runs per figure (10 by default)

#include "../index/GeneratedIndex.h"
#include "client/browser/host/BrowserHost.h"
#include "client/browser/search/RuvoKeySearch.h"
#include "client/browser/search/SearchController.h"
#include "client/browser/views/SearchPageView.h"
#include "client/browser/views/SearchTableModel.h"
#include "client/common/progress/ProgressViewController.h"
#include "common/account/User.h"
#include "common/context/ProgramContext.h"
#include "common/files/TXSupportFileManager.h"
#include "engine/controllers/RuvoSearchController.h"
#include "engine/controllers/RuvoSearchControllerDelegateProtocol.h"
#include "platform/LinkFreeRemoval.h"

#include "../common/MachineLoad.h"
#include "../common/SmokeRun.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

int gFiles = SmokeRun::count(1000000, 100);
int gRuns = SmokeRun::count(10, 1);
const QString kUser = QStringLiteral("ann");
const QString kDrive = QStringLiteral("BenchDrive");
// Matches file1, file10-file19, file100-... : 111,111 files of 1,000,000.
const QString kCommonKey = QStringLiteral("file1");
// A cold search may take this much longer than a warm one at p95.
constexpr double kColdOverWarmGoal = 1.3;

struct Figures
{
    double firstRows = 0;  // seconds
    double allRows = 0;
    double longestHoldUp = 0;  // of the main thread, the page only
    qsizetype rows = 0;
};

IndexTimings withoutOpenWait()
{
    IndexTimings timings;
    timings.openWait = std::chrono::milliseconds(0);
    return timings;
}

// The program around the page, as far as a search asks of it.
class BenchHost : public BrowserHost
{
public:
    BenchHost()
    {
        account.setUserName(kUser);
        account.setRuvoUser(true);
    }
    bool isReIndexInProgress() const override { return false; }
    QString currentDestinationDrive() const override { return kDrive; }
    std::optional<QString> chosenComputerFolder(QString *) const override { return QStringLiteral("/Office"); }
    bool isAppInBackupMode() const override { return true; }
    const User &userObject() override { return account; }
    UserPreferences getPreferencesSettingForUser(const QString &) const override { return {}; }
    void setOperationActive(const void *, bool) override {}
    void sendSessionLogInformation(const SessionLogReport &) override {}
    void displayLogView() override {}
    void upgrade() override {}
    void setDisplayRefreshGuide(bool) override {}
    void calQuota() override {}
    bool privateKeyRefused(const QString &) override { return false; }
    void setUserAndProxyToObject(TXEngineController &controller) override { controller.userInfo() = account; }
    void setRestoreMiniProgressHidden(bool) override {}
    void setRestoreMiniPercentage(const QString &) override {}
    void setSearchInProgress(bool) override {}
    void setRestoreRunning(bool) override {}
    bool isIndexCatchingUp() const override { return false; }
    IndexGate::Writers indexWriters() const override { return {}; }
    QString indexAccount() const override { return "bench"; }
    bool isVersionRestoreRunning() const override { return false; }
    void cancelVersionRestore() override {}

    User account;
};

// The query alone: the engine layer's search controller, its rows kept as the client keeps them.
class QueryWaiter : public RuvoSearchControllerDelegateProtocol
{
public:
    Figures run(const QString &key)
    {
        RuvoSearchController search(withoutOpenWait());
        search.setDelegate(this);
        search.setUser(BenchHost().account);
        search.setPathRoot(QString());
        search.setSearchKey(key);
        QElapsedTimer clock;
        {
            std::lock_guard<std::mutex> lock(mLock);
            mFigures = {};
            mDone = false;
            mKept.clear();
        }
        clock.start();
        mClock = &clock;
        search.startSearch();
        std::unique_lock<std::mutex> lock(mLock);
        mEnded.wait(lock, [this] { return mDone; });
        return mFigures;
    }

private:
    void searchDidReceiveData(const IndexEntries &rows, RuvoSearchController *) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (mFigures.rows == 0 && !rows.isEmpty())
            mFigures.firstRows = mClock->nsecsElapsed() / 1e9;
        mFigures.rows += rows.size();
        mKept += rows;
    }
    void searchDidFinishSuccessfully(RuvoSearchController *) override { end(); }
    void searchDidFailWithError(const QString &error, RuvoSearchController *) override
    {
        qFatal("search failed: %s", qPrintable(error));
    }
    void searchDidCancel(RuvoSearchController *) override { qFatal("search cancelled"); }
    void end()
    {
        std::lock_guard<std::mutex> lock(mLock);
        mFigures.allRows = mClock->nsecsElapsed() / 1e9;
        mDone = true;
        mEnded.notify_all();
    }

    std::mutex mLock;
    std::condition_variable mEnded;
    QElapsedTimer *mClock = nullptr;
    Figures mFigures;
    IndexEntries mKept;
    bool mDone = false;
};

// The longest stretch the main thread spent without waiting for events: from the moment it
// wakes (or the watch starts) until it next waits.
class HoldUpWatch
{
public:
    HoldUpWatch()
    {
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &mContext, [this] { endBusy(); });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &mContext, [this] {
            if (mBusySince < 0)
                mBusySince = mClock.nsecsElapsed();
        });
        mClock.start();
    }
    void start()
    {
        mLongest = 0;
        mBusySince = mClock.nsecsElapsed();
    }
    double longestSeconds()
    {
        endBusy();
        return mLongest / 1e9;
    }

private:
    void endBusy()
    {
        if (mBusySince >= 0)
            mLongest = std::max(mLongest, mClock.nsecsElapsed() - mBusySince);
        mBusySince = -1;
    }

    QObject mContext;
    QElapsedTimer mClock;
    qint64 mBusySince = -1;
    qint64 mLongest = 0;
};

// The page: the search page's controller, the index search it runs, the table's model and the
// page itself at the main window's page size, shown on the offscreen platform.
struct Page
{
    Page()
        : search([](TXEngineController &controller) { BenchHost().setUserAndProxyToObject(controller); },
                 withoutOpenWait())
        , controller(host, search)
        , model(controller)
        , page(controller, progress, model)
        , view(*page.tableView())
    {
        controller.setView(&page);
        page.resize(760, 560);
        page.show();
    }

    // From the key given to the page until the rows are drawn.
    Figures run(const QString &key)
    {
        Figures figures;
        HoldUpWatch holdUps;
        QElapsedTimer clock;
        clock.start();
        holdUps.start();
        controller.searchforPath(key, QString());
        while (model.rowCount() == 0 && controller.isSearching())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        view.viewport()->repaint();
        figures.firstRows = clock.nsecsElapsed() / 1e9;
        while (controller.isSearching())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        view.viewport()->repaint();
        figures.allRows = clock.nsecsElapsed() / 1e9;
        figures.longestHoldUp = holdUps.longestSeconds();
        figures.rows = model.rowCount();
        return figures;
    }

    BenchHost host;
    RuvoKeySearch search;
    SearchController controller;
    SearchTableModel model;
    ProgressViewController progress;
    SearchPageView page;
    QTableView &view;
};

// --- The runs, each in a process of its own ---

enum class Kind
{
    Query,
    Page
};
enum class Cache
{
    Warm,
    Cold
};

const char *kindName(Kind kind) { return kind == Kind::Page ? "page" : "query"; }

// The pages of the file that are in the system's cache.
qint64 cachedPages(int fd)
{
    struct stat info
    {};
    if (::fstat(fd, &info) != 0 || info.st_size == 0)
        return 0;
    void *mapped = ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED)
        return 0;
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> resident(size_t((info.st_size + page - 1) / page));
    qint64 cached = 0;
    if (::mincore(mapped, size_t(info.st_size), resident.data()) == 0)
        cached = std::count_if(resident.begin(), resident.end(), [](unsigned char flags) { return flags & 1; });
    ::munmap(mapped, size_t(info.st_size));
    return cached;
}

// Drops the index folder's files from the system's cache (clean pages: nothing writes the
// index while the benchmark reads it), until none of their pages is left: reads that an
// earlier run announced may still land after a first drop.
void evictIndex(const QString &indexFolder)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        qint64 cached = 0;
        QDirIterator files(indexFolder, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
            if (fd < 0)
                continue;
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            // The shared-memory index of the write-ahead log is memory, not read from the device.
            if (!file.endsWith(QLatin1String("-shm")))
                cached += cachedPages(fd);
            ::close(fd);
        }
        if (cached == 0)
            return;
        QThread::msleep(20);
    }
    std::fprintf(stderr, "the index stays partly in the cache: this cold run is partly warm\n");
}

// One search in a fresh process: this program with --run=KIND --key=KEY.
Figures runInChild(const QString &base, Kind kind, const QString &key)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--run=") + kindName(kind), QStringLiteral("--key=") + key,
                 QStringLiteral("--files=%1").arg(gFiles), QStringLiteral("--index=") + base});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        qFatal("a search run failed");
    const QStringList fields = QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(' ');
    if (fields.size() != 5 || fields[0] != QLatin1String("figures"))
        qFatal("a search run printed no figures");
    return {fields[1].toDouble(), fields[2].toDouble(), fields[3].toDouble(), fields[4].toLongLong()};
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5))];
}

using Series = std::vector<Figures>;

std::vector<double> field(const Series &series, double Figures::*member)
{
    std::vector<double> values;
    for (const Figures &figures : series)
        values.push_back(figures.*member * 1000);
    return values;
}

struct KeyCase
{
    QString label;
    QString text;
    double goalMs;  // all rows drawn, cold, at p95
};

void printSummary(const std::vector<KeyCase> &keys, std::map<std::pair<int, int>, std::map<Kind, Series>> &figures)
{
    const double openWaitMs = double(IndexTimings().openWait.count());
    std::printf("\nindex of %d files; %d runs per figure, each the first search of a fresh process; times in ms "
                "from the key given to the page\n",
                gFiles, gRuns);
    std::printf("%-14s %5s %8s | %-9s %9s %9s | %-9s %9s %9s %6s | %9s %9s | %11s\n", "key", "cache", "rows", "query",
                "first p50", "all p50", "page", "first p50", "first p95", "ratio", "held p50", "held max",
                "user waits");
    for (size_t key = 0; key < keys.size(); ++key) {
        for (const Cache cache : {Cache::Warm, Cache::Cold}) {
            const Series &query = figures[{int(key), int(cache)}][Kind::Query];
            const Series &page = figures[{int(key), int(cache)}][Kind::Page];
            const double queryFirst = percentile(field(query, &Figures::firstRows), 0.5);
            const double pageFirst = percentile(field(page, &Figures::firstRows), 0.5);
            std::printf("%-14s %5s %8lld | %-9s %9.1f %9.1f | %-9s %9.1f %9.1f %5.2fx | %9.1f %9.1f | %9.0f ms\n",
                        qPrintable(keys[key].label), cache == Cache::Cold ? "cold" : "warm",
                        qint64(page.empty() ? 0 : page.front().rows), "", queryFirst,
                        percentile(field(query, &Figures::allRows), 0.5), "", pageFirst,
                        percentile(field(page, &Figures::firstRows), 0.95), pageFirst / queryFirst,
                        percentile(field(page, &Figures::longestHoldUp), 0.5),
                        percentile(field(page, &Figures::longestHoldUp), 1.0), openWaitMs + pageFirst);
            std::printf("%-14s %5s %8s | %-9s %9s %9s | %-9s %9s %9.1f\n", "", "", "", "", "", "", "all rows",
                        qPrintable(QString::number(percentile(field(page, &Figures::allRows), 0.5), 'f', 1)),
                        percentile(field(page, &Figures::allRows), 0.95));
        }
    }
    // The goal's figure is all rows drawn (what a user needs to sort or scroll), first rows beside it.
    for (size_t key = 0; key < keys.size(); ++key) {
        const Series &warm = figures[{int(key), int(Cache::Warm)}][Kind::Page];
        const Series &cold = figures[{int(key), int(Cache::Cold)}][Kind::Page];
        const double warmAll = percentile(field(warm, &Figures::allRows), 0.95);
        const double coldAll = percentile(field(cold, &Figures::allRows), 0.95);
        const double coldFirst = percentile(field(cold, &Figures::firstRows), 0.95);
        std::printf("goal, %s key, all rows, cold, fresh process: p95 %.1f ms (goal < %.0f ms: %s); cold p95 / warm "
                    "p95 %.2fx (goal <= %.1fx: %s); first rows cold p95 %.1f ms\n",
                    qPrintable(keys[key].label), coldAll, keys[key].goalMs,
                    coldAll < keys[key].goalMs ? "met" : "missed", coldAll / warmAll, kColdOverWarmGoal,
                    coldAll / warmAll <= kColdOverWarmGoal ? "met" : "missed", coldFirst);
    }
    std::printf("ratio = page first p50 / query first p50; held = the longest time the main thread was held up; "
                "user waits = page first p50 with the index's fixed wait before a reader opens it (%.0f ms), which "
                "the runs leave out\n",
                openWaitMs);
}

// The parent: runs every figure in fresh processes and prints them.
int measure(const QString &base, const QString &indexFolder)
{
    const std::vector<KeyCase> keys = {
        {QStringLiteral("rare"), GeneratedIndex::rareName(gFiles), 300},
        {QStringLiteral("common \"") + kCommonKey + '"', kCommonKey, 800},
    };
    MachineLoad::print("at the start");
    std::map<std::pair<int, int>, std::map<Kind, Series>> figures;
    for (size_t key = 0; key < keys.size(); ++key) {
        for (const Cache cache : {Cache::Warm, Cache::Cold}) {
            if (cache == Cache::Warm)
                runInChild(base, Kind::Query, keys[key].text);  // brings the index's pages in; not counted
            for (int run = 0; run < gRuns; ++run) {
                // The page and the query alone take turns, starting each round with the other.
                const Kind order[2] = {run % 2 ? Kind::Page : Kind::Query, run % 2 ? Kind::Query : Kind::Page};
                for (const Kind kind : order) {
                    if (cache == Cache::Cold)
                        evictIndex(indexFolder);
                    figures[{int(key), int(cache)}][kind].push_back(runInChild(base, kind, keys[key].text));
                }
            }
            std::printf("%s key, %s: done\n", qPrintable(keys[key].label), cache == Cache::Cold ? "cold" : "warm");
            std::fflush(stdout);
        }
    }
    printSummary(keys, figures);
    MachineLoad::print("at the end");
    return 0;
}

// A child: one search, its figures printed on one line.
int runOnce(Kind kind, const QString &key)
{
    Figures figures;
    if (kind == Kind::Query) {
        QueryWaiter query;
        figures = query.run(key);
    } else {
        Page page;
        QCoreApplication::processEvents();  // the window is up before the key is typed
        figures = page.run(key);
    }
    std::printf("figures %.6f %.6f %.6f %lld\n", figures.firstRows, figures.allRows, figures.longestHoldUp,
                qint64(figures.rows));
    return 0;
}

}  // namespace

int main(int argc, char *argv[])
{
    QString indexBase;
    QString run;
    QString key;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument.startsWith(QLatin1String("--files=")))
            gFiles = std::max(10, argument.mid(8).toInt());
        else if (argument.startsWith(QLatin1String("--runs=")))
            gRuns = std::max(SmokeRun::count(3, 1), argument.mid(7).toInt());
        else if (argument.startsWith(QLatin1String("--index=")))
            indexBase = argument.mid(8);
        else if (argument.startsWith(QLatin1String("--run=")))
            run = argument.mid(6);
        else if (argument.startsWith(QLatin1String("--key=")))
            key = argument.mid(6);
    }
    int restCount = 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir scratch;
    const QString base = indexBase.isEmpty() ? scratch.path() : indexBase;
    // Every per-user and machine-wide folder, and the drive, in the scratch or index folder.
    qputenv("HOME", QFile::encodeName(base + "/home"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + "/data"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + "/config"));
    qputenv("TX_SUPPORT_ROOT", QFile::encodeName(base + "/support"));
    qputenv("TX_VOLUMES_ROOT", QFile::encodeName(base + "/volumes"));
    qputenv("TX_PLAIN_FOLDER_VOLUMES", "1");  // the bench's drive is a folder
    QApplication app(restCount, argv);
    if (!ProgramContext::textTableReadable())
        return 1;
    ProgramContext context;
    TXSupportFileManager &files = TXSupportFileManager::txFileManager();
    files.setTarnixUserName(kUser);
    QDir().mkpath(base + "/volumes/" + kDrive);
    bool changed = false;
    files.setDestinationDrive(kDrive, &changed);
    const QString indexFolder = files.pathForApplicationFile(ApplicationFile::LDBFolder);
    if (!run.isEmpty())
        return runOnce(run == QLatin1String("page") ? Kind::Page : Kind::Query, key);

    const QString marker = indexFolder + QStringLiteral("/complete-%1").arg(gFiles);
    if (!QFile::exists(marker)) {
        if (const QString problem = LinkFreeRemoval::remove(base, indexFolder); !problem.isEmpty())
            qFatal("the index folder could not be emptied: %s", qPrintable(problem));
        QDir().mkpath(indexFolder);
        std::printf("building an index of %d files in %s ...\n", gFiles, qPrintable(indexFolder));
        std::fflush(stdout);
        GeneratedIndex::build(indexFolder, kUser, gFiles);
        QFile(marker).open(QIODevice::WriteOnly);
    }
    return measure(base, indexFolder);
}
