#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// A backup run that died told no end of its own: a window's Backup Now killed with its window, a
// scheduled job killed with its daemon. Whoever finds it dead (the ledger of the index's writers,
// once for each dead run) writes its record on the Log page as "Interrupted", so that the list of
// runs holds every run, and keeps it to be told once by the account's next window.
namespace InterruptedRunLog {

inline const QString kStatus = QStringLiteral("Interrupted");

enum class Run
{
    BackupNow,     // a window's, ended with its window
    ScheduledJob,  // the daemon's, ended with its daemon
};

// The record of the account's run that began at `began` (invalid when unknown), with its session log
// as its detail ("" for none), ended by the moment it was found dead. False, with the reason, when it
// could not be written.
bool write(const QString &account, Run run, const QDateTime &began, const QString &logFile, QString *error = nullptr);

// What the account's window tells of its runs found dead since a window last told them, each once.
QStringList takeUntold(const QString &account);

}  // namespace InterruptedRunLog
