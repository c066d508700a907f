// Renders the monitor's schedule window of the running brand to PNG files in a
// folder, for a person to look at: the list with its inline panel, the panel of
// a running job, and the edit sheet in each frequency. scripts/screenshots runs
// it once per brand under Xvfb, inside a sandbox, on schedules of its own.
// Usage: txscheduleshots <folder>
#include "ShotProgram.h"

#include "common/login/StoredLoginDetails.h"
#include "common/scheduler/BackupDaemonLock.h"
#include "desktop/alerts/AlertPresenter.h"
#include "monitor/editor/ScheduleActionsController.h"
#include "monitor/schedules/TarnixSchedulerController.h"
#include "monitor/views/schedules/ScheduleEditorSheet.h"
#include "monitor/views/schedules/ScheduleWindow.h"
#include "platform/SidecarLock.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QToolBar>

namespace {

// How long the window is given to settle before each picture.
constexpr std::chrono::milliseconds kSettleTime(150);

// Nothing is asked in a picture.
class NoAlerts : public AlertPresenter
{
public:
    int runModalAlert(const AlertRequest &) override { return -1; }
    void showAlert(const AlertRequest &) override {}
};

TarnixScheduleItem job(const QString &user, int frequency, const QDateTime &time, const QVariantList &days = {})
{
    TarnixScheduleItem item;
    item.setUsername(user);
    item.setTarnixUserName(user);
    item.setFrequency(frequency);
    item.setScheduleTime(time);
    item.setSelectedDaysForSchedule(days);
    item.setDestination(QStringLiteral("MyTarnix"));
    return item;
}

// Digits typed into a time field from its hours on, as a user types them.
void typeTime(QDateTimeEdit *field, const QString &digits)
{
    field->setFocus();
    field->setSelectedSection(QDateTimeEdit::HourSection);
    for (const QChar digit : digits) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + digit.digitValue(), Qt::NoModifier, QString(digit));
        QApplication::sendEvent(field, &press);
    }
}

// The schedule window with its jobs, each job's panel and edit sheet, a typed time, a running job,
// a stopped daemon and a damaged archive.
int shoot(const QString &folder)
{
    StoredLoginDetails::writeLastUserDetails(QVariantMap{{StoredLoginDetails::kUsername, QStringLiteral("ann")},
                                                         {StoredLoginDetails::kTarnixUsername, QStringLiteral("ann")}});
    TarnixSchedulerController store;
    // The daemon that runs the jobs holds its lock; the pictures of a daemon that is gone let it go.
    std::optional<SidecarLock> daemon = SidecarLock::tryAcquire(BackupDaemonLock::lockedPath(store.paths().archive));
    const QDateTime morning(QDate::currentDate().addDays(1), QTime(9, 30));
    const QList<TarnixScheduleItem> jobs{
        job(QStringLiteral("ann"), TarnixScheduleItem::Daily, morning),
        job(QStringLiteral("bob"), TarnixScheduleItem::SelectedDays, morning.addSecs(3600), {1, 3, 5}),
        job(QStringLiteral("cleo"), TarnixScheduleItem::Monthly, morning.addDays(10)),
        job(QStringLiteral("dan"), TarnixScheduleItem::Hourly, morning.addSecs(-1800)),
        job(QStringLiteral("eve"), TarnixScheduleItem::Immediate, QDateTime::currentDateTime().addSecs(45)),
    };
    for (const TarnixScheduleItem &item : jobs)
        if (!store.tarnixaddSchedulerDetails(item).saved())
            return 1;

    NoAlerts alerts;
    ScheduleWindow window(store, alerts);
    window.showSchedulerMainWindow();
    ShotProgram::settle(kSettleTime);
    bool ok = ShotProgram::save(folder, QStringLiteral("schedule-window"), window.grab());

    const QStringList names{QStringLiteral("daily"), QStringLiteral("selected-days"), QStringLiteral("monthly"),
                            QStringLiteral("hourly"), QStringLiteral("immediate")};
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        window.selectRecord(jobs[i].identityKey());
        ShotProgram::settle(kSettleTime);
        ok = ShotProgram::save(folder, QStringLiteral("schedule-panel-") + names[i], window.centralWidget()->grab()) &&
             ok;
        window.toolbar()->findChild<QAction *>(QStringLiteral("EditItem"))->trigger();
        ShotProgram::settle(kSettleTime);
        if (ScheduleEditorSheet *sheet = window.editorSheet()) {
            ok = ShotProgram::save(folder, QStringLiteral("schedule-editor-") + names[i], sheet->grab()) && ok;
            sheet->reject();
            ShotProgram::settle(kSettleTime);
        } else {
            ok = false;
        }
    }

    // Times typed on the 24-hour clock: an afternoon time into the panel, a cut-off the
    // user set, and a late time into the sheet.
    window.selectRecord(jobs[0].identityKey());
    SchedulerPreferences(SchedulerPreferences::path())
        .apply(QStringLiteral("ann"), {true, QDateTime(QDate::currentDate(), QTime(22, 15)), {}, {}});
    window.ReloadSchedules();
    typeTime(window.panelTimePicker(), QStringLiteral("1420"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);  // the panel stores it
    QApplication::sendEvent(window.panelTimePicker(), &enter);
    ShotProgram::settle(kSettleTime);
    ok = ShotProgram::save(folder, QStringLiteral("schedule-panel-typed-time"), window.grab()) && ok;
    window.toolbar()->findChild<QAction *>(QStringLiteral("EditItem"))->trigger();
    ShotProgram::settle(kSettleTime);
    if (ScheduleEditorSheet *sheet = window.editorSheet()) {
        typeTime(sheet->timePicker(), QStringLiteral("2305"));
        ShotProgram::settle(kSettleTime);
        ok = ShotProgram::save(folder, QStringLiteral("schedule-editor-typed-time"), sheet->grab()) && ok;
        sheet->reject();
        ShotProgram::settle(kSettleTime);
    } else {
        ok = false;
    }

    // A running job: the panel takes no input and says why.
    // The status is the daemon's: it is set in the file, as the daemon sets it.
    auto contents = ScheduleArchive::read(store.paths().archive);
    if (contents) {
        contents->records[0].setStatus(TarnixScheduleItem::InProgress);
        ScheduleArchive::write(store.paths().archive, *contents);
    }
    window.ReloadSchedules();
    window.selectRecord(jobs[0].identityKey());
    ShotProgram::settle(kSettleTime);
    ok = ShotProgram::save(folder, QStringLiteral("schedule-panel-in-progress"), window.grab()) && ok;

    // The daemon killed during that job: the job is told as interrupted, the panel takes input,
    // and the window says why no job runs and what to do.
    daemon.reset();
    window.ReloadSchedules();
    window.selectRecord(jobs[0].identityKey());
    ShotProgram::settle(kSettleTime);
    ok = ShotProgram::save(folder, QStringLiteral("schedule-window-daemon-stopped"), window.grab()) && ok;

    // The job's last run failed: the list says so, where the archive keeps it as not completed.
    if (auto failed = ScheduleArchive::read(store.paths().archive)) {
        failed->records[0].setStatus(TarnixScheduleItem::Canceled);
        failed->records[0].setLastRunFailed(true);
        ScheduleArchive::write(store.paths().archive, *failed);
    }
    window.ReloadSchedules();
    ShotProgram::settle(kSettleTime);
    ok = ShotProgram::save(folder, QStringLiteral("schedule-window-last-run-failed"), window.grab()) && ok;

    // A cut schedules file: the window says why no job runs, and a tick of Immediate is refused.
    QFile archive(store.paths().archive);
    if (archive.open(QIODevice::ReadWrite))
        archive.resize(archive.size() / 2);
    archive.close();
    window.ReloadSchedules();
    window.immediateBox()->click();
    ShotProgram::settle(kSettleTime);
    ok = ShotProgram::save(folder, QStringLiteral("schedule-window-damaged-archive"), window.grab()) && ok;
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char *argv[]) { return ShotProgram::run(argc, argv, "txscheduleshots", shoot); }
