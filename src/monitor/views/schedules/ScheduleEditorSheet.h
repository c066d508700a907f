#pragma once

#include "common/schedules/TarnixScheduleItem.h"
#include "monitor/editor/ScheduleEditorState.h"

#include <QDialog>
#include <QList>
#include <QTime>

#include <array>

class AlertPresenter;
class DayControl;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ScheduleActionsController;

// The edit sheet of one schedule, modal to the schedule window: how often and
// when the job runs, its notifications, the cut-off time and missed jobs.
// Nothing is stored before Update, and Update stores only when something was
// changed: the job through the store, the cut-off in the scheduler
// preferences. When the store refuses (a job is running) the sheet stays open
// and says that nothing was saved. Cancel leaves everything as it was.
class ScheduleEditorSheet : public QDialog
{
    Q_OBJECT
public:
    // `replacesRepeatingJobs`: the job is a one-off of a user with other jobs,
    // which a repeating choice replaces.
    ScheduleEditorSheet(ScheduleActionsController &actions, AlertPresenter &alerts, const TarnixScheduleItem &record,
                        bool replacesRepeatingJobs, QWidget *parent);

    QRadioButton *rowButton(int row) const { return mRows[row]; }
    DayControl *dayControl() const { return mDays; }
    QDateTimeEdit *timePicker() const { return mTime; }
    QComboBox *dayOfMonth() const { return mDayOfMonth; }
    QCheckBox *cutoffBox() const { return mCutoffBox; }
    QDateTimeEdit *cutoffPicker() const { return mCutoff; }
    QCheckBox *emailBox() const { return mEmailBox; }
    QLineEdit *emailField() const { return mEmails; }
    QCheckBox *logExtractBox() const { return mLogExtract; }
    QRadioButton *notifyAlways() const { return mNotifyAlways; }
    QRadioButton *notifyOnFailure() const { return mNotifyOnFailure; }
    QCheckBox *desktopNotificationBox() const { return mDesktop; }
    QCheckBox *missedJobBox() const { return mMissed; }
    QPushButton *updateButton() const { return mUpdate; }
    QLabel *notSavedText() const { return mNotSaved; }

private:
    void build();
    // The repeat rows with the weekday row, the time and the day of the month.
    QWidget *buildTimeSettings();
    // E-mail, desktop notifications, missed backups and the cut-off time.
    QWidget *buildNotifications();
    // Cancel and Update.
    QLayout *buildButtons();
    void fill();
    void showState();
    void rowClicked(int row);
    void cutoffClicked();
    void updateSchedule();
    // Stores the job as the sheet has it: true when stored, so that the settings follow; false when
    // refused (said in the sheet) or when the job was deleted (the sheet then closed).
    bool storeJob();
    void showNotSaved(const QString &message);

    // What the user can change of the job, and of the user's cut-off, to tell an Update that changes nothing.
    struct JobEntries
    {
        int row;
        bool weekDays;
        QList<int> days;
        QTime time;
        int dayOfMonth;
        bool email;
        QString emails;
        bool logExtract;
        bool onFailure;
        bool desktop;
        bool missed;
        bool operator==(const JobEntries &) const = default;
    };
    struct CutoffEntry
    {
        bool on;
        QTime time;
        bool operator==(const CutoffEntry &) const = default;
    };
    JobEntries jobEntries() const;
    CutoffEntry cutoffEntry() const;

    ScheduleActionsController &mActions;
    AlertPresenter &mAlerts;
    const TarnixScheduleItem mOriginal;
    TarnixScheduleItem mEdited;
    const bool mReplacesRepeatingJobs;
    ScheduleEditorState mState;
    JobEntries mOpenedJob{};
    CutoffEntry mOpenedCutoff{};

    std::array<QRadioButton *, 4> mRows{};
    DayControl *mDays = nullptr;
    QDateTimeEdit *mTime = nullptr;
    QComboBox *mDayOfMonth = nullptr;
    QCheckBox *mCutoffBox = nullptr;
    QDateTimeEdit *mCutoff = nullptr;
    QCheckBox *mEmailBox = nullptr;
    QLineEdit *mEmails = nullptr;
    QCheckBox *mLogExtract = nullptr;
    QRadioButton *mNotifyAlways = nullptr;
    QRadioButton *mNotifyOnFailure = nullptr;
    QCheckBox *mDesktop = nullptr;
    QCheckBox *mMissed = nullptr;
    QPushButton *mUpdate = nullptr;
    QLabel *mNotSaved = nullptr;
};
