/*
 * Builds the sidebar's controls on the window's ground view and keeps their state. build creates
 * every control and must run before the other methods, which all use them; layOut stacks them down
 * the left edge at fixed offsets and anchors the scheduler group to the ground's bottom. Selection
 * in the row table, the mode switch, the space-used area and the progress boxes turn into the
 * class's signals, while the delegate answers who is logged in and which activity runs. The mode
 * flag changes only after the mode file is written, and space-used measures run one at a time with
 * at most one more queued.
 */
#include "client/shell/views/sidebar/Sidebar.h"

#include "client/shell/sidebar/SidebarRules.h"
#include "client/shell/sidebar/TXTabViewControllerDelegate.h"
#include "client/shell/views/sidebar/EventCatcherView.h"
#include "client/shell/views/sidebar/FrameButtons.h"
#include "client/shell/views/sidebar/MyTextFieldCell.h"
#include "client/shell/views/sidebar/TXProgressIndicator.h"
#include "common/account/BackupModeFile.h"
#include "common/scheduler/SchedulerStatusFile.h"
#include "desktop/kit/GroundViewGeometry.h"
#include "desktop/kit/views/ClientArtwork.h"
#include "desktop/kit/views/TXLevelIndicator.h"
#include "desktop/kit/views/TXMainTableView.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>

using namespace SidebarRules;
using FrameButtons::imageButton;

namespace {

// Parallel to kRowImages: entry n of each makes table row n, so both lists need the same length
// and order.
const QStringList kRowTitles = {QStringLiteral("Backup"), QStringLiteral("Restore"), QStringLiteral("Log")};
const QStringList kRowImages = {QStringLiteral("TXTab_Backup.png"), QStringLiteral("TXTab_Restore.png"),
                                QStringLiteral("TXTab_Log.png")};
// Model columns: the row's icon, its title (drawn by MyTextFieldCell and stretched to the free
// width) and a narrow blank column at the right.
enum Column
{
    kButtonCell = 0,
    kName = 1,
    kEmptyCell = 2
};

constexpr int kControlHeight = 26;
constexpr int kGap = 10;

// Makes a sidebar label in the shared text colour; small ones use 11-pixel text, the others bold.
QLabel *label(const QString &text, QWidget *parent, bool small = false)
{
    auto *field = new QLabel(text, parent);
    field->setStyleSheet(small ? QStringLiteral("color: rgb(51, 77, 89); font-size: 11px;")
                               : QStringLiteral("color: rgb(51, 77, 89); font-weight: bold;"));
    return field;
}

}  // namespace

Sidebar::Sidebar(TXTabViewControllerDelegate *delegate, Timings timings, QObject *parent)
    : QObject(parent)
    , mDelegate(delegate)
    , mTimings(timings)
{
    // Single-shot, so the cue hides once, mTimings.cueVisible after it was last shown.
    mCueTimer.setSingleShot(true);
    connect(&mCueTimer, &QTimer::timeout, this, &Sidebar::hideSwitchModeHelp);
}

Sidebar::~Sidebar() = default;

void Sidebar::build(QWidget *ground)
{
    mGround = ground;
    // Parented to this object, while every widget below is parented to ground and so owned by it.
    mDataModel = new QStandardItemModel(0, 3, this);
    for (int row = 0; row < kRowTitles.size(); ++row) {
        auto *image = new QStandardItem(QIcon(ClientArtwork::image(kRowImages.at(row))), QString());
        auto *title = new QStandardItem(kRowTitles.at(row));
        QFont font = title->font();
        font.setPixelSize(15);
        font.setBold(true);
        title->setFont(font);
        mDataModel->appendRow({image, title, new QStandardItem});
    }
    mTableView = new TXMainTableView(ground);
    mTableView->setModel(mDataModel);
    mTableView->setItemDelegateForColumn(kName, new MyTextFieldCell(mTableView));
    mTableView->setIconSize(QSize(28, 28));
    mTableView->setColumnWidth(kButtonCell, 44);
    mTableView->horizontalHeader()->setSectionResizeMode(kName, QHeaderView::Stretch);
    mTableView->setColumnWidth(kEmptyCell, 6);
    // Connected after setModel, which gives the view the selection model this connection listens
    // to.
    connect(mTableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &Sidebar::tableViewSelectionChanged);

    mSearch = new QLineEdit(ground);
    mSearch->setPlaceholderText(kSearchPlaceholder);
    mSearch->setClearButtonEnabled(true);
    connect(mSearch, &QLineEdit::returnPressed, this, &Sidebar::searchEntered);

    // Both switch buttons start on the backup-mode images, matching mIsBackupMode's starting
    // value; layOut puts them on top of each other, and a click on either toggles the mode.
    mSwitchBkgrnd = imageButton(switchImages(true).background, ground);
    mSwitchMode = imageButton(switchImages(true).knob, ground);
    connect(mSwitchBkgrnd, &QPushButton::clicked, this, &Sidebar::toggleAppMode);
    connect(mSwitchMode, &QPushButton::clicked, this, &Sidebar::toggleAppMode);
    mSwitchModeHelp = new QLabel(ground);
    mSwitchModeHelp->hide();

    mQuotaHeading = label(tr("Storage quota"), ground);
    mQuotaProgressIndicator = new TXLevelIndicator(ground);
    mProgressIndicator = new TXProgressIndicator(ground);
    mQuotaLable = label(QString(), ground, true);
    mQuotaLable->setWordWrap(true);
    QuotaCalculationIndicator = label(tr("Calculating..."), ground, true);
    // Lies over the space-used text (see layOut), so a click there starts a measure.
    mTriggerCalcQuotaView = new EventCatcherView(ground);
    mTriggerCalcQuotaView->setToolTip(tr("Click to measure the space used on your device"));
    connect(mTriggerCalcQuotaView, &EventCatcherView::viewWasClicked, this, &Sidebar::viewWasClicked);
    mUpgradeButton = new QPushButton(tr("Upgrade"), ground);
    connect(mUpgradeButton, &QPushButton::clicked, this, &Sidebar::upgrade);
    mRecalculateButton = new QPushButton(tr("Refresh"), ground);
    connect(mRecalculateButton, &QPushButton::clicked, this, &Sidebar::reCalculateQuota);

    mBackupMiniProgressBox = new QPushButton(ground);
    mRestoreMiniProgressBox = new QPushButton(ground);
    // The Backup row is selected before the progress signal, so the Backup page is current when
    // the progress pane is shown; the Restore box leaves the row as it is.
    connect(mBackupMiniProgressBox, &QPushButton::clicked, this, [this] {
        selectRow(kBackupRow);
        mBackupMiniProgressBox->hide();
        emit showBackupProgress();
    });
    connect(mRestoreMiniProgressBox, &QPushButton::clicked, this, [this] {
        mRestoreMiniProgressBox->hide();
        emit showRestoreProgress();
    });

    mSchedulerMiniHeadingText = label(tr("Scheduler"), ground);
    mSchedulerMiniText = label(QString(), ground, true);
    mSchedulerScreenShowButton = new QPushButton(tr("View schedule logs"), ground);
    connect(mSchedulerScreenShowButton, &QPushButton::clicked, this, &Sidebar::showSchedulerScreen);

    mOnlineAppButton = imageButton(QStringLiteral("ql_p_online_logo.png"), ground);
    mOnlineAppButton->setToolTip(tr("Open the desktop application"));
    connect(mOnlineAppButton, &QPushButton::clicked, this, &Sidebar::openDesktopApplication);
    mImgView1 = new QLabel(ground);
    mImgView1->hide();

    // Runs layOut as a side effect, so mGround and every control above must exist by here; the
    // switch stays hidden until showSwitchMode.
    setSwitchVisible(false);
    mBackupMiniProgressBox->hide();
    mRestoreMiniProgressBox->hide();
    QuotaCalculationIndicator->hide();
}

void Sidebar::layOut()
{
    // With kLeft 6 and kWidth 196, controls start at x 14 and are 180 wide; the Upgrade and
    // Refresh buttons below are 87 wide each, at x 14 and 107, 6 apart.
    const int left = kLeft + 8;
    const int inner = kWidth - 16;
    // One row pitch per entry of kRowTitles.
    mTableView->setGeometry(kLeft, kFirstRowTop, kWidth, int(GroundViewGeometry::kRowPitch) * 3);
    int y = kFirstRowTop + int(GroundViewGeometry::kRowPitch) * 3 + kGap;
    mSearch->setGeometry(left, y, inner, kControlHeight);
    y += kControlHeight + kGap;
    mSwitchBkgrnd->setGeometry(left, y, 72, 22);
    mSwitchMode->setGeometry(left, y, 72, 22);
    mSwitchModeHelp->setGeometry(left + 76, y, 104, 22);
    // The switch row takes space only while shown; when it is hidden the quota heading moves up
    // into its place.
    if (isSwitchModeVisible())
        y += 22 + kGap;
    mQuotaHeading->setGeometry(left, y, inner, 18);
    y += 20;
    mQuotaProgressIndicator->setGeometry(left, y, inner, 18);
    y += 18 + 6;
    mProgressIndicator->setGeometry(left, y + 2, 14, 14);
    mQuotaLable->setGeometry(left + 20, y, inner - 20, 34);
    QuotaCalculationIndicator->setGeometry(left + 20, y + 34, inner - 20, 16);
    mTriggerCalcQuotaView->setGeometry(left, y, inner, 34);
    // Raised above the space-used label and spinner it overlaps, so it gets the clicks.
    mTriggerCalcQuotaView->raise();
    y += 34 + 18;
    mUpgradeButton->setGeometry(left, y, inner / 2 - 3, kControlHeight);
    mRecalculateButton->setGeometry(left + inner / 2 + 3, y, inner / 2 - 3, kControlHeight);
    y += kControlHeight + kGap;
    mBackupMiniProgressBox->setGeometry(left, y, inner, kControlHeight);
    mRestoreMiniProgressBox->setGeometry(left, y + kControlHeight + 4, inner, kControlHeight);

    // The scheduler group is placed from the ground's bottom up: with a ground 600 high, bottom is
    // 584, the desktop-application button spans 556 to 584, the logs button starts at 557, the
    // scheduler line at 534 and its heading at 514.
    const int bottom = mGround->height() - kMargin - 8;
    mOnlineAppButton->setGeometry(left, bottom - 28, 28, 28);
    mSchedulerScreenShowButton->setGeometry(left + 36, bottom - kControlHeight - 1, inner - 36, kControlHeight);
    mSchedulerMiniText->setGeometry(left, bottom - 28 - 22, inner, 18);
    mSchedulerMiniHeadingText->setGeometry(left, bottom - 28 - 42, inner, 18);
}

int Sidebar::selectedRow() const
{
    const QModelIndexList rows = mTableView->selectionModel()->selectedRows();
    // -1 when nothing is selected; with several rows selected only the first counts.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void Sidebar::selectRow(int row)
{
    // Clearing first fires selectionChanged with no row, so listeners see rowSelected(-1) before
    // the new row.
    mTableView->clearSelection();
    mTableView->selectRow(row);
}

void Sidebar::tableViewSelectionChanged()
{
    const int row = selectedRow();
    emit rowSelected(row);
    // A deselection on the way to another row (row -1) keeps the search text for that row.
    if (row >= 0 && row != kRestoreRow) {
        // Any row other than Restore resets the field to the search placeholder and empties it,
        // which also drops a trash placeholder.
        mSearch->setPlaceholderText(kSearchPlaceholder);
        mSearch->clear();
    }
    // On the Restore row the cue for the current mode appears only while the switch is shown and
    // no cue is already up, so an open cue's timer is not restarted.
    if (row == kRestoreRow && isSwitchModeVisible() && !isCueVisible())
        showVisualHelpForMode(mIsBackupMode);
}

void Sidebar::showSwitchImages(bool backupMode)
{
    const SwitchImages images = switchImages(backupMode);
    mSwitchMode->setIcon(ClientArtwork::image(images.knob));
    mSwitchBkgrnd->setIcon(ClientArtwork::image(images.background));
}

void Sidebar::changeSwichImageForMode(bool backupMode) { showSwitchImages(backupMode); }

// Changes only the images and tells listeners; neither mIsBackupMode nor the mode file changes
// here, setMBackupMode sets the flag.
void Sidebar::setTheLoginMode(bool backupMode)
{
    showSwitchImages(backupMode);
    emit backupOrSyncSetViewChanged(backupMode);
}

void Sidebar::toggleAppMode()
{
    // Refused without any signal when mayToggleMode rejects the running activity.
    if (!mayToggleMode(mDelegate->runningActivity()))
        return;
    // The other layers read the mode from the file: a switch it does not hold would split them.
    QString error;
    // The new mode is written before the flag flips, so on failure the flag, images and row stay
    // as they were and only modeNotSwitched goes out with the error text.
    if (!BackupModeFile::write(mDelegate->loggedInUserName(), !mIsBackupMode, &error)) {
        emit modeNotSwitched(error);
        return;
    }
    mIsBackupMode = !mIsBackupMode;
    if (!isCueVisible())
        showVisualHelpForMode(mIsBackupMode);
    showSwitchImages(mIsBackupMode);
    emit backupOrSyncSetViewChanged(mIsBackupMode);
    emit modeSwitched();
    // Ends on the Backup row, after both signals have gone out.
    selectRow(kBackupRow);
}

void Sidebar::showVisualHelpForMode(bool backupMode)
{
    const Activity activity = mDelegate->runningActivity();
    // No cue while a backup, restore or re-index runs.
    if (activity.backupRunning || activity.restoreRunning || activity.reIndexRunning)
        return;
    mSwitchModeHelp->setPixmap(ClientArtwork::image(switchCueImage(backupMode)));
    mSwitchModeHelp->show();
    mSwitchModeHelp->raise();
    // Starting the timer again restarts its count, so the cue stays for the full time from its
    // latest showing.
    mCueTimer.start(mTimings.cueVisible);
}

void Sidebar::hideSwitchModeHelp() { mSwitchModeHelp->hide(); }

void Sidebar::hideSwitchVisaulHelp(bool hidden) { mSwitchModeHelp->setHidden(hidden); }

// Reads the explicit hidden flag rather than isVisible, so the answer holds even before the ground
// itself is shown.
bool Sidebar::isSwitchModeVisible() const { return !mSwitchBkgrnd->isHidden(); }

bool Sidebar::isCueVisible() const { return !mSwitchModeHelp->isHidden(); }

void Sidebar::setSwitchVisible(bool visible)
{
    mSwitchBkgrnd->setVisible(visible);
    mSwitchMode->setVisible(visible);
    // Laid out again because the switch's visibility moves everything below it.
    layOut();
}

void Sidebar::setQuotaPercentage(int percent) { mQuotaProgressIndicator->setPercentage(percent); }

void Sidebar::viewWasClicked()
{
    // With no user logged in, a click does nothing.
    if (mDelegate->loggedInUserName().isEmpty())
        return;
    // A measure that runs may have read the index before the change: one more follows it.
    mSpaceUsedAgain = mSpaceUsedRunning;
    // A click while idle clears the flag; a click while a measure runs sets it and goes no
    // further, so several such clicks still queue only one more measure.
    if (mSpaceUsedRunning)
        return;
    mSpaceUsedRunning = true;
    QuotaCalculationIndicator->show();
    emit spaceUsedCalculationRequested();
}

void Sidebar::folderSizeCalculationDidFinish(const QVariantMap &output)
{
    mSpaceUsedRunning = false;
    QuotaCalculationIndicator->hide();
    // The text is replaced only when spaceUsedText yields one; otherwise the previous figure
    // stays.
    if (const auto text = SidebarRules::spaceUsedText(output))
        mQuotaLable->setText(*text);
    // Example: click A starts a measure, click B during it sets mSpaceUsedAgain, and when A
    // finishes the flag is cleared before viewWasClicked starts the next one, so a click during
    // that one sets it again.
    if (std::exchange(mSpaceUsedAgain, false))
        viewWasClicked();
}

void Sidebar::folderSizeCalculationDidFail()
{
    mSpaceUsedRunning = false;
    // A failure also drops a queued measure, and the label shows kSpaceUsedFailure instead of the
    // last figure.
    mSpaceUsedAgain = false;
    QuotaCalculationIndicator->hide();
    mQuotaLable->setText(kSpaceUsedFailure);
}

QString Sidebar::spaceUsedText() const { return mQuotaLable->text(); }

void Sidebar::setBackupMiniProgressHidden(bool hidden) { mBackupMiniProgressBox->setHidden(hidden); }

void Sidebar::setRestoreMiniProgressHidden(bool hidden) { mRestoreMiniProgressBox->setHidden(hidden); }

void Sidebar::setBackupMiniPercentage(const QString &text)
{
    mBackupMiniPercentage = text;
    // The bare text is kept in mBackupMiniPercentage, while the box shows it inside the progress
    // sentence.
    mBackupMiniProgressBox->setText(tr("Backup in progress: %1").arg(text));
}

void Sidebar::setRestoreMiniPercentage(const QString &text)
{
    mRestoreMiniPercentage = text;
    mRestoreMiniProgressBox->setText(tr("Restore in progress: %1").arg(text));
}

void Sidebar::showSchedulerScreen()
{
    // When schedulerLineEnablesJobs accepts the current scheduler line, the scheduler status file
    // is written with false before the logs are shown.
    if (schedulerLineEnablesJobs(mSchedulerMiniText->text())) {
        SchedulerStatusFile::write(false);
    }
    // Reselected only when another row is current, which avoids the -1 round trip and a second
    // rowSelected for the Log row.
    if (selectedRow() != kLogRow)
        selectRow(kLogRow);
}

void Sidebar::setSchedulerLine(const QString &text) { mSchedulerMiniText->setText(text); }

void Sidebar::displayGuide(bool) { mImgView1->hide(); }

void Sidebar::setControlsStatus(bool enabled)
{
    mTableView->setEnabled(enabled);
    mSearch->setEnabled(enabled);
    // Disabling hides both progress boxes; enabling does not show them again, which is left to
    // setBackupMiniProgressHidden and setRestoreMiniProgressHidden.
    if (!enabled) {
        mBackupMiniProgressBox->hide();
        mRestoreMiniProgressBox->hide();
    }
    mSchedulerMiniText->setEnabled(enabled);
    mSchedulerScreenShowButton->setEnabled(enabled);
    mQuotaProgressIndicator->setEnabled(enabled);
    mUpgradeButton->setEnabled(enabled);
    mRecalculateButton->setEnabled(enabled);
}
