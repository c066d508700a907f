#pragma once

#include "platform/SidecarLock.h"

#include <QString>
#include <QStringList>

#include <optional>

// The locks that prove the runs the status plist names, one for each account and kind of run, beside
// the plist ("<status>.<kind>.<account>.lock"): a client holds the account's "interactive" lock while
// its Backup Now runs, the backup daemon its "schedule" lock while a job of the account runs. The kernel
// drops a lock with its holder, so a name that a killed program left is known as abandoned, and a
// plist set aside forgets no run that still holds its lock. A lock is taken and tried only under the
// status plist's lock, so that a look and a claim never meet.
class RunLocks
{
public:
    static RunLocks backupNows(const QString &status) { return RunLocks(status, QStringLiteral("interactive")); }
    static RunLocks scheduledJobs(const QString &status) { return RunLocks(status, QStringLiteral("schedule")); }

    // The path given to SidecarLock for the account's lock (it adds ".lock"); the account's name is
    // percent-encoded, so that no name leaves the plist's folder.
    QString lockedPath(const QString &userName) const;

    // Taken before a claim names the account, and held until the name is taken away. None when another
    // run holds it (`busy`) or when it cannot be tried (with the reason).
    std::optional<SidecarLock> take(const QString &userName, bool &busy, QString *error = nullptr) const;

    enum class Holder
    {
        Running,  // a run holds it
        Nobody,   // no run holds it
        Unknown,  // it cannot be tried (the reason is given)
    };
    Holder holder(const QString &userName, QString *error = nullptr) const;

    // The accounts whose lock a run holds now, or that cannot be tried (their run may go on), found by the
    // locks beside the status plist whatever the plist lists.
    QStringList holders() const;

private:
    RunLocks(QString status, QString kind)
        : mStatus(std::move(status))
        , mKind(std::move(kind))
    {}
    // A status path missing from the texts must not make a lock in the working folder.
    bool hasPlace(QString *error) const;

    QString mStatus;
    QString mKind;
};
