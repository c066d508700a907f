/*
 * Builds the preferences window. A two-row list on the left drives a stack holding the General and
 * Exclude panes, and a user label, a version label and account buttons sit below the stack. The
 * window owns the general, exclude and proxy settings objects, and the panes read and write them
 * through references. showPreferences loads all three settings objects for a user and refreshes
 * both panes; setLocked then disables or re-enables the panes' controls. Proxy settings are saved
 * on every pane switch and on close, general preferences on close, and a failed save from either
 * preference object becomes an alert.
 */
#include "monitor/views/PreferencesWindowView.h"

#include "common/proxy/ProxySettingFile.h"
#include "common/texts/Brand.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "common/texts/TextKeys.h"
#include "common/volumes/LocalVolumeLayout.h"
#include "desktop/alerts/AlertPresenter.h"
#include "desktop/kit/views/TXMainTableView.h"
#include "desktop/kit/views/winBGView.h"
#include "monitor/prefs/ContinuousProtection.h"
#include "monitor/prefs/ExcludePreferences.h"
#include "monitor/prefs/MonitorProxySettings.h"
#include "monitor/views/ExcludeViewController.h"
#include "monitor/views/GeneralViewController.h"
#include "monitor/web/AccountPages.h"
#include "monitor/web/VersionCheck.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileIconProvider>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QVBoxLayout>

// The settings objects are members built before the body runs, so the panes created below can hold
// references to them. The version check's answer is passed on as an int and cast back in
// versionAnswered.
PreferencesWindowView::PreferencesWindowView(AlertPresenter &alerts, DistributedNotificationCenter &notifications,
                                             GeneralPreferences::ClientMessageSender sendToClient, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , mAlerts(alerts)
    , mGeneral(std::make_unique<GeneralPreferences>(notifications, std::move(sendToClient)))
    , mExclude(std::make_unique<ExcludePreferences>(notifications, LocalVolumeLayout::current()))
    , mProxy(std::make_unique<MonitorProxySettings>(ProxySettingFile::path()))
    , mVersionCheck(
          std::make_unique<VersionCheck>([this](VersionCheck::Answer answer) { versionAnswered(int(answer)); }))
    , mContinuousProtection(std::make_unique<ContinuousProtection>(notifications))
    , mAccountPages(std::make_unique<AccountPages>([](const QUrl &page) { QDesktopServices::openUrl(page); }))
{
    setWindowTitle(QLLocalizedString(FileKeys::kApplicationName) + tr(" Preferences"));
    // The window's background panel holds everything else.
    auto *windowLayout = new QVBoxLayout(this);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    auto *background = new winBGView(this);
    windowLayout->addWidget(background);
    auto *layout = new QHBoxLayout(background);
    layout->setContentsMargins(10, 10, 10, 10);
    // Row order must match the stack's widget order, because tableViewSelectionChanged uses the
    // row directly as the stack index: row 0 is General and row 1 is Exclude.
    mDataArray = new QStandardItemModel(this);
    const QFileIconProvider icons;
    mDataArray->appendRow(new QStandardItem(icons.icon(QFileIconProvider::Computer), tr("General")));
    mDataArray->appendRow(new QStandardItem(icons.icon(QFileIconProvider::Folder), tr("Exclude")));
    mTableView = new TXMainTableView(background);
    mTableView->setModel(mDataArray);
    mTableView->horizontalHeader()->setStretchLastSection(true);
    mTableView->verticalHeader()->setDefaultSectionSize(34);
    mTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    mTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    mTableView->setFixedWidth(130);
    layout->addWidget(mTableView);

    auto *right = new QVBoxLayout;
    mTabView = new QStackedWidget(background);
    // Both panes are parented to the stack, which deletes them with the window.
    mGeneralPane = new GeneralViewController(*mGeneral, *mProxy, *mContinuousProtection, alerts, mTabView);
    mExcludePane = new ExcludeViewController(*mExclude, mTabView);
    // A change the preference file did not take is never shown as kept without a word.
    const auto notSaved = [this](const QString &reason) {
        mAlerts.inform(QStringLiteral("The preferences could not be saved: %1").arg(reason));
    };
    connect(mGeneral.get(), &GeneralPreferences::saveFailed, this, notSaved);
    connect(mExclude.get(), &ExcludePreferences::saveFailed, this, notSaved);
    // Added in the same order as the list rows.
    mTabView->addWidget(mGeneralPane);
    mTabView->addWidget(mExcludePane);
    right->addWidget(mTabView, 1);

    auto *about = new QHBoxLayout;
    mUserName = new QLabel(background);
    // Example text: "v" followed by the bundle version, two spaces, then "Date:" and the release
    // date.
    mAppVersion =
        new QLabel(QStringLiteral("v%1  Date: %2")
                       .arg(QLLocalizedString(TextKeys::kBundleVersion), QLLocalizedString(TextKeys::kReleaseDate)),
                   background);
    about->addWidget(mUserName);
    about->addStretch(1);
    about->addWidget(mAppVersion);
    right->addLayout(about);
    auto *buttons = new QHBoxLayout;
    mUpgradeButton = new QPushButton(tr("Upgrade"), background);
    mChangePassword = new QPushButton(tr("Change password"), background);
    mCheckForUpdate = new QPushButton(tr("Check for updates"), background);
    buttons->addStretch(1);
    for (QPushButton *button : {mUpgradeButton, mChangePassword, mCheckForUpdate})
        buttons->addWidget(button);
    right->addLayout(buttons);
    layout->addLayout(right, 1);

    // Fires only when the current row actually changes, not when the same row is selected again.
    connect(mTableView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { tableViewSelectionChanged(current.row()); });
    connect(mCheckForUpdate, &QPushButton::clicked, this, &PreferencesWindowView::checkForSoftwareUpgrades);
    connect(mUpgradeButton, &QPushButton::clicked, this, [this] { mAccountPages->open(AccountPages::Page::Upgrade); });
    connect(mChangePassword, &QPushButton::clicked, this,
            [this] { mAccountPages->open(AccountPages::Page::ChangePassword); });
    // The second brand offers no upgrade here.
    mUpgradeButton->setVisible(Brand::isTarnix());
    mUpgradeButton->setEnabled(Brand::isTarnix());
    // On the new model this changes the current row to 0, which runs tableViewSelectionChanged and
    // so also saves the proxy settings as the new fields stand.
    selectPane(0);
    resize(680, 640);
}

PreferencesWindowView::~PreferencesWindowView() = default;

// All three loads come before both refreshView calls, so the panes show freshly loaded values; the
// user is set on both preference objects before their loads.
void PreferencesWindowView::showPreferences(const QString &userName, bool isRuvoUser)
{
    mUserName->setText(tr("User: %1").arg(userName));
    mGeneral->setUser(userName, isRuvoUser);
    mExclude->setUserName(userName);
    mProxy->loadProxySettings();
    mGeneral->loadPrefrences();
    mExclude->loadExcludeSet();
    mGeneralPane->refreshView();
    mExcludePane->refreshView();
    // If row 0 is already current, no row-change signal fires here, so no proxy save happens.
    selectPane(0);
    show();
    raise();
    activateWindow();
}

void PreferencesWindowView::setLocked(bool locked)
{
    // Locking or unlocking always returns to the General pane.
    selectPane(0);
    // Only buttons, line edits and item views inside the panes are toggled; labels and other
    // widgets stay as they are.
    for (QWidget *pane : std::initializer_list<QWidget *>{mGeneralPane, mExcludePane})
        for (QWidget *control : pane->findChildren<QWidget *>())
            if (qobject_cast<QAbstractButton *>(control) || qobject_cast<QLineEdit *>(control) ||
                qobject_cast<QAbstractItemView *>(control))
                control->setEnabled(!locked);
    mTableView->setEnabled(!locked);
    mUpgradeButton->setEnabled(!locked && Brand::isTarnix());
    mUserName->setVisible(!locked);
    // While locked, the proxy mode buttons and the address and port fields are enabled again, so a
    // proxy can still be set. The authentication box and the user name and password fields stay
    // disabled.
    if (locked) {
        for (QAbstractButton *mode : mGeneralPane->proxyModes()->buttons())
            mode->setEnabled(true);
        mGeneralPane->proxyAddressField()->setEnabled(true);
        mGeneralPane->proxyPortField()->setEnabled(true);
        return;
    }
    // Unlocking refreshes both panes from the settings objects as they stand; it does not reload
    // them from their files, which only showPreferences does.
    mGeneralPane->refreshView();
    mExcludePane->refreshView();
}

void PreferencesWindowView::selectPane(int row) { mTableView->setCurrentIndex(mDataArray->index(row, 0)); }

void PreferencesWindowView::tableViewSelectionChanged(int row)
{
    // A row of -1, meaning no selection, leaves the stack unchanged, but the proxy settings are
    // saved either way.
    if (row >= 0 && row < mTabView->count())
        mTabView->setCurrentIndex(row);
    // Switching panes saves the proxy settings, as closing the window does.
    mGeneralPane->saveProxySettings();
}

void PreferencesWindowView::closeEvent(QCloseEvent *event)
{
    // Proxy settings are saved first, then the general preferences, before the base class handles
    // the close.
    mGeneralPane->saveProxySettings();
    mGeneral->savePreferences();
    QWidget::closeEvent(event);
}

void PreferencesWindowView::checkForSoftwareUpgrades() { mVersionCheck->updateSoftware(); }

void PreferencesWindowView::versionAnswered(int answer)
{
    const QString product = Brand::pick(QStringLiteral("Tarnix Rizered"), QStringLiteral("Quellon Rizered"));
    // Answer::Latest only informs the user; any other answer asks for confirmation, and the
    // download page opens only on a yes.
    if (VersionCheck::Answer(answer) == VersionCheck::Answer::Latest) {
        mAlerts.inform(QStringLiteral("The latest version of %1 is already installed on your computer.").arg(product));
        return;
    }
    if (mAlerts.confirm(QStringLiteral("Do you want to upgrade to the latest version of %1?").arg(product)))
        QDesktopServices::openUrl(VersionCheck::downloadURL());
}
