#pragma once

#include <QByteArray>

// The fuzz targets of the stand-ins' readers of files other programs write:
// the backup daemon's schedules and control files, the engine's drive markers,
// lists and control files. Listed by FuzzTargets::all().
namespace StandInTargets {

// A schedules archive (ScheduleArchiveInput) as the daemon reads it
// (ScheduleArchive::load), which job it picks and when each repeats (JobSchedule),
// then rewritten as the daemon claims a job (ScheduleArchive::update).
void daemonSchedules(const QByteArray &bytes);
// The same bytes in every control file the daemon and the monitor read: the
// scheduler's state and status, the status plist, the throttle and pause
// files and the cut-off settings; one scan of the daemon (BackupDaemon::tick,
// with no schedules, so that no job starts) and the monitor's readers of them.
void daemonControl(const QByteArray &bytes);
// The same bytes in the files the daemon reads while a job runs, every scan: the
// scheduler's state (a stop or cut-off request) and the user's pause and
// throttle files (SchedulerPauseFiles::holdsTheJob); then the monitor's Pause
// and Resume of that job through the same files. The job itself is not run:
// its engine would be a process for every input, and its reads of the engine's
// output have targets of their own (engine_line, engine_output).
void daemonRunning(const QByteArray &bytes);
// The bytes as an item marker and a folder marker on the drive (Markers).
void engineMarkers(const QByteArray &bytes);
// The bytes as a dead run's claim journal in the staging folder (ClaimJournal),
// its claims listed and then settled.
void claimJournal(const QByteArray &bytes);
// The bytes as the list named by "--files-from=" (ListFile), each line decoded.
void engineLists(const QByteArray &bytes);
// The first half of the bytes as the engine's cancel file, the rest as its
// bandwidth file (ControlFiles), as a running backup asks between its files.
// A pause holds the asking thread until a cancel arrives: the client's cancel
// (written once the question was asked) ends it.
void engineControl(const QByteArray &bytes);

}  // namespace StandInTargets
