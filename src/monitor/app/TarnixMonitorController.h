#pragma once

#include "common/account/QuotaStatus.h"
#include "common/messaging/IPCMessageDelegate.h"
#include "common/messaging/MonitorLaunchWord.h"
#include "platform/SidecarLock.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <optional>

class AlertPresenter;
class DisplayController;
class MonitorContext;
class MonitorView;

// The tray program's logic: its start-up, the messages of the client and the
// backup daemon, the one-word launch file, the status refresh with the
// blinking quota warning, and the status menu's actions, which write the
// control files the daemon reads. It shows everything through MonitorView,
// the notification window through DisplayController, questions through the
// alert presenter; it runs without a display.
class TarnixMonitorController : public QObject, public IPCMessageDelegate
{
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    TarnixMonitorController(
        MonitorContext &context, MonitorView &view, DisplayController &display, AlertPresenter &alerts,
        Clock clock = [] { return QDateTime::currentDateTime(); });
    ~TarnixMonitorController() override;

    // One monitor per user: true when another monitor of this user runs. This
    // one then hands its launch word to it (as the client's notification does)
    // and is to end; otherwise it holds the user's monitor lock from now on.
    bool handOverToRunningMonitor();
    // The start-up: messaging and the hello, the tray item, the launch word,
    // the scheduler items, the tray help, the first status refresh and its timer.
    void start();

    // Messages arrive on the messaging thread and are handled on the main thread.
    void didReceiveIPCMessage(const QVariantList &message) override;
    void handleIPCMessage(const QVariantList &message);

    // --- The status refresh ---
    void checkForTotalQuota();
    void blinkStatusImageOnQuotaExceed();
    // A user logged in to the client: the plain tray item again, no blinking until the next refresh.
    void resetMonitorUI();
    bool isBlinking() const { return mBlinkingTimer.isActive(); }

    // --- The status menu ---
    void backupNow();
    // Acts only for the pause item (MonitorMenuTags::kPauseResume).
    void pauseResume(int tag);
    void removeAllSchedules();
    void showProgress();
    void cancelBackupFromSubmenu();
    void showStatusWindow();
    void viewLog();
    void showErrorReport();
    void showSchedules();
    void viewSessionLog();
    void launchApplication();
    // The notification window's View Log: the log of the last notified backup.
    void openLogfile();

    bool isOperationInProgress() const { return mIsOperationInProgress; }
    QString lastNotifiedSessionLog() const { return mSessionLogScheduledBackup; }
    // What the launch file asked for at the start; None without one.
    MonitorLaunchWord::Action launchFileAction() const { return mLaunchFileAction; }

signals:
    // A launch word or notification asked for the preferences (and which pane).
    void preferencesRequested(bool exclusionPane);
    // Each status refresh, after the quota warning and the tool tip.
    void statusRefreshed();

private:
    void actOnLaunchWord(MonitorLaunchWord::Action action);
    void observeNotifications();
    QString currentUser() const;
    void applyAlertMessage(const QString &message);
    // The account, quota and next job of the status window and of the notices the monitor makes itself.
    QVariantMap statusDetails();
    // A job whose daemon is gone: the user is told once why scheduled backups stopped.
    void tellInterruptedJob(const QString &userName);
    // The notice that Backup now's job is scheduled goes once the job has ended and that end is shown.
    void closeScheduledNoticeOfEndedJob(const QVariantMap &endNotice);
    // The notice that Backup now's job is scheduled, when it stands.
    void closeScheduledNotice();

    MonitorContext &mContext;
    MonitorView &mView;
    DisplayController &mDisplay;
    AlertPresenter &mAlerts;
    Clock mClock;
    QTimer mRefreshTimer;
    QTimer mBlinkingTimer;
    bool mIsOperationInProgress = false;
    bool mIsRestoreProgress = false;
    bool mIsBusinessUser = false;
    QString mSessionLogScheduledBackup;
    QString mScheduledNoticeJob;  // the job of Backup now whose notice that it is scheduled may still show
    MonitorLaunchWord::Action mLaunchFileAction = MonitorLaunchWord::Action::None;
    std::optional<SidecarLock> mOnlyMonitor;
};
