/*
 * Fuzz entry points that feed arbitrary bytes to the tray monitor's readers: an IPC message to the
 * controller, a schedules archive to the scheduler store and the schedule rules, and a reply to
 * the version check. The message target keeps one UnseenMonitor for the whole process. It is built
 * from views that do nothing and an alert presenter that answers at once, so state left by earlier
 * messages carries into later ones. The schedules and version targets build fresh objects for each
 * input, after making sure the sandbox singleton exists so the files they touch lie inside it.
 */
#include "fuzz/MonitorTargets.h"

#include "common/messaging/IPCMessage.h"
#include "common/schedules/ScheduleDateRules.h"
#include "desktop/alerts/AlertPresenter.h"
#include "fuzz/FuzzSandbox.h"
#include "fuzz/ScheduleArchiveInput.h"
#include "monitor/app/MonitorView.h"
#include "monitor/app/TarnixMonitorController.h"
#include "monitor/context/MonitorContext.h"
#include "monitor/control/StatusRefresh.h"
#include "monitor/editor/ScheduleEditorRules.h"
#include "monitor/editor/SchedulePanelRules.h"
#include "monitor/notify/DisplayController.h"
#include "monitor/notify/NotificationView.h"
#include "monitor/schedules/TarnixSchedulerController.h"
#include "monitor/web/VersionCheck.h"

namespace MonitorTargets {
namespace {

// The tray item and windows of a monitor nobody looks at.
class UnseenMonitorView : public MonitorView
{
public:
    // Only the first image is kept, so statusImage returns whatever either setter stored last, and
    // controller code that reads the image back sees a consistent value.
    void setStatusImages(const QString &image, const QString &) override { mImage = image; }
    void setStatusImage(const QString &image) override { mImage = image; }
    QString statusImage() const override { return mImage; }
    void setToolTip(const QString &) override {}
    QString itemTitle(int) const override { return {}; }
    void setItemTitle(int, const QString &) override {}
    void setItemEnabled(int, bool) override {}
    bool isItemChecked(int) const override { return false; }
    void setItemChecked(int, bool) override {}
    void setItemVisible(int, bool) override {}
    void addContinuousProtectionItem() override {}
    void removeContinuousProtectionItem() override {}
    void displayWindowWithAlertMsg(const QString &) override {}
    void showImmediateBackupNotice(const QString &) override {}
    void closeImmediateBackupNotice() override {}
    void showSessionLogList() override {}
    void showSessionLogViewer() override {}
    void sortSessionLogs(const QString &) override {}
    void openLogFile(const QString &) override {}
    void showPreferences(bool) override {}
    void setPreferencesDisconnected(bool) override {}
    void refreshPreferences() override {}
    void showSchedules() override {}
    void showErrorReport() override {}
    void showTrayHelp() override {}

private:
    QString mImage;
};

class UnseenNotificationView : public NotificationView
{
public:
    // A fixed 1920x1080 screen gives notification placement a real area to lay out in.
    QRect availableGeometry() const override { return {0, 0, 1920, 1080}; }
    void showNotification(const NotificationRules::State &, const QRect &, int) override {}
    void hideNotification() override {}
};

class UnansweredAlerts : public AlertPresenter
{
public:
    // Every modal alert returns -1 at once, so no input waits on a user.
    int runModalAlert(const AlertRequest &) override { return -1; }
    void showAlert(const AlertRequest &) override {}
};

// One monitor for the whole run, as its main() assembles it, without a display.
struct UnseenMonitor
{
    // The body runs after every member below is built, so the login into the current context
    // happens once the controller already exists.
    UnseenMonitor() { FuzzSandbox::logInToCurrentContext(); }

    FuzzSandbox &sandbox = FuzzSandbox::instance();  // first: the monitor's files lie in it
    MonitorContext context;
    UnseenMonitorView view;
    UnseenNotificationView notificationView;
    // DisplayController holds a reference to notificationView, which must therefore be declared
    // above it.
    DisplayController display{notificationView};
    UnansweredAlerts alerts;
    // Declared last because it takes references to context, view, display and alerts, which must
    // already be constructed; being last, it is also destroyed first.
    TarnixMonitorController controller{context, view, display, alerts};
};

// Moments the rules are asked about: an ordinary day, a daylight-saving change, a leap day.
const QList<QDateTime> &moments()
{
    // Built on the first call and shared by every target for the rest of the run.
    static const QList<QDateTime> at{QDateTime(QDate(2026, 1, 5), QTime(9, 0, 30)),
                                     QDateTime(QDate(2026, 3, 29), QTime(2, 30)),
                                     QDateTime(QDate(2028, 2, 29), QTime(23, 59, 59))};
    return at;
}

// Runs every read-only accessor, text and rule on one fuzzed record, passing the whole archive
// wherever a result depends on other records; the results are discarded.
void readRecord(const TarnixScheduleItem &record, const QList<TarnixScheduleItem> &archive)
{
    record.validationError();
    record.identityKey();
    record.scheduleTypeString();
    record.scheduleTimeString();
    record.frequencyString(archive);
    record.statusString();
    record.scheduledDays(archive);
    record.toArchivedObject();
    SchedulePanelRules::panelFor(record);
    // ScheduleEditorRules::open takes a mutable record, so it edits a copy and the later calls
    // still see the record as it was read.
    TarnixScheduleItem edited = record;
    ScheduleEditorRules::open(edited);
    ScheduleEditorRules::emailProblem(record);
    // The chosen time is computed once and reused for each of the three moments.
    const QTime chosen = ScheduleDateRules::chosenTime(record);
    for (const QDateTime &now : moments()) {
        ScheduleDateRules::nextScheduleDateFromTheSelectedDaysArray(record, now);
        ScheduleDateRules::currentDayIndexExsistsInTheSelectedArray(record, now);
        ScheduleDateRules::nextScheduleTransferDate(record, chosen, now);
    }
    // The archive passed here includes this same record.
    ScheduleDateRules::checkExistanceOfOnceForSameUser(archive, record);
}

}  // namespace

void monitorMessage(const QByteArray &bytes)
{
    // Static, so it is built on the first input and kept; the controller's state accumulates
    // across all messages of the run.
    static UnseenMonitor monitor;
    QString reason;
    // When decoding fails, the reason is filled in and dropped, and the controller is not called.
    if (const auto message = IPCMessage::decode(bytes, &reason))
        monitor.controller.handleIPCMessage(*message);
}

void monitorSchedules(const QByteArray &bytes)
{
    // Called only for its side effect: the sandbox must exist before the store resolves its paths.
    FuzzSandbox::instance();
    // A fresh store for each input, so no records carry over from the previous input.
    TarnixSchedulerController store;
    // Stops when the bytes are not a property list or the archive file cannot be written.
    if (!ScheduleArchiveInput::write(bytes, store.paths().archive))
        return;
    store.tarnixInitializeSchedulerSettings();
    // The records are copied out, so each one can be read while the full list is passed as its
    // archive.
    const QList<TarnixScheduleItem> records = store.configuredSchedules();
    for (const TarnixScheduleItem &record : records)
        readRecord(record, records);
    StatusRefresh refresh(store);
    for (const QDateTime &now : moments()) {
        ScheduleDateRules::nextScheduledItem(records, now);
        // The tool tip is computed at each moment from the same store.
        refresh.scheduleToolTip(now);
    }
    store.isScheduleBackupInProgress();
    store.tarnixSchedulerDetailsForUser(FuzzSandbox::kUserName);
    // Writes the records read back into the archive, so the writer also runs on fuzzed contents.
    store.saveSchedulerDetails();
}

void versionReply(const QByteArray &bytes)
{
    FuzzSandbox::instance();
    // The callback ignores the answer, and the reply is handed over with a null connection.
    VersionCheck check([](VersionCheck::Answer) {});
    check.ConnectionDidReceivedData(bytes, nullptr);
}

}  // namespace MonitorTargets
