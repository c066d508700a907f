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
// Owner: QuotaStatus (the quota record). Written by the client after each quota answer and by the daemon after
// each job; read by the monitor's status refresh and status window, the daemon's notice and the error report.
// Sidecar lock; a damaged record reads as none (traced) and a write to it is refused, the file left as it is.
inline const QString kUserDetailsPath = QStringLiteral("UserDetailsPath");
// The sync account's record. Owner: SyncDetailsFile (the client's account services write it; the
// client at a login, the session's engine launch, index naming, the index rebuild and the delete
// controller read it; sidecar lock; damage left as it is and refused).
inline const QString kSyncDetailsFilePath = QStringLiteral("SyncDetailsFilePath");
inline const QString kRuvoUserDetails = QStringLiteral("RuvoUserDetails");
// Owner: QuotaStatus (the plan). Written by the client at a login; read by the monitor and the daemon. One word
// replaced whole, no lock (one writer); any word but "Business" or "Personal" reads as no plan.
inline const QString kPlanFilePath = QStringLiteral("PlanFilePath");
// Owner: BackupModeFile (one parse rule; the client writes, every layer reads).
inline const QString kBackupModePath = QStringLiteral("BackupModePath");
// Owner: DestinationDriveFile. The drive the user chose: written by the client, read by the client and the daemon.
// No lock (one writer, replaced whole); the text, spaces aside; none when empty or unreadable.
inline const QString kDestinationDrivePath = QStringLiteral("DestinationDrivePath");
// Owner: DisconnectMarker. Made by the client when the user disconnects, removed at the next login; read by the
// client's Backup page and the monitor's account pages. No lock (one writer, made and removed whole); there
// when the file is, whatever it holds; a failure to make or remove it is told to the client, which traces it.
inline const QString kDisconnectMarkerPath = QStringLiteral("DisconnectMarkerPath");

}  // namespace FileKeys
