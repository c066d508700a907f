/*
 * Builds session-log records and appends them to a day file through SessionDayFile. The
 * operation-end path packs its arguments into a dictionary. sessionLogInformation fills a record
 * from it plus the clock, the user-name source, the machine name, and the shared
 * OnlineLogController's status and start time. appendSessionXmlLogMessage adds ready-made record
 * text to today's file.
 */
#include "desktop/logs/SessionLogXmlFile.h"

#include "common/logging/OnlineLogController.h"
#include "common/logging/SessionDayFile.h"
#include "platform/MachineFacts.h"

SessionLogXmlFile::SessionLogXmlFile(SessionLogsFolder folder, UserNameSource userName, Clock clock)
    : mFolder(std::move(folder))
    , mUserName(std::move(userName))
    , mClock(std::move(clock))
{}

void SessionLogXmlFile::sendSessionLogInformationWithOperation(const QString &operation, int totalFileCount,
                                                               int syncFileCount, const QString &sessionLogFilePath,
                                                               const QString &duration)
{
    QVariantMap information{{kTotalFileCount, QString::number(totalFileCount)},
                            {kSyncFileCount, QString::number(syncFileCount)}};
    // An empty operation is left out too, and the record then gets an empty operation from the
    // missing key.
    if (!operation.isEmpty())
        information.insert(kOpType, operation);
    if (!sessionLogFilePath.isEmpty())
        information.insert(kLogFilePath, sessionLogFilePath);
    if (!duration.isEmpty())
        information.insert(kDuration, duration);
    // Whether the append worked is not passed on.
    sessionLogInformation(information);
}

bool SessionLogXmlFile::sessionLogInformation(const QVariantMap &information)
{
    const OnlineLogController &onlineLog = OnlineLogController::SharedOnlineLogController();
    // Tells a missing key, which leaves the field unset, from one that is present, even with an
    // empty value.
    const auto valueOf = [&information](const QString &key) -> std::optional<QString> {
        if (!information.contains(key))
            return std::nullopt;
        return information.value(key).toString();
    };
    SessionDayFile::Record record;
    record.end = mClock();
    record.userName = mUserName();
    record.computerName = MachineFacts::computerName();
    record.status = onlineLog.operationStatus();
    record.operation = information.value(kOpType).toString();
    record.startTime = onlineLog.operationStartTime();
    record.duration = valueOf(kDuration);
    record.files = valueOf(kTotalFileCount);
    record.filesInSync = valueOf(kSyncFileCount);
    record.logFile = information.value(kLogFilePath).toString();
    // The record goes into the file of the day it names, even when midnight passes meanwhile.
    return SessionDayFile::append(mFolder, record.end.date(), SessionDayFile::recordXml(record));
}

bool SessionLogXmlFile::appendSessionXmlLogMessage(const QString &record)
{
    // Today is the clock's date at the call, not any date inside the record text.
    return SessionDayFile::append(mFolder, mClock().date(), record);
}

QString SessionLogXmlFile::logXmlFilePath() const
{
    // Creates the folder if needed before answering today's path from the clock.
    SessionLogsFolder::ensureFolder(mFolder.logXmlFolder());
    return mFolder.dayFilePath(SessionLogsFolder::dayKey(mClock().date()));
}
