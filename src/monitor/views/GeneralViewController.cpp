/*
 * Builds the General preferences page and binds its controls to GeneralPreferences,
 * MonitorProxySettings and ContinuousProtection. User actions write straight into those objects,
 * and the page redraws from them in refreshView whenever preferences report a change, blocking the
 * controls' signals so that a redraw does not write the shown values back. The proxy box follows
 * the same pattern: a mode change or auth click first copies the typed fields into the settings,
 * then acts, then redraws from the settings. Damaged folder and Time Machine settings are shown as
 * notes and limit which controls can write.
 */
#include "monitor/views/GeneralViewController.h"

#include "desktop/alerts/AlertPresenter.h"
#include "desktop/kit/views/WarningNote.h"
#include "monitor/prefs/ContinuousProtection.h"
#include "monitor/prefs/GeneralPreferences.h"
#include "monitor/prefs/MonitorProxySettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

GeneralViewController::GeneralViewController(GeneralPreferences &preferences, MonitorProxySettings &proxy,
                                             ContinuousProtection &continuousProtection, AlertPresenter &alerts,
                                             QWidget *parent)
    : QWidget(parent)
    , mPreferences(preferences)
    , mProxy(proxy)
    , mContinuousProtection(continuousProtection)
    , mAlerts(alerts)
{
    auto *layout = new QVBoxLayout(this);
    mShowHiddenFiles = new QCheckBox(tr("Show hidden files"), this);
    mVersionButton = new QCheckBox(tr("Keep versions of backed-up files"), this);
    mRestoreDestination = new QCheckBox(tr("Do not prompt for a restore destination"), this);
    mCDPCheckBox = new QCheckBox(tr("Continuous Data Protection"), this);
    for (QCheckBox *box : {mShowHiddenFiles, mVersionButton, mRestoreDestination, mCDPCheckBox})
        layout->addWidget(box);

    auto *folderRow = new QHBoxLayout;
    mFolderLabel = new QLabel(tr("Folder name of this computer:"), this);
    mFolderName = new QLineEdit(this);
    // The field takes no more characters than the preferences' folder name length.
    mFolderName->setMaxLength(GeneralPreferences::kFolderNameLength);
    folderRow->addWidget(mFolderLabel);
    folderRow->addWidget(mFolderName, 1);
    mChooseFolderAgain = new QPushButton(tr("Choose Again"), this);
    folderRow->addWidget(mChooseFolderAgain, 0, Qt::AlignLeft);
    layout->addLayout(folderRow);
    // The damage note stays hidden until refreshView finds damage.
    mFolderDamageNote = new QLabel(this);
    mFolderDamageNote->setWordWrap(true);
    mFolderDamageNote->setStyleSheet(QStringLiteral("color: #b00020;"));
    layout->addWidget(mFolderDamageNote);

    layout->addWidget(new QLabel(tr("Time Machine backups to include:"), this));
    mTableView = new QTableWidget(0, 1, this);
    mTableView->horizontalHeader()->hide();
    mTableView->verticalHeader()->hide();
    mTableView->horizontalHeader()->setStretchLastSection(true);
    mTableView->setFixedHeight(80);
    layout->addWidget(mTableView);
    mTimeMachineDamageNote = new WarningNote(this);
    layout->addWidget(mTimeMachineDamageNote);
    // The empty-list label is a child of the table, placed over its top-left corner rather than in
    // the layout; refreshView shows it only for an empty list.
    mDefaultLabel = new QLabel(tr("No Time Machine backup is attached."), mTableView);
    mDefaultLabel->move(8, 8);
    layout->addWidget(buildProxyBox());
    layout->addStretch(1);

    // These boxes listen on toggled, which a setChecked from code also emits, so refreshView
    // blocks their signals while it sets them.
    connect(mShowHiddenFiles, &QCheckBox::toggled, this, [this](bool on) { mPreferences.setShowHiddenFiles(on); });
    connect(mVersionButton, &QCheckBox::toggled, this, [this](bool on) { mPreferences.setEnableVersion(on); });
    // The box's state is what the client gets and what the file keeps.
    connect(mRestoreDestination, &QCheckBox::toggled, this,
            [this](bool on) { mPreferences.selectRestoreDestinationPath(on); });
    // CDP listens on clicked, which only a user's click emits, so setting its state in code never
    // asks the user again.
    connect(mCDPCheckBox, &QCheckBox::clicked, this, &GeneralViewController::ContinuousDataProtectionSelected);
    connect(mFolderName, &QLineEdit::editingFinished, this, [this] {
        // While the setting cannot be read, only Choose Again writes it.
        if (mPreferences.folderSettingDamage().isEmpty())
            mPreferences.multipleMacOptionsBtnSelected(mFolderName->text());
    });
    connect(mChooseFolderAgain, &QPushButton::clicked, this,
            [this] { mPreferences.chooseFolderAgain(mFolderName->text()); });
    connect(mTableView, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        const bool checked = item->checkState() == Qt::Checked;
        // The preference is toggled only when the item's check differs from the stored state, so
        // an itemChanged that leaves the check as it was does nothing.
        if (checked != mPreferences.timeMachineVolumes().at(size_t(item->row())).checkState)
            mPreferences.toggleCheckBoxSate(item->row());
    });
    // Any preference change redraws the whole page, proxy box included.
    connect(&mPreferences, &GeneralPreferences::preferencesChanged, this, &GeneralViewController::refreshView);
}

QWidget *GeneralViewController::buildProxyBox()
{
    auto *box = new QGroupBox(tr("Proxy"), this);
    auto *layout = new QFormLayout(box);
    mProxyEnable = new QButtonGroup(box);
    auto *modes = new QHBoxLayout;
    // Button ids 0 to 2 are the proxy modes in this order; refreshProxy checks the button whose id
    // is the stored mode.
    const QString titles[] = {tr("No proxy"), tr("Use this proxy"), tr("Use the system's proxy")};
    for (int mode = 0; mode < 3; ++mode) {
        auto *button = new QRadioButton(titles[mode], box);
        mProxyEnable->addButton(button, mode);
        modes->addWidget(button);
    }
    layout->addRow(modes);
    mProxyAddress = new QLineEdit(box);
    mProxyPort = new QLineEdit(box);
    mProxyPort->setMaximumWidth(80);
    auto *addressRow = new QHBoxLayout;
    addressRow->addWidget(mProxyAddress, 1);
    addressRow->addWidget(new QLabel(tr("Port:"), box));
    addressRow->addWidget(mProxyPort);
    layout->addRow(tr("Address:"), addressRow);
    mProxyAuthEnable = new QCheckBox(tr("The proxy needs a user name and password"), box);
    layout->addRow(mProxyAuthEnable);
    mProxyUserName = new QLineEdit(box);
    mProxyPassword = new QLineEdit(box);
    mProxyPassword->setEchoMode(QLineEdit::Password);
    layout->addRow(tr("User name:"), mProxyUserName);
    layout->addRow(tr("Password:"), mProxyPassword);

    connect(mProxyEnable, &QButtonGroup::idClicked, this, &GeneralViewController::proxyModeChosen);
    // Fields go to the settings before auth changes, so the redraw that follows shows what was
    // typed rather than older values.
    connect(mProxyAuthEnable, &QCheckBox::clicked, this, [this](bool on) {
        proxyFieldsEdited();
        mProxy.EnableProxyAuth(on);
        refreshProxy();
    });
    for (QLineEdit *field : {mProxyAddress, mProxyPort, mProxyUserName, mProxyPassword})
        connect(field, &QLineEdit::editingFinished, this, &GeneralViewController::saveProxySettings);
    return box;
}

void GeneralViewController::proxyFieldsEdited()
{
    // All four fields are copied together, so refreshProxy, which rewrites every field from the
    // settings, shows the page's current text.
    ProxyData fields;
    fields.setIpaddress(mProxyAddress->text());
    fields.setPort(mProxyPort->text());
    fields.setUserName(mProxyUserName->text());
    fields.setPassword(mProxyPassword->text());
    mProxy.setFields(fields);
}

void GeneralViewController::saveProxySettings()
{
    proxyFieldsEdited();
    mProxy.SaveSetting();
}

void GeneralViewController::proxyModeChosen(int mode)
{
    proxyFieldsEdited();
    // A refused mode shows a notice; the redraw then checks the button of whatever mode the
    // settings hold.
    if (!mProxy.EnableProxy(mode))
        mAlerts.inform(tr("Internet proxy settings are currently disabled."));
    refreshProxy();
}

void GeneralViewController::refreshProxy()
{
    const QSignalBlocker blocker(mProxyAuthEnable);
    // button() finds no button for an id outside 0 to 2, so the stored mode must be one of the
    // three built in buildProxyBox.
    mProxyEnable->button(mProxy.mode())->setChecked(true);
    const ProxyData &fields = mProxy.fields();
    mProxyAddress->setText(fields.ipaddress());
    mProxyPort->setText(fields.port());
    mProxyUserName->setText(fields.userName());
    mProxyPassword->setText(fields.password());
    mProxyAuthEnable->setChecked(mProxy.authEnabled());
    // Address, port and the auth box are usable only when a proxy mode is set; user name and
    // password also need auth on.
    const bool proxy = mProxy.mode() != MonitorProxySettings::NoProxy;
    for (QWidget *field : std::initializer_list<QWidget *>{mProxyAddress, mProxyPort, mProxyAuthEnable})
        field->setEnabled(proxy);
    mProxyUserName->setEnabled(proxy && mProxy.authEnabled());
    mProxyPassword->setEnabled(proxy && mProxy.authEnabled());
}

void GeneralViewController::ContinuousDataProtectionSelected()
{
    // The protection object decides and may alert through mAlerts; its returned state is the one
    // stored.
    const bool on = mContinuousProtection.ContinuousDataProtectionSelected(mPreferences.userName(), mAlerts);
    // The box shows the stored state, whatever was answered.
    const QSignalBlocker blocker(mCDPCheckBox);
    mCDPCheckBox->setChecked(on);
}

QLabel *GeneralViewController::timeMachineDamageNote() const { return mTimeMachineDamageNote; }

void GeneralViewController::refreshView()
{
    {
        // Blocking keeps the toggled connections and itemChanged from writing the redrawn values
        // back; the CDP box needs no blocker since it listens on clicked.
        const QSignalBlocker hidden(mShowHiddenFiles);
        const QSignalBlocker versions(mVersionButton);
        const QSignalBlocker prompt(mRestoreDestination);
        const QSignalBlocker table(mTableView);
        mShowHiddenFiles->setChecked(mPreferences.showHiddenFiles());
        mVersionButton->setChecked(mPreferences.enableVersion());
        // The versions box is disabled when versions are unavailable but still shows the stored
        // choice.
        mVersionButton->setEnabled(mPreferences.versionsAvailable());
        mRestoreDestination->setChecked(mPreferences.promptRestoreDestination());
        mCDPCheckBox->setChecked(mContinuousProtection.checkCDP(mPreferences.userName()));
        // The folder label and name show only when isRuvoUser holds; the note and Choose Again
        // depend on damage alone.
        mFolderLabel->setVisible(mPreferences.isRuvoUser());
        mFolderName->setVisible(mPreferences.isRuvoUser());
        mFolderName->setText(mPreferences.folderName());
        // Every account's backups are refused over a damaged setting, so every account may choose again.
        const bool damaged = !mPreferences.folderSettingDamage().isEmpty();
        mFolderDamageNote->setVisible(damaged);
        mChooseFolderAgain->setVisible(damaged);
        // The wording differs by whether the folder row is shown; %1 is the damage reason the
        // preferences give.
        mFolderDamageNote->setText(
            (mPreferences.isRuvoUser()
                 ? tr("The computer folder setting cannot be read (%1). Backups are refused until you choose this "
                      "computer's folder again, which keeps the damaged file aside.")
                 : tr("The computer folder setting cannot be read (%1). Backups are refused until you choose "
                      "again: this computer's backups then go to its own folder, and the damaged file is kept "
                      "aside."))
                .arg(mPreferences.folderSettingDamage()));
        const auto &volumes = mPreferences.timeMachineVolumes();
        // Rows are rebuilt from the volumes each time and row indexes match the volume list, which
        // the itemChanged handler relies on.
        mTableView->setRowCount(int(volumes.size()));
        for (int row = 0; row < int(volumes.size()); ++row) {
            auto *item = new QTableWidgetItem(mPreferences.timeMachineRowTitle(row));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(volumes[size_t(row)].checkState ? Qt::Checked : Qt::Unchecked);
            mTableView->setItem(row, 0, item);
        }
        mDefaultLabel->setVisible(volumes.empty());
        // An empty damage text gives an empty note; otherwise the reason fills %1.
        const QString damage = mPreferences.timeMachineListDamage();
        mTimeMachineDamageNote->setNote(
            damage.isEmpty()
                ? QString()
                : tr("The list of Time Machine backups to include cannot be read, so none is shown checked and "
                     "no change can be saved: %1")
                      .arg(damage));
    }
    // The proxy redraw runs after the blockers end and blocks its own auth box.
    refreshProxy();
}
