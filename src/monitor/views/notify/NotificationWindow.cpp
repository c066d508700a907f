/*
 * Builds the notification window once, with every label, block and button at fixed coordinates,
 * then fills and arranges it from a NotificationRules::State on each showNotification. The
 * constructor places the fixed header (user, quota text, level bar) and creates the counts block,
 * the upgrade block and the footer. showNotification stacks the next-job label and the visible
 * blocks under the header and gives the window the frame it is handed. The button lambdas call the
 * callbacks set through setOpenLogs and setUpgradeAccount, and do nothing while those are unset.
 * The accessors read the widgets back.
 */
#include "monitor/views/notify/NotificationWindow.h"

#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "desktop/kit/views/TXLevelIndicator.h"
#include "monitor/notify/NotificationRules.h"
#include "monitor/views/drawing/RoundedCornersView.h"
#include "monitor/views/drawing/customBox.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

// This is the left and right inset of every child; the content width is the design width less
// twice this.
constexpr int kMargin = 16;
constexpr int kRowHeight = 20;

QString notificationText(const QString &key) { return QLLocalizedString(key); }

}  // namespace

// The tool, frameless and stay-on-top flags give a borderless window above the others, and
// WA_ShowWithoutActivating leaves the focus where it was when the window appears.
NotificationWindow::NotificationWindow(NotificationDesign design, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , mDesign(design)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowOpacity(0.98);
    setWindowTitle(QLLocalizedString(FileKeys::kApplicationName));
    const int inner = mDesign.width - 2 * kMargin;
    mBackground = new RoundedCornersView(this);
    mFirstLine = new customBox(this);
    // The rule under the header sits 5 pixels above headerHeight, which is where showNotification
    // starts the next-job label.
    mFirstLine->setGeometry(kMargin, mDesign.headerHeight - 5, inner, 1);
    // mSecondLine gets its geometry only in showNotification, at the top of the footer.
    mSecondLine = new customBox(this);

    mUsernameLabel = new QLabel(this);
    mUsernameLabel->setGeometry(kMargin, 10, inner, 22);
    mUsernameLabel->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px; color: #23313a;"));
    mQuotaLabel = new QLabel(this);
    mQuotaLabel->setGeometry(kMargin, 34, inner, 18);
    mQuotaInd = new TXLevelIndicator(this);
    mQuotaInd->setGeometry(kMargin, 56, inner, 18);

    // This label's geometry is also set in showNotification, using the height the caller passes.
    mNextJobLabel = new QLabel(this);
    mNextJobLabel->setWordWrap(true);
    mNextJobLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    mBackupStatusView = new QWidget(this);
    // Four caption and number rows sit at y = 4, 24, 44 and 64 inside the counts block. The
    // failure row's two labels are kept so showNotification can hide them.
    caption(notificationText(QStringLiteral("Files backed up:")), mBackupStatusView, 4);
    mSuccessNumber = number(mBackupStatusView, 4);
    caption(notificationText(QStringLiteral("Files already in sync:")), mBackupStatusView, 4 + kRowHeight);
    mSyncNumber = number(mBackupStatusView, 4 + kRowHeight);
    mFailureCaption = caption(notificationText(QStringLiteral("Files failed:")), mBackupStatusView, 4 + 2 * kRowHeight);
    mFailureNumber = number(mBackupStatusView, 4 + 2 * kRowHeight);
    caption(notificationText(QStringLiteral("Total files:")), mBackupStatusView, 4 + 3 * kRowHeight);
    mTotalNumber = number(mBackupStatusView, 4 + 3 * kRowHeight);

    mUpgradeView = new QWidget(this);
    mQuotaPercentLabel = new QLabel(mUpgradeView);
    // The text takes the width left of the Upgrade button: the button starts at inner-80 and is 80
    // wide, and the text is inner-90 wide, which leaves a 10-pixel gap.
    mQuotaPercentLabel->setGeometry(0, 4, inner - 90, 40);
    mQuotaPercentLabel->setWordWrap(true);
    mUpgradeButton = new QPushButton(notificationText(QStringLiteral("Upgrade")), mUpgradeView);
    mUpgradeButton->setObjectName(QStringLiteral("upgrade"));
    mUpgradeButton->setGeometry(inner - 80, 10, 80, 26);
    // The user name is read from the label at click time, so it is the name last shown.
    connect(mUpgradeButton, &QPushButton::clicked, this, [this] {
        if (mUpgrade)
            mUpgrade(mUsernameLabel->text());
    });

    mFooter = new QWidget(this);
    auto *viewLog = new QPushButton(notificationText(QStringLiteral("View Log")), mFooter);
    viewLog->setObjectName(QStringLiteral("viewLog"));
    // Both footer buttons are right-aligned: Close fills the last 84 pixels, and View Log ends at
    // inner-90, 6 pixels before Close.
    viewLog->setGeometry(inner - 180, 8, 90, 26);
    connect(viewLog, &QPushButton::clicked, this, [this] {
        if (mOpenLogs)
            mOpenLogs();
    });
    auto *close = new QPushButton(notificationText(QStringLiteral("Close")), mFooter);
    close->setObjectName(QStringLiteral("close"));
    close->setGeometry(inner - 84, 8, 84, 26);
    // Close only hides the window; the window and its widgets stay for the next showNotification.
    connect(close, &QPushButton::clicked, this, &NotificationWindow::hideNotification);
}

QLabel *NotificationWindow::caption(const QString &title, QWidget *parent, int y)
{
    auto *label = new QLabel(title, parent);
    // A caption takes the left 200 pixels of its row, and number() fills the rest of the content
    // width, right-aligned.
    label->setGeometry(0, y, 200, kRowHeight);
    return label;
}

QLabel *NotificationWindow::number(QWidget *parent, int y)
{
    auto *label = new QLabel(parent);
    label->setGeometry(200, y, mDesign.width - 2 * kMargin - 200, kRowHeight);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QRect NotificationWindow::availableGeometry() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, a fixed 1024x768 area is reported.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void NotificationWindow::showNotification(const NotificationRules::State &state, const QRect &frame, int nextJobHeight)
{
    // An unset user name keeps the name shown before, so the label and the Upgrade callback go on
    // using it.
    if (state.userName)
        mUsernameLabel->setText(*state.userName);
    mQuotaLabel->setText(state.quotaText);
    mQuotaInd->setPercentage(state.percentage);
    // The level bar is hidden when the quota is unknown, though its percentage is still set.
    mQuotaInd->setVisible(state.quotaKnown);
    mQuotaPercentLabel->setText(state.upgradeText);
    mNextJobLabel->setText(state.nextJobText);
    mSuccessNumber->setText(state.successText);
    mSyncNumber->setText(state.syncText);
    mTotalNumber->setText(state.totalText);
    mFailureNumber->setText(state.failureText);
    mFailureCaption->setVisible(state.failureRowVisible);
    mFailureNumber->setVisible(state.failureRowVisible);

    // The blocks stack from the top; a hidden block takes no room.
    const int inner = mDesign.width - 2 * kMargin;
    // Example: with headerHeight 60 and nextJobHeight 40, the counts block starts at 100; with
    // countsHeight 90 and the upgrade block hidden, the line and the footer start at 190.
    int y = mDesign.headerHeight;
    mNextJobLabel->setGeometry(kMargin, y, inner, nextJobHeight);
    y += nextJobHeight;
    mBackupStatusView->setVisible(state.countsVisible);
    if (state.countsVisible) {
        mBackupStatusView->setGeometry(kMargin, y, inner, mDesign.countsHeight);
        y += mDesign.countsHeight;
    }
    mUpgradeView->setVisible(state.upgradeVisible);
    if (state.upgradeVisible) {
        mUpgradeView->setGeometry(kMargin, y, inner, mDesign.upgradeHeight);
        y += mDesign.upgradeHeight;
    }
    // The second rule and the footer share the same top, so the rule lies along the footer's top
    // edge.
    mSecondLine->setGeometry(kMargin, y, inner, 1);
    mFooter->setGeometry(kMargin, y, inner, mDesign.footerHeight);
    // The background and the window take their size from the caller's frame, not from y.
    mBackground->setGeometry(0, 0, frame.width(), frame.height());
    setGeometry(frame);
    show();
    // raise brings the window to the front even when it was already showing beneath other windows.
    raise();
}

void NotificationWindow::hideNotification() { hide(); }

QString NotificationWindow::userText() const { return mUsernameLabel->text(); }
QString NotificationWindow::quotaText() const { return mQuotaLabel->text(); }
QString NotificationWindow::nextJobText() const { return mNextJobLabel->text(); }
// isHidden reports the widget's own hidden flag, so these answers hold even while the window
// itself is not shown.
bool NotificationWindow::isCountBlockVisible() const { return !mBackupStatusView->isHidden(); }
bool NotificationWindow::isUpgradeBlockVisible() const { return !mUpgradeView->isHidden(); }
bool NotificationWindow::isFailureRowVisible() const { return !mFailureNumber->isHidden(); }
int NotificationWindow::levelPercentage() const { return mQuotaInd->percentage(); }

bool NotificationWindow::isLevelVisible() const { return !mQuotaInd->isHidden(); }

QString NotificationWindow::countText(const QString &count) const
{
    // Any key other than the three named counts, including the total's own key, returns the total.
    if (count == NotificationRules::kSuccessCount)
        return mSuccessNumber->text();
    if (count == NotificationRules::kSyncFileCount)
        return mSyncNumber->text();
    if (count == NotificationRules::kFailureCount)
        return mFailureNumber->text();
    return mTotalNumber->text();
}
