/*
 * Builds the proxy settings dialog on the first show, keeps it between shows and reloads the
 * settings file into it each time it is shown. The two check boxes decide which fields are
 * enabled. On every click, both box states are written to the check-box state file through
 * storeCheckBoxStates. The system-proxy button copies the session's proxy into the fields and then
 * takes the same path as a click on the proxy box. Save hands the four text fields to
 * ProxySettingFile::save and closes the window only when the file was written; any other result is
 * shown to the user as a notice.
 */
#include "desktop/proxy/views/ProxyWindowController.h"

#include "common/proxy/ProxyCheckBoxStateFile.h"
#include "common/proxy/ProxySettingFile.h"
#include "common/proxy/SystemProxySettings.h"
#include "common/texts/Brand.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "desktop/alerts/views/AlertPaneWindowController.h"
#include "desktop/kit/views/ResourceImage.h"
#include "platform/PathRoots.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QtDebug>

namespace {

// The dialog is fixed to this size and the background label covers exactly this rectangle, so both
// stay in step through this one constant.
constexpr QSize kWindowSize(460, 260);

QString text(const char *key) { return QLLocalizedString(QLatin1String(key)); }

// Box states are stored as the strings "1" and "0", not as booleans.
QString stateText(const QCheckBox *box) { return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

// Shows a one-button message in the application's alert panel and waits for it.
void showNotice(const QString &message)
{
    AlertPaneWindowController alert(text("OK"), {}, {});
    alert.displayMessage(message, QLLocalizedString(FileKeys::kApplicationName), true);
}

}  // namespace

ProxyWindowController::ProxyWindowController(const QString &settingFilePath)
    : mSettingFilePath(settingFilePath)
{}

ProxyWindowController::~ProxyWindowController() = default;

void ProxyWindowController::show()
{
    // The flag makes loadWindow and awakeFromNib run once, in that order, because awakeFromNib
    // uses the widgets that loadWindow creates.
    if (!isNibLoaded) {
        loadWindow();
        isNibLoaded = true;
        awakeFromNib();
    }
    mProxySetting->show();
    mProxySetting->raise();
    mProxySetting->activateWindow();
    // Runs on every show, so edits left in a cancelled window are replaced by the file's values.
    // Fields whose keys the file lacks keep whatever they showed before. On the first show this
    // repeats the load that awakeFromNib already did.
    loadProxySettings();
}

// The window description "Proxy".
void ProxyWindowController::loadWindow()
{
    // Every widget below is parented to this dialog, so they are deleted with it when
    // mProxySetting releases it.
    auto window = std::make_unique<QDialog>();
    window->setObjectName(QStringLiteral("Proxy"));
    window->setWindowTitle(text("Proxy Settings"));
    window->setFixedSize(kWindowSize);

    backgroundImageView = new QLabel(window.get());
    backgroundImageView->setGeometry(QRect(QPoint(0, 0), kWindowSize));
    backgroundImageView->setScaledContents(true);

    mProxyEnable = new QCheckBox(text("Use a proxy server"), window.get());
    mProxyAddress = new QLineEdit(window.get());
    mProxyPort = new QLineEdit(window.get());
    // Five characters hold any port up to 65535; the field does not check the range or that the
    // text is numeric, which is left to the save.
    mProxyPort->setMaxLength(5);
    mProxyPort->setFixedWidth(70);
    getProxySettingsButton = new QPushButton(text("Use System Proxy Settings"), window.get());
    mProxyAuthEnable = new QCheckBox(text("The proxy server requires a user name and password"), window.get());
    mProxyUserName = new QLineEdit(window.get());
    mProxyPassword = new QLineEdit(window.get());
    mProxyPassword->setEchoMode(QLineEdit::Password);
    auto *helpButton = new QPushButton(QStringLiteral("?"), window.get());
    helpButton->setFixedWidth(32);
    auto *cancelButton = new QPushButton(text("Cancel"), window.get());
    mSaveButton = new QPushButton(text("Save"), window.get());
    mSaveButton->setDefault(true);

    auto *fields = new QGridLayout;
    fields->addWidget(mProxyEnable, 0, 0, 1, 4);
    fields->addWidget(new QLabel(text("Address:"), window.get()), 1, 0);
    fields->addWidget(mProxyAddress, 1, 1);
    fields->addWidget(new QLabel(text("Port:"), window.get()), 1, 2);
    fields->addWidget(mProxyPort, 1, 3);
    fields->addWidget(getProxySettingsButton, 2, 1, 1, 3, Qt::AlignLeft);
    fields->addWidget(mProxyAuthEnable, 3, 0, 1, 4);
    fields->addWidget(new QLabel(text("User name:"), window.get()), 4, 0);
    fields->addWidget(mProxyUserName, 4, 1, 1, 3);
    fields->addWidget(new QLabel(text("Password:"), window.get()), 5, 0);
    fields->addWidget(mProxyPassword, 5, 1, 1, 3);
    fields->setRowMinimumHeight(3, 36);
    fields->setRowStretch(6, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(helpButton);
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(mSaveButton);

    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(20, 20, 20, 16);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    // clicked is emitted only by user interaction, not by setChecked. So loadProxySettings and
    // GetProxySetting change the boxes without reaching these slots, and GetProxySetting calls
    // EnableProxy itself.
    connect(mProxyEnable, &QCheckBox::clicked, this, &ProxyWindowController::EnableProxy);
    connect(mProxyAuthEnable, &QCheckBox::clicked, this, &ProxyWindowController::EnableProxyAuth);
    connect(getProxySettingsButton, &QPushButton::clicked, this, &ProxyWindowController::GetProxySetting);
    connect(mSaveButton, &QPushButton::clicked, this, &ProxyWindowController::saveClicked);
    connect(cancelButton, &QPushButton::clicked, this, &ProxyWindowController::Cancel);
    connect(helpButton, &QPushButton::clicked, this, &ProxyWindowController::launchProxyHelp);
    mProxySetting = std::move(window);
}

void ProxyWindowController::awakeFromNib()
{
    // Loading before EnableProxy means the state file receives the loaded box states rather than
    // the unchecked defaults. An unchecked proxy box also clears the authentication box.
    loadProxySettings();
    backgroundImageView->setPixmap(ResourceImage::load(QStringLiteral("TXUserAlertBg.png")));
    EnableProxy();
}

void ProxyWindowController::loadProxySettings()
{
    // A missing or unreadable file gives an empty map: no box or text changes, only the enabled
    // states are refreshed.
    const QVariantMap setting = ProxySettingFile::read(mSettingFilePath).value_or(QVariantMap());
    if (setting.contains(ProxySettingKey::Enable))
        mProxyEnable->setChecked(ProxySettingFile::number(setting, ProxySettingKey::Enable) != 0);
    if (setting.contains(ProxySettingKey::AuthEnable))
        mProxyAuthEnable->setChecked(ProxySettingFile::number(setting, ProxySettingKey::AuthEnable) != 0);
    // setChecked above emits no clicked, so this is the only refresh of the enabled fields after
    // loading.
    updateEnabledFields();
    // Address and port are set only as a pair, as are user name and password. A file holding just
    // one key of a pair leaves both of its fields unchanged.
    if (setting.contains(ProxySettingKey::Address) && setting.contains(ProxySettingKey::Port)) {
        mProxyAddress->setText(setting.value(ProxySettingKey::Address).toString());
        mProxyPort->setText(setting.value(ProxySettingKey::Port).toString());
    }
    if (setting.contains(ProxySettingKey::UserName) && setting.contains(ProxySettingKey::Password)) {
        mProxyUserName->setText(setting.value(ProxySettingKey::UserName).toString());
        mProxyPassword->setText(ProxySettingFile::password(setting));
    }
}

// Address, port, the authentication box and the system-proxy button follow
// the proxy box; the credentials follow both boxes.
void ProxyWindowController::updateEnabledFields()
{
    const bool proxyOn = mProxyEnable->isChecked();
    // Example: proxy on and authentication off enables the address, the port, the authentication
    // box and the button, while the user name and password stay disabled.
    for (QWidget *control : {static_cast<QWidget *>(mProxyAddress), static_cast<QWidget *>(mProxyPort),
                             static_cast<QWidget *>(mProxyAuthEnable), static_cast<QWidget *>(getProxySettingsButton)})
        control->setEnabled(proxyOn);
    const bool credentialsOn = proxyOn && mProxyAuthEnable->isChecked();
    mProxyUserName->setEnabled(credentialsOn);
    mProxyPassword->setEnabled(credentialsOn);
}

// Both boxes every time, so the file never keeps a state the window no longer shows.
void ProxyWindowController::storeCheckBoxStates()
{
    mProxySettingDict.insert(ProxySettingKey::Enable, stateText(mProxyEnable));
    mProxySettingDict.insert(ProxySettingKey::AuthEnable, stateText(mProxyAuthEnable));
    // The whole map is written at each click, so the file always holds both states together.
    ProxyCheckBoxStateFile::write(mProxySettingDict);
}

void ProxyWindowController::EnableProxy()
{
    // Turning the proxy off also clears authentication. No clicked is emitted here, so
    // EnableProxyAuth does not run and the cleared state reaches the file through the next line.
    if (!mProxyEnable->isChecked())
        mProxyAuthEnable->setChecked(false);
    storeCheckBoxStates();
    updateEnabledFields();
    mProxyAddress->setFocus();
}

void ProxyWindowController::EnableProxyAuth()
{
    storeCheckBoxStates();
    updateEnabledFields();
    mProxyUserName->setFocus();
}

void ProxyWindowController::GetProxySetting()
{
    // When a system proxy exists, its host and port fill the fields and the proxy box is checked.
    // Otherwise the fields are cleared and the box is unchecked before the notice appears.
    if (const auto proxy = SystemProxySettings::current()) {
        mProxyAddress->setText(proxy->host);
        mProxyPort->setText(proxy->port);
        mProxyEnable->setChecked(true);
    } else {
        mProxyAddress->clear();
        mProxyPort->clear();
        mProxyEnable->setChecked(false);
        showNotice(text("Internet proxy settings are currently disabled."));
    }
    // Takes the proxy box's click path by hand: it stores both states, re-enables the fields, and
    // clears authentication when no system proxy was found.
    EnableProxy();
}

ProxyData ProxyWindowController::fieldValues() const
{
    ProxyData fields;
    // Only the four texts are passed. The box states reach the save through the check-box state
    // file that storeCheckBoxStates keeps current.
    fields.setIpaddress(mProxyAddress->text());
    fields.setPort(mProxyPort->text());
    fields.setUserName(mProxyUserName->text());
    fields.setPassword(mProxyPassword->text());
    return fields;
}

int ProxyWindowController::SaveSetting(QString *reason)
{
    return ProxySettingFile::save(mSettingFilePath, fieldValues(), reason);
}

// The Save button: a saved window closes; otherwise the user learns what to mend.
void ProxyWindowController::saveClicked()
{
    QString reason;
    if (SaveSetting(&reason) == ProxySettingFile::kSaveWritten)
        Cancel();
    else
        showNotice(reason);
}

// close only hides the dialog; it and its widgets remain, so the next show reuses them without
// rebuilding.
void ProxyWindowController::Cancel() { mProxySetting->close(); }

QString ProxyWindowController::proxyHelpPagePath()
{
    // Brand::pick chooses one of the two relative paths for the running brand, and the result is
    // placed under the resources folder.
    return PathRoots::resourcesFolder() +
           Brand::pick(QStringLiteral("/TarnixHelp/html/proxy.htm"), QStringLiteral("/QuellonHelp/pages/proxy.htm"));
}

void ProxyWindowController::launchProxyHelp()
{
    const QString page = proxyHelpPagePath();
    // A failure is only logged; the user sees no message.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(page)))
        qWarning().noquote() << "proxy help page not opened:" << page;
}
