// Renders the monitor's preferences panes and its error report window of the running brand to PNG files in a folder,
// for a person to look at; scripts/screenshots runs it once per brand under
// Xvfb, inside a sandbox. Usage: txpreferenceshots <folder>
#include "DamagedComputerFolderFile.h"
#include "ShotProgram.h"

#include "common/files/TXSupportFileManager.h"
#include "common/login/StoredLoginDetails.h"
#include "common/preferences/PreferenceFile.h"
#include "desktop/alerts/views/AlertPanePresenter.h"
#include "desktop/errorreport/views/SendErrorReportController.h"
#include "monitor/prefs/ExcludePreferences.h"
#include "monitor/views/ExcludeViewController.h"
#include "monitor/views/GeneralViewController.h"
#include "monitor/views/PreferencesWindowView.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/PathRoots.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QLineEdit>
#include <QTextEdit>

namespace {

// The window as it shows once settled.
bool save(const QString &folder, const QString &name, QWidget *window)
{
    ShotProgram::settle(std::chrono::milliseconds(150));
    return ShotProgram::save(folder, name, window->grab());
}

// The demo user as the client leaves it after a login, with a few exclusions of its own.
void writeDemoUser()
{
    TXSupportFileManager &files = TXSupportFileManager::txFileManager();
    files.setTarnixUserName(QStringLiteral("demo"));
    StoredLoginDetails::writeLastUserDetails(
        QVariantMap{{StoredLoginDetails::kTarnixUsername, QStringLiteral("demo")},
                    {StoredLoginDetails::kQuellonUserName, QStringLiteral("demo")}});
    const QString home = PathRoots::homeFolder();
    for (const char *folder : {"/Videos", "/Downloads/old", "/.cache"})
        QDir().mkpath(home + QLatin1String(folder));
    PreferenceFile::updateUser(QStringLiteral("demo"), [&home](UserPreferences &user) {
        user.setUserSpecifiedExclusion(
            QVariantMap{{home + QStringLiteral("/Videos"), 1}, {home + QStringLiteral("/Downloads/old"), 0}});
        user.setPartialFileExclusion(
            QVariantMap{{ExcludePreferences::kPartialDefault, 1}, {QStringLiteral("*.tmp"), 1}});
    });
}

// The preferences panes, a damaged computer-folder file's pane and the error report window.
int shoot(const QString &folder)
{
    writeDemoUser();

    AlertPanePresenter alerts;
    DistributedNotificationCenter notifications;
    PreferencesWindowView window(alerts, notifications, [](const QString &, IPCMessageType) {});
    window.showPreferences(QStringLiteral("demo"), true);
    bool saved = save(folder, QStringLiteral("monitor-preferences-general"), &window);
    window.generalPane()->proxyModes()->button(1)->click();
    window.generalPane()->proxyAddressField()->setText(QStringLiteral("proxy.example.net"));
    window.generalPane()->proxyPortField()->setText(QStringLiteral("3128"));
    saved = save(folder, QStringLiteral("monitor-preferences-general-proxy"), &window) && saved;
    window.selectPane(1);
    saved = save(folder, QStringLiteral("monitor-preferences-exclude"), &window) && saved;
    window.close();

    // A cut computer-folder file: the pane says backups are refused and offers to choose again, to a
    // storage-server account with its folder name, to the others (the demo accounts) alone. The file
    // is put back before the window closes, whose save would be refused over it with an alert.
    for (const bool storageServer : {true, false}) {
        {
            const DamagedComputerFolderFile damaged;
            window.showPreferences(QStringLiteral("demo"), storageServer);
            window.selectPane(0);
            const QString name = storageServer ? QStringLiteral("monitor-preferences-general-damaged-computer-folder")
                                               : QStringLiteral("monitor-preferences-general-damaged-computer-folder-"
                                                                "no-folder-name");
            saved = save(folder, name, &window) && saved;
        }
        window.close();
    }

    SendErrorReportController report(alerts, ErrorReport::monitorHeading());
    report.showErrorReportWindow();
    report.userEmailIdField()->setText(QStringLiteral("demo@example.org"));
    report.messageTextArea()->setPlainText(QStringLiteral("My exclusions are not kept after a restart."));
    saved = save(folder, QStringLiteral("monitor-error-report-window"), report.sendErrorReportWindow()) && saved;
    return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char *argv[]) { return ShotProgram::run(argc, argv, "txpreferenceshots", shoot); }
