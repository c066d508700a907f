#pragma once

#include <QString>

// The scheduler's status file (key "SchedulerStatus"): "0" every scheduled job is
// disabled, "1" they run. The monitor's "disable all" item and the client's
// scheduler box write it; the backup daemon and the monitor's status read it.
// Parse rule: only "0" (spaces and line ends aside) disables; a missing file or
// any other text leaves the jobs enabled. Lock: none; one word, replaced whole.
namespace SchedulerStatusFile {

QString path();

bool isDisabled(const QString &text);
bool areAllSchedulesDisabled(const QString &file = path());

// False when the file could not be written.
bool write(bool disabled, const QString &file = path());

}  // namespace SchedulerStatusFile
