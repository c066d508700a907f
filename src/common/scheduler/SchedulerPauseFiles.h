#pragma once

#include <QString>

#include <optional>

// The monitor's Pause and Resume of a running scheduled job, and what the backup
// daemon makes of them. Beside the user's throttle file ("BandwidthThrottleFilePath",
// or "BandwidthThrottleFilePathForRuvo" for a storage-server account):
// - pause.txt: "1" paused, "0" resumed;
// - the throttle file: "-1" while paused, else the bandwidth limit; TXThrottleB.txt a copy;
// - TXThrottleKept.txt: the limit a pause replaced, so that a resume after a restart puts it back.
// The monitor writes them all; the daemon and the monitor's menu read them.
// Lock: none; each file holds one word, has one writer and is replaced whole.
// A file that cannot be read counts as not paused.
namespace SchedulerPauseFiles {

struct Files
{
    QString throttle;
    QString secondThrottle;
    QString pause;
    QString kept;
};

// The files of the user, for the account's kind.
Files forUser(const QString &userName);

// "1" to pause.txt and "-1" to both throttle files; the limit it replaced (also
// kept on disk), none when there was none or the job was paused already.
std::optional<QString> pause(const Files &files);
// "0" to pause.txt and the limit back to both throttle files: the one given, else the one
// kept on disk; both throttle files removed when there is none (no limit).
void resume(const Files &files, const std::optional<QString> &replaced);

// pause.txt reads "1": the monitor's menu offers Resume.
bool isPauseRequested(const Files &files);
// The daemon holds the running job: pause.txt reads "1", or the throttle file "-1".
bool holdsTheJob(const Files &files);

}  // namespace SchedulerPauseFiles
