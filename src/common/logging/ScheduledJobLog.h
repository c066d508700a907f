#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The session log of a job of the backup daemon: "Backup MM-dd-yyyy-HH-mm-ss" in the session logs folder,
// named by the job's start, its first line naming the job's account. A job killed with its daemon told no
// end of its own: its log is where its start, and its detail, are found.
namespace ScheduledJobLog {

// The log of a job that starts now.
QString newPath(const QString &folder, const QDateTime &start);
// The first line of the account's job log, with its start as the Log page writes times.
QString firstLine(const QString &account, const QString &startStamp);

struct Run
{
    QDateTime began;
    QString path;
};
// The account's newest job log in the folder (the user's own file); none when there is none.
std::optional<Run> newestOf(const QString &folder, const QString &account);

}  // namespace ScheduledJobLog
