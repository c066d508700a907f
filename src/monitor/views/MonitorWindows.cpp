/*
 * Implements the tray view over a status item, an alert presenter and a set of windows, most of
 * them built on first demand and kept afterwards. The tag-based menu calls forward to the status
 * item's actions and quietly ignore tags it does not have. showPreferences and
 * setPreferencesDisconnected share mDisconnected and the last user name to decide whether the
 * preferences window is locked. Log files go to the injected text-editor opener first and to the
 * built-in log-file window when that opener is missing or fails.
 */
#include "monitor/views/MonitorWindows.h"

#include "common/logging/SessionLogsFolder.h"
#include "common/messaging/MessageSendingModule.h"
#include "common/texts/Brand.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "desktop/alerts/views/AlertPanePresenter.h"
#include "desktop/alerts/views/AlertPaneWindowController.h"
#include "desktop/errorreport/ErrorReport.h"
#include "desktop/errorreport/views/SendErrorReportController.h"
#include "desktop/kit/views/winBGView.h"
#include "desktop/logs/views/LogViewController.h"
#include "monitor/views/GeneralViewController.h"
#include "monitor/views/LogFileWindow.h"
#include "monitor/views/PreferencesWindowView.h"
#include "monitor/views/StatusItem.h"
#include "monitor/views/TrayHelpBalloon.h"
#include "monitor/views/schedules/ScheduleWindow.h"
#include "monitor/views/sessionlogs/SessionLogListWindow.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/PathStandardizer.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Looks up the localized text for a UTF-8 key.
QString windowText(const char *key) { return QLLocalizedString(QString::fromUtf8(key)); }

}  // namespace

MonitorWindows::MonitorWindows(const MonitorTimings &timings, DistributedNotificationCenter &notifications,
                               TarnixSchedulerController &schedules, MessageSendingModule &messaging,
                               std::function<bool(const QString &)> openWithTextEditor)
    : mTimings(timings)
    , mNotifications(notifications)
    , mSchedules(schedules)
    , mMessaging(messaging)
    , mOpenWithTextEditor(std::move(openWithTextEditor))
    , mStatusItem(std::make_unique<StatusItem>())
    , mAlerts(std::make_unique<AlertPanePresenter>())
    , mLogFile(std::make_unique<LogFileWindow>())
{
    // The session-log folder comes from a localized key and is standardized before the list uses
    // it. Each log picked in the list goes through openLogFile, so it gets the same
    // editor-or-window fallback.
    const QString folder = PathStandardizer::standardizePath(QLLocalizedString(FileKeys::kSessionLogsFolderPath));
    mSessionLogList =
        std::make_unique<SessionLogListWindow>(folder, [this](const QString &path) { openLogFile(path); });
}

MonitorWindows::~MonitorWindows() = default;

void MonitorWindows::setStatusImages(const QString &image, const QString &alternateImage)
{
    mStatusItem->setImages(image, alternateImage);
}

void MonitorWindows::setStatusImage(const QString &image) { mStatusItem->setImage(image); }

QString MonitorWindows::statusImage() const { return mStatusItem->image(); }

void MonitorWindows::setToolTip(const QString &text) { mStatusItem->setToolTip(text); }

// A tag with no item gives an empty title rather than failing.
QString MonitorWindows::itemTitle(int tag) const
{
    const QAction *item = mStatusItem->itemWithTag(tag);
    return item ? item->text() : QString();
}

void MonitorWindows::setItemTitle(int tag, const QString &title)
{
    if (QAction *item = mStatusItem->itemWithTag(tag))
        item->setText(title);
}

void MonitorWindows::setItemEnabled(int tag, bool enabled)
{
    if (QAction *item = mStatusItem->itemWithTag(tag))
        item->setEnabled(enabled);
}

bool MonitorWindows::isItemChecked(int tag) const
{
    const QAction *item = mStatusItem->itemWithTag(tag);
    // Reads false unless the item exists, is in the menu and is checked, so an item taken out of
    // the menu reads unchecked even if its action is still checked.
    return item && mStatusItem->isInMenu(tag) && item->isChecked();
}

void MonitorWindows::setItemChecked(int tag, bool checked)
{
    if (QAction *item = mStatusItem->itemWithTag(tag))
        item->setChecked(checked);
}

void MonitorWindows::setItemVisible(int tag, bool visible)
{
    if (QAction *item = mStatusItem->itemWithTag(tag))
        item->setVisible(visible);
}

void MonitorWindows::addContinuousProtectionItem() { mStatusItem->addContinuousProtectionItem(); }

void MonitorWindows::removeContinuousProtectionItem() { mStatusItem->removeContinuousProtectionItem(); }

void MonitorWindows::displayWindowWithAlertMsg(const QString &message)
{
    // The alert has the application name as its title and the message as its text, with a single
    // OK button; the remaining fields are left empty.
    mAlerts->showAlert({QLLocalizedString(FileKeys::kApplicationName), message, windowText("OK"), {}, {}, {}});
}

void MonitorWindows::showImmediateBackupNotice(const QString &message)
{
    // Each call builds a new notice, and the assignment destroys the one shown before, so at most
    // one notice exists at a time.
    mImmediateBackupNotice = std::make_unique<AlertPaneWindowController>(windowText("OK"), QString(), QString());
    mImmediateBackupNotice->displayMessage(message, Brand::pick(QStringLiteral("Tarnix"), QStringLiteral("Quellon")),
                                           false);
}

void MonitorWindows::closeImmediateBackupNotice() { mImmediateBackupNotice.reset(); }

void MonitorWindows::showSessionLogList() { mSessionLogList->viewLog(); }

void MonitorWindows::showSessionLogViewer()
{
    // The viewer window is built only on its first showing; later calls reuse it and only reload
    // and raise it.
    if (!mSessionLogWindow) {
        mSessionLogWindow = std::make_unique<winBGView>();
        mSessionLogWindow->setWindowFlag(Qt::Window);
        mSessionLogWindow->setWindowTitle(QLLocalizedString(QStringLiteral("Session Logs")));
        mSessionLogWindow->resize(820, 560);
        LogViewController::Hooks hooks;
        hooks.chooseFolder = [this] { return QFileDialog::getExistingDirectory(mSessionLogWindow.get()); };
        hooks.openLink = [](const QUrl &url) { QDesktopServices::openUrl(url); };
        // Both programs' viewers hear the period and show it (sortSessionLogs).
        hooks.postPeriod = [this](const QString &period) { mNotifications.postNotificationName(period); };
        // The controller is parented to the window through the layout below, so the window deletes
        // it and mLogViewController is only a borrowed pointer.
        mLogViewController = new LogViewController(SessionLogsFolder::fromApplicationFiles(), *mAlerts, hooks);
        auto *layout = new QVBoxLayout(mSessionLogWindow.get());
        layout->addWidget(mLogViewController);
    }
    // Reloaded on every showing so the view matches the table's current selection.
    mLogViewController->reloadLogViewOnTableViewSelectionChange();
    mSessionLogWindow->show();
    mSessionLogWindow->raise();
}

void MonitorWindows::sortSessionLogs(const QString &periodNotification)
{
    // Before the viewer is first shown there is no controller, and period notifications are
    // dropped.
    if (mLogViewController)
        mLogViewController->sortLogsFromNotification(periodNotification);
}

void MonitorWindows::openLogFile(const QString &path)
{
    // The built-in window is used when no editor opener was given or when the opener reports
    // false.
    if (!mOpenWithTextEditor || !mOpenWithTextEditor(path))
        mLogFile->openLogViewerForFile(path);
}

void MonitorWindows::showErrorReport()
{
    // The report controller is built once and reused.
    if (!mErrorReport)
        mErrorReport = std::make_unique<SendErrorReportController>(*mAlerts, ErrorReport::monitorHeading());
    mErrorReport->showErrorReportWindow();
}

void MonitorWindows::showSchedules()
{
    if (!mScheduleWindow)
        mScheduleWindow = std::make_unique<ScheduleWindow>(mSchedules, *mAlerts);
    mScheduleWindow->showSchedulerMainWindow();
}

void MonitorWindows::showPreferences(bool exclusionPane)
{
    // Built on first use; messages from the window go to the client through the messaging module,
    // always with false as the last argument.
    if (!mPreferences)
        mPreferences = std::make_unique<PreferencesWindowView>(
            *mAlerts, mNotifications,
            [this](const QString &payload, IPCMessageType type) { mMessaging.sendIPCMessage(payload, type, false); });
    const QString userName = ErrorReport::lastUserName().value_or(QString());
    // Locked when no last user name is known or the client is disconnected. For example, an empty
    // user name locks the window even while connected.
    const bool locked = userName.isEmpty() || mDisconnected;
    // Loaded first, then locked: loading sets the controls' states the lock overrides.
    mPreferences->showPreferences(userName, ErrorReport::isNewArchitecture());
    mPreferences->setLocked(locked);
    // Only an unlocked window changes pane: true selects row 1, the Exclude pane, and false
    // selects row 0, General.
    if (!locked)
        mPreferences->selectPane(exclusionPane ? 1 : 0);
}

void MonitorWindows::setPreferencesDisconnected(bool disconnected)
{
    // Stored so that the next showPreferences call locks or unlocks in the same way.
    mDisconnected = disconnected;
    // A window open at the disconnect is locked at once; one open at a login is unlocked and reloaded.
    if (!mPreferences || !mPreferences->isVisible())
        return;
    const QString userName = ErrorReport::lastUserName().value_or(QString());
    const bool locked = disconnected || userName.isEmpty();
    // Only an unlocked window is reloaded; a locked one keeps its fields and only has its controls
    // disabled.
    if (!locked)
        mPreferences->showPreferences(userName, ErrorReport::isNewArchitecture());
    mPreferences->setLocked(locked);
}

void MonitorWindows::refreshPreferences()
{
    // Only the General pane is refreshed, and only while the window is shown.
    if (mPreferences && mPreferences->isVisible())
        mPreferences->generalPane()->refreshView();
}

void MonitorWindows::showTrayHelp()
{
    // Each call replaces the balloon and places it below the tray icon's current geometry.
    mTrayHelp = std::make_unique<TrayHelpBalloon>(mTimings.trayHelp);
    mTrayHelp->showBelow(mStatusItem->trayIcon().geometry());
}
