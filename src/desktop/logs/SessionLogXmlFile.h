#pragma once

#include "common/logging/SessionLogsFolder.h"
#include "common/messaging/DesktopNotificationKeys.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <functional>

// The day file of session-log records, "LOGXML/MM-dd-yyyy.xml" in the session-log
// folder: one record for every backup, restore, delete, rename and archive
// cleanup that ends, oldest first, which the log viewer lists. TXMainController
// keeps one and forwards its members of the same names to it.
//
// The records are written through SessionDayFile, which keeps the file's lock, its
// damage rule and a write that a kill cannot cut.
class SessionLogXmlFile
{
public:
    using Clock = std::function<QDateTime()>;
    using UserNameSource = std::function<QString()>;

    // Keys of the dictionary that sessionLogInformation takes.
    static inline const QString kOpType = QStringLiteral("opType");
    static inline const QString kTotalFileCount = QStringLiteral("TotalFileCount");
    // The same word as the daemon's notification after a backup.
    static inline const QString &kSyncFileCount = DesktopNotificationKeys::kSyncFileCount;
    static inline const QString kLogFilePath = QStringLiteral("logFilePath");
    static inline const QString kDuration = QStringLiteral("duration");

    // userName answers the account's user name when a record is written.
    SessionLogXmlFile(
        SessionLogsFolder folder, UserNameSource userName, Clock clock = [] { return QDateTime::currentDateTime(); });

    // One record for an operation that ended: both counts are always written;
    // an empty path or duration is left out.
    void sendSessionLogInformationWithOperation(const QString &operation, int totalFileCount, int syncFileCount,
                                                const QString &sessionLogFilePath, const QString &duration);
    // Builds the record from a dictionary with the keys above and appends it.
    bool sessionLogInformation(const QVariantMap &information);
    // Adds a record (ending in "</records>") to today's file; false when nothing could be written.
    bool appendSessionXmlLogMessage(const QString &record);
    // Today's file; its folder is made when missing.
    QString logXmlFilePath() const;

private:
    SessionLogsFolder mFolder;
    UserNameSource mUserName;
    Clock mClock;
};
