/*
 * Sets up the tray program and answers its messages, notifications, timers and menu actions. The
 * constructor only wires two timers: the refresh timer, started at the end of start(), drives
 * checkForTotalQuota, and that refresh alone starts or stops the blinking timer. Messages from the
 * messaging thread are moved to the main thread before handleIPCMessage reads them. Menu actions
 * hand their work to the context's ScheduledJobControl and schedule store, then show answers
 * through the view, the alert presenter or DisplayController. mScheduledNoticeJob links backupNow
 * to the later end notification that closes the "scheduled" notice.
 */
#include "monitor/app/TarnixMonitorController.h"

#include "common/account/QuotaStatus.h"
#include "common/backupset/LeftOutList.h"
#include "common/logging/QLLogger.h"
#include "common/login/StoredLoginDetails.h"
#include "common/messaging/DistributedNotificationNames.h"
#include "common/messaging/MessageSendingModule.h"
#include "common/schedules/ScheduleDateRules.h"
#include "common/schedules/ScheduledBackupStatus.h"
#include "common/texts/Brand.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "common/texts/TextKeys.h"
#include "common/utility/QLUtility.h"
#include "desktop/alerts/AlertPresenter.h"
#include "monitor/app/ImmediateBackupRecord.h"
#include "monitor/app/MonitorMenuTags.h"
#include "monitor/app/MonitorView.h"
#include "monitor/context/MonitorContext.h"
#include "monitor/control/ScheduledJobControl.h"
#include "monitor/control/StatusRefresh.h"
#include "monitor/notify/DisplayController.h"
#include "monitor/notify/NotificationRules.h"
#include "monitor/schedules/TarnixSchedulerController.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/MainThread.h"
#include "platform/PathStandardizer.h"

#include <QFile>
#include <QProcess>

#include <algorithm>

namespace {

namespace Notices = DistributedNotificationNames;

// blinkStatusImageOnQuotaExceed alternates between these two images.
const QString kUpgradeImage = QStringLiteral("TarnixUpgradeMenuIcon");
const QString kFirstBrandTrayImage = QStringLiteral("Portable_tray1");
const QString kPauseImage = QStringLiteral("TarnixPauseMenuIcon");
// removeAllSchedules compares the item's current title with the localized kDisableAll to decide
// which way to switch, so these texts must match the titles set on that item.
const QString kDisableAll = QStringLiteral("Disable all scheduled jobs");
const QString kEnableAll = QStringLiteral("Enable all scheduled jobs");
const QString kPauseTitle = QStringLiteral("Pause the scheduled job");
const QString kResumeTitle = QStringLiteral("Resume the scheduled job");

// Localizes a key given as a UTF-8 C string; used for image names and file paths as well as for
// display texts.
QString text(const char *key) { return QLLocalizedString(QString::fromUtf8(key)); }

void trace(const QString &line) { QLLogger::logMonitorTrace(line); }

}  // namespace

TarnixMonitorController::TarnixMonitorController(MonitorContext &context, MonitorView &view, DisplayController &display,
                                                 AlertPresenter &alerts, Clock clock)
    : mContext(context)
    , mView(view)
    , mDisplay(display)
    , mAlerts(alerts)
    , mClock(std::move(clock))
{
    // Both intervals come from the context's timings; connecting here starts neither timer.
    mRefreshTimer.setInterval(mContext.timings().statusRefresh);
    connect(&mRefreshTimer, &QTimer::timeout, this, &TarnixMonitorController::checkForTotalQuota);
    mBlinkingTimer.setInterval(mContext.timings().blink);
    connect(&mBlinkingTimer, &QTimer::timeout, this, &TarnixMonitorController::blinkStatusImageOnQuotaExceed);
}

TarnixMonitorController::~TarnixMonitorController()
{
    // No message may reach a controller that is gone.
    mContext.messaging().setDelegate(nullptr);
}

bool TarnixMonitorController::handOverToRunningMonitor()
{
    // The lock file is the archive path with ".monitor" appended; getting it means no other
    // monitor of this user holds it, and keeping it in mOnlyMonitor holds it for this object's
    // lifetime.
    mOnlyMonitor = SidecarLock::tryAcquire(mContext.schedules().paths().archive + QStringLiteral(".monitor"));
    if (mOnlyMonitor)
        return false;
    // Returns true whether or not a launch word was waiting; without one, nothing is posted to the
    // running monitor.
    trace(QStringLiteral("Another monitor of this user runs: this one hands over to it and ends"));
    if (const auto word = MonitorLaunchWord::takeWord()) {
        mContext.notifications().postNotificationName(DistributedNotificationNames::kOpenPreferences, *word);
        mContext.notifications().waitUntilPosted();  // this program ends right after
    }
    return true;
}

void TarnixMonitorController::start()
{
    // Notification handlers are connected before the launch word is taken or any item is set.
    observeNotifications();

    MessageSendingModule &messaging = mContext.messaging();
    // The delegate is set before the connection opens, so a message arriving at once already has a
    // handler.
    messaging.setDelegate(this);
    const QString machine = QLUtility::machineID();
    // The Hello goes out only when the connection could be set up; a failure is only traced and
    // the rest of the start-up still runs.
    if (messaging.setupConnection(MessageSendingModule::monitorName(machine, MessageSendingModule::loginName()),
                                  MessageSendingModule::clientName(machine, MessageSendingModule::loginName())))
        messaging.sendIPCMessage(QString(), IPCMessageType::Hello, true);
    else
        trace(QStringLiteral("The monitor's message name is taken: another monitor of this user runs"));

    trace(QStringLiteral("Start of awakeFromNib"));
    mView.setStatusImages(text("ApplicationIcon"), text("ApplicationAlternateIcon"));
    mView.setToolTip(QLLocalizedString(FileKeys::kApplicationName));
    mIsRestoreProgress = false;
    mIsOperationInProgress = false;
    trace(QStringLiteral("Exit of awakeFromNib"));

    // The launch file is read once here; its action is kept for launchFileAction() and acted on
    // after the tray item has its images.
    mLaunchFileAction = MonitorLaunchWord::take();
    actOnLaunchWord(mLaunchFileAction);

    // Only the all-disabled case changes this title; otherwise the item keeps the title it already
    // has.
    if (mContext.jobControl().areAllSchedulesDisabled())
        mView.setItemTitle(MonitorMenuTags::kDisableAllSchedules, QLLocalizedString(kEnableAll));
    // The pause item says what the pause file says, also after a restart during a pause.
    const bool paused = mContext.jobControl().isPaused();
    mView.setItemTitle(MonitorMenuTags::kPauseResume, QLLocalizedString(paused ? kResumeTitle : kPauseTitle));

    // Removing the marker after showing the balloon makes it appear once per marker file.
    const QString marker = PathStandardizer::standardizePath(text("TrayHelpMarkerFilePath"));
    if (QFile::exists(marker)) {
        mView.showTrayHelp();
        QFile::remove(marker);
    }

    // The first refresh runs at once instead of after a full refresh interval.
    checkForTotalQuota();
    mRefreshTimer.start();
}

// --- Messages ---

void TarnixMonitorController::didReceiveIPCMessage(const QVariantList &message)
{
    // The messaging thread never touches the tray item or a window.
    MainThread::runInThreadOf(this, [this, message] { handleIPCMessage(message); });
}

void TarnixMonitorController::handleIPCMessage(const QVariantList &message)
{
    // Messages whose type cannot be read are dropped without a trace.
    const std::optional<IPCMessageType> type = IPCMessage::typeOf(message);
    if (!type)
        return;
    const QVariant payload = message.at(0);
    switch (*type) {
    // The scheduled notice is checked before the end notice is displayed, and the session log path
    // is stored even when empty, replacing the previous one used by openLogfile.
    case IPCMessageType::DesktopNotification: {
        const QVariantMap details = payload.toMap();
        closeScheduledNoticeOfEndedJob(details);
        mSessionLogScheduledBackup = details.value(NotificationRules::kSessionLogPath).toString();
        // The account counts as business only when its account type string is exactly "Business".
        mDisplay.displayDesktopNotfn(
            false, details.value(NotificationRules::kAccountType).toString() == QLatin1String("Business"), details);
        break;
    }
    case IPCMessageType::ToolTip:
        mView.setToolTip(payload.toString());
        break;
    case IPCMessageType::Hello:
        // Answered with another type, so that two programs never greet each other forever.
        mContext.messaging().sendIPCMessage(QString(), IPCMessageType::HelloAnswer, true);
        break;
    // Payloads other than the start and terminate words leave the flag as it was.
    case IPCMessageType::ClientRunState:
        if (payload.toString() == IPCMessage::kRunStart)
            mIsOperationInProgress = true;
        else if (payload.toString() == IPCMessage::kRunTerminate)
            mIsOperationInProgress = false;
        break;
    case IPCMessageType::ShellCommand:
    case IPCMessageType::ShellCommandOther:
        // A received text is data, never a command to run.
        trace(QStringLiteral("Ignored a command message from %1").arg(message.value(2).toString()));
        break;
    default:
        break;
    }
}

void TarnixMonitorController::observeNotifications()
{
    // With this as the context object, Qt drops the connection when the controller is destroyed.
    connect(&mContext.notifications(), &DistributedNotificationCenter::notificationReceived, this,
            [this](const QString &name, const QString &object, const QVariantMap &) {
                // For kOpenPreferences the notification's object is the launch word, which is
                // turned into an action just like the launch file's word at start-up.
                if (name == Notices::kOpenPreferences)
                    actOnLaunchWord(MonitorLaunchWord::actionForWord(object));
                else if (name == Notices::kEnablePreferences)
                    resetMonitorUI();
                else if (name == Notices::kShowRestoreProgress)
                    mIsRestoreProgress = true;
                else if (name == Notices::kHideRestoreProgress)
                    mIsRestoreProgress = false;
                else if (Notices::kLogPeriods.contains(name))
                    mView.sortSessionLogs(name);
            });
}

void TarnixMonitorController::actOnLaunchWord(MonitorLaunchWord::Action action)
{
    switch (action) {
    case MonitorLaunchWord::Action::None:
        break;
    case MonitorLaunchWord::Action::SendErrorReport:
        showErrorReport();
        break;
    // The window is locked first, so the preferences it opens already show as disconnected.
    case MonitorLaunchWord::Action::LockAndOpenPreferences:
        mView.setPreferencesDisconnected(true);
        emit preferencesRequested(false);
        break;
    case MonitorLaunchWord::Action::OpenPreferences:
        emit preferencesRequested(false);
        break;
    case MonitorLaunchWord::Action::OpenExclusionPreferences:
        emit preferencesRequested(true);
        break;
    }
}

QString TarnixMonitorController::currentUser() const { return mContext.jobControl().currentUser(); }

// --- The status refresh ---

void TarnixMonitorController::checkForTotalQuota()
{
    ScheduledJobControl &control = mContext.jobControl();
    // True while a scheduled job runs; the pause and stop items are enabled only then, checked
    // again at every refresh.
    const bool jobRuns = control.enableDisableManageSubMenus();
    mView.setItemEnabled(MonitorMenuTags::kPauseResume, jobRuns);
    mView.setItemEnabled(MonitorMenuTags::kStopScheduledJob, jobRuns);

    // One clock reading serves both the quota check and the cut-off check, so both judge the same
    // moment.
    const QDateTime now = mClock();
    const StatusRefresh::Outcome outcome = mContext.statusRefresh().checkForTotalQuota(now);
    // One timer while the quota is used up, whatever stopped it meanwhile; none once it recovered.
    if (mContext.statusRefresh().isBlinking()) {
        // QTimer::start restarts an active timer, so the check keeps the blinking rhythm steady
        // across refreshes.
        if (!mBlinkingTimer.isActive())
            mBlinkingTimer.start();
    } else {
        mBlinkingTimer.stop();
    }
    if (outcome.resetImages)
        mView.setStatusImages(text("ApplicationIcon"), text("ApplicationAlternateIcon"));
    if (outcome.toolTip)
        mView.setToolTip(*outcome.toolTip);
    // triggerCutOffBackup returns true only at the refresh that writes the cut-off request.
    if (control.triggerCutOffBackup(now))
        trace(QStringLiteral("The cut-off time of the running scheduled job has come"));
    if (outcome.interruptedJobOf)
        tellInterruptedJob(*outcome.interruptedJobOf);
    // Emitted last, after the items, images, tool tip and any interruption notice have been
    // updated.
    emit statusRefreshed();
}

void TarnixMonitorController::tellInterruptedJob(const QString &userName)
{
    // The daemon that told the job's start is gone: no end will be told.
    mIsOperationInProgress = false;
    // With user "ann" and no daemon text this becomes "The scheduled backup of ann was
    // interrupted. " and the trim below removes the trailing space.
    const QString why = QLLocalizedString(QStringLiteral("The scheduled backup of %@ was interrupted."))
                            .replace(QStringLiteral("%@"), userName) +
                        u' ' + mContext.schedules().daemonStoppedText().value_or(QString());
    trace(why);
    // statusDetails also sets mIsBusinessUser, which the next line reads.
    QVariantMap details = statusDetails();
    details.insert(NotificationRules::kErrorMessage, why.trimmed());
    mDisplay.displayDesktopNotfn(false, mIsBusinessUser, details);
    // Scheduled backups are stopped: the immediate backup does not commence in a few seconds after all.
    closeScheduledNotice();
}

void TarnixMonitorController::resetMonitorUI()
{
    // A new login: the brand's plain tray item until the next refresh says otherwise.
    mView.setToolTip(QLLocalizedString(FileKeys::kApplicationName));
    mView.setStatusImages(text("ApplicationIcon"), text("ApplicationAlternateIcon"));
    mBlinkingTimer.stop();
}

void TarnixMonitorController::blinkStatusImageOnQuotaExceed()
{
    // Any image other than the upgrade image switches to the upgrade image, so the first step from
    // the plain icon shows the warning.
    mView.setStatusImage(mView.statusImage() == kUpgradeImage ? kFirstBrandTrayImage : kUpgradeImage);
}

// --- The status menu ---

void TarnixMonitorController::applyAlertMessage(const QString &message)
{
    // An empty message means there is nothing to tell, as in a successful showProgress.
    if (!message.isEmpty())
        mView.displayWindowWithAlertMsg(message);
}

void TarnixMonitorController::backupNow()
{
    TarnixSchedulerController &store = mContext.schedules();
    QString interactive;
    // The same check is repeated inside jobControl().backupNow; here its refusal goes through the
    // alert presenter instead of the monitor's message window.
    if (!mContext.jobControl().shouldExecuteBackup(&interactive)) {
        mAlerts.inform(interactive);  // the user's own backup runs: wait for it
        return;
    }
    QString job;
    // The lambda runs only after ScheduledJobControl's own checks pass; it builds the one-off
    // record from the configured schedules, saves it and captures its identity key for the
    // scheduled notice.
    const ScheduledJobControl::Answer answer = mContext.jobControl().backupNow([&store, &job, this] {
        store.tarnixInitializeSchedulerSettings();
        ScheduledJobControl::StoredItem stored;
        stored.item =
            ImmediateBackupRecord::backupNow(store.configuredSchedules(), mClock(), &stored.refusal, &stored.leftOut);
        if (stored.item) {
            stored.saved = store.tarnixaddSchedulerDetails(*stored.item);
            job = stored.item->identityKey();
        }
        return stored;
    });
    // Every answer except Scheduled shows its message, if any, and leaves mScheduledNoticeJob
    // unchanged.
    if (answer.result != ScheduledJobControl::BackupNow::Scheduled) {
        applyAlertMessage(answer.message);
        return;
    }
    // The job is recorded before the notice shows, so an end notification for it can close that
    // notice.
    mScheduledNoticeJob = job;
    // On Scheduled, answer.message carries the left-out text, which is combined with the store's
    // scheduled-notice text.
    mView.showImmediateBackupNotice(LeftOutList::withLeftOut(store.immediateScheduledText(), answer.message));
}

void TarnixMonitorController::closeScheduledNoticeOfEndedJob(const QVariantMap &endNotice)
{
    // Told after the job's end, "it will commence in a few seconds" would stand beside (or, once that is
    // closed, after) the end that says it failed: the notice goes as the end is shown in its place.
    if (mScheduledNoticeJob.isEmpty() || NotificationRules::isHidden(false, endNotice))
        return;
    const auto records = mContext.schedules().tarnixSchedulerDetailsForAllUsers();
    if (!records)
        return;  // whether it ended cannot be told
    // A record of the job that has no status yet or is in progress means it still waits; a missing
    // record counts as ended.
    const bool waits = std::any_of(records->cbegin(), records->cend(), [this](const TarnixScheduleItem &record) {
        return record.identityKey() == mScheduledNoticeJob &&
               (record.status() == TarnixScheduleItem::NoStatus || record.status() == TarnixScheduleItem::InProgress);
    });
    if (!waits)
        closeScheduledNotice();
}

void TarnixMonitorController::closeScheduledNotice()
{
    // The empty check makes repeated calls harmless, and clearing the key keeps later end notices
    // from closing a notice that is already gone.
    if (mScheduledNoticeJob.isEmpty())
        return;
    mView.closeImmediateBackupNotice();
    mScheduledNoticeJob.clear();
}

void TarnixMonitorController::pauseResume(int tag)
{
    if (tag != MonitorMenuTags::kPauseResume)
        return;
    // The direction follows the current title: "Pause the scheduled job" contains "pause" and
    // pauses, then the title becomes the resume text and the pause image shows; the resume title
    // resumes and brings back the plain icon.
    const bool pause = mView.itemTitle(tag).toLower().contains(QLatin1String("pause"));
    mContext.jobControl().pauseResume(pause);
    mView.setItemTitle(tag, QLLocalizedString(pause ? kResumeTitle : kPauseTitle));
    mView.setStatusImage(pause ? kPauseImage : text("ApplicationIcon"));
}

void TarnixMonitorController::removeAllSchedules()
{
    // Only an exact match with the localized disable title disables; any other title enables, and
    // the title then flips to the opposite text.
    const bool disable = mView.itemTitle(MonitorMenuTags::kDisableAllSchedules) == QLLocalizedString(kDisableAll);
    mContext.jobControl().removeAllSchedules(disable);
    mView.setItemTitle(MonitorMenuTags::kDisableAllSchedules, QLLocalizedString(disable ? kEnableAll : kDisableAll));
}

void TarnixMonitorController::showProgress()
{
    // Restore progress counts as an operation in progress; an empty answer means the progress
    // window was asked for.
    applyAlertMessage(mContext.jobControl().showProgress(mIsRestoreProgress));
}

void TarnixMonitorController::cancelBackupFromSubmenu()
{
    const AlertRequest question{
        QLLocalizedString(FileKeys::kApplicationName),
        QLLocalizedString(QStringLiteral("Are you sure you wish to stop the scheduled backup operation?")),
        text("OK"),
        QStringLiteral("Cancel"),
        {},
        {}};
    // The job may end on its own while the question is open: the question then goes with it.
    if (!mAlerts.confirmWhile(question, [this] { return mContext.jobControl().enableDisableManageSubMenus(); }))
        return;
    // Only a running job is stopped: a stale stop request would end the next one.
    if (!mContext.schedules().requestStopOfRunningJob())
        mView.displayWindowWithAlertMsg(QLLocalizedString(QStringLiteral("No backup operation is in progress")));
}

QVariantMap TarnixMonitorController::statusDetails()
{
    // Everything here concerns the last user to log in; the plan also sets mIsBusinessUser, which
    // callers read right after this call.
    const QString user = StoredLoginDetails::lastUserName();
    const QuotaStatus::Plan plan = QuotaStatus::getPlanForUser(user);
    mIsBusinessUser = plan == QuotaStatus::Plan::Business;
    QVariantMap details =
        QuotaStatus::constructDetailsforDesktopNotificationWindowForUser(user, QuotaStatus::readQuota(user), plan);
    // Schedules that cannot be read are no "no scheduled jobs": none of them runs, and the user is told why.
    QString error;
    const auto records = mContext.schedules().tarnixSchedulerDetailsForAllUsers(&error);
    if (!records) {
        details.insert(NotificationRules::kErrorMessage, mContext.schedules().archiveErrorText(error));
        return details;
    }
    // nextScheduledItem yields an index into records; with no next job the entry holds an empty
    // string.
    const auto next = ScheduleDateRules::nextScheduledItem(*records, mClock());
    details.insert(NotificationRules::kNextScheduledItem, next ? (*records)[*next].scheduleTimeString() : QString());
    return details;
}

void TarnixMonitorController::showStatusWindow()
{
    QVariantMap details = statusDetails();
    // A job runs only while the schedules can be read and a daemon runs it: one that was killed told no end.
    if (const auto stopped = mContext.statusRefresh().schedulesStoppedText())
        details.insert(NotificationRules::kErrorMessage, *stopped);
    else if (mIsOperationInProgress && mContext.schedules().isDaemonRunning())
        details.insert(NotificationRules::kStatusMessage, QLLocalizedString(TextKeys::kScheduledBackupInProgress));
    else if (const QString user = StoredLoginDetails::lastUserName(); ScheduledBackupStatus::jobLockHeldElsewhere(user))
        details.insert(NotificationRules::kErrorMessage, ScheduledBackupStatus::jobLockHeldElsewhereText(user));
    mDisplay.displayDesktopNotfn(true, mIsBusinessUser, details);
}

void TarnixMonitorController::viewLog() { mView.showSessionLogList(); }

void TarnixMonitorController::showSchedules() { mView.showSchedules(); }

void TarnixMonitorController::showErrorReport()
{
    trace(QStringLiteral("Start of showErrorReport: In MonitorController"));
    mView.showErrorReport();
    trace(QStringLiteral("Exit of showErrorReport: In MonitorController"));
}

void TarnixMonitorController::viewSessionLog() { mView.showSessionLogViewer(); }

void TarnixMonitorController::openLogfile()
{
    // Nothing opens until a desktop notification has given a session log path.
    if (!mSessionLogScheduledBackup.isEmpty())
        mView.openLogFile(mSessionLogScheduledBackup);
}

void TarnixMonitorController::launchApplication()
{
    // The executable path is tried first and the bare name second; the message shows only when
    // both fail to start.
    if (QProcess::startDetached(text("ApplicationExecPath"), {}))
        return;
    if (!QProcess::startDetached(text("ApplicationExecName"), {}))
        mView.displayWindowWithAlertMsg(QLLocalizedString(QStringLiteral("The application could not be opened.")));
}
