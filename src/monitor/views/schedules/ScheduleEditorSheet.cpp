/*
 * Builds the schedule edit dialog, fills it from the job record and the user's stored cut-off
 * settings, and stores the changes on Update. It keeps a ScheduleEditorState that
 * ScheduleEditorRules updates on each click, and showState copies that state into the row checks,
 * the weekday row and the enabled flags; the widgets themselves hold the values. fill takes a
 * snapshot of the editable entries right after filling, and updateSchedule compares against it. A
 * changed job goes through the actions controller, and only the cut-off, desktop and missed
 * settings that differ are written to the scheduler preferences. A failed store keeps the dialog
 * open with a message.
 */
#include "monitor/views/schedules/ScheduleEditorSheet.h"

#include "common/schedules/ScheduleDateRules.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "desktop/alerts/AlertPresenter.h"
#include "monitor/editor/ScheduleActionsController.h"
#include "monitor/editor/ScheduleEditorRules.h"
#include "monitor/views/schedules/DayControl.h"
#include "monitor/views/schedules/TimePicker.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <functional>

namespace {

QString text(const QString &key) { return QLLocalizedString(key); }

// The day-of-month list, which tells when it is about to open.
class DayOfMonthList : public QComboBox
{
public:
    using QComboBox::QComboBox;
    // When set, this is called before the list opens, so the rules can update the state first.
    std::function<void()> willPop;
    void showPopup() override
    {
        if (willPop)
            willPop();
        QComboBox::showPopup();
    }
};

}  // namespace

ScheduleEditorSheet::ScheduleEditorSheet(ScheduleActionsController &actions, AlertPresenter &alerts,
                                         const TarnixScheduleItem &record, bool replacesRepeatingJobs, QWidget *parent)
    : QDialog(parent)
    , mActions(actions)
    , mAlerts(alerts)
    , mOriginal(record)
    , mEdited(record)
    , mReplacesRepeatingJobs(replacesRepeatingJobs)
{
    // Window modal: the sheet blocks only its parent window.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(text(QStringLiteral("Edit Schedule")));
    build();
    // fill must follow build, since it writes into the widgets that build creates.
    fill();
}

void ScheduleEditorSheet::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildTimeSettings());
    layout->addWidget(buildNotifications());
    mNotSaved = new QLabel(this);
    mNotSaved->setWordWrap(true);
    mNotSaved->setStyleSheet(QStringLiteral("color: #b00000;"));
    // The label stays hidden until showNotSaved gives it a message; after that it stays shown for
    // the rest of the sheet's life.
    mNotSaved->hide();
    layout->addWidget(mNotSaved);
    layout->addLayout(buildButtons());
}

QWidget *ScheduleEditorSheet::buildTimeSettings()
{
    auto *when = new QGroupBox(text(QStringLiteral("Time Settings")), this);
    auto *whenLayout = new QVBoxLayout(when);
    const QList<QString> titles{ScheduleEditorRules::kDailyTitle, ScheduleEditorRules::kHourlyTitle,
                                ScheduleEditorRules::kImmediateTitle, ScheduleEditorRules::kMonthlyTitle};
    for (int row = 0; row < 4; ++row) {
        // The rows are checked from the sheet's state, which may leave none checked.
        mRows[row] = new QRadioButton(text(titles[row]), when);
        // With auto-exclusion off, a click can uncheck a row, and showState then sets all four
        // rows from mState.
        mRows[row]->setAutoExclusive(false);
        connect(mRows[row], &QRadioButton::clicked, this, [this, row] { rowClicked(row); });
        whenLayout->addWidget(mRows[row]);
        if (row == ScheduleEditorState::DailyRow) {
            mDays = new DayControl(when);
            mDays->setMinimumWidth(350);
            whenLayout->addWidget(mDays);
            // The day buttons' state is copied into mState before the rules run, and showState
            // then pushes the possibly changed days back into the control.
            connect(mDays, &DayControl::stateDidChange, this, [this] {
                mState.days = mDays->state();
                ScheduleEditorRules::daysChanged(mState);
                showState();
            });
        }
    }
    auto *times = new QFormLayout;
    mTime = new TimePicker(when);
    times->addRow(text(QStringLiteral("Time:")), mTime);
    auto *dayList = new DayOfMonthList(when);
    // Each item's index is its day minus one, and its data is the day number, which storeJob
    // reads.
    for (int day = 1; day <= 31; ++day)
        dayList->addItem(QString::number(day), day);
    dayList->willPop = [this] {
        ScheduleEditorRules::dayListWillOpen(mState);
        showState();
    };
    mDayOfMonth = dayList;
    times->addRow(text(QStringLiteral("Day of the month:")), mDayOfMonth);
    whenLayout->addLayout(times);

    return when;
}

QWidget *ScheduleEditorSheet::buildNotifications()
{
    auto *notify = new QGroupBox(text(QStringLiteral("Notifications")), this);
    auto *notifyLayout = new QVBoxLayout(notify);
    mEmailBox = new QCheckBox(text(QStringLiteral("Send e-mail notification to:")), notify);
    mEmails = new QLineEdit(notify);
    mEmails->setPlaceholderText(QStringLiteral("name@example.com, other@example.com"));
    mLogExtract = new QCheckBox(text(QStringLiteral("Attach an extract of the log")), notify);
    mNotifyAlways = new QRadioButton(text(QStringLiteral("Always")), notify);
    mNotifyOnFailure = new QRadioButton(text(QStringLiteral("Only on failure")), notify);
    auto *pair = new QButtonGroup(notify);
    pair->addButton(mNotifyAlways);
    pair->addButton(mNotifyOnFailure);
    auto *pairRow = new QHBoxLayout;
    pairRow->addWidget(mNotifyAlways);
    pairRow->addWidget(mNotifyOnFailure);
    pairRow->addStretch();
    mDesktop = new QCheckBox(text(QStringLiteral("Show desktop notifications for scheduled jobs")), notify);
    mMissed = new QCheckBox(text(QStringLiteral("Start missed scheduled backups")), notify);
    auto *cutoffRow = new QHBoxLayout;
    mCutoffBox = new QCheckBox(text(QStringLiteral("Cut-off time:")), notify);
    mCutoff = new TimePicker(notify);
    cutoffRow->addWidget(mCutoffBox);
    cutoffRow->addWidget(mCutoff, 1);
    for (QWidget *w : std::initializer_list<QWidget *>{mEmailBox, mEmails, mLogExtract})
        notifyLayout->addWidget(w);
    notifyLayout->addLayout(pairRow);
    notifyLayout->addWidget(mDesktop);
    notifyLayout->addWidget(mMissed);
    notifyLayout->addLayout(cutoffRow);
    // Only the state changes here; the e-mail flag itself is read from the box when the job is
    // stored.
    connect(mEmailBox, &QCheckBox::clicked, this, [this](bool on) {
        mState.emailOn = on;
        showState();
    });
    connect(mCutoffBox, &QCheckBox::clicked, this, [this] { cutoffClicked(); });
    return notify;
}

QLayout *ScheduleEditorSheet::buildButtons()
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(text(QStringLiteral("Cancel")), this);
    mUpdate = new QPushButton(text(QStringLiteral("Update")), this);
    mUpdate->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(mUpdate);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(mUpdate, &QPushButton::clicked, this, [this] { updateSchedule(); });
    return buttons;
}

void ScheduleEditorSheet::fill()
{
    // open derives the row, days and titles from the record; the widgets are then filled directly
    // from the record.
    mState = ScheduleEditorRules::open(mEdited);
    // The choice the job's runs come from, which a daylight-saving gap or a short month did not move.
    mTime->setDateTime(QDateTime(mEdited.scheduleTime().date(), ScheduleDateRules::chosenTime(mEdited)));
    // A chosen day of 0 or less falls back to the day of the scheduled date.
    const int chosenDay =
        mEdited.chosenDayOfMonth() > 0 ? mEdited.chosenDayOfMonth() : mEdited.scheduleTime().date().day();
    // The list shows the job's day only for a monthly job, and today's day otherwise. Example: a
    // monthly job chosen for the 31st selects index 30.
    mDayOfMonth->setCurrentIndex(
        (mState.checkedRow == ScheduleEditorState::MonthlyRow ? chosenDay : QDate::currentDate().day()) - 1);
    mEmailBox->setChecked(mEdited.sendEmailNotification());
    mEmails->setText(mEdited.emailids());
    mLogExtract->setChecked(mEdited.sendLogExtract());
    (mEdited.notifyOnFailure() ? mNotifyOnFailure : mNotifyAlways)->setChecked(true);
    QString unreadable;
    const std::optional<SchedulerPreferences::Settings> stored =
        mActions.preferences().read(mEdited.tarnixUserName(), &unreadable);
    // When the settings cannot be read, the defaults are shown and the message stays on screen.
    if (!stored)
        showNotSaved(text(QStringLiteral("The cut-off settings cannot be read: %1")).arg(unreadable));
    const SchedulerPreferences::Settings settings = stored.value_or(SchedulerPreferences::Settings());
    mState.cutoffOn = settings.cutoffOn;
    mCutoffBox->setChecked(settings.cutoffOn);
    mCutoff->setTime(settings.cutoffTime());
    // The job's own flags, which the daemon honours and the window's panel shows.
    mDesktop->setChecked(mEdited.displayDesktopNotification());
    mMissed->setChecked(mEdited.shouldStartMissedScheduleBackup());
    // showState runs after every widget is set, and the snapshots are taken after it, so they hold
    // exactly what the user first sees.
    showState();
    mOpenedJob = jobEntries();
    mOpenedCutoff = cutoffEntry();
}

ScheduleEditorSheet::JobEntries ScheduleEditorSheet::jobEntries() const
{
    // The e-mail text is trimmed here, as storeJob trims it, so added spaces alone do not count as
    // a change.
    return {mState.checkedRow,
            mState.weekDaysTitle,
            mState.days.selectedDays(),
            mTime->time(),
            mDayOfMonth->currentIndex(),
            mEmailBox->isChecked(),
            mEmails->text().trimmed(),
            mLogExtract->isChecked(),
            mNotifyOnFailure->isChecked(),
            mDesktop->isChecked(),
            mMissed->isChecked()};
}

ScheduleEditorSheet::CutoffEntry ScheduleEditorSheet::cutoffEntry() const
{
    return {mCutoffBox->isChecked(), mCutoff->time()};
}

void ScheduleEditorSheet::showState()
{
    for (int row = 0; row < 4; ++row)
        mRows[row]->setChecked(mState.checkedRow == row);
    mRows[ScheduleEditorState::DailyRow]->setText(text(ScheduleEditorRules::firstRowTitle(mState)));
    mDays->setState(mState.days);
    const ScheduleEditorEnabled on = ScheduleEditorRules::enabled(mState);
    mTime->setEnabled(on.timePicker);
    mDesktop->setEnabled(on.desktopNotification);
    mEmails->setEnabled(on.emailField);
    mEmailBox->setEnabled(on.emailBox);
    mCutoffBox->setEnabled(on.cutoffBox);
    mCutoff->setEnabled(on.cutoffPicker);
    mLogExtract->setEnabled(on.logExtract);
    mNotifyAlways->setEnabled(on.notifyRadios);
    mNotifyOnFailure->setEnabled(on.notifyRadios);
    mDayOfMonth->setEnabled(on.dayOfMonth);
}

void ScheduleEditorSheet::rowClicked(int row)
{
    // The rules may change mEdited's schedule time as well as the state.
    ScheduleEditorRules::rowClicked(mState, row, mEdited, QDateTime::currentDateTime());
    // A job run hourly or once starts now, which the picker then shows; the daily and
    // monthly rows keep the time the user chose or typed.
    if (row == ScheduleEditorState::HourlyRow || row == ScheduleEditorState::ImmediateRow)
        mTime->setDateTime(mEdited.scheduleTime());
    showState();
}

void ScheduleEditorSheet::cutoffClicked()
{
    if (mCutoffBox->isChecked()) {
        AlertRequest question{
            QLLocalizedString(FileKeys::kApplicationName),
            text(QStringLiteral("You have set '%@' as the cut-off time for the scheduled backup "
                                "operation. This may terminate the scheduled job before it "
                                "completes.\n\n"))
                .replace(QStringLiteral("%@"), mCutoff->time().toString(QStringLiteral("hh:mm:ss AP"))),
            text(QStringLiteral("No")),
            text(QStringLiteral("Yes")),
            QString(),
            QString()};
        // The cut-off time is put into the text by replacing the placeholder. Any answer other
        // than 0 takes the check back off.
        if (mAlerts.runModalAlert(question) != 0)
            mCutoffBox->setChecked(false);
    }
    // Stored with the rest of the sheet by Update; Cancel leaves it as it was.
    mState.cutoffOn = mCutoffBox->isChecked();
    showState();
}

void ScheduleEditorSheet::showNotSaved(const QString &message)
{
    mNotSaved->setText(message);
    mNotSaved->show();
}

void ScheduleEditorSheet::updateSchedule()
{
    // A time still being typed counts as typed.
    mTime->interpretText();
    mCutoff->interpretText();
    const bool jobChanged = jobEntries() != mOpenedJob;
    if (!jobChanged && cutoffEntry() == mOpenedCutoff) {
        accept();  // nothing was changed, so there is nothing to store (or to refuse)
        return;
    }
    // A stored job lets the settings follow; on a refusal or a deletion, storeJob has already
    // shown a message or closed the sheet, so the method stops here.
    if (jobChanged && !storeJob())
        return;
    // Only what the user changed here is written: the other settings may have been changed
    // meanwhile in the window's panel.
    const JobEntries job = jobEntries();
    // Fields are set only for settings that differ from the snapshot, so the ones left unchanged
    // stay as stored.
    SchedulerPreferences::Change change;
    if (cutoffEntry() != mOpenedCutoff) {
        change.cutoffOn = mCutoffBox->isChecked();
        change.cutoff = QDateTime(QDate::currentDate(), mCutoff->time());
    }
    if (job.desktop != mOpenedJob.desktop)
        change.desktopNotification = job.desktop;
    if (job.missed != mOpenedJob.missed)
        change.startMissed = job.missed;
    const bool nothingToApply = !change.cutoffOn && !change.desktopNotification && !change.startMissed;
    QString error;
    // A failed apply keeps the sheet open even when the job was stored, and the message says which
    // part was not saved.
    if (!nothingToApply && !mActions.preferences().apply(mEdited.tarnixUserName(), change, &error))
        return showNotSaved(
            text(jobChanged ? QStringLiteral("The schedule was saved, but its cut-off and notification settings "
                                             "could not be.")
                            : QStringLiteral("The cut-off time could not be saved.")) +
            u' ' + error);
    accept();
}

bool ScheduleEditorSheet::storeJob()
{
    // storeJob works on a copy, so mEdited and mOriginal stay as they were opened, and saveEdit
    // receives both the original and the new record.
    TarnixScheduleItem record = mEdited;
    record.setSendEmailNotification(mEmailBox->isChecked());
    record.setEmailids(mEmails->text().trimmed());
    record.setSendLogExtract(mLogExtract->isChecked());
    record.setNotifyOnFailure(mNotifyOnFailure->isChecked());
    record.setShouldStartMissedScheduleBackup(mMissed->isChecked());
    record.setDisplayDesktopNotification(mDesktop->isChecked());
    const QDateTime now = QDateTime::currentDateTime();
    // applyChoice writes the schedule from the checked row, the time, the chosen day number and
    // the current time; false means no time setting is chosen.
    if (!ScheduleEditorRules::applyChoice(mState, record, mTime->dateTime(), mDayOfMonth->currentData().toInt(), now)) {
        // No choice left means no job: asked first, never deleted silently.
        const AlertRequest question{QLLocalizedString(FileKeys::kApplicationName),
                                    text(QStringLiteral("No time setting is chosen. Are you sure you wish to delete "
                                                        "the Scheduled job?")),
                                    text(QStringLiteral("No")),
                                    text(QStringLiteral("Yes")),
                                    QString(),
                                    QString()};
        if (mAlerts.runModalAlert(question) != 0)
            return false;
        // Deletion uses the key of mOriginal, the record as it was when the sheet opened.
        const auto outcome = mActions.deleteRecords({mOriginal.identityKey()});
        if (!outcome.saved()) {
            showNotSaved(outcome.message);
            return false;
        }
        // Returning false after accept stops updateSchedule from applying settings after the job
        // was deleted.
        accept();
        return false;
    }
    // The e-mail addresses are checked only after the time choice, so a job with no row chosen is
    // offered for deletion whatever the addresses are.
    if (const auto problem = ScheduleEditorRules::emailProblem(record)) {
        mAlerts.inform(text(*problem));
        return false;
    }
    // mReplacesRepeatingJobs is passed on, so the controller can replace the user's other jobs
    // when a one-off job becomes repeating.
    const auto outcome = mActions.saveEdit(mOriginal, record, mReplacesRepeatingJobs);
    if (!outcome.saved()) {
        showNotSaved(outcome.message);
        return false;
    }
    return true;
}
