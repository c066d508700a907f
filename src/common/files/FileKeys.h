#pragma once

#include <QString>

// The keys of the text table that name a file or folder, or the program itself,
// and that more than one program, layer or stand-in looks up. Each is written
// here once; the numbered application files of TXSupportFileManager take their
// keys from ApplicationFile. A per-user key is filled through UserFiles::path.
namespace FileKeys {

// The program's name; it also picks the brand.
inline const QString kApplicationName = QStringLiteral("ApplicationName");
inline const QString kMonitorExecPath = QStringLiteral("MonitorExecPath");

// Machine-wide files.
inline const QString kMonitorPreferencePath = QStringLiteral("MonitorPreferencePath");
inline const QString kSchedulerSettingsFile = QStringLiteral("SchedulerSettingsFile");
inline const QString kSchedulerState = QStringLiteral("SchedulerState");
inline const QString kSchedulerStatus = QStringLiteral("SchedulerStatus");
inline const QString kSessionLogsFolderPath = QStringLiteral("SessionLogsFolderPath");
inline const QString kInteractiveTraceFilePath = QStringLiteral("InteractiveTraceFilePath");
inline const QString kDaemonTraceFilePath = QStringLiteral("DaemonTraceFilePath");
inline const QString kLastUserLoginDetailsFilePath = QStringLiteral("LastUserLoginDetailsFilePath");

// Per-user files: the template takes the user name.
inline const QString kLoginDetailsFilePath = QStringLiteral("LoginDetailsFilePath");
inline const QString kUserDetailsPath = QStringLiteral("UserDetailsPath");
inline const QString kSyncDetailsFilePath = QStringLiteral("SyncDetailsFilePath");
inline const QString kRuvoUserDetails = QStringLiteral("RuvoUserDetails");
inline const QString kPlanFilePath = QStringLiteral("PlanFilePath");
inline const QString kBackupModePath = QStringLiteral("BackupModePath");
inline const QString kDisconnectMarkerPath = QStringLiteral("DisconnectMarkerPath");

}  // namespace FileKeys
