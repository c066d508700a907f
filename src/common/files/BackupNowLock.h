#pragma once

#include "platform/SidecarLock.h"

#include <QString>
#include <QStringList>

#include <optional>

// The lock a client holds while its Backup Now of an account runs, beside the status plist, one
// for each account ("<status>.interactive.<account>.lock"): the proof that the client whose claim
// named the account in the "Interactive" entry lives. The kernel drops it with the client, so a
// name that a killed client left is known as abandoned, whatever other clients run. It is taken
// and tried only under the status plist's lock, so that a look and a claim never meet.
namespace BackupNowLock {

// The path given to SidecarLock for the account's lock beside the status plist at `status` (it adds
// ".lock"); the account's name is percent-encoded, so that no name leaves the plist's folder.
QString lockedPath(const QString &status, const QString &userName);

// Taken by the client under the status plist's lock, before its claim names the account, and held
// until it has taken the name away. None when another client holds it (`busy`: its Backup Now of the
// account runs) or when it cannot be tried (with the reason).
std::optional<SidecarLock> take(const QString &status, const QString &userName, bool &busy, QString *error = nullptr);

enum class Holder
{
    Client,   // a client holds it: its Backup Now runs
    Nobody,   // no client holds it
    Unknown,  // it cannot be tried (the reason is given)
};
// Who holds the account's lock now; called under the status plist's lock only.
Holder holder(const QString &status, const QString &userName, QString *error = nullptr);

// The accounts whose lock a client holds now, or that cannot be tried (their Backup Now may run), found
// by the locks beside the status plist whatever the plist lists; called under the status plist's lock only.
QStringList holders(const QString &status);

}  // namespace BackupNowLock
