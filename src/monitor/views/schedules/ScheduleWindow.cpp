/*
 * Builds and drives the scheduler's main window: a single-selection table of the configured jobs,
 * an inline panel beside it that mirrors the selected job and saves each edit at once, and a
 * toolbar and Schedule menu whose entries call the same command methods. Data comes in through
 * ReloadSchedules, which has the store re-read the schedules, refills the table via showRecords,
 * restores the selection by identity key and then repaints the panel through
 * updateUIForSelectedItem. Edits go the other way: panelFromControls snapshots the widgets,
 * updateSchedulerDetails hands the snapshot to the actions controller, and showOutcome keeps any
 * refusal in mRefusal before reloading. A timer repeats ReloadSchedules while the window is
 * visible; it is stopped on close and while the editor sheet is open.
 */
#include "monitor/views/schedules/ScheduleWindow.h"

#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "desktop/alerts/AlertPresenter.h"
#include "monitor/editor/ScheduleMenuRules.h"
#include "monitor/schedules/TarnixSchedulerController.h"
#include "monitor/views/schedules/DayControl.h"
#include "monitor/views/schedules/ScheduleEditorSheet.h"
#include "monitor/views/schedules/TimePicker.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Every user-visible string in the window, header labels and alert texts included, goes through
// this localization lookup by its key.
QString windowText(const QString &key) { return QLLocalizedString(key); }

// Column order of the table: the header labels in the constructor and the per-row text list in
// showRecords are written in this same order, and ColumnCount is the number of columns, six.
enum Column
{
    // Besides its text, the Type cell carries the job's identity key under Qt::UserRole, which
    // selectedIdentity and selectRecord read.
    TypeColumn,
    TimeColumn,
    FrequencyColumn,
    StatusColumn,
    DestinationColumn,
    UserColumn,
    ColumnCount
};

}  // namespace

// The refresh timer is parented to the window so it is destroyed with it; it is set up here but
// not started, only showSchedulerMainWindow and a finished editor sheet start it.
ScheduleWindow::ScheduleWindow(TarnixSchedulerController &store, AlertPresenter &alerts, ScheduleWindowTimings timings,
                               QWidget *parent)
    : QMainWindow(parent)
    , mActions(store)
    , mAlerts(alerts)
    , mRefresh(new QTimer(this))
{
    setWindowTitle(windowText(QStringLiteral("Scheduler")));
    // timings.refresh defaults to 5000 ms, so the list is re-read every five seconds while the
    // timer runs.
    mRefresh->setInterval(timings.refresh);
    connect(mRefresh, &QTimer::timeout, this, &ScheduleWindow::ReloadSchedules);

    // Starts with zero rows; showRecords sets the row count on each reload.
    mTable = new QTableWidget(0, ColumnCount, this);
    mTable->setHorizontalHeaderLabels({windowText(QStringLiteral("Type")), windowText(QStringLiteral("Schedule Time")),
                                       windowText(QStringLiteral("Frequency")), windowText(QStringLiteral("Status")),
                                       windowText(QStringLiteral("Destination")), windowText(QStringLiteral("User"))});
    mTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    mTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are read-only; jobs are changed through the panel or the editor sheet.
    mTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mTable->verticalHeader()->hide();
    mTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    mTable->horizontalHeader()->setStretchLastSection(true);
    mTable->setStyleSheet(QStringLiteral("QTableWidget::item:selected { color: white; background: #4f7fa8; }"));
    // Selecting a row repaints the panel; reloads block this signal with QSignalBlocker and
    // repaint explicitly instead.
    connect(mTable, &QTableWidget::itemSelectionChanged, this, &ScheduleWindow::updateUIForSelectedItem);
    // A header click triggers a full reload of the list.
    connect(mTable->horizontalHeader(), &QHeaderView::sectionClicked, this, &ScheduleWindow::ReloadSchedules);

    auto *list = new QWidget(this);
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    // Hidden until ReloadSchedules finds a reason why no scheduled backup runs.
    mStoppedNote = new QLabel(list);
    mStoppedNote->setWordWrap(true);
    mStoppedNote->setStyleSheet(QStringLiteral("color: #b00000;"));
    mStoppedNote->hide();
    listLayout->addWidget(mStoppedNote);
    listLayout->addWidget(mTable);
    auto *split = new QSplitter(this);
    split->addWidget(list);
    // The stretch factors share extra width 3 to 2 between list and panel when the window is
    // resized, and setSizes gives their starting widths of 700 and 420 pixels.
    split->addWidget(buildPanel());
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({700, 420});
    setCentralWidget(split);
    buildToolbarAndMenu();
    resize(1140, 520);
    // The first load fills the table and panel even though the refresh timer is not running yet.
    ReloadSchedules();
}

// Child widgets are destroyed only after this body, by the QWidget base destructor, so without the
// disconnect their focus-loss signals could still reach this object.
ScheduleWindow::~ScheduleWindow()
{
    // A field that loses its focus while the window goes must not save into a half-destroyed window.
    for (QWidget *control : std::as_const(mPanelControls))
        control->disconnect(this);
}

// Each command is declared once in items and added both as a toolbar button and as a menu entry,
// both connected to the same member function; only menu entries carry the command code in their
// data, which validateMenu reads.
void ScheduleWindow::buildToolbarAndMenu()
{
    // The same string serves as title and object name; the object name is what QMainWindow's state
    // saving uses to identify a toolbar.
    mToolbar = addToolBar(QStringLiteral("Tarnix Scheduler Toolbar Identifier"));
    mToolbar->setObjectName(QStringLiteral("Tarnix Scheduler Toolbar Identifier"));
    mToolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    mToolbar->setMovable(false);
    mMenu = menuBar()->addMenu(windowText(QStringLiteral("Schedule")));
    // One command: the toolbar action's object name, the untranslated label, a standard style
    // icon, the handler, and the command the menu rules judge.
    struct Item
    {
        const char *identifier;
        const char *label;
        QStyle::StandardPixmap image;
        void (ScheduleWindow::*action)();
        ScheduleMenuRules::Command command;
    };
    const Item items[] = {
        {"EditItem", "Edit", QStyle::SP_FileDialogDetailedView, &ScheduleWindow::editSchedule,
         ScheduleMenuRules::Command::Edit},
        {"ImmediateItem", "Immediate", QStyle::SP_MediaPlay, &ScheduleWindow::ImmidiatelyRunSchedule,
         ScheduleMenuRules::Command::Immediate},
        {"RefreshItem", "Refresh", QStyle::SP_BrowserReload, &ScheduleWindow::ReloadSchedules,
         ScheduleMenuRules::Command::Refresh},
        {"StopTransferItem", "Stop Transfer", QStyle::SP_MediaStop, &ScheduleWindow::stopRunningSchedule,
         ScheduleMenuRules::Command::Stop},
        {"DeleteItem", "Delete", QStyle::SP_TrashIcon, &ScheduleWindow::deleteSchedule,
         ScheduleMenuRules::Command::Delete},
    };
    for (const Item &item : items) {
        // A 12-pixel spacer goes between buttons but not before the first one, as the toolbar is
        // still empty then.
        if (!mToolbar->actions().isEmpty()) {
            auto *space = new QWidget(mToolbar);
            space->setFixedWidth(12);
            mToolbar->addWidget(space);
        }
        // The toolbar's labels are the same in every brand, as the product has them.
        QAction *tool = mToolbar->addAction(style()->standardIcon(item.image), QString::fromUtf8(item.label));
        tool->setObjectName(QString::fromUtf8(item.identifier));
        connect(tool, &QAction::triggered, this, item.action);
        // The menu entry reuses the raw label and stores the command as an int, read back as a
        // Command in validateMenu.
        QAction *menuItem = mMenu->addAction(QString::fromUtf8(item.label));
        menuItem->setData(int(item.command));
        connect(menuItem, &QAction::triggered, this, item.action);
        // Only the Stop entry is kept, for stopMenuItem().
        if (item.command == ScheduleMenuRules::Command::Stop)
            mStopItem = menuItem;
    }
    // An expanding spacer after the last button takes up the remaining width, keeping the buttons
    // together at the start.
    auto *flexible = new QWidget(mToolbar);
    flexible->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    mToolbar->addWidget(flexible);
    // Menu entries are re-evaluated each time the menu opens; toolbar buttons are not, so each
    // handler checks the selection itself.
    connect(mMenu, &QMenu::aboutToShow, this, &ScheduleWindow::validateMenu);
}

// Enables each menu entry from the rules for its command, given whether a job is selected and
// whether that job is running; with no selection, runs is false without asking the store.
void ScheduleWindow::validateMenu()
{
    const auto selected = selectedRecord();
    const bool runs = selected && mActions.store().isRunning(*selected);
    for (QAction *item : mMenu->actions())
        item->setEnabled(
            ScheduleMenuRules::isEnabled(ScheduleMenuRules::Command(item->data().toInt()), selected.has_value(), runs));
}

// Creates the panel's controls and wires them so that the day cells and the Daily and Immediate
// boxes save as a change of job kind (kindChosen true), while time, e-mail, notification and
// missed-job controls save settings only (kindChosen false); the cut-off picker saves separately
// through saveCutoff.
QWidget *ScheduleWindow::buildPanel()
{
    auto *panel = new QGroupBox(windowText(QStringLiteral("Schedule")), this);
    // Kept so ReloadSchedules can tell whether keyboard focus is inside the panel.
    mPanel = panel;
    auto *layout = new QVBoxLayout(panel);
    // This title is rewritten with the current day count by showPanel, showNoJob and
    // updateSchedulerDetails.
    mDailyBox = new QCheckBox(windowText(SchedulePanelRules::kDailyTitle), panel);
    mImmediateBox = new QCheckBox(windowText(QStringLiteral("Immediate")), panel);
    mDayCells = new DayControl(panel);
    mDayCells->setMinimumWidth(350);
    auto *form = new QFormLayout;
    mPanelTime = new TimePicker(panel);
    mPanelCutoff = new TimePicker(panel);
    form->addRow(windowText(QStringLiteral("Time:")), mPanelTime);
    form->addRow(windowText(QStringLiteral("Cut-off time:")), mPanelCutoff);
    mPanelEmailBox = new QCheckBox(windowText(QStringLiteral("Send e-mail notification to:")), panel);
    mPanelEmails = new QLineEdit(panel);
    mPanelDesktop = new QCheckBox(windowText(QStringLiteral("Show a desktop notification")), panel);
    mPanelMissed = new QCheckBox(windowText(QStringLiteral("Start missed scheduled backups")), panel);
    // Shows either the refusal of the last change or the in-progress note, in red.
    mNote = new QLabel(panel);
    mNote->setWordWrap(true);
    mNote->setStyleSheet(QStringLiteral("color: #b00000;"));
    auto *boxes = new QHBoxLayout;
    boxes->addWidget(mDailyBox);
    boxes->addWidget(mImmediateBox);
    boxes->addStretch();
    layout->addLayout(boxes);
    layout->addWidget(mDayCells);
    layout->addLayout(form);
    for (QWidget *w : std::initializer_list<QWidget *>{mPanelEmailBox, mPanelEmails, mPanelDesktop, mPanelMissed})
        layout->addWidget(w);
    layout->addStretch();
    layout->addWidget(mNote);
    // The controls enabled and disabled together and disconnected in the destructor; mPanelEmails
    // is listed too, but setPanelEditable then sets it again from the e-mail box.
    mPanelControls = {mDailyBox,      mImmediateBox, mDayCells,     mPanelTime,  mPanelCutoff,
                      mPanelEmailBox, mPanelEmails,  mPanelDesktop, mPanelMissed};

    // Daily follows the day cells: any day on checks it, no day clears it, and a checked Daily
    // clears Immediate so both kinds are not shown on at once.
    connect(mDayCells, &DayControl::stateDidChange, this, [this] {
        mDailyBox->setChecked(mDayCells->state().count() > 0);
        if (mDailyBox->isChecked())
            mImmediateBox->setChecked(false);
        updateSchedulerDetails(true);
    });
    // Daily clicked on turns every day on; clicked off turns them all off, which then saves as a
    // panel with no day.
    connect(mDailyBox, &QCheckBox::clicked, this, [this](bool on) {
        DayRowState days;
        days.setDayState(on ? DayRowState::kAllOn : DayRowState::kNoneOn);
        mDayCells->setState(days);
        if (on)
            mImmediateBox->setChecked(false);
        updateSchedulerDetails(true);
    });
    // Choosing Immediate clears Daily and the days and sets the time to now, so the one-off job
    // starts with the current time; unchecking it changes no control but still saves.
    connect(mImmediateBox, &QCheckBox::clicked, this, [this](bool on) {
        if (on) {
            mDailyBox->setChecked(false);
            mDayCells->setState(DayRowState());
            mPanelTime->setDateTime(QDateTime::currentDateTime());
        }
        updateSchedulerDetails(true);
    });
    const auto saveSettings = [this] { updateSchedulerDetails(false); };
    connect(mPanelTime, &QDateTimeEdit::editingFinished, this, saveSettings);
    // The address field is enabled or disabled from the box before the save reads the controls.
    connect(mPanelEmailBox, &QCheckBox::clicked, this, [this](bool on) {
        mPanelEmails->setEnabled(on);
        updateSchedulerDetails(false);
    });
    connect(mPanelEmails, &QLineEdit::editingFinished, this, saveSettings);
    // The cut-off is a preference of the job's user, saved apart from the job itself.
    connect(mPanelCutoff, &QDateTimeEdit::editingFinished, this, &ScheduleWindow::saveCutoff);
    connect(mPanelDesktop, &QCheckBox::clicked, this, saveSettings);
    connect(mPanelMissed, &QCheckBox::clicked, this, saveSettings);
    return panel;
}

// Reloads before showing so the first frame has the current list; the timer is started last
// because startRefreshTimer only starts it once the window is visible.
void ScheduleWindow::showSchedulerMainWindow()
{
    ReloadSchedules();
    show();
    raise();
    activateWindow();
    startRefreshTimer();
}

bool ScheduleWindow::isRefreshing() const { return mRefresh->isActive(); }

void ScheduleWindow::startRefreshTimer()
{
    // A hidden window is not refreshed, so a finished editor sheet does not restart the timer
    // after the window was closed.
    if (isVisible())
        mRefresh->start();
}

void ScheduleWindow::stopRefreshTimer() { mRefresh->stop(); }

// Closing stops the refresh; the window can be shown again later through showSchedulerMainWindow,
// which restarts it.
void ScheduleWindow::closeEvent(QCloseEvent *event)
{
    stopRefreshTimer();
    QMainWindow::closeEvent(event);
}

// Reads the identity key under Qt::UserRole on the Type cell of the first selected row; with
// single selection there is at most one such row.
QString ScheduleWindow::selectedIdentity() const
{
    const auto rows = mTable->selectionModel()->selectedRows();
    return rows.isEmpty() ? QString() : mTable->item(rows.first().row(), TypeColumn)->data(Qt::UserRole).toString();
}

// An empty identity gives nullopt without asking the controller.
std::optional<TarnixScheduleItem> ScheduleWindow::selectedRecord() const
{
    const QString identity = selectedIdentity();
    return identity.isEmpty() ? std::nullopt : mActions.record(identity);
}

// Linear scan over the rows; an identity not in the table leaves the selection as it was.
void ScheduleWindow::selectRecord(const QString &identity)
{
    for (int row = 0; row < mTable->rowCount(); ++row)
        if (mTable->item(row, TypeColumn)->data(Qt::UserRole).toString() == identity) {
            mTable->selectRow(row);
            return;
        }
}

// Remembers the selected identity, has the store re-read the schedules, updates the stopped note,
// refills the table with selection signals blocked, restores the selection, and only then decides
// whether to repaint the panel.
void ScheduleWindow::ReloadSchedules()
{
    const QString selected = selectedIdentity();
    mActions.store().ReloadSchedules();
    // Why no scheduled backup runs: the archive cannot be read, or no daemon runs its jobs.
    const QString archiveError = mActions.store().archiveError();
    // An archive error takes precedence over the daemon note; with neither, the text is empty and
    // the note is hidden.
    const QString stopped = archiveError.isEmpty() ? mActions.store().daemonStoppedText().value_or(QString())
                                                   : mActions.store().archiveErrorText(archiveError);
    mStoppedNote->setText(stopped);
    mStoppedNote->setVisible(!stopped.isEmpty());
    {
        // Blocking keeps each clear and reselect from repainting the panel midway, before the
        // selection is restored.
        const QSignalBlocker quiet(mTable);
        showRecords();
        // The same job stays selected, wherever the daemon's rewrite put it.
        selectRecord(selected);
        // If the selected job is gone, the first row is selected instead; an empty table leaves no
        // selection.
        if (selectedIdentity().isEmpty() && mTable->rowCount() > 0)
            mTable->selectRow(0);
    }
    // The panel shows the file's state, but not over what the user is typing into it.
    const bool typing = mPanel->isAncestorOf(QApplication::focusWidget());
    // A refusal belongs to the job it was raised for; once another job is selected it is dropped.
    if (selectedIdentity() != selected)
        mRefusal.clear();
    // A changed selection repaints even during typing, since the panel would otherwise show the
    // previous job.
    if (selectedIdentity() != selected || !typing)
        updateUIForSelectedItem();
}

// Rebuilds every row from the store's configured schedules with new cell items; frequencyString is
// given the whole list, so one row's frequency text can depend on the other records.
void ScheduleWindow::showRecords()
{
    const QSignalBlocker quiet(mTable);
    const TarnixSchedulerController &store = mActions.store();
    const QList<TarnixScheduleItem> &records = store.configuredSchedules();
    // clearContents deletes the items but keeps the row count; setRowCount then sets it to the
    // record count.
    mTable->clearContents();
    mTable->setRowCount(int(records.size()));
    for (int row = 0; row < records.size(); ++row) {
        const TarnixScheduleItem &record = records[row];
        // The texts must follow the Column enum's order, since they are placed by column index.
        const QStringList texts{
            record.scheduleTypeString(), record.scheduleTimeString(), record.frequencyString(records),
            store.statusString(record),  record.destination(),        record.username()};
        for (int column = 0; column < ColumnCount; ++column)
            mTable->setItem(row, column, new QTableWidgetItem(texts[column]));
        mTable->item(row, TypeColumn)->setData(Qt::UserRole, record.identityKey());
    }
}

// With no job, clears the kind controls and shows any refusal; with one, fills the panel from the
// rules' view of the record and locks it while the job runs, the in-progress note then replacing
// the refusal.
void ScheduleWindow::updateUIForSelectedItem()
{
    const auto record = selectedRecord();
    if (!record) {
        showNoJob();
        mNote->setText(mRefusal);
        return;
    }
    const bool running = mActions.store().isRunning(*record);
    showPanel(SchedulePanelRules::panelFor(*record), !running);
    showCutoff(*record, !running);
    mNote->setText(running ? windowText(SchedulePanelRules::kInProgressNote) : mRefusal);
}

// Signals are not blocked here, but the checkbox and line-edit save handlers listen to clicked and
// editingFinished, which setChecked and setText do not emit.
void ScheduleWindow::showPanel(const SchedulePanel &panel, bool editable)
{
    mDailyBox->setChecked(panel.dailyOn);
    // The title carries the number of days on, e.g. a job with 3 days gets the title the rules
    // give for 3.
    mDailyBox->setText(windowText(SchedulePanelRules::dailyTitle(panel.days.count())));
    mImmediateBox->setChecked(panel.immediateOn);
    mDayCells->setState(panel.days);
    mPanelTime->setTime(panel.time);
    mPanelEmailBox->setChecked(panel.emailOn);
    mPanelEmails->setText(panel.emails);
    mPanelDesktop->setChecked(panel.desktopNotification);
    mPanelMissed->setChecked(panel.startMissed);
    setPanelEditable(editable);
}

// The e-mail field is enabled only when the panel is editable and the e-mail box is checked,
// overriding the loop.
void ScheduleWindow::setPanelEditable(bool editable)
{
    for (QWidget *control : mPanelControls)
        control->setEnabled(editable);
    mPanelEmails->setEnabled(editable && mPanelEmailBox->isChecked());
}

// Resets only the kind controls; time, cut-off, e-mail and notification controls keep what they
// showed last.
void ScheduleWindow::showNoJob()
{
    mDailyBox->setChecked(false);
    mDailyBox->setText(windowText(SchedulePanelRules::dailyTitle(0)));
    mImmediateBox->setChecked(false);
    mDayCells->setState(DayRowState());
    setPanelEditable(true);  // a first job can be made
}

// Reads the preferences of the job's user; when they cannot be read the picker shows the default
// Settings' cut-off and stays disabled, and when the cut-off is off it is disabled as well.
void ScheduleWindow::showCutoff(const TarnixScheduleItem &record, bool editable)
{
    const std::optional<SchedulerPreferences::Settings> settings = mActions.preferences().read(record.tarnixUserName());
    // A damaged file is not shown as a cut-off that is off: the field stays closed (the editor sheet tells why).
    mPanelCutoff->setTime(settings.value_or(SchedulerPreferences::Settings()).cutoffTime());
    mPanelCutoff->setEnabled(editable && settings && settings->cutoffOn);
}

// Writes the picker's time as a cut-off unless nothing is selected, the picker is disabled, or the
// stored cut-off already has that local time of day.
void ScheduleWindow::saveCutoff()
{
    const auto record = selectedRecord();
    if (!record || !mPanelCutoff->isEnabled())
        return;
    const SchedulerPreferences preferences = mActions.preferences();
    const std::optional<SchedulerPreferences::Settings> settings = preferences.read(record->tarnixUserName());
    // The stored cut-off is a date-time, so today's date is attached; only the time of day is
    // compared.
    const QDateTime typed(QDate::currentDate(), mPanelCutoff->time());
    // Example: stored cut-off 22:00:00 local time and picker at 22:00:00 means no write, so
    // leaving the field unchanged does not rewrite the preferences.
    if (settings && settings->cutoff.isValid() && settings->cutoff.toLocalTime().time() == typed.time())
        return;
    SchedulerPreferences::Change change;
    change.cutoff = typed;
    QString error;
    // A failure is appended to the note but not kept in mRefusal, so the next repaint of the panel
    // replaces it.
    if (!preferences.apply(record->tarnixUserName(), change, &error))
        mNote->setText(windowText(QStringLiteral("The cut-off time could not be saved.")) + u' ' + error);
}

// Snapshot of the panel's controls; addresses are trimmed, and kindChosen tells the rules whether
// the kind controls were the source of the change.
SchedulePanel ScheduleWindow::panelFromControls(bool kindChosen) const
{
    SchedulePanel panel;
    panel.kindChosen = kindChosen;
    panel.dailyOn = mDailyBox->isChecked();
    panel.days = mDayCells->state();
    panel.immediateOn = mImmediateBox->isChecked();
    panel.time = mPanelTime->time();
    panel.emailOn = mPanelEmailBox->isChecked();
    panel.emails = mPanelEmails->text().trimmed();
    panel.desktopNotification = mPanelDesktop->isChecked();
    panel.startMissed = mPanelMissed->isChecked();
    return panel;
}

// The user the panel saves for: the selected job's user, or with no selection the logged-in user,
// so a first job can be created.
QString ScheduleWindow::panelUser() const
{
    const auto record = selectedRecord();
    return record ? record->username() : mActions.loginUsername();
}

// Updates Daily's title, skips input that changes nothing, then either removes all the user's jobs
// after confirmation or saves the panel; both end in showOutcome, while a declined removal only
// repaints.
void ScheduleWindow::updateSchedulerDetails(bool kindChosen)
{
    const SchedulePanel panel = panelFromControls(kindChosen);
    mDailyBox->setText(windowText(SchedulePanelRules::dailyTitle(panel.days.count())));
    // A field left as it was (focus moving on, Return pressed again) is no change: nothing to save or refuse.
    if (const auto record = selectedRecord(); record && !SchedulePanelRules::changes(panel, *record))
        return;
    const QString user = panelUser();
    // The removal path is taken only when the panel would leave no job and the user has jobs; a
    // user without jobs goes through savePanel even then.
    if (SchedulePanelRules::removesAllJobs(panel) && !mActions.store().tarnixSchedulerDetailsForUser(user).isEmpty()) {
        const bool remove = mAlerts.confirm(
            windowText(QStringLiteral("No day is chosen. Would you like to delete all the scheduled jobs of %@?"))
                .replace(QStringLiteral("%@"), user));
        if (!remove) {
            // Declining repaints the panel from the stored job, restoring the days that were
            // turned off.
            updateUIForSelectedItem();
            return;
        }
        showOutcome(mActions.removeJobsOfUser(user));
    } else {
        QString made;
        const ScheduleActionsController::Outcome outcome =
            mActions.savePanel(user, selectedIdentity(), panel, QDateTime::currentDateTime(), &made);
        showOutcome(outcome, made);
    }
}

// A save clears the refusal and a refused change keeps its localized message; the final repaint
// runs even while the user types, because ReloadSchedules may have skipped it.
void ScheduleWindow::showOutcome(const ScheduleActionsController::Outcome &outcome, const QString &made)
{
    // The panel shows the file's state again; a refused change is said under
    // it until the next change or another job is selected.
    mRefusal = outcome.saved() ? QString() : windowText(outcome.message);
    ReloadSchedules();
    // A job made in place of the selected one is the one the user goes on changing.
    if (!made.isEmpty()) {
        const QSignalBlocker quiet(mTable);
        selectRecord(made);
    }
    updateUIForSelectedItem();  // also under the field just typed into
}

// Opens the editor sheet for the selected job if it is not running; with no selection in an empty
// table nothing is said. The refresh is paused while the sheet is open and resumes after a reload
// when it finishes.
void ScheduleWindow::editSchedule()
{
    const auto record = selectedRecord();
    if (!record) {
        if (mTable->rowCount() > 0)
            mAlerts.inform(windowText(QStringLiteral("Select the scheduled job that you wish to edit.")));
        return;
    }
    if (mActions.store().isRunning(*record)) {
        mAlerts.inform(windowText(QStringLiteral("You cannot edit a scheduled job which is currently in progress.")));
        return;
    }
    stopRefreshTimer();
    const QList<TarnixScheduleItem> &all = mActions.store().configuredSchedules();
    // Counts every job of the record's user, the record included; e.g. an immediate job plus a
    // daily job of the same user gives 2, so oneOffOfUserWithJobs is true.
    const auto sameUser = std::count_if(all.cbegin(), all.cend(), [&record](const TarnixScheduleItem &r) {
        return r.tarnixUserName() == record->tarnixUserName();
    });
    const bool oneOffOfUserWithJobs = record->frequency() == TarnixScheduleItem::Immediate && sameUser >= 2;
    mSheet = new ScheduleEditorSheet(mActions, mAlerts, *record, oneOffOfUserWithJobs, this);
    // The sheet deletes itself when closed; mSheet is a QPointer, so it then reads null.
    mSheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(mSheet, &QDialog::finished, this, [this] {
        ReloadSchedules();
        startRefreshTimer();
    });
    mSheet->open();
}

// Asks the controller to run the selected job now, reloads so the table shows its new status, and
// shows the answer's message only when it is not empty.
void ScheduleWindow::ImmidiatelyRunSchedule()
{
    const QString identity = selectedIdentity();
    if (identity.isEmpty())
        return;
    const auto answer = mActions.runNow(identity, QDateTime::currentDateTime());
    ReloadSchedules();
    if (!answer.message.isEmpty())
        mAlerts.inform(windowText(answer.message));
}

void ScheduleWindow::stopRunningSchedule()
{
    // The controller chooses the job to stop from the selection, which may be empty; with no
    // target nothing happens.
    const auto target = mActions.stopTarget(selectedIdentity());
    if (!target)
        return;
    if (!mActions.store().isRunning(*target)) {
        mAlerts.inform(
            windowText(QStringLiteral("Please select the respective scheduled job that is currently in progress "
                                      "to stop the backup operation of the same.")));
        return;
    }
    const AlertRequest question{
        QLLocalizedString(FileKeys::kApplicationName),
        windowText(QStringLiteral("Are you sure you wish to stop the scheduled backup operation?")),
        windowText(QStringLiteral("Proceed")),
        windowText(QStringLiteral("Cancel")),
        QString(),
        QString()};
    // The job may end on its own while the question is open: the question then goes with it.
    if (mAlerts.confirmWhile(question, [this] { return mActions.store().isScheduleBackupInProgress(); }))
        mActions.store().requestStopOfRunningJob();
}

// Applies the same selection and running checks as editSchedule before asking for confirmation.
void ScheduleWindow::deleteSchedule()
{
    const auto record = selectedRecord();
    if (!record) {
        if (mTable->rowCount() > 0)
            mAlerts.inform(windowText(QStringLiteral("Select a scheduled job that you wish to delete.")));
        return;
    }
    if (mActions.store().isRunning(*record)) {
        mAlerts.inform(windowText(QStringLiteral("You cannot delete a scheduled job which is in progress.")));
        return;
    }
    const AlertRequest question{QLLocalizedString(FileKeys::kApplicationName),
                                windowText(QStringLiteral("Are you sure you wish to delete the Scheduled job?")),
                                windowText(QStringLiteral("No")),
                                windowText(QStringLiteral("Yes")),
                                QString(),
                                QString()};
    // Deletion goes ahead only when runModalAlert returns 0.
    if (mAlerts.runModalAlert(question) != 0)
        return;
    // Deletes by identity key in a one-element list; the list is reloaded whatever the outcome,
    // and a refused delete is reported in an alert.
    const auto outcome = mActions.deleteRecords({record->identityKey()});
    ReloadSchedules();
    if (!outcome.saved())
        mAlerts.inform(windowText(outcome.message));
}
