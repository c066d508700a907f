#pragma once

#include <QString>

// The keys of the text table that name a file or folder, or the program itself,
// and that more than one program, layer or stand-in looks up. Each is written
// here once; the numbered application files of TXSupportFileManager take their
// keys from ApplicationFile. A per-user key is filled through UserFiles::path.
//
// Who owns, writes and reads each file that more than one program or module opens,
// with its lock and damage rule, is declared once, in common/files/SharedFileTable.
namespace FileKeys {

// The program's name; it also picks the brand.
inline const QString kApplicationName = QStringLiteral("ApplicationName");
inline const QString kMonitorExecPath = QStringLiteral("MonitorExecPath");
inline const QString kMonitorLaunchFilePath = QStringLiteral("MonitorLaunchFilePath");

// The engine's executable: a storage-server account's, any other account's, and sync mode's.
inline const QString kExecuterPathRuvo = QStringLiteral("ExecuterPathRuvo");
inline const QString kExecuterPath = QStringLiteral("ExecuterPath");
inline const QString kSyncExecuterPathRuvo = QStringLiteral("SyncExecuterPathRuvo");

// The key of the engine that runs an operation of the mode for the account's kind.
inline QString executorKey(bool backupMode, bool isRuvoUser)
{
    if (!backupMode)
        return kSyncExecuterPathRuvo;
    return isRuvoUser ? kExecuterPathRuvo : kExecuterPath;
}

// Machine-wide files.
inline const QString kMonitorPreferencePath = QStringLiteral("MonitorPreferencePath");
inline const QString kSchedulerSettingsFile = QStringLiteral("SchedulerSettingsFile");
inline const QString kSchedulerState = QStringLiteral("SchedulerState");
inline const QString kSchedulerStatus = QStringLiteral("SchedulerStatus");
inline const QString kClientPreferencePath = QStringLiteral("ClientPreferencePath");
inline const QString kSessionLogsFolderPath = QStringLiteral("SessionLogsFolderPath");
inline const QString kInteractiveTraceFilePath = QStringLiteral("InteractiveTraceFilePath");
inline const QString kDaemonTraceFilePath = QStringLiteral("DaemonTraceFilePath");
inline const QString kLastUserLoginDetailsFilePath = QStringLiteral("LastUserLoginDetailsFilePath");

// Per-user files: the template takes the user name.
inline const QString kLoginDetailsFilePath = QStringLiteral("LoginDetailsFilePath");
inline const QString kDefaultKeyPath = QStringLiteral("DefaultKeyPath");
inline const QString kUserDetailsPath = QStringLiteral("UserDetailsPath");
inline const QString kSyncDetailsFilePath = QStringLiteral("SyncDetailsFilePath");
inline const QString kRuvoUserDetails = QStringLiteral("RuvoUserDetails");
inline const QString kPlanFilePath = QStringLiteral("PlanFilePath");
inline const QString kBackupModePath = QStringLiteral("BackupModePath");
inline const QString kDestinationDrivePath = QStringLiteral("DestinationDrivePath");
inline const QString kDisconnectMarkerPath = QStringLiteral("DisconnectMarkerPath");

}  // namespace FileKeys
