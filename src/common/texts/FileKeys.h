#pragma once

#include <QString>

// The keys of the text table that name a file or folder, or the program itself,
// and that more than one program, layer or stand-in looks up. Each is written
// here once; the numbered application files of TXSupportFileManager take their
// keys from ApplicationFile. A per-user key is filled through UserFiles::path.
//
// Beside each file that more than one program writes or reads: its owner module,
// which alone opens it and keeps its lock and damage rule, or "no owner yet" with
// the places that still open it themselves.
namespace FileKeys {

// The program's name; it also picks the brand.
inline const QString kApplicationName = QStringLiteral("ApplicationName");
inline const QString kMonitorExecPath = QStringLiteral("MonitorExecPath");
// Owner: MonitorLaunchWord. Left by the client (its account menu, the set lists' Exclusions button) for the monitor
// it starts; taken by the monitor at its start. One word; no lock (replaced whole, never torn); no damaged content.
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
// Owner: PreferenceFile (monitor, client and daemon write their own keys; sidecar lock; damage refused).
inline const QString kMonitorPreferencePath = QStringLiteral("MonitorPreferencePath");
// The schedules archive: written by the monitor and the daemon under its sidecar lock (no single module yet).
inline const QString kSchedulerSettingsFile = QStringLiteral("SchedulerSettingsFile");
// Owner: SchedulerStateFile. The monitor's requests to the daemon ("2" run now, "3" stop, "5" cut-off), "0" once
// the daemon took one; written and read by the monitor's scheduler store and status menu and by the daemon. One word,
// spaces and line ends aside; no lock (replaced whole, never torn); no damaged content (another word asks nothing).
inline const QString kSchedulerState = QStringLiteral("SchedulerState");
// Owner: SchedulerStatusFile. "0" all timed jobs disabled: written by the monitor's menu and the client's sidebar,
// read by the monitor and the daemon. One word, spaces and line ends aside; no lock (replaced whole); no damaged
// content (anything but "0" leaves the jobs enabled).
inline const QString kSchedulerStatus = QStringLiteral("SchedulerStatus");
// Owner: LogPeriodStore. The session-log viewers' period ("logsFrom"): written by the viewers of the client and the
// monitor when either hears a period chosen, read by both. Sidecar lock; damage left as it is and the write refused.
inline const QString kClientPreferencePath = QStringLiteral("ClientPreferencePath");
inline const QString kSessionLogsFolderPath = QStringLiteral("SessionLogsFolderPath");
inline const QString kInteractiveTraceFilePath = QStringLiteral("InteractiveTraceFilePath");
inline const QString kDaemonTraceFilePath = QStringLiteral("DaemonTraceFilePath");
inline const QString kLastUserLoginDetailsFilePath = QStringLiteral("LastUserLoginDetailsFilePath");

// Per-user files: the template takes the user name.
inline const QString kLoginDetailsFilePath = QStringLiteral("LoginDetailsFilePath");
// The quota record. Writer: QuotaStatus::storeQuotaDetails (client and daemon; sidecar lock; damage refused).
// Readers still open it themselves: the error report, the monitor's status refresh, the client's account services.
inline const QString kUserDetailsPath = QStringLiteral("UserDetailsPath");
// No owner yet: written by the client's account services, read by the client, QLUtility and the delete controller.
inline const QString kSyncDetailsFilePath = QStringLiteral("SyncDetailsFilePath");
inline const QString kRuvoUserDetails = QStringLiteral("RuvoUserDetails");
// Written by the client at a login; read by QuotaStatus only. One word, no lock.
inline const QString kPlanFilePath = QStringLiteral("PlanFilePath");
// Owner: BackupModeFile (one parse rule; the client writes, every layer reads).
inline const QString kBackupModePath = QStringLiteral("BackupModePath");
// No owner yet: made by the client when it disconnects, removed at its next login; read by the
// client's Backup page (BackupDestination) and the monitor's account pages. One word, no lock.
inline const QString kDisconnectMarkerPath = QStringLiteral("DisconnectMarkerPath");

}  // namespace FileKeys
