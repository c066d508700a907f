// A first full backup through the stand-in engine against `cp -a` of the
// benchmark tree (10,000 small files in 100 folders and three large ones;
// TX_BENCH_SMALL_FILES=100000 for the large tree), alone and followed by a
// sync of the drive (since the engine makes its copies durable), against a
// first `rsync -a`, and against the floor of the drive layout's work done with
// plain tools (`cp -a`, an empty marker beside each file, then a sync); and a
// repeat backup of the unchanged tree against `rsync -a` over an existing
// copy. Beside them, the two ways of giving a copy its name only once its
// data is durable, each with its marker written in the same pass over a
// folder: an unnamed file (O_TMPFILE) linked in, or a named temporary renamed
// (over the small files).
// The contenders take turns in every round, each round starting with the
// next one; the ratios of the medians are printed after the runs. The engine
// has no fixed waits: its time is the whole time a user waits for it.

#include "../common/SmokeRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "../common/MachineLoad.h"
#include "../common/Median.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace {

// 10,000 small files, or as many as TX_BENCH_SMALL_FILES says (100000 for the large tree).
int smallFiles()
{
    static const int count = qEnvironmentVariableIntValue("TX_BENCH_SMALL_FILES") > 0
                                 ? qEnvironmentVariableIntValue("TX_BENCH_SMALL_FILES")
                                 : SmokeRun::count(10000, 200);
    return count;
}
constexpr int kFolders = 100;
constexpr int kLargeFiles = 3;
const qint64 kLargeFileBytes = SmokeRun::count(32 << 20, 64 << 10);
constexpr int kBlockLines = 5000;  // the client's list blocks

struct Workspace
{
    QTemporaryDir dir;
    QString tree() const { return dir.path() + "/tree"; }
    QString operation() const { return dir.path() + "/operation"; }
    QStringList blocks;  // list files, at most kBlockLines lines each
    // The same lines as a backup session hands them out: full blocks, then
    // the last three lines as a block of one and a block of two.
    QStringList sessionBlocks;

    Workspace()
    {
        QRandomGenerator random(42);
        QStringList paths;
        for (int i = 0; i < smallFiles(); ++i) {
            const QString folder = QStringLiteral("%1/d%2").arg(tree()).arg(i % kFolders);
            QDir().mkpath(folder);
            paths << QStringLiteral("%1/f%2.txt").arg(folder).arg(i);
            QByteArray content(512 + int(random.bounded(3584)), Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
            write(paths.last(), content);
        }
        for (int i = 0; i < kLargeFiles; ++i) {
            paths << QStringLiteral("%1/large%2.bin").arg(tree()).arg(i);
            QByteArray content(kLargeFileBytes, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
            write(paths.last(), content);
        }
        QDir().mkpath(operation());
        write(operation() + "/intCancel", "1");
        write(operation() + "/QLThrottle", "100");
        for (qsizetype start = 0; start < paths.size(); start += kBlockLines) {
            blocks << QStringLiteral("%1/File_%2").arg(operation()).arg(blocks.size());
            write(blocks.last(), paths.mid(start, kBlockLines).join('\n').toUtf8());
        }
        const qsizetype rest = paths.size() - 3;
        QList<std::pair<qsizetype, qsizetype>> sessionShares;
        for (qsizetype start = 0; start < rest; start += kBlockLines)
            sessionShares.append({start, std::min<qsizetype>(kBlockLines, rest - start)});
        sessionShares.append({rest, 1});
        sessionShares.append({rest + 1, 2});
        for (const auto &[start, count] : sessionShares) {
            sessionBlocks << QStringLiteral("%1/Session_%2").arg(operation()).arg(sessionBlocks.size());
            write(sessionBlocks.last(), paths.mid(start, count).join('\n').toUtf8());
        }
    }

    static void write(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            std::abort();
    }

    // A new computer folder on the "drive" for every call. Nothing is
    // removed while contenders are timed: a file system slows down creating
    // files where many were just deleted, and that would fall on whoever
    // came next.
    QString freshDrive(const QString &name) const
    {
        static int made = 0;
        const QString drive =
            QStringLiteral("%1/drives/%2-%3/TarnixVidezud/bench/Mac").arg(dir.path(), name).arg(++made);
        QDir().mkpath(drive);
        return drive;
    }
};

Workspace &workspace()
{
    static Workspace instance;
    return instance;
}

void runProgram(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        std::abort();
    }
}

// One engine run per list block, as the client runs them.
void backUpBlocks(const QString &drive, const QStringList &blocks)
{
    const Workspace &space = workspace();
    for (const QString &block : blocks) {
        const QString o = space.operation();
        runProgram(TXRUVO_PATH,
                   {"--o=" + o + "/OutData.txt", "--e=" + o + "/ErrorData.txt", "--bw-file=" + o + "/QLThrottle",
                    "--relative", "--encode", "--enc-opt", "--add-progress", "--xml-output", "--portable",
                    "--portable-dest=" + drive, "--temp=" + o, "--port=443", "--chk-cancel=" + o + "/intCancel",
                    "--files-from=" + block, "/", "bench@127.0.0.1::home" + drive});
    }
}

void backUp(const QString &drive) { backUpBlocks(drive, workspace().blocks); }

std::map<std::string, std::vector<double>> gSecondsOfRuns;

// One contender of a comparison: what it does to a drive folder, and the
// folder it works on (made fresh, or kept for a repeat run).
struct Contender
{
    std::string name;
    std::function<QString()> prepare;  // not timed
    std::function<void(const QString &drive)> work;
};

double timeOnce(const Contender &contender)
{
    const QString drive = contender.prepare();
    ::sync();  // earlier runs' writes are not charged to this one
    QElapsedTimer clock;
    clock.start();
    contender.work(drive);
    const double seconds = clock.nsecsElapsed() / 1e9;
    gSecondsOfRuns[contender.name].push_back(seconds);
    return seconds;
}

// Each iteration runs every contender once, one right after the other, so
// a change in the machine's load falls on all of them alike, starting with
// the next contender each time, so that none always runs on the caches the
// one before left; the iteration's time is the last-listed contender's.
void timeRounds(benchmark::State &state, const std::vector<Contender> &contenders)
{
    size_t round = 0;
    for (auto _ : state) {
        double seconds = 0;
        for (size_t turn = 0; turn < contenders.size(); ++turn) {
            const size_t which = (round + turn) % contenders.size();
            const double taken = timeOnce(contenders[which]);
            if (which + 1 == contenders.size())
                seconds = taken;
        }
        state.SetIterationTime(seconds);
        ++round;
    }
}

void rsyncTree(const QString &drive) { runProgram("rsync", {"-a", workspace().tree() + '/', drive + "/tree/"}); }

void copyTree(const QString &drive) { runProgram("cp", {"-a", workspace().tree(), drive + "/tree"}); }

// The drive layout's work with plain tools: a copy and an empty marker for each file, then a
// sync, as the engine makes its copies durable.
void copyWithMarkers(const QString &drive)
{
    copyTree(drive);
    runProgram("sh", {"-c", "find \"$1\" -type f -printf '%p_.chk\\0' | xargs -0 touch", "sh", drive + "/tree"});
    runProgram("sync", {"-f", drive});
}

// --- The two ways to name a copy once its data is durable ---

// The small files of the tree, by folder (names only), as the engine meets them.
struct SourceFolder
{
    QByteArray path;
    std::vector<QByteArray> names;
};

const std::vector<SourceFolder> &sourceFolders()
{
    static const std::vector<SourceFolder> folders = [] {
        std::vector<SourceFolder> found;
        for (int folder = 0; folder < kFolders; ++folder) {
            SourceFolder source{QFile::encodeName(QStringLiteral("%1/d%2").arg(workspace().tree()).arg(folder)), {}};
            for (const QString &name : QDir(QString::fromLocal8Bit(source.path)).entryList(QDir::Files))
                source.names.push_back(QFile::encodeName(name));
            found.push_back(std::move(source));
        }
        return found;
    }();
    return folders;
}

void check(bool done, const char *what)
{
    if (!done) {
        std::perror(what);
        std::abort();
    }
}

// Copies the source's bytes, mode and times into the open destination.
void copyContent(int sourceFolder, const QByteArray &name, int destination)
{
    const int source = ::openat(sourceFolder, name.constData(), O_RDONLY | O_CLOEXEC);
    struct stat status
    {};
    check(source >= 0 && ::fstat(source, &status) == 0, "open source");
    for (off_t left = status.st_size; left > 0;) {
        const ssize_t copied = ::copy_file_range(source, nullptr, destination, nullptr, size_t(left), 0);
        check(copied > 0, "copy_file_range");
        left -= copied;
    }
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    check(::fchmod(destination, status.st_mode & 07777) == 0 && ::futimens(destination, times) == 0, "mode, times");
    ::close(source);
}

void writeMarker(int folder, const QByteArray &name)
{
    const int marker = ::openat(folder, (name + "_.chk").constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    check(marker >= 0, "marker");
    ::close(marker);
}

// One pass per folder, as the engine's batches go: every copy written unnamed or under a
// temporary name, one sync, each copy named and its marker written, a second sync.
void createItems(const QString &drive, bool unnamed)
{
    for (const SourceFolder &folder : sourceFolders()) {
        const QByteArray target = QFile::encodeName(drive) + folder.path.mid(folder.path.lastIndexOf('/'));
        check(::mkdir(target.constData(), 0755) == 0, "mkdir");
        const int sourceFd = ::open(folder.path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int targetFd = ::open(target.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        check(sourceFd >= 0 && targetFd >= 0, "open folders");
        std::vector<int> written;
        for (const QByteArray &name : folder.names) {
            const int copy = unnamed ? ::openat(targetFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)
                                     : ::openat(targetFd, (".tmp-" + name).constData(),
                                                O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
            check(copy >= 0, "create copy");
            copyContent(sourceFd, name, copy);
            written.push_back(copy);
        }
        check(::syncfs(targetFd) == 0, "syncfs");
        for (size_t i = 0; i < written.size(); ++i) {
            const QByteArray &name = folder.names[i];
            if (unnamed) {
                const QByteArray self = "/proc/self/fd/" + QByteArray::number(written[i]);
                check(::linkat(AT_FDCWD, self.constData(), targetFd, name.constData(), AT_SYMLINK_FOLLOW) == 0,
                      "linkat");
            } else {
                check(::renameat(targetFd, (".tmp-" + name).constData(), targetFd, name.constData()) == 0, "renameat");
            }
            ::close(written[i]);
            writeMarker(targetFd, name);
        }
        check(::syncfs(targetFd) == 0, "syncfs");
        ::close(sourceFd);
        ::close(targetFd);
    }
}

void BM_ItemCreation(benchmark::State &state)
{
    timeRounds(state, {{"named temporary + renameat, marker", [] { return workspace().freshDrive("renameat"); },
                        [](const QString &drive) { createItems(drive, false); }},
                       {"O_TMPFILE + linkat, marker", [] { return workspace().freshDrive("linkat"); },
                        [](const QString &drive) { createItems(drive, true); }}});
}

// A first backup against `cp -a`, alone and followed by a sync of the
// drive's file system (what the engine's durability costs it), and against
// a first `rsync -a`.
void BM_FullBackup(benchmark::State &state)
{
    timeRounds(state, {{"cp", [] { return workspace().freshDrive("cp"); }, copyTree},
                       {"cp + sync", [] { return workspace().freshDrive("cp-sync"); },
                        [](const QString &drive) {
                            copyTree(drive);
                            runProgram("sync", {"-f", drive});
                        }},
                       {"rsync -a first copy", [] { return workspace().freshDrive("rsync-first"); }, rsyncTree},
                       {"cp + markers + sync", [] { return workspace().freshDrive("floor"); }, copyWithMarkers},
                       {"txruvo full", [] { return workspace().freshDrive("txruvo"); }, backUp}});
}

// A repeat backup of the unchanged tree against `rsync -a` over its own
// copy; also in the blocks of a backup session (four engine runs).
void BM_RepeatBackup(benchmark::State &state)
{
    const QString rsyncDrive = workspace().freshDrive("rsync");
    rsyncTree(rsyncDrive);
    const QString engineDrive = workspace().freshDrive("txruvo-repeat");
    backUp(engineDrive);
    timeRounds(state, {{"rsync", [&] { return rsyncDrive; }, rsyncTree},
                       {"txruvo session repeat", [&] { return engineDrive; },
                        [](const QString &drive) { backUpBlocks(drive, workspace().sessionBlocks); }},
                       {"txruvo repeat", [&] { return engineDrive; }, backUp}});
}

BENCHMARK(BM_FullBackup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(SmokeRun::count(5, 1));
BENCHMARK(BM_ItemCreation)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(SmokeRun::count(5, 1));
BENCHMARK(BM_RepeatBackup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(SmokeRun::count(9, 1));

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    workspace();  // the tree is made before any timing
    MachineLoad::print("at the start");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto ratio = [](const char *engine, const char *reference) {
        if (!gSecondsOfRuns.count(engine) || !gSecondsOfRuns.count(reference))
            return;
        const double ours = median(gSecondsOfRuns[engine]);
        const double theirs = median(gSecondsOfRuns[reference]);
        std::printf("%s / %s: %.2fx (medians of %zu runs: %.0f ms / %.0f ms)\n", engine, reference, ours / theirs,
                    gSecondsOfRuns[engine].size(), ours * 1000, theirs * 1000);
    };
    std::printf("\n%d small files, %d files of %lld MiB\n", smallFiles(), kLargeFiles, kLargeFileBytes >> 20);
    MachineLoad::print("at the end");
    ratio("txruvo full", "cp + markers + sync");
    ratio("txruvo full", "cp");
    ratio("txruvo full", "cp + sync");
    ratio("txruvo full", "rsync -a first copy");
    ratio("O_TMPFILE + linkat, marker", "named temporary + renameat, marker");
    ratio("O_TMPFILE + linkat, marker", "cp + markers + sync");
    ratio("named temporary + renameat, marker", "cp + markers + sync");
    ratio("txruvo repeat", "rsync");
    ratio("txruvo session repeat", "rsync");
    std::fflush(stdout);  // before the workspace's slow removal
    return 0;
}
