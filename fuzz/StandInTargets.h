#pragma once

#include <QByteArray>

// The fuzz targets of the stand-ins' readers of files other programs write:
// the backup daemon's schedules and control files, the engine's drive markers
// and lists. Listed by FuzzTargets::all().
namespace StandInTargets {

// A schedules archive (ScheduleArchiveInput) as the daemon reads it
// (JobArchive::read), which job it picks and when each repeats (JobSchedule),
// then rewritten as the daemon claims a job (JobArchive::update).
void daemonSchedules(const QByteArray &bytes);
// The same bytes in every control file the daemon and the monitor read: the
// scheduler's state and status, the status plist, the throttle and pause
// files and the cut-off settings; one scan of the daemon (BackupDaemon::tick,
// with no schedules, so that no job starts) and the monitor's readers of them.
void daemonControl(const QByteArray &bytes);
// The bytes as an item marker and a folder marker on the drive (Markers).
void engineMarkers(const QByteArray &bytes);
// The bytes as the list named by "--files-from=" (ListFile), each line decoded.
void engineLists(const QByteArray &bytes);

}  // namespace StandInTargets
