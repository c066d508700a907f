#pragma once

#include <QString>

#include <optional>

// The scheduler's state file (key "SchedulerState"): the monitor's requests to the
// backup daemon, one word.
// - "2" run the pending one-off jobs now: the monitor's Backup now, Run now and the
//   edit sheet's update, each only over no request (Backup now also over a missing file);
// - "3" stop the running job (the stop confirmations), "5" its cut-off time has come
//   (the status refresh): written while a job runs, whatever the file holds;
// - "0" nothing pending: the daemon writes it once it took a "2", "3" or "5", and the
//   monitor's delete after a saved deletion.
// Parse rule, for every reader: the word with spaces and line ends aside; a missing or
// unreadable file is none. Lock: none. Each writer writes only after reading the word it
// replaces, and a write replaces the file whole (temporary file, then rename), so a
// reader in the other program sees the old word or the new one, never a part of one.
// There is no damaged content: any other word asks nothing, of the daemon and of the
// monitor alike (request() is the one reading both use).
namespace SchedulerStateFile {

inline const QString kIdle = QStringLiteral("0");
inline const QString kImmediate = QStringLiteral("2");
inline const QString kStop = QStringLiteral("3");
inline const QString kCutOff = QStringLiteral("5");

QString path();

enum class Request
{
    None,       // "0", any other word, a missing or unreadable file
    Immediate,  // "2"
    Stop,       // "3"
    CutOff      // "5"
};

// What the file asks, by the one rule every reader uses.
Request request(const QString &file = path());
Request requestOf(const std::optional<QString> &word);

// The word the file holds; none when it is missing or cannot be read.
std::optional<QString> read(const QString &file = path());
// False, also traced, when the file could not be written.
bool write(const QString &word, const QString &file = path());
// The monitor's Backup now with no schedule at all starts from no file.
void remove(const QString &file = path());

}  // namespace SchedulerStateFile
