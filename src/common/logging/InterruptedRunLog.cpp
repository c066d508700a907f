/*
 * Records a run found dead as an "Interrupted" entry in the day's session log file, and queues a
 * notice for the account's next window. takeUntold hands back the queued notices and logs, rather
 * than returns, any error. Both steps use the session logs folder taken from the application
 * files.
 */
#include "common/logging/InterruptedRunLog.h"

#include "common/logging/SessionDayFile.h"
#include "common/logging/SessionLogsFolder.h"
#include "platform/DateFormat.h"
#include "platform/MachineFacts.h"

#include <QtDebug>

namespace InterruptedRunLog {

namespace {

// The session-log time form of the Log page's records.
QString sessionLogTime(const QDateTime &time)
{
    return DateFormat::format(time, QStringLiteral("LL/dd/yyyy hh:mm:ss a"));
}

QString untoldText(Run run, const QString &startTime)
{
    // With no known start, the parenthesis is left out: "Your last Backup Now did not finish:
    // ...".
    const QString when = startTime.isEmpty() ? QString() : QStringLiteral(" (started %1)").arg(startTime);
    return run == Run::BackupNow
               ? QStringLiteral("Your last Backup Now%1 did not finish: its window ended during it. Files it had not "
                                "stored yet are not backed up: start Backup Now again.")
                     .arg(when)
               : QStringLiteral("Your last scheduled backup%1 did not finish: the backup scheduler ended during it. "
                                "It runs again when the scheduler next starts.")
                     .arg(when);
}

}  // namespace

bool write(const QString &account, Run run, const QDateTime &began, const QString &logFile, QString *error)
{
    SessionDayFile::Record record;
    // The end is the moment of writing, which is when the run was found dead; the day file is
    // chosen by this date.
    record.end = QDateTime::currentDateTime();
    record.userName = account;
    record.computerName = MachineFacts::computerName();
    record.status = kStatus;
    record.operation = run == Run::BackupNow ? QStringLiteral("Backup") : QStringLiteral("Scheduled Backup");
    // An invalid start leaves startTime empty, which also drops the "(started ...)" part of the
    // notice.
    if (began.isValid())
        record.startTime = sessionLogTime(began);
    record.logFile = logFile;
    const SessionLogsFolder folder = SessionLogsFolder::fromApplicationFiles();
    // The notice is added only after the record is appended, so a failed append leaves no notice
    // without a record; error holds the first failure.
    return SessionDayFile::append(folder, record.end.date(), SessionDayFile::recordXml(record), error) &&
           SessionDayFile::addUntold(folder, account, untoldText(run, record.startTime), error);
}

QStringList takeUntold(const QString &account)
{
    QString error;
    const QStringList texts = SessionDayFile::takeUntold(SessionLogsFolder::fromApplicationFiles(), account, &error);
    // Failure is only logged, and whatever texts came back are still returned.
    if (!error.isEmpty())
        qWarning().noquote() << "the interrupted backups of" << account << "are told at a later look:" << error;
    return texts;
}

}  // namespace InterruptedRunLog
