#include "fuzz/StandInTargets.h"

#include "common/files/ApplicationStatusFile.h"
#include "common/files/TXSupportFileManager.h"
#include "common/login/UserFiles.h"
#include "common/scheduler/SchedulerPauseFiles.h"
#include "common/scheduler/SchedulerStateFile.h"
#include "common/schedules/ScheduleArchive.h"
#include "common/schedules/ScheduleDateRules.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "daemon/BackupDaemon.h"
#include "daemon/JobSchedule.h"
#include "fuzz/FuzzSandbox.h"
#include "fuzz/ScheduleArchiveInput.h"
#include "monitor/control/ScheduledJobControl.h"
#include "monitor/schedules/TarnixSchedulerController.h"
#include "platform/UniqueFd.h"
#include "txruvo/drive/ClaimJournal.h"
#include "txruvo/drive/DriveLayout.h"
#include "txruvo/drive/Markers.h"
#include "txruvo/lines/ListFile.h"
#include "txruvo/run/ControlFiles.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>

#include <thread>

namespace StandInTargets {
namespace {

const QDateTime kNow(QDate(2026, 3, 29), QTime(2, 30));  // a daylight-saving change in much of the world

// Asks for the next run from kNow, and again from the job's own time when that time is valid.
void readJob(const TarnixScheduleItem &job)
{
    ScheduleDateRules::nextRunAfter(job, kNow);
    if (const QDateTime time = job.scheduleTime(); time.isValid())
        ScheduleDateRules::nextRunAfter(job, time);
}

// The daemon's scans: an immediate request, a rerun after a kill, and timed jobs only.
QList<JobSchedule::Scan> scans(const QList<TarnixScheduleItem> &jobs)
{
    // The first scan only asks for an immediate run.
    JobSchedule::Scan immediate;
    immediate.now = kNow;
    immediate.immediateRequested = true;
    // The second scan marks every job's identifier for rerun and watches from one day before kNow.
    JobSchedule::Scan rerun;
    rerun.now = kNow;
    rerun.watchingSince = kNow.addDays(-1);
    for (const TarnixScheduleItem &job : jobs)
        rerun.rerun.insert(job.scheduleIdentifier());
    // The third scan watches only the last 60 seconds and marks the fuzz user as busy.
    JobSchedule::Scan timed;
    timed.now = kNow;
    timed.watchingSince = kNow.addSecs(-60);
    timed.busyUsers = {FuzzSandbox::kUserName};
    return {immediate, rerun, timed};
}

// The daemon of the whole run; it scans only when asked (tick), never by its timer.
BackupDaemon &daemon()
{
    // Static, so it is built on the first call; its clock returns kNow, so every tick sees the
    // same time.
    static BackupDaemon daemon(
        {}, [] { return kNow; }, nullptr);
    return daemon;
}

// Names a file in another file's folder, for example beside("/a/b/t.txt", "pause.txt") gives
// "/a/b/pause.txt".
QString beside(const QString &file, const QString &name) { return QFileInfo(file).absolutePath() + '/' + name; }

}  // namespace

void daemonSchedules(const QByteArray &bytes)
{
    FuzzSandbox::instance();
    // Writes the archive at the daemon's own path, so load and update read the same file.
    if (!ScheduleArchiveInput::write(bytes, ScheduleArchive::path()))
        return;
    QString error;
    const auto contents = ScheduleArchive::load(ScheduleArchive::path(), &error);
    // An archive that fails to load ends the input, with its error dropped.
    if (!contents)
        return;
    const QList<TarnixScheduleItem> &jobs = contents->records;
    for (const TarnixScheduleItem &job : jobs)
        readJob(job);
    ScheduleDateRules::nextScheduledItem(jobs, kNow);
    // Picks the next job once for each of the three scans.
    for (const JobSchedule::Scan &scan : scans(jobs))
        JobSchedule::pickNext(jobs, scan);
    // The claim of a job as the daemon writes it: an identity, In progress, the next run.
    ScheduleArchive::update(
        ScheduleArchive::path(),
        [](ScheduleArchive::Contents &claimed) {
            // Every record is claimed at once: an identifier is ensured, the status is set, and
            // the next run is advanced from kNow.
            for (TarnixScheduleItem &job : claimed.records) {
                job.ensureIdentifier();
                job.setStatus(TarnixScheduleItem::InProgress);
                ScheduleDateRules::advance(job, kNow);
            }
            return true;
        },
        &error);
}

void daemonControl(const QByteArray &bytes)
{
    FuzzSandbox::instance();
    const QString &user = FuzzSandbox::kUserName;
    // The throttle file's path is found by its key for the fuzz user; the pause file is placed in
    // the same folder.
    const QString throttle = UserFiles::path(QStringLiteral("BandwidthThrottleFilePath"), user);
    const ScheduledJobControl::Paths monitorFiles = ScheduledJobControl::Paths::fromTexts();
    // The same bytes go into six files; the first write that fails ends the input.
    for (const QString &file :
         {QLLocalizedString(FileKeys::kSchedulerState), QLLocalizedString(FileKeys::kSchedulerStatus),
          TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::ApplicationStatusPath),
          throttle, beside(throttle, QStringLiteral("pause.txt")), monitorFiles.schedulerPreferences}) {
        if (!FuzzSandbox::put(file, bytes))
            return;
    }
    QFile::remove(ScheduleArchive::path());  // no job may start
    // One scan, with no archive present.
    daemon().tick();

    TarnixSchedulerController store;
    ScheduledJobControl control(store, nullptr, monitorFiles);
    control.isPaused();
    control.areAllSchedulesDisabled();
    control.isBackupInProgress();
    control.shouldExecuteBackup();
    // The cut-off is triggered at kNow, after the readers above have parsed the same files.
    control.triggerCutOffBackup(kNow);
    store.schedulerState();
    ApplicationStatusFile::read();
}

void daemonRunning(const QByteArray &bytes)
{
    FuzzSandbox::instance();
    const SchedulerPauseFiles::Files files = SchedulerPauseFiles::forUser(FuzzSandbox::kUserName);
    // A file name that forUser leaves empty is skipped rather than written.
    for (const QString &file :
         {SchedulerStateFile::path(), files.throttle, files.secondThrottle, files.pause, files.kept})
        if (!file.isEmpty() && !FuzzSandbox::put(file, bytes))
            return;
    SchedulerStateFile::read();
    SchedulerPauseFiles::holdsTheJob(files);
    SchedulerPauseFiles::isPauseRequested(files);
    // Pause runs first, and its result is handed to resume.
    SchedulerPauseFiles::resume(files, SchedulerPauseFiles::pause(files));
}

void engineMarkers(const QByteArray &bytes)
{
    const QString folder = FuzzSandbox::instance().root() + QStringLiteral("/volumes/Drive/stored");
    const QString item = folder + QStringLiteral("/item");
    // The bytes go to both the item's marker, next to the item, and the folder's marker, inside
    // the folder.
    if (!FuzzSandbox::put(item + QLatin1String(DriveLayout::kMarkerSuffix), bytes) ||
        !FuzzSandbox::put(folder + '/' + QLatin1String(DriveLayout::kFolderMarkerName), bytes))
        return;
    // The encoded name is decoded only when the item marker parses.
    if (const auto record = Markers::readItem(item + QLatin1String(DriveLayout::kMarkerSuffix)))
        Markers::decodeName(record->encName);
    Markers::readFolderId(folder);
    Markers::readFolderAttributes(folder);
    // A folder a later backup finds: its identifier kept, its attributes compared and rewritten.
    Markers::ensureFolderId(
        folder, [&] { return folder + QStringLiteral("/.draft"); }, Markers::FolderAttributes{0755, {1, 2}});
}

void claimJournal(const QByteArray &bytes)
{
    const QString dataRoot =
        FuzzSandbox::instance().root() + QStringLiteral("/volumes/Drive/TarnixVidezud/fuzz/Office");
    const QString staging = dataRoot + QStringLiteral("/.staging");
    const QString journal = QStringLiteral("run") + QLatin1String(ClaimJournal::kSuffix);
    // A claim that still stands as it was made, for a journal line that names it.
    if (!FuzzSandbox::put(staging + u'/' + journal, bytes) || !FuzzSandbox::put(dataRoot + QStringLiteral("/a/b"), {}))
        return;
    // A path-only directory descriptor of the staging folder, through which both journal calls
    // work.
    const UniqueFd stagingFd(::open(QFile::encodeName(staging).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    ClaimJournal::unnamedClaims(stagingFd.get(), journal, dataRoot);
    // Settling is handed a part-file path inside the staging folder.
    ClaimJournal::settle(stagingFd.get(), journal, dataRoot,
                         [&] { return staging + QStringLiteral("/settling.part"); });
}

void engineLists(const QByteArray &bytes)
{
    const QString path = FuzzSandbox::instance().root() + QStringLiteral("/runtime/list.txt");
    if (!FuzzSandbox::put(path, bytes))
        return;
    QString error;
    if (const auto list = ListFile::read(path, &error)) {
        for (const ListEntry &entry : list->entries()) {
            entry.text();
            entry.isValidUtf8();
        }
    }
}

void engineControl(const QByteArray &bytes)
{
    const QString folder = FuzzSandbox::instance().root() + QStringLiteral("/home/Operation");
    const QString cancel = folder + QStringLiteral("/Cancel.txt");
    const QString throttle = folder + QStringLiteral("/Throttle.txt");
    // An odd size gives the extra byte to the throttle file: 5 bytes become 2 for cancel and 3 for
    // throttle.
    const qsizetype half = bytes.size() / 2;
    if (!FuzzSandbox::put(cancel, bytes.left(half)) || !FuzzSandbox::put(throttle, bytes.mid(half)))
        return;
    EngineTimings timings;
    // Zero and one millisecond polls keep the asking thread's loops quick.
    timings.controlPoll = std::chrono::milliseconds(0);
    timings.pausedPoll = std::chrono::milliseconds(1);
    ControlFiles control(cancel, throttle, timings);
    std::thread asking([&control] { control.cancelRequested(); });
    // Overwrites the cancel file while the other thread may be asking.
    FuzzSandbox::put(cancel, QByteArrayLiteral("3"));
    // The join waits until the asking thread's question returns.
    asking.join();
    // Asks again after the cancel file has been rewritten.
    control.cancelRequested();
}

}  // namespace StandInTargets
