#pragma once

#include "common/logging/SessionLogsFolder.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The only door to the day files of session-log records ("LOGXML/MM-dd-yyyy.xml" in the
// session-log folder), which the log viewers list. Writers: the client (a record for each
// backup, restore, delete, rename and archive clean-up that ends, SessionLogXmlFile), the
// backup daemon (one for each scheduled backup), whoever finds a backup dead (its "Interrupted"
// record, InterruptedRunLog) and the log viewer's delete (the day written again without the record).
//
// Lock: every change is a read-modify-write under the exclusive sidecar lock of the LOGXML
// folder ("LOGXML/.lock"), a file of its own because a change replaces the day file.
// Write: the whole new day goes to a temporary file that then replaces the day file, so a
// program killed at any moment leaves the day as it was or with the record, never cut.
// Damage rule: a record goes where the closing "</records>" was, or after the last whole
// record of a file left without one; a file with neither near its end is set aside
// ("<name>.xml.unreadable") and the day starts a new file, so it is never made worse nor lost.
// Values are escaped, so any name or path reads back as written.
namespace SessionDayFile {

// One operation that ended.
struct Record
{
    QDateTime end;
    QString userName;
    QString computerName;
    QString status;     // "Success", "Failure", "Cancelled"
    QString operation;  // "Backup", "Scheduled Backup", "Restore", ...
    QString startTime;  // "MM/dd/yyyy hh:mm:ss a"
    std::optional<QString> duration;
    std::optional<QString> files;        // files considered
    std::optional<QString> filesInSync;  // files already present
    QString logFile;                     // the session log; "" for none
};

// The record as the day file keeps it, ending in the closing tag of the file.
QString recordXml(const Record &record);

// The operation number of an operation name ("Backup" "1" ... "Periodic Cleanup" "10"); null for another name.
QString operationType(const QString &operation);

// Adds a record (ending in "</records>") to the file of the day; false, with the reason
// (also traced), when it could not be written.
bool append(const SessionLogsFolder &folder, const QDate &day, const QString &record, QString *error = nullptr);

// The day's file written again under the lock: change gets its contents and answers the
// new ones, empty to remove the file, none to leave it as it is.
using Change = std::function<std::optional<QByteArray>(const QByteArray &contents)>;
bool rewrite(const SessionLogsFolder &folder, const QString &dayKey, const Change &change, QString *error = nullptr);

// The runs found dead that no window has told yet ("LOGXML/interrupted.untold", which the viewer does not
// list): a line for each, of the account and the text to tell, percent-encoded, changed under the folder's
// lock as the day files are. Adds one; false, with the reason, when it could not be written.
bool addUntold(const SessionLogsFolder &folder, const QString &account, const QString &text, QString *error = nullptr);
// The texts of the account's untold runs, oldest first, taken out of the file (told once); none when the file
// cannot be read or rewritten (told at a later look).
QStringList takeUntold(const SessionLogsFolder &folder, const QString &account, QString *error = nullptr);

}  // namespace SessionDayFile
