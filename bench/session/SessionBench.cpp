// Whole sessions through the session driver, two engines and the stand-in
// engine, against `cp -a`, `rsync -a`, `borg` and `restic` in the same run,
// over two trees of small files in 100 folders and three large files, one of
// 10,000 and one of 100,000 small files (or the sizes given as arguments): a
// first backup, the backup of the unchanged tree, and a restore of the whole
// tree into a fresh folder (the session's from the drive's index).
// Beside them, the cost of the account check each engine start makes: a
// session's first start, which checks the drive's record in full, and each
// later one, which goes by the proof the first kept (AccountCheckCost.h).
// The session keeps the product's fixed waits (the walk's pauses, the first
// launch's settling, the engines' finish waits, the end wait, the index's open
// wait); each ratio is printed with the session's whole time and with that
// time less the fixed waits it spent while no engine ran (the session's own
// count).
// What is timed: each session from its start until the driver reports its
// end. During the first backup the drive's index manager runs beside it, as
// in the client: each time its queue is full it writes the queued files'
// journal and merges it into the index on threads of its own (here without
// the writers' and merges' pacing); the files left in the queue at the end
// are written and merged before the restore, untimed. The re-backup runs
// without the index manager.
// Each round the session and its peers take their turns in another order.
// borg and restic come from `scripts/setup bench`; a missing peer is skipped.
// TX_BENCH_ROUNDS sets the number of rounds (3); a profiler sees only the
// timed sessions, or those of one kind with TX_BENCH_PROFILE=backup, re-backup
// or restore (ProfiledSpan.h).
//
// With TX_BENCH_MEMORY_FILES=1000000 it measures memory instead: a first
// backup and an unchanged re-backup of that many empty files with the drive's
// index manager running at the product's pace, as in the client, each with
// the process's peak resident size against its size before the session, and
// then the index manager's last journals and merges until they are done, with
// the peak of the whole run.

#include "common/context/ProgramContext.h"
#include "common/delegate/QLApplicationDelegate.h"
#include "common/files/ApplicationFile.h"
#include "common/files/TXSupportFileManager.h"
#include "index/manager/TarnixDBManager.h"
#include "session/manager/BackedUpFileQueue.h"
#include "session/manager/RuvoBackupManager.h"

#include "../common/MachineLoad.h"
#include "../common/Median.h"
#include "../common/ProfiledSpan.h"
#include "../common/ScratchRoots.h"
#include "../common/SmokeRun.h"
#include "AccountCheckCost.h"
#include "PeakMemory.h"
#include "SessionEndWaiter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

const int kRounds = qEnvironmentVariableIsSet("TX_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("TX_BENCH_ROUNDS") : 3;
const QList<int> kDefaultSizes = {10000, 100000};
constexpr int kFolders = 100;
constexpr int kLargeFiles = 3;
constexpr qint64 kLargeFileBytes = 32 << 20;
const QString kUser = QStringLiteral("bench");
const QString kComputer = QStringLiteral("Mac");

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

QString path(const QString &relative) { return scratch().path() + "/" + relative; }

// The number of small files of the tree being measured.
int gSmallFiles = 0;

QString tree() { return path(QStringLiteral("tree%1").arg(gSmallFiles)); }

// Each round (of every size) works on a drive and in folders of its own:
// removing the last round's copies can take longer than making them.
int gRound = 0;

QString driveName() { return QStringLiteral("Drive%1").arg(gRound); }

QString userFolder() { return path("roots/TX_VOLUMES_ROOT/") + driveName() + "/TarnixVidezud/" + kUser; }

void writeFile(const QString &file, const QByteArray &content)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
        std::abort();
}

void makeTree()
{
    QRandomGenerator random(42);
    for (int i = 0; i < gSmallFiles; ++i) {
        const QString folder = QStringLiteral("%1/d%2").arg(tree()).arg(i % kFolders);
        QDir().mkpath(folder);
        QByteArray content(512 + int(random.bounded(3584)), Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
        writeFile(QStringLiteral("%1/f%2.txt").arg(folder).arg(i), content);
    }
    for (int i = 0; i < kLargeFiles; ++i) {
        QByteArray content(kLargeFileBytes, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
        writeFile(QStringLiteral("%1/large%2.bin").arg(tree()).arg(i), content);
    }
}

// A folder of this round's (made when missing).
QString roundFolder(const QString &relative)
{
    const QString folder = path(QStringLiteral("round%1/").arg(gRound) + relative);
    QDir().mkpath(folder);
    return folder;
}

void runProgram(const QString &program, const QStringList &arguments, const QString &workingFolder = QString())
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed\n", qPrintable(program), qPrintable(arguments.join(' ')));
        std::abort();
    }
}

// The engine the sessions run: the build's, or TX_BENCH_ENGINE (a copy kept
// aside, so that a build made during a long run does not change its engine).
QString enginePath()
{
    const QString chosen = qEnvironmentVariable("TX_BENCH_ENGINE");
    return chosen.isEmpty() ? QStringLiteral(TXRUVO_PATH) : chosen;
}

// --- The session's side ---

// Stands in for the client's main controller: the account and its computer folder.
class BenchMainController : public QLApplicationDelegate
{
public:
    BenchMainController() { account.setUserName(kUser); }
    User &userObject() override { return account; }
    bool isAppInBackupMode() const override { return true; }
    QString currentBackupPath() const override { return userFolder(); }
    void sendSessionLogInformation(const QString &, int, int, const QString &, const QString &) override {}
    User account;
};

// Hands each stored file to the drive's index manager, as the client does.
class IndexForwarder : public BackedUpFileQueue
{
public:
    void addBackedUpFile(const BackedUpFile &file) override { index->addBackedUpFile(file); }
    void withdrawBackedUpFile(const BackedUpFile &file) override { index->withdrawBackedUpFile(file); }
    TarnixDBManager *index = nullptr;
};

struct SessionTime
{
    double seconds = 0;
    double fixedWaits = 0;
};

// One session with the product's timings, set up as its creator sets it up and started by `start`.
SessionTime runSession(const char *name, bool restore, const std::function<void(RuvoBackupManager &)> &start)
{
    SessionEndWaiter waiter;
    RuvoBackupManager manager;
    manager.setDelegate(&waiter);
    manager.setRelativeOperation(true);
    // The client's own folder: the engine wrapper removes each run's files only there.
    manager.setApplicationSupportFolder(
        TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::UserFolder));
    manager.setBackupSourceFolder(restore ? roundFolder("restored/session") : "/");
    if (restore)
        manager.setDestinationPath(userFolder());
    manager.setForOB(true);
    manager.setRestore(restore);
    User &account = manager.userInfo();
    account.setUserName(kUser);
    account.setRuvoServerIP("127.0.0.1");
    account.setPort("--port=443");
    account.setMEncodedKey("key");
    account.setMEncodedPassword("password");
    manager.setExecutorPath(enginePath());
    ::sync();  // earlier runs' writes are not charged to this one
    QElapsedTimer clock;
    double seconds = 0;
    {
        const ProfiledSpan profiled(name);
        clock.start();
        start(manager);
        waiter.waitForEnd();
        seconds = clock.nsecsElapsed() / 1e9;
    }
    if (waiter.end != "success") {
        std::fprintf(stderr, "session failed: %s\n", qPrintable(waiter.end));
        std::abort();
    }
    return {seconds, std::chrono::duration<double>(manager.fixedWaitsSpent()).count()};
}

SessionTime sessionBackup(IndexForwarder *index, const QString &folder = tree())
{
    return runSession(index ? "backup" : "re-backup", false, [index, folder](RuvoBackupManager &manager) {
        manager.startBackup({{folder}, userFolder() + "/" + kComputer, "/" + kComputer, true, index});
    });
}

SessionTime sessionRestore()
{
    return runSession("restore", true, [](RuvoBackupManager &manager) {
        manager.startRestore({{kComputer + tree()}, {}, manager.backupSourceFolder()});
    });
}

// --- Timing and the table ---

struct Series
{
    std::vector<double> seconds;
    std::vector<double> lessFixedWaits;
};

std::map<QString, Series> gRuns;
AccountCheckCost::Medians gAccountCheck;
const int kAccountCheckStarts = SmokeRun::count(9, 1);

void record(const QString &name, SessionTime time)
{
    gRuns[name].seconds.push_back(time.seconds);
    gRuns[name].lessFixedWaits.push_back(time.seconds - time.fixedWaits);
}

void timePeer(const QString &name, const std::function<void()> &work)
{
    ::sync();
    QElapsedTimer clock;
    clock.start();
    work();
    const double seconds = clock.nsecsElapsed() / 1e9;
    record(name, {seconds, 0});
}

bool have(const QString &program)
{
    const bool found = !QStandardPaths::findExecutable(program).isEmpty();
    static std::map<QString, bool> told;
    if (!found && !told[program]) {
        std::printf("%s is not installed (scripts/setup bench): skipped\n", qPrintable(program));
        told[program] = true;
    }
    return found;
}

void printRatios(const QString &session, const QStringList &peers)
{
    if (!gRuns.count(session))
        return;
    const double whole = median(gRuns[session].seconds);
    const double less = median(gRuns[session].lessFixedWaits);
    std::printf("\n%s: median %.2f s, %.2f s less fixed waits\n", qPrintable(session), whole, less);
    for (const QString &peer : peers) {
        if (!gRuns.count(peer))
            continue;
        const double theirs = median(gRuns[peer].seconds);
        std::printf("  / %-22s %.2f s: %5.2fx whole, %5.2fx less fixed waits\n", qPrintable(peer), theirs,
                    whole / theirs, less / theirs);
    }
}

using Step = std::function<void()>;

// Runs the steps of one kind starting at another each round, so that neither the product
// nor a peer always runs first (on a cold cache) or after the others (on a warm one).
void inTurn(const std::vector<Step> &steps)
{
    for (size_t i = 0; i < steps.size(); ++i)
        steps[(i + size_t(gRound)) % steps.size()]();
}

void round(int number)
{
    ++gRound;
    const QString n = QString::number(number);
    // A fresh drive and index: the index manager learns the first backup.
    bool changed = false;
    TXSupportFileManager::txFileManager().setDestinationDrive(driveName(), &changed);
    QDir().mkpath(userFolder() + "/" + kComputer);
    IndexManagerTimings indexTimings;
    // No tick during the runs: only full queues are written while the backup runs.
    indexTimings.tickInterval = std::chrono::hours(1);
    indexTimings.writerPause = std::chrono::milliseconds(0);
    indexTimings.index.openWait = std::chrono::milliseconds(0);
    indexTimings.index.mergePause = std::chrono::milliseconds(0);
    BenchMainController mainController;
    TarnixDBManager index(indexTimings);
    index.setMainController(&mainController);
    IndexForwarder forwarder;
    forwarder.index = &index;

    std::vector<Step> backups{
        [&] { record("session backup", sessionBackup(&forwarder)); },
        [] { timePeer("cp -a", [] {
                 runProgram("cp", {"-a", tree(), roundFolder("peers/cp") + "/tree"});
             }); },
        [] {
            timePeer("rsync -a", [] {
                runProgram("rsync", {"-a", tree() + '/', roundFolder("peers/rsync") + "/tree/"});
            });
        }};
    if (have("borg"))
        backups.push_back([] {
            runProgram("borg", {"init", "--encryption=none", roundFolder("peers/borg") + "/repo"});
            timePeer("borg create", [] {
                runProgram("borg", {"create", roundFolder("peers/borg/repo") + "::first", tree()});
            });
        });
    if (have("restic"))
        backups.push_back([] {
            runProgram("restic", {"init", "--repo", roundFolder("peers/restic")});
            timePeer("restic backup", [] {
                runProgram("restic", {"backup", "--repo", roundFolder("peers/restic"), tree()});
            });
        });
    inTurn(backups);

    // The unchanged tree again.
    std::vector<Step> rebackups{[] { record("session re-backup", sessionBackup(nullptr)); },
                                [] {
                                    timePeer("rsync -a no change", [] {
                                        runProgram("rsync", {"-a", tree() + '/', roundFolder("peers/rsync/tree/")});
                                    });
                                }};
    if (have("borg"))
        rebackups.push_back([] {
            timePeer("borg create no change", [] {
                runProgram("borg", {"create", roundFolder("peers/borg/repo") + "::second", tree()});
            });
        });
    if (have("restic"))
        rebackups.push_back([] {
            timePeer("restic backup no change", [] {
                runProgram("restic", {"backup", "--repo", roundFolder("peers/restic"), tree()});
            });
        });
    inTurn(rebackups);

    // The whole tree back into a fresh folder.
    index.updaterTimer();
    index.waitForWriters();
    std::vector<Step> restores{
        [] { record("session restore", sessionRestore()); },
        [] {
            timePeer("cp -a restore", [] {
                runProgram("cp", {"-a", roundFolder("peers/cp/tree"), roundFolder("restored/cp") + "/tree"});
            });
        },
        [] {
            timePeer("rsync -a restore", [] {
                runProgram("rsync", {"-a", roundFolder("peers/rsync/tree/"), roundFolder("restored/rsync") + "/tree/"});
            });
        }};
    if (have("borg"))
        restores.push_back([] {
            timePeer("borg extract", [] {
                runProgram("borg", {"extract", roundFolder("peers/borg/repo") + "::first"},
                           roundFolder("restored/borg"));
            });
        });
    if (have("restic"))
        restores.push_back([] {
            timePeer("restic restore", [] {
                runProgram("restic", {"restore", "latest", "--repo", roundFolder("peers/restic"), "--target",
                                      roundFolder("restored/restic")});
            });
        });
    inTurn(restores);
    // The account check, once the first round's sessions have kept their proofs.
    if (number == 1)
        gAccountCheck = AccountCheckCost(enginePath(), userFolder() + "/" + kComputer,
                                         kUser + "@127.0.0.1::home/" + kComputer + "/none", roundFolder("account"))
                            .measure("password", "key", kAccountCheckStarts);
    const QString check = roundFolder("restored/session") + tree() + "/large0.bin";
    if (QFile(check).size() != kLargeFileBytes) {
        std::fprintf(stderr, "round %s: the session restore lacks %s\n", qPrintable(n), qPrintable(check));
        std::abort();
    }
    std::printf("round %s of %d done\n", qPrintable(n), kRounds);
    std::fflush(stdout);
}

// --- Memory at many files ---

// Backs up the folder once with the index manager running and prints the peak.
void printSessionPeak(const char *name, IndexForwarder &index, const QString &folder)
{
    const bool ownPeak = PeakMemory::resetPeakResident();
    const long before = PeakMemory::statusKiB(ownPeak ? "VmRSS:" : "VmHWM:");
    const SessionTime time = sessionBackup(&index, folder);
    const long peak = PeakMemory::statusKiB("VmHWM:");
    std::printf("%-16s %7.1f s; resident %6.1f MiB before, peak %6.1f MiB (+%.1f MiB), %6.1f MiB at its end%s\n", name,
                time.seconds, before / 1024.0, peak / 1024.0, (peak - before) / 1024.0,
                PeakMemory::statusKiB("VmRSS:") / 1024.0,
                ownPeak ? "" : " (peak of the whole process: the kernel cannot reset it)");
    std::fflush(stdout);
}

void memoryRun(int files)
{
    const QString folder = path("many");
    std::printf("making %d empty files...\n", files);
    std::fflush(stdout);
    for (int i = 0; i < files; ++i) {
        const QString subfolder = QStringLiteral("%1/d%2").arg(folder).arg(i / 1000);
        if (i % 1000 == 0)
            QDir().mkpath(subfolder);
        QFile(QStringLiteral("%1/f%2").arg(subfolder).arg(i)).open(QIODevice::WriteOnly);
    }
    bool changed = false;
    TXSupportFileManager::txFileManager().setDestinationDrive(driveName(), &changed);
    QDir().mkpath(userFolder() + "/" + kComputer);
    BenchMainController mainController;
    // The product's pace, as the client runs it.
    auto index = std::make_unique<TarnixDBManager>();
    index->setMainController(&mainController);
    IndexForwarder forwarder;
    forwarder.index = index.get();
    std::printf("%d files, the index manager at the product's pace:\n", files);
    printSessionPeak("first backup", forwarder, folder);
    printSessionPeak("unchanged again", forwarder, folder);
    // What the index manager still holds is written and merged at its own pace; the run
    // ends when every merge is done, so that their memory is in the peak.
    QElapsedTimer merges;
    merges.start();
    index->updaterTimer();
    index->waitForWriters();
    std::printf("%-16s %7.1f s until the index's last merge was done; peak of the whole run %6.1f MiB, %6.1f MiB "
                "at its end\n",
                "index merges", merges.nsecsElapsed() / 1e9, PeakMemory::statusKiB("VmHWM:") / 1024.0,
                PeakMemory::statusKiB("VmRSS:") / 1024.0);
    MachineLoad::print("at the end");
    index->stopDBOperation();
    scratch().remove();
    std::_Exit(0);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Every file the program writes stays in the scratch folder.
    ScratchRoots::enter(scratch().path(), TX_RESOURCES_PATH);
    qputenv("RESTIC_PASSWORD", "bench");
    qputenv("RESTIC_CACHE_DIR", path("roots/restic-cache").toUtf8());
    qputenv("BORG_BASE_DIR", path("roots/borg").toUtf8());
    qputenv("BORG_UNKNOWN_UNENCRYPTED_REPO_ACCESS_IS_OK", "yes");
    if (!ProgramContext::textTableReadable())
        return 1;
    ProgramContext context;
    TXSupportFileManager::txFileManager().setTarnixUserName(kUser);
    MachineLoad::print("at the start");
    if (const int files = qEnvironmentVariableIntValue("TX_BENCH_MEMORY_FILES"); files > 0)
        memoryRun(files);

    QList<int> sizes;
    for (const QString &argument : app.arguments().mid(1))
        sizes << argument.toInt();
    if (sizes.isEmpty())
        sizes = kDefaultSizes;
    for (const int size : sizes) {
        gSmallFiles = size;
        gRuns.clear();
        std::printf("making the tree: %d small files in %d folders, %d files of %lld MiB...\n", gSmallFiles, kFolders,
                    kLargeFiles, kLargeFileBytes >> 20);
        std::fflush(stdout);
        makeTree();
        for (int number = 1; number <= kRounds; ++number)
            round(number);

        std::printf("\n%d small files: medians of %d rounds (borg: no encryption, its default compression; restic "
                    "always encrypts)\n",
                    gSmallFiles, kRounds);
        printRatios("session backup", {"cp -a", "rsync -a", "borg create", "restic backup"});
        printRatios("session re-backup", {"rsync -a no change", "borg create no change", "restic backup no change"});
        printRatios("session restore", {"cp -a restore", "rsync -a restore", "borg extract", "restic restore"});
        const AccountCheckCost::Medians &check = gAccountCheck;
        std::printf("\naccount check per engine start (medians of %d starts, each less one that carries no account, "
                    "%.1f ms, %.1f ms of processor): %.1f ms (%.1f ms of processor) at a session's first, %.2f ms "
                    "(%.2f ms of processor) at each later one\n",
                    kAccountCheckStarts, check.bare.wallMs, check.bare.cpuMs, check.first.wallMs, check.first.cpuMs,
                    check.later.wallMs, check.later.cpuMs);
        MachineLoad::print("now");
        std::printf("\n");
        std::fflush(stdout);
    }
    std::fflush(stdout);  // before the scratch folder's slow removal
    return 0;
}
