#pragma once

#include <QString>

// The period the session-log viewers show (LogViewRules::Period), kept for their next
// start under "logsFrom" in the client preference file (key "ClientPreferencePath").
// Both programs' viewers write it when they hear a period chosen in either (so two
// processes write it at once) and read it when they show their list. The file's rule is
// LockedPlistFile's: reading never writes; a write is a read-modify-write under the
// sidecar lock that keeps the file's other entries and mode; a damaged file is left byte
// for byte and the write refused with the reason (also traced).
namespace LogPeriodStore {

QString path();

// The stored period; last week when none is stored, the stored one is no period of the
// menu, or the file is damaged.
int read(const QString &file = path());
// False, with the reason, when the period was not kept.
bool write(int period, QString *error = nullptr, const QString &file = path());

}  // namespace LogPeriodStore
