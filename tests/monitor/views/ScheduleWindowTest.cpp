// The schedule window as the tray opens it, offscreen, on the real store and
// files; the runs end to end through the daemon stand-in and the stand-in engine.

#include "tools/daemon/DaemonFixture.h"

#include "common/scheduler/SchedulerPreferences.h"
#include "common/schedules/ScheduleArchive.h"
#include "common/schedules/ScheduleDateRules.h"
#include "engine/EngineTestSupport.h"
#include "monitor/control/StatusRefresh.h"
#include "monitor/editor/ScheduleActionsController.h"
#include "monitor/views/schedules/DayControl.h"
#include "monitor/views/schedules/ScheduleEditorSheet.h"
#include "monitor/views/schedules/ScheduleWindow.h"
#include "platform/PathStandardizer.h"
#include "support/DaemonLock.h"
#include "support/DaemonProgram.h"
#include "support/ScriptedAlerts.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class ScheduleWindowTest : public DaemonFixture
{
protected:
    void SetUp() override
    {
        DaemonFixture::SetUp();
        ASSERT_TRUE(PropertyList::write(
            QLLocalizedString("LastUserLoginDetailsFilePath"),
            QVariantMap{
                {"Username", "ann"}, {"TarnixUsername", "ann"}, {"SSL", "YES"}, {"quotaServername", "quota.example"}},
            PropertyList::kOwnerReadWrite));
        ASSERT_TRUE(store().writeSchedulerState("0"));
        mWindow =
            std::make_unique<ScheduleWindow>(store(), mAlerts, ScheduleWindowTimings{std::chrono::milliseconds(200)});
        mWindow->showSchedulerMainWindow();
    }
    void TearDown() override
    {
        mWindow.reset();
        DaemonFixture::TearDown();
    }

    // What a failed wait for the daemon shows.
    std::string diagnosis(const TarnixScheduleItem &item, DaemonProgram &daemon)
    {
        return QStringLiteral("status %1, state %2, daemon %3\n%4")
            .arg(statusOf(item))
            .arg(store().schedulerState().value_or("none"), QString::fromStdString(daemon.describe()),
                 readText(QLLocalizedString("DaemonTraceFilePath")).right(3000))
            .toStdString();
    }
    QList<TarnixScheduleItem> archive()
    {
        return store().tarnixSchedulerDetailsForAllUsers().value_or(QList<TarnixScheduleItem>());
    }

    void trigger(const char *toolbarItem)
    {
        QAction *action = mWindow->toolbar()->findChild<QAction *>(toolbarItem);
        ASSERT_NE(action, nullptr) << toolbarItem;
        action->trigger();
    }
    ScheduleEditorSheet *openEditor()
    {
        trigger("EditItem");
        ScheduleEditorSheet *sheet = mWindow->editorSheet();
        EXPECT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet && sheet->isVisible() && sheet->windowModality() == Qt::WindowModal);
        return sheet;
    }
    bool sheetClosed()
    {
        return waitUntil([this] { return mWindow->editorSheet() == nullptr; }, 5000);
    }
    QMap<QString, bool> menuStates()
    {
        emit mWindow->scheduleMenu()->aboutToShow();
        QMap<QString, bool> states;
        for (QAction *item : mWindow->scheduleMenu()->actions())
            states.insert(item->text(), item->isEnabled());
        return states;
    }

    // Digits typed into a time field from its hours on, as a user types them.
    static void typeTime(QDateTimeEdit *field, const QString &digits)
    {
        field->setFocus();
        field->setSelectedSection(QDateTimeEdit::HourSection);
        for (const QChar digit : digits) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + digit.digitValue(), Qt::NoModifier, QString(digit));
            QApplication::sendEvent(field, &press);
        }
    }
    static void pressReturn(QWidget *field)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &press);
    }
    std::optional<QTime> archivedTime(const TarnixScheduleItem &item) const
    {
        const auto stored = archived(item);
        return stored ? std::optional(ScheduleDateRules::chosenTime(*stored)) : std::nullopt;
    }
    static QString preferencesPath() { return SchedulerPreferences::path(); }
    static SchedulerPreferences schedulerPreferences() { return SchedulerPreferences(preferencesPath()); }

    ScriptedAlerts mAlerts;
    std::unique_ptr<ScheduleWindow> mWindow;
};

TEST_F(ScheduleWindowTest, CreateEditToWeekdaysThenMonthlyAndDelete)
{
    EXPECT_TRUE(mWindow->isRefreshing());
    EXPECT_EQ(menuStates().values(), QList<bool>(5, false)) << "nothing selected";

    // The panel's daily box makes the user's first job, on the backup set of the login.
    mWindow->dailyBox()->click();
    ASSERT_EQ(archive().size(), 1);
    const TarnixScheduleItem created = archive().first();
    EXPECT_EQ(created.frequency(), TarnixScheduleItem::Daily);
    EXPECT_EQ(created.username(), "ann");
    EXPECT_EQ(created.processReferenceFile(), backupSet());
    EXPECT_EQ(created.quotaServername(), "quota.example");
    ASSERT_EQ(mWindow->table()->rowCount(), 1);
    EXPECT_EQ(mWindow->selectedIdentity(), created.identityKey());
    const QMap<QString, bool> completedMenu = menuStates();
    EXPECT_FALSE(completedMenu.value("Stop Transfer"));
    EXPECT_TRUE(completedMenu.value("Edit") && completedMenu.value("Delete") && completedMenu.value("Immediate"));

    // Edit: Sunday and Saturday off leaves Monday to Friday.
    ScheduleEditorSheet *sheet = openEditor();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(mWindow->isRefreshing()) << "no reload under the sheet";
    EXPECT_EQ(sheet->rowButton(0)->text(), "Daily Schedule");
    sheet->dayControl()->item(0)->click();
    sheet->dayControl()->item(6)->click();
    EXPECT_EQ(sheet->rowButton(0)->text(), "Week-Day(s)");
    EXPECT_TRUE(sheet->rowButton(0)->isChecked());
    sheet->updateButton()->click();
    ASSERT_TRUE(sheetClosed());
    EXPECT_TRUE(mWindow->isRefreshing());
    ASSERT_EQ(archive().size(), 1);
    EXPECT_EQ(archive().first().frequency(), TarnixScheduleItem::SelectedDays);
    EXPECT_EQ(TarnixScheduleItem::dayIndexes(archive().first().selectedDaysForSchedule()), (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(archive().first().identityKey(), created.identityKey());

    // Edit: opening the day-of-month list makes it monthly; a bad address keeps the sheet open.
    sheet = openEditor();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->rowButton(0)->text(), "Week-Day(s)");
    sheet->dayOfMonth()->showPopup();
    sheet->dayOfMonth()->hidePopup();
    EXPECT_TRUE(sheet->rowButton(3)->isChecked());
    EXPECT_TRUE(sheet->dayOfMonth()->isEnabled());
    sheet->dayOfMonth()->setCurrentIndex(14);
    sheet->emailBox()->click();
    EXPECT_TRUE(sheet->logExtractBox()->isEnabled());
    sheet->emailField()->setText("ann@example.com,nobody");
    sheet->updateButton()->click();
    EXPECT_EQ(mAlerts.texts().value(0), "Provide a valid email address");
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(archive().first().frequency(), TarnixScheduleItem::SelectedDays) << "nothing stored";
    sheet->emailField()->setText("ann@example.com");
    sheet->updateButton()->click();
    ASSERT_TRUE(sheetClosed());
    const TarnixScheduleItem monthly = archive().first();
    EXPECT_EQ(monthly.frequency(), TarnixScheduleItem::Monthly);
    EXPECT_EQ(monthly.scheduleTime().date().day(), 15);
    EXPECT_EQ(monthly.emailids(), "ann@example.com");

    // Unticking the daily box would leave no job: asked first, and "No" keeps the job.
    mAlerts.answers = {0};
    mWindow->dailyBox()->click();
    EXPECT_EQ(archive().size(), 1);

    // Delete, by the job's identity ("Yes" is the alternate answer).
    mAlerts.answers = {0};
    trigger("DeleteItem");
    EXPECT_TRUE(mAlerts.texts().contains("Are you sure you wish to delete the Scheduled job?"));
    EXPECT_TRUE(archive().isEmpty());
    EXPECT_EQ(mWindow->table()->rowCount(), 0);
    EXPECT_EQ(store().schedulerState(), "0");
}

TEST_F(ScheduleWindowTest, RunNowIsBackedUpAndAStopEndsTheRunningJob)
{
    const QString scenario = root() + "/scenario.plist";
    ASSERT_TRUE(PropertyList::write(scenario, QVariantMap{{"lineDelayMs", 150}}));
    qputenv("TXRUVO_SCENARIO", scenario.toUtf8());
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, QDateTime::currentDateTime().addDays(1));
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    mWindow->ReloadSchedules();
    mWindow->selectRecord(daily.identityKey());

    trigger("ImmediateItem");
    EXPECT_EQ(mAlerts.texts().value(0), "The immediate backup has been scheduled, it will commence in a few seconds");
    QList<TarnixScheduleItem> records = archive();
    ASSERT_EQ(records.size(), 2) << "the one-off job comes beside the daily one";
    const TarnixScheduleItem once = records.last();
    EXPECT_EQ(once.frequency(), TarnixScheduleItem::Immediate);
    ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::InProgress; }, 30000))
        << diagnosis(once, daemon);
    ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Completed; }, 60000))
        << diagnosis(once, daemon);
    expectDriveHoldsTree();

    // The next run hangs: the window's saves are refused and say so; Stop ends it as cancelled.
    ASSERT_TRUE(PropertyList::write(scenario, QVariantMap{{"stopAfterFiles", 1}, {"stopMode", "hang"}}));
    mAlerts.shown.clear();
    mWindow->selectRecord(daily.identityKey());
    trigger("ImmediateItem");
    ASSERT_EQ(archive().size(), 3);
    const TarnixScheduleItem second = archive().last();
    ASSERT_TRUE(waitUntil([&] { return statusOf(second) == TarnixScheduleItem::InProgress; }, 30000))
        << diagnosis(second, daemon);

    mWindow->ReloadSchedules();
    mWindow->selectRecord(daily.identityKey());
    ScheduleEditorSheet *sheet = openEditor();
    ASSERT_NE(sheet, nullptr);
    sheet->rowButton(1)->click();  // hourly
    sheet->updateButton()->click();
    EXPECT_TRUE(sheet->isVisible()) << "the sheet stays open";
    EXPECT_TRUE(sheet->notSavedText()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->notSavedText()->text(), TarnixSchedulerController::kHeldBackMessage);
    EXPECT_EQ(archived(daily)->frequency(), TarnixScheduleItem::Daily);
    sheet->reject();
    ASSERT_TRUE(sheetClosed());

    // The panel's change is refused as well, and says so until the next change.
    mWindow->selectRecord(daily.identityKey());
    mWindow->panelMissedBox()->click();
    EXPECT_EQ(mWindow->noteText()->text(), TarnixSchedulerController::kHeldBackMessage);
    EXPECT_FALSE(mWindow->panelMissedBox()->isChecked()) << "the panel shows what the file holds";
    mWindow->ReloadSchedules();
    EXPECT_EQ(mWindow->noteText()->text(), TarnixSchedulerController::kHeldBackMessage);
    EXPECT_FALSE(archived(daily)->shouldStartMissedScheduleBackup());

    mWindow->selectRecord(daily.identityKey());  // Stop asks about the running job, whichever is selected
    mAlerts.shown.clear();
    mAlerts.answers = {1};
    trigger("StopTransferItem");
    EXPECT_EQ(mAlerts.texts().value(0), "Are you sure you wish to stop the scheduled backup operation?");
    ASSERT_TRUE(waitUntil([&] { return statusOf(second) == TarnixScheduleItem::Canceled; }, 30000))
        << diagnosis(second, daemon);
    EXPECT_EQ(archived(daily)->frequency(), TarnixScheduleItem::Daily);
}

}  // namespace

namespace {

// Stop Transfer's question is about the running job: when the job ends on its own while
// the question is open, the question goes with it and nothing is asked of the daemon.
TEST_F(ScheduleWindowTest, StopQuestionClosesWhenTheJobEndsOnItsOwn)
{
    const QString hold = holdEngineAfterFiles(1);
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(hold + ".reached"); }, 30000)) << diagnosis(once, daemon);
    mWindow->ReloadSchedules();
    mWindow->selectRecord(once.identityKey());

    mAlerts.answers = {1};  // the user would have said Proceed
    mAlerts.whileAsked = [&] {
        QFile::remove(hold);
        EXPECT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Completed; }, 60000))
            << diagnosis(once, daemon);
    };
    trigger("StopTransferItem");
    EXPECT_EQ(mAlerts.closedUnanswered, QStringList{"Are you sure you wish to stop the scheduled backup operation?"});
    EXPECT_EQ(mAlerts.answers.size(), 1u) << "the question was not answered";
    EXPECT_EQ(store().schedulerState(), "0") << "no stop is left for the next job";
    EXPECT_EQ(statusOf(once), TarnixScheduleItem::Completed);
}

TEST_F(ScheduleWindowTest, PanelSavesEachChangeAndAsksBeforeRemovingTheUsersJobs)
{
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, QDateTime::currentDateTime().addDays(1));
    TarnixScheduleItem bobs = record(TarnixScheduleItem::Hourly, QDateTime::currentDateTime().addDays(1));
    bobs.setUsername("bob");
    bobs.setTarnixUserName("bob");
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(bobs).saved());
    mWindow->ReloadSchedules();
    mWindow->selectRecord(daily.identityKey());
    EXPECT_EQ(mWindow->dailyBox()->text(), "Daily schedule");

    const QDateTime before = QDateTime::currentDateTime();
    mWindow->dayCells()->item(0)->click();
    mWindow->dayCells()->item(6)->click();
    EXPECT_EQ(archived(daily)->frequency(), TarnixScheduleItem::SelectedDays);
    EXPECT_EQ(archived(daily)->selectedDaysForSchedule(), (QVariantList{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(mWindow->dailyBox()->text(), "Week-Day(s)");
    EXPECT_EQ(mWindow->selectedIdentity(), daily.identityKey());

    // A click on a day or a new time stores the next matching day at the panel's time, never a time past.
    const auto expectNextWeekdayAt = [&](const QTime &time) {
        const QDateTime stored = archived(daily)->scheduleTime();
        EXPECT_EQ(stored.time(), time) << stored.toString().toStdString();
        EXPECT_GT(stored, before) << stored.toString().toStdString();
        EXPECT_LE(stored, before.addDays(4)) << stored.toString().toStdString();
        EXPECT_TRUE(stored.date().dayOfWeek() <= 5) << stored.toString().toStdString();
    };
    expectNextWeekdayAt(mWindow->panelTimePicker()->time());
    const QTime soon = QTime(before.addSecs(180).time().hour(), before.addSecs(180).time().minute());
    mWindow->panelTimePicker()->setTime(soon);
    emit mWindow->panelTimePicker()->editingFinished();
    expectNextWeekdayAt(soon);
    EXPECT_EQ(mWindow->panelTimePicker()->time(), soon) << "the panel shows what was stored";

    // The desktop-notification box is the job's own, as the edit sheet shows it.
    ASSERT_TRUE(mWindow->panelDesktopBox()->isChecked());
    mWindow->panelDesktopBox()->click();
    EXPECT_FALSE(archived(daily)->displayDesktopNotification());
    mWindow->ReloadSchedules();
    EXPECT_FALSE(mWindow->panelDesktopBox()->isChecked());
    {
        ScheduleEditorSheet *sheet = openEditor();
        ASSERT_NE(sheet, nullptr);
        EXPECT_FALSE(sheet->desktopNotificationBox()->isChecked());
        sheet->reject();
        ASSERT_TRUE(sheetClosed());
    }

    // The editor's cut-off: "No" leaves the box off, and nothing is stored before Update.
    mWindow->selectRecord(bobs.identityKey());
    ScheduleEditorSheet *sheet = openEditor();
    ASSERT_NE(sheet, nullptr);
    mAlerts.answers = {1};
    sheet->cutoffBox()->click();
    EXPECT_FALSE(sheet->cutoffBox()->isChecked());
    EXPECT_FALSE(sheet->cutoffPicker()->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(preferencesPath()));
    sheet->reject();
    ASSERT_TRUE(sheetClosed());

    // Unticking the last day removes the user's jobs, once the user says so.
    mWindow->selectRecord(daily.identityKey());
    mAlerts.shown.clear();
    mAlerts.answers = {1};
    for (int day = 1; day <= 5; ++day)
        mWindow->dayCells()->item(day)->click();
    ASSERT_EQ(mAlerts.shown.size(), 1);
    EXPECT_FALSE(archived(daily));
    EXPECT_TRUE(archived(bobs)) << "another user's job stays";
}

// A one-off job asked for an hour ago, while no daemon ran, runs when the daemon starts: the list opened
// after it tells when it ran, not when it was asked for, as the schedules file keeps it.
TEST_F(ScheduleWindowTest, AOneOffJobThatRanIsListedAtTheTimeItRan)
{
    const QDateTime asked = QDateTime::currentDateTime().addSecs(-3600);
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, asked);
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    const QDateTime started = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
    DaemonProgram daemon;
    ASSERT_TRUE(daemon.start());
    ASSERT_TRUE(waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Completed; }, 60000))
        << diagnosis(once, daemon);
    const QDateTime ended = QDateTime::currentDateTime();
    mWindow.reset();

    ScheduleWindow later(store(), mAlerts, ScheduleWindowTimings{std::chrono::milliseconds(200)});
    later.showSchedulerMainWindow();
    ASSERT_EQ(later.table()->rowCount(), 1);
    const QString shown = later.table()->item(0, 1)->text();
    const QDateTime ran = QLocale::c().toDateTime(shown, "ddd MMM dd yyyy hh:mm:ss AP");
    EXPECT_TRUE(ran >= started && ran <= ended)
        << shown.toStdString() << ", asked for at " << once.scheduleTimeString().toStdString();
    EXPECT_EQ(shown, archived(once)->scheduleTimeString()) << "the time the schedules file keeps";
    EXPECT_EQ(later.table()->item(0, 3)->text(), "Completed");
}

// With a one-off job that has run selected, the first day clicked makes a timed job of it, which the
// panel then shows, so that the next day clicked is added to that job; a time typed on the one-off is
// refused in words.
TEST_F(ScheduleWindowTest, DaysClickedOnARunOneOffMakeOneTimedJob)
{
    TarnixScheduleItem ran = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime().addSecs(-600));
    ran.setStatus(TarnixScheduleItem::Completed);
    ran.ensureIdentifier();
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(ran).saved());
    mWindow->ReloadSchedules();
    mWindow->selectRecord(ran.identityKey());
    ASSERT_TRUE(mWindow->immediateBox()->isChecked());

    QDateTimeEdit *time = mWindow->panelTimePicker();
    typeTime(time, time->time().hour() == 4 ? "0515" : "0415");
    pressReturn(time);
    EXPECT_EQ(mWindow->noteText()->text(), ScheduleActionsController::kFinishedOneOffKeepsItsTime);
    EXPECT_EQ(archive().size(), 1);

    mWindow->dayCells()->item(1)->click();  // Monday
    mWindow->dayCells()->item(2)->click();  // Tuesday
    const QList<TarnixScheduleItem> records = archive();
    ASSERT_EQ(records.size(), 2) << "the one-off and one timed job";
    EXPECT_EQ(records[0].identityKey(), ran.identityKey());
    EXPECT_EQ(records[0].status(), TarnixScheduleItem::Completed) << "the one-off stays as it ran";
    EXPECT_EQ(records[1].frequency(), TarnixScheduleItem::SelectedDays);
    EXPECT_EQ(records[1].selectedDaysForSchedule(), (QVariantList{"1", "2"}));
    EXPECT_EQ(mWindow->selectedIdentity(), records[1].identityKey());
    EXPECT_TRUE(mWindow->dailyBox()->isChecked());
    EXPECT_FALSE(mWindow->immediateBox()->isChecked());
    EXPECT_EQ(mWindow->noteText()->text(), "");
}

}  // namespace

namespace {

TEST_F(ScheduleWindowTest, RefreshFollowsTheDaemonButNotOverTheUsersTyping)
{
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, QDateTime::currentDateTime().addDays(1));
    const TarnixScheduleItem hourly = record(TarnixScheduleItem::Hourly, QDateTime::currentDateTime().addDays(1));
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(hourly).saved());
    mWindow->ReloadSchedules();
    mWindow->selectRecord(hourly.identityKey());

    // The daemon rewrites the archive in another order, the hourly job running.
    auto contents = ScheduleArchive::read(store().paths().archive);
    ASSERT_TRUE(contents);
    std::swap(contents->records[0], contents->records[1]);
    contents->records[0].setStatus(TarnixScheduleItem::InProgress);
    ASSERT_TRUE(ScheduleArchive::write(store().paths().archive, *contents));
    const auto daemon = holdDaemonLock(store().paths().archive);  // as the daemon running it holds it
    ASSERT_TRUE(waitUntil([this] { return !mWindow->noteText()->text().isEmpty(); }, 5000)) << "the timer's reload";
    EXPECT_EQ(mWindow->selectedIdentity(), hourly.identityKey()) << "the job stays selected, not the row";
    EXPECT_FALSE(mWindow->dailyBox()->isEnabled());
    const QMap<QString, bool> menu = menuStates();
    EXPECT_TRUE(menu.value("Stop Transfer"));

    // Delete of a running job is refused; the other job is typed into undisturbed.
    trigger("DeleteItem");
    EXPECT_EQ(mAlerts.texts().value(0), "You cannot delete a scheduled job which is in progress.");
    EXPECT_EQ(archive().size(), 2);
    mWindow->selectRecord(daily.identityKey());
    mWindow->panelEmailBox()->setEnabled(true);
    mWindow->panelEmailField()->setEnabled(true);
    mWindow->panelEmailField()->setFocus();
    mWindow->panelEmailField()->setText("ann@exa");
    mWindow->ReloadSchedules();
    EXPECT_EQ(mWindow->panelEmailField()->text(), "ann@exa");
}

}  // namespace

namespace {

// The panel's cut-off is the one the job's user set, not the clock; a time typed into it
// is the new cut-off.
TEST_F(ScheduleWindowTest, PanelShowsTheUsersCutOffAndTakesATypedOne)
{
    const TarnixScheduleItem daily =
        record(TarnixScheduleItem::Daily, QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)));
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    const SchedulerPreferences preferences(SchedulerPreferences::path());
    ASSERT_TRUE(preferences.apply("ann", {true, QDateTime(QDate::currentDate(), QTime(6, 30)), {}, {}}));
    mWindow->ReloadSchedules();
    mWindow->selectRecord(daily.identityKey());
    QDateTimeEdit *cutoff = mWindow->panelCutoffPicker();
    EXPECT_EQ(cutoff->time(), QTime(6, 30));
    ASSERT_TRUE(cutoff->isEnabled());
    mWindow->ReloadSchedules();
    EXPECT_EQ(cutoff->time(), QTime(6, 30)) << "a refresh shows it again, not the clock";

    typeTime(cutoff, "09");
    pressReturn(cutoff);
    EXPECT_EQ(cutoff->time(), QTime(9, 30));
    EXPECT_EQ(preferences.read("ann")->cutoffTime(), QTime(9, 30));
    typeTime(cutoff, "21");
    pressReturn(cutoff);
    EXPECT_EQ(cutoff->time(), QTime(21, 30)) << "an afternoon hour, typed";
    SchedulerPreferences::Settings stored = preferences.read("ann").value();
    EXPECT_TRUE(stored.cutoffOn);
    EXPECT_EQ(stored.cutoffTime(), QTime(21, 30));
    typeTime(cutoff, "09");
    pressReturn(cutoff);
    stored = preferences.read("ann").value();
    EXPECT_EQ(stored.cutoffTime(), QTime(9, 30)) << "a morning hour typed over an afternoon one";

    // Without a cut-off on, the field shows the stored one and cannot be changed here.
    ASSERT_TRUE(preferences.apply("ann", {false, stored.cutoff, {}, {}}));
    mWindow->ReloadSchedules();
    EXPECT_EQ(cutoff->time(), QTime(9, 30));
    EXPECT_FALSE(cutoff->isEnabled());
}

TEST_F(ScheduleWindowTest, PanelChangeOfTheTimeKeepsAMonthlyJob)
{
    const TarnixScheduleItem monthly = record(TarnixScheduleItem::Monthly, QDateTime::currentDateTime().addDays(3));
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(monthly).saved());
    mWindow->ReloadSchedules();
    mWindow->selectRecord(monthly.identityKey());
    EXPECT_FALSE(mWindow->dailyBox()->isChecked());
    EXPECT_FALSE(mWindow->immediateBox()->isChecked());

    const QDateTime later = monthly.scheduleTime().addSecs(3600);
    mWindow->panelTimePicker()->setDateTime(later);
    emit mWindow->panelTimePicker()->editingFinished();
    EXPECT_TRUE(mAlerts.shown.isEmpty()) << "nothing to ask: no job goes";
    ASSERT_TRUE(archived(monthly));
    EXPECT_EQ(archived(monthly)->frequency(), TarnixScheduleItem::Monthly);
    EXPECT_EQ(archived(monthly)->scheduleTime().time().hour(), later.time().hour());
}

}  // namespace

namespace {

// A time typed into the panel or the sheet is the time stored, whatever part of the day the
// field showed before; choosing the sheet's row afterwards keeps it.
TEST_F(ScheduleWindowTest, TypedTimesAreTakenAsTyped)
{
    const TarnixScheduleItem daily =
        record(TarnixScheduleItem::Daily, QDateTime(QDate::currentDate().addDays(1), QTime(15, 45)));
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    mWindow->ReloadSchedules();
    mWindow->selectRecord(daily.identityKey());
    QDateTimeEdit *time = mWindow->panelTimePicker();
    ASSERT_EQ(time->time(), QTime(15, 45));

    typeTime(time, "0930");
    pressReturn(time);
    EXPECT_EQ(archivedTime(daily), QTime(9, 30)) << "a morning time typed over an afternoon one";
    typeTime(time, "1420");
    pressReturn(time);
    EXPECT_EQ(archivedTime(daily), QTime(14, 20));
    EXPECT_EQ(time->time(), QTime(14, 20));
    EXPECT_EQ(mWindow->noteText()->text(), "");

    ScheduleEditorSheet *sheet = openEditor();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->timePicker()->time(), QTime(14, 20));
    typeTime(sheet->timePicker(), "2305");
    sheet->rowButton(0)->click();
    EXPECT_EQ(sheet->timePicker()->time(), QTime(23, 5)) << "the row keeps the typed time";
    pressReturn(sheet->timePicker());  // Return in the field is the sheet's Update
    ASSERT_TRUE(sheetClosed());
    EXPECT_EQ(archived(daily)->frequency(), TarnixScheduleItem::Daily);
    EXPECT_EQ(archivedTime(daily), QTime(23, 5));
}

// The sheet shows the user's stored cut-off, on or off, not the clock; ticking the box asks
// about that time and stores nothing; Cancel leaves the cut-off as it was, Update stores
// the typed one.
TEST_F(ScheduleWindowTest, SheetCutOffIsStoredOnlyByUpdate)
{
    const TarnixScheduleItem daily =
        record(TarnixScheduleItem::Daily, QDateTime(QDate::currentDate().addDays(1), QTime(10, 0)));
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    ASSERT_TRUE(schedulerPreferences().apply("ann", {false, QDateTime(QDate::currentDate(), QTime(6, 30)), {}, {}}));
    const QByteArray storedBefore = readText(preferencesPath());
    mWindow->ReloadSchedules();
    mWindow->selectRecord(daily.identityKey());

    ScheduleEditorSheet *sheet = openEditor();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->cutoffBox()->isChecked());
    EXPECT_EQ(sheet->cutoffPicker()->time(), QTime(6, 30));
    EXPECT_FALSE(sheet->cutoffPicker()->isEnabled());
    mAlerts.answers = {1};  // "No"
    sheet->cutoffBox()->click();
    EXPECT_FALSE(sheet->cutoffBox()->isChecked());
    EXPECT_EQ(sheet->cutoffPicker()->time(), QTime(6, 30));
    mAlerts.answers = {0};  // "Yes"
    sheet->cutoffBox()->click();
    EXPECT_TRUE(mAlerts.texts().value(1).contains("'06:30:00 AM'")) << mAlerts.texts().value(1).toStdString();
    ASSERT_TRUE(sheet->cutoffPicker()->isEnabled());
    typeTime(sheet->cutoffPicker(), "2215");
    EXPECT_EQ(readText(preferencesPath()), storedBefore) << "nothing stored before Update";
    sheet->reject();
    ASSERT_TRUE(sheetClosed());
    EXPECT_EQ(readText(preferencesPath()), storedBefore) << "Cancel leaves it as it was";

    sheet = openEditor();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->cutoffBox()->isChecked());
    EXPECT_EQ(sheet->cutoffPicker()->time(), QTime(6, 30));
    mAlerts.answers = {0};
    sheet->cutoffBox()->click();
    typeTime(sheet->cutoffPicker(), "2215");
    sheet->updateButton()->click();
    ASSERT_TRUE(sheetClosed());
    const SchedulerPreferences::Settings stored = schedulerPreferences().read("ann").value();
    EXPECT_TRUE(stored.cutoffOn);
    EXPECT_EQ(stored.cutoffTime(), QTime(22, 15));
    EXPECT_EQ(archived(daily)->scheduleTime(), daily.scheduleTime()) << "only the cut-off was changed";
}

// While another job runs, a field left as it was, or an Update with nothing changed, is no
// change: the window does not say that a change was not saved.
TEST_F(ScheduleWindowTest, NothingChangedIsNeverCalledNotSaved)
{
    const TarnixScheduleItem daily =
        record(TarnixScheduleItem::Daily, QDateTime(QDate::currentDate().addDays(1), QTime(10, 0)));
    TarnixScheduleItem bobs = record(TarnixScheduleItem::Hourly, QDateTime::currentDateTime().addDays(1));
    bobs.setUsername("bob");
    bobs.setTarnixUserName("bob");
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(bobs).saved());
    auto contents = ScheduleArchive::read(store().paths().archive);
    ASSERT_TRUE(contents);
    contents->records[1].setStatus(TarnixScheduleItem::InProgress);  // as the daemon sets it
    ASSERT_TRUE(ScheduleArchive::write(store().paths().archive, *contents));
    const auto daemon = holdDaemonLock(store().paths().archive);
    mWindow->ReloadSchedules();
    mWindow->selectRecord(daily.identityKey());

    mWindow->panelTimePicker()->setFocus();
    pressReturn(mWindow->panelTimePicker());
    EXPECT_EQ(mWindow->noteText()->text(), "");

    ScheduleEditorSheet *sheet = openEditor();
    ASSERT_NE(sheet, nullptr);
    sheet->updateButton()->click();
    ASSERT_TRUE(sheetClosed()) << sheet->notSavedText()->text().toStdString();
    EXPECT_EQ(archived(daily)->scheduleTime(), daily.scheduleTime());

    // A real change is refused, and said to be.
    typeTime(mWindow->panelTimePicker(), "0101");
    pressReturn(mWindow->panelTimePicker());
    EXPECT_EQ(mWindow->noteText()->text(), TarnixSchedulerController::kHeldBackMessage);
}

// A cut schedules file stops every job: the window says so above the list, a refused tick of
// Immediate is unticked and told, and the tray's tool tip says the same. A first save refused
// for a bad address is told too, though no job is there to select.
TEST_F(ScheduleWindowTest, ACutArchiveAndARefusedFirstSaveAreToldAlthoughNoJobIsListed)
{
    const TarnixScheduleItem daily = record(TarnixScheduleItem::Daily, QDateTime::currentDateTime().addDays(1));
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(daily).saved());
    const QString archivePath = store().paths().archive;
    const QByteArray whole = readText(archivePath);
    const QByteArray cut = whole.left(whole.size() / 2);
    writeText(archivePath, cut);
    mWindow->ReloadSchedules();
    EXPECT_EQ(mWindow->table()->rowCount(), 0);
    EXPECT_TRUE(mWindow->stoppedNote()->isVisible());
    const QString told = mWindow->stoppedNote()->text();
    EXPECT_TRUE(told.contains("your scheduled backups do not run")) << told.toStdString();

    mWindow->immediateBox()->click();
    EXPECT_FALSE(mWindow->immediateBox()->isChecked()) << "nothing was saved";
    EXPECT_TRUE(mWindow->noteText()->text().contains("could not be saved"))
        << mWindow->noteText()->text().toStdString();
    EXPECT_EQ(readText(archivePath), cut);

    StatusRefresh tray(store());
    EXPECT_EQ(tray.scheduleToolTip(QDateTime::currentDateTime()), told);
    EXPECT_EQ(tray.checkForTotalQuota(QDateTime::currentDateTime()).toolTip, told) << "without a quota record too";

    ASSERT_TRUE(QFile::remove(archivePath));  // the user starts the schedules anew
    mWindow->ReloadSchedules();
    EXPECT_FALSE(mWindow->stoppedNote()->isVisible());
    mWindow->panelEmailBox()->setChecked(true);
    mWindow->panelEmailField()->setEnabled(true);
    mWindow->panelEmailField()->setText("not an address");
    mWindow->dayCells()->item(1)->click();
    EXPECT_TRUE(archive().isEmpty());
    EXPECT_EQ(mWindow->noteText()->text(), "\"not an address\" is not an e-mail address.");
    EXPECT_FALSE(mWindow->dailyBox()->isChecked()) << "no job kind was stored";
}

}  // namespace
