#pragma once

#include <QByteArray>

// The fuzz targets of what the tray program reads from other programs and
// from the schedules archive, listed by FuzzTargets::all().
namespace MonitorTargets {

// A message body as the messaging module decodes it, handled by the monitor's
// controller (TarnixMonitorController::handleIPCMessage).
void monitorMessage(const QByteArray &bytes);
// A schedules archive (ScheduleArchiveInput) as the monitor's store reads it
// (TarnixSchedulerController), with the rules and texts of the schedule list,
// the editor, the menu and the tool tip over its records, then written back.
void monitorSchedules(const QByteArray &bytes);
// The version service's reply (VersionCheck).
void versionReply(const QByteArray &bytes);

}  // namespace MonitorTargets
