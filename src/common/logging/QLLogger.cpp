/*
 * Formats log lines and writes them through LogFile to files whose paths come from
 * localized-string keys, and names session log files after an operation code and the current time.
 * Typed lines join a type word, the current time in kLogDatePattern and the message. Trace lines
 * drop the type word and the final newline. Session file names get a numeric suffix until no file
 * of that name and extension stands in the folder, and the user-name helpers answer an empty
 * string when there is no current delegate.
 */
#include "common/logging/QLLogger.h"

#include "common/delegate/QLApplicationDelegate.h"
#include "common/logging/LogFile.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "platform/DateFormat.h"
#include "platform/PathStandardizer.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

const QString kLogDatePattern = QStringLiteral("EEE LLL d yyyy h:m:s a");
const QString kSessionNameDatePattern = QStringLiteral("LL-d-yyyy-H-m-s");

}  // namespace

QString QLLogger::logDate() { return logDate(QDateTime::currentDateTime()); }

QString QLLogger::logDate(const QDateTime &when) { return DateFormat::format(when, kLogDatePattern); }

QString QLLogger::typeWord(int type)
{
    static const QString words[] = {QStringLiteral("Information"), QStringLiteral("Success"), QStringLiteral("Error"),
                                    QStringLiteral("Warning")};
    // Only types 0 to 3 have a word; any other type gives an empty word, so its line then starts
    // with " : ".
    return type >= 0 && type <= 3 ? words[type] : QString();
}

QString QLLogger::typedLine(int type, const QString &message)
{
    return typeWord(type) + " : " + logDate() + " : " + message + " \n";
}

void QLLogger::logMsg(const QString &message, int type, const QString &file)
{
    LogFile::writeToFile(file, typedLine(type, message));
}

void QLLogger::logQuellonSession(const QString &message)
{
    // A null message is dropped; an empty but non-null one is still written as a line.
    if (message.isNull())
        return;
    logMsg(message, Information, QLLocalizedString(QStringLiteral("InteractiveSessionLog")));
}

void QLLogger::logMonitorTrace(const QString &message)
{
    if (message.isNull())
        return;
    // Unlike a typed line, a trace line has no type word and ends in a space, not a newline.
    LogFile::writeToFile(QLLocalizedString(QStringLiteral("MonitorTraceFilePath")), logDate() + " : " + message + " ");
}

void QLLogger::logInteractiveTrace(const QString &message)
{
    if (message.isNull())
        return;
    LogFile::writeToFile(PathStandardizer::standardizePath(QLLocalizedString(FileKeys::kInteractiveTraceFilePath)),
                         logDate() + " : " + message + " ");
}

QString QLLogger::constructSessionFileNameforOperarion(int operationCode)
{
    // Index 0 has no stem, so codes run from 1 to 12; codes 3 and 9 both give "Rename".
    static const char *const stems[] = {
        nullptr,
        "Backup",
        "Restore",
        "Rename",
        "Delete",
        "Automatic_Sync",
        "VersionRestore",
        "Put_Back",
        "Empty_Trash",
        "Rename",
        "Delete_Forever",
        "Continuous_Backup",
        "Create_Directory",
    };
    if (operationCode < 1 || operationCode > 12)
        return QStringLiteral("");
    return QLatin1String(stems[operationCode]) +
           DateFormat::format(QDateTime::currentDateTime(), kSessionNameDatePattern);
}

QString QLLogger::uniqueSessionFileName(int operationCode, const QString &folder, const QString &extension)
{
    const QString name = constructSessionFileNameforOperarion(operationCode);
    if (name.isEmpty())
        return name;
    QString candidate = name;
    // Example: when folder/<name><extension> exists, <name>-2 is tried, then <name>-3, until none
    // stands; an empty name has already returned before any check.
    for (int suffix = 2; QFileInfo::exists(folder + '/' + candidate + extension); ++suffix)
        candidate = name + '-' + QString::number(suffix);
    return candidate;
}

QString QLLogger::getUTT8StringFromFile(const QString &path) { return LogFile::readFileTail(path, kLogTailCharacters); }

QString QLLogger::mappedUserName()
{
    const QLApplicationDelegate *delegate = QLApplicationDelegate::current();
    return delegate ? delegate->currentquellonUserName().value_or(QString()) : QString();
}

QString QLLogger::actualUserName()
{
    const QLApplicationDelegate *delegate = QLApplicationDelegate::current();
    return delegate ? delegate->currenttarnixUserName().value_or(QString()) : QString();
}
