#pragma once

#include <QString>
#include <QStringList>

// Every distributed notification the programs post or observe, with who posts
// it and who observes it. All go through DistributedNotificationCenter (the
// user's session bus); none carries more than its object and a small user info.
namespace DistributedNotificationNames {

// --- Client -> monitor ---

// Posted by the client after every login set-up (the account changed) and when
// the Restore page's prompt switch changes; the monitor shows its plain tray
// item again, without the quota warning, until its next status refresh.
inline const QString kEnablePreferences = QStringLiteral("TarnixPortableEnablePreferencesNotification");
// Posted by the client at a disconnect and before it opens the monitor's
// preferences from its account menu. Nothing observes it: the monitor locks its
// preferences window by the last user's login details each time it shows it.
inline const QString kDisablePreferences = QStringLiteral("TarnixPortableDisablePreferencesNotification");
// Posted by the client's account menu and the set lists' Exclusions button, and
// by a second monitor of the user handing its launch word to the first; the
// monitor opens its preferences, or what the object names (kViewExclude,
// kSendErrorReport; also words of the monitor's launch file, MonitorLaunchWord).
inline const QString kOpenPreferences = QStringLiteral("TarnixPortableOpenPreferencesNotification");
inline const QString kViewExclude = QStringLiteral("ViewExclude");
inline const QString kSendErrorReport = QStringLiteral("sendErrorReport");
// Posted by the client after a mode switch; the monitor's General pane shows or
// hides its versions switch (versions are kept in backup mode only).
inline const QString kShouldEnableVersionsButton = QStringLiteral("ShouldEnableVerionsButton");
// Posted by the client's local tree when the user excludes or includes a path
// while the monitor runs, user info {kAdd: path} or {kRemoveFromClient: path};
// the monitor's Exclude pane records it.
inline const QString kExclusionFromClient = QStringLiteral("TarnixMonitorPortableAddRemoveFileToExclude");
// Posted by the client's local tree after every change of its Time Machine list;
// the monitor's General pane reloads that list.
inline const QString kTimeMachineFromClient = QStringLiteral("TarnixPortableMonitorTimeMachineFileBackup");

// --- Monitor -> client ---

// Posted by the monitor's Exclude pane, object and user info as kExclusionFromClient
// but kRemove for an include; the client's local tree follows it.
inline const QString kExclusionFromMonitor = QStringLiteral("TarnixPortableAddRemoveFileToExclude");
// Posted by the monitor's General pane when a Time Machine row is checked (object
// and user-info key kAdd) or unchecked (kRemove); the client's tree selects or
// deselects the path.
inline const QString kTimeMachineFromMonitor = QStringLiteral("TarnixPortableTimeMachineFileBackup");

// The objects and user-info keys of the exclusion and Time Machine notifications.
inline const QString kAdd = QStringLiteral("add");
inline const QString kRemove = QStringLiteral("Remove");
inline const QString kRemoveFromClient = QStringLiteral("remove");

// --- Either program -> both ---

// Posted by the session-log viewer of either program when the user picks a
// period; every viewer of the user, the poster's included, shows that period.
inline const QString kLastWeek = QStringLiteral("LastWeek");
inline const QString kLastTwoWeeks = QStringLiteral("LastTwoWeeks");
inline const QString kLastOneMonth = QStringLiteral("LastOneMonth");
inline const QString kFromTheBeginning = QStringLiteral("FromTheBeginning");
inline const QStringList kLogPeriods{kLastWeek, kLastTwoWeeks, kLastOneMonth, kFromTheBeginning};

// --- Left without a partner, as the product has them ---

// Posted by the monitor's Show Progress item. Nothing observes it: the backup
// daemon learns of the request from the SchedulerProgress file written beside it.
inline const QString kShowInteractiveBackupProgress = QStringLiteral("ShowInteractiveBackupProgress");
// Posted by the monitor when continuous protection is switched. Nothing observes
// it: the switch only records the choice in the user's file for the daemon.
inline const QString kContinuousProtectionStateModified = QStringLiteral("CDPStateModified");
// Observed by the monitor, which then offers Show Progress during a restore.
// Nothing posts them: the client's restore never announces itself this way.
inline const QString kShowRestoreProgress = QStringLiteral("ShowRestoreProgress");
inline const QString kHideRestoreProgress = QStringLiteral("HideRestoreProgress");

}  // namespace DistributedNotificationNames
