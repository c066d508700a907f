// Renders the client's windows and pages of the running brand to PNG files in
// a folder, for a person to look at; scripts/screenshots runs it once per brand
// under Xvfb. Usage: txscreenshots <folder>
#include "BackupPageShots.h"
#include "RestorePageShots.h"
#include "SearchPageShots.h"
#include "ShotProgram.h"
#include "client/backup/localtree/LocalTreeConnection.h"
#include "client/backup/views/BackupPage.h"
#include "client/backup/views/BackupPageView.h"
#include "client/backup/views/BackupTab.h"
#include "client/backup/views/CustomNSTableColumn.h"
#include "client/backup/views/ImageAndTextAndCheckBox.h"
#include "client/backup/views/LocalTreeView.h"
#include "client/backup/views/OutlineHeaderView.h"
#include "client/browser/views/RestoreTab.h"
#include "client/browser/views/SearchTab.h"
#include "client/logs/views/LogTab.h"
#include "client/shell/main/ProgramServices.h"
#include "client/shell/main/TXMainController.h"
#include "client/shell/views/account/AccountMenuView.h"
#include "client/shell/views/bandwidth/BandwidthTestWindowView.h"
#include "client/shell/views/frame/ClientShell.h"
#include "client/shell/views/frame/ClientWindows.h"
#include "client/shell/views/frame/TXMainWindow.h"
#include "client/shell/views/login/EncryptionSetupView.h"
#include "client/shell/views/login/LoginFormView.h"
#include "client/shell/views/login/LoginWindows.h"
#include "client/shell/views/login/MAAttachedWindow.h"
#include "client/shell/views/login/PrivateKeyView.h"
#include "client/shell/views/sidebar/TXTabViewController.h"
#include "common/files/TXSupportFileManager.h"
#include "common/logging/OnlineLogController.h"
#include "common/logging/SessionLogsFolder.h"
#include "common/texts/Brand.h"
#include "common/webservice/PrivateKeyCheck.h"
#include "desktop/errorreport/views/SendErrorReportController.h"
#include "desktop/logs/SessionLogXmlFile.h"
#include "desktop/logs/views/LogViewController.h"
#include "engine/controllers/ControllerTexts.h"
#include "platform/PropertyList.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDeadlineTimer>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QTextStream>
#include <QTreeView>

#include <functional>

namespace {

// The session logs of a few days of the demo account, as the client writes them.
void writeSessionLogs()
{
    // Where the logs go comes from the application's files, so the log page later reads the same
    // folder.
    const SessionLogsFolder folder = SessionLogsFolder::fromApplicationFiles();
    // One pictured session: its day offset, operation, status, file counts for the summary,
    // duration text and log body.
    struct Run
    {
        int daysAgo;
        const char *operation;
        const char *status;
        int files;
        int present;
        const char *duration;
        const char *log;
    };
    // Five sessions spread over days 0, 1, 3 and 5. Two of them fall on the current day.
    const Run runs[] = {
        {0, "Backup", "Success", 1284, 1200, "00:04:12", "Backup completed.\n1284 files considered, 84 backed up.\n"},
        {0, "Restore", "Success", 12, 0, "00:00:09", "Restored 12 files to /home/demo/Restored.\n"},
        {1, "Backup", "Failure", 310, 290, "00:01:03", "3 files could not be read: permission denied.\n"},
        {3, "Delete", "Success", 2, 0, "00:00:01", "Deleted 2 items from the device.\n"},
        {5, "Backup", "Cancelled", 90, 12, "00:00:40", "The backup was cancelled.\n"},
    };
    for (const Run &run : runs) {
        // The run's day, counted back from now. For example, daysAgo 3 gives three days before the
        // moment of writing.
        const QDateTime when = QDateTime::currentDateTime().addDays(-run.daysAgo);
        // The log's time is set back by 60·daysAgo + 30 seconds. So daysAgo 0 gives 30 s earlier
        // and daysAgo 5 gives 330 s earlier.
        const QString log =
            folder.newSessionLogPath(QString::fromLatin1(run.operation), when.addSecs(-60 * run.daysAgo - 30));
        QFile file(log);
        // If the file cannot be opened, its body is skipped, but the day entry below is still
        // sent.
        if (file.open(QIODevice::WriteOnly))
            file.write(run.log);
        file.close();
        // Only backups get a ".summary" file next to their log. The first run's summary reads 1284
        // files considered and 1200 already present.
        if (QLatin1String(run.operation) == QLatin1String("Backup")) {
            QFile summary(log + QStringLiteral(".summary"));
            if (summary.open(QIODevice::WriteOnly))
                summary.write(
                    QStringLiteral("Files considered for backup: %1\nFiles already present in your device: %2\n"
                                   "Click here to view excluded files/ folders\n")
                        .arg(run.files)
                        .arg(run.present)
                        .toUtf8());
        }
        // The shared controller holds one status, so it is set anew for each run just before that
        // run's entry is sent.
        OnlineLogController::SharedOnlineLogController().setOperationStatus(QString::fromLatin1(run.status));
        // The user name and the time are given as callbacks. `when` is captured by value, so each
        // entry keeps its own run's day.
        SessionLogXmlFile day(
            folder, [] { return QStringLiteral("demo"); }, [when] { return when; });
        // Sends the run's file and present counts, its log path and its duration text.
        day.sendSessionLogInformationWithOperation(QString::fromLatin1(run.operation), run.files, run.present, log,
                                                   QString::fromLatin1(run.duration));
    }
}

// Saves every picture into one folder. When given a widget, it first lets queued work run so the
// grab shows the finished layout.
class Shots
{
public:
    explicit Shots(const QString &folder)
        : mFolder(folder)
    {}

    // Settles before grabbing, so the changes made just before the call are painted.
    void save(const QString &name, QWidget *widget)
    {
        ShotProgram::settle();
        save(name, widget->grab());
    }

    // The main window with an arrow window over it, as the screen shows them.
    void saveTogether(const QString &name, QWidget *window, QWidget *over)
    {
        ShotProgram::settle();
        QPixmap picture = window->grab();
        QPainter painter(&picture);
        // Draws `over` at its offset from the window's top-left, taken from both geometries. For
        // example, a window at (100,100) and a menu at (300,250) put the menu at (200,150) in the
        // picture.
        painter.drawPixmap(over->geometry().topLeft() - window->geometry().topLeft(), over->grab());
        painter.end();
        save(name, picture);
    }

    void save(const QString &name, const QPixmap &picture) { ShotProgram::save(mFolder, name, picture); }

private:
    QString mFolder;
};

// Data roles that the tree's cell delegates read. They are passed to CustomNSTableColumn and
// ImageAndTextAndCheckBox below, and the items here write them.
constexpr int kPlaceholderRole = Qt::UserRole + 2;
constexpr int kExcludedRole = Qt::UserRole + 3;

// A checkable cell with a folder or file icon and its excluded flag. The caller owns the item
// until a model takes it.
QStandardItem *treeItem(const QString &name, Qt::CheckState state, bool folder, bool excluded = false)
{
    // Static, so one icon provider is made on the first call and shared by every later call.
    static const QFileIconProvider icons;
    auto *item = new QStandardItem(icons.icon(folder ? QFileIconProvider::Folder : QFileIconProvider::File), name);
    item->setCheckable(true);
    item->setCheckState(state);
    item->setData(excluded, kExcludedRole);
    return item;
}

// The local tree's cells over a small tree: checked, mixed and excluded
// items and a folder still being listed.
void saveOutline(Shots &shots)
{
    // A model on the stack, enough for one grab. The model owns every item appended to it.
    QStandardItemModel model;
    model.setHorizontalHeaderLabels(
        {QStringLiteral("  My Local"), QStringLiteral("Size"), QStringLiteral("Date Modified")});
    QStandardItem *home = treeItem(QStringLiteral("demo"), Qt::PartiallyChecked, true);
    QStandardItem *documents = treeItem(QStringLiteral("Documents"), Qt::Checked, true);
    // Each row holds three cells, matching the three header labels: name, size and date.
    documents->appendRow({treeItem(QStringLiteral("Report 2026.odt"), Qt::Checked, false), new QStandardItem("18 KB"),
                          new QStandardItem("Dec 9, 2026")});
    documents->appendRow({treeItem(QStringLiteral("Taxes.ods"), Qt::Checked, false), new QStandardItem("44 KB"),
                          new QStandardItem("Nov 30, 2026")});
    // The excluded branch: both `.cache` and its child are unchecked and marked excluded.
    QStandardItem *cache = treeItem(QStringLiteral(".cache"), Qt::Unchecked, true, true);
    cache->appendRow({treeItem(QStringLiteral("thumbnails"), Qt::Unchecked, true, true), new QStandardItem("--"),
                      new QStandardItem("Dec 10, 2026")});
    QStandardItem *pictures = treeItem(QStringLiteral("Pictures"), Qt::Unchecked, true);
    // A child with no text that carries only the placeholder role. It stands for the folder's
    // listing still running.
    auto *loading = new QStandardItem;
    loading->setData(true, kPlaceholderRole);
    pictures->appendRow(loading);
    home->appendRow({documents, new QStandardItem("62 KB"), new QStandardItem("Dec 9, 2026")});
    home->appendRow({cache, new QStandardItem("--"), new QStandardItem("Dec 10, 2026")});
    home->appendRow({pictures, new QStandardItem("--"), new QStandardItem("Dec 1, 2026")});
    // A single top-level row, "demo", holds the whole tree.
    model.appendRow({home, new QStandardItem("--"), new QStandardItem("Dec 10, 2026")});

    QTreeView view;
    // The header is parented to the view, so the view deletes it.
    view.setHeader(new OutlineHeaderView(&view));
    view.setModel(&model);
    // Only the name column gets the custom delegate; size and date use the default drawing.
    view.setItemDelegateForColumn(
        0, new CustomNSTableColumn(new ImageAndTextAndCheckBox(kExcludedRole), kPlaceholderRole, &view));
    // Expanded in full, so every kind of cell shows in the one picture.
    view.expandAll();
    view.setColumnWidth(0, 300);
    view.resize(560, 260);
    view.show();
    shots.save(QStringLiteral("local-tree-cells"), &view);
}

void saveErrorReport(Shots &shots)
{
    // Local alerts live only while the report window is pictured.
    PictureAlerts alerts;
    SendErrorReportController report(alerts, ErrorReport::clientHeading());
    report.showErrorReportWindow();
    // The fields are filled before the grab, so the picture shows a completed report.
    report.userEmailIdField()->setText(QStringLiteral("demo@example.org"));
    report.messageTextArea()->setPlainText(QStringLiteral("The backup stops at 45% every evening."));
    shots.save(QStringLiteral("error-report-window"), report.sendErrorReportWindow());
}

void saveBandwidthTest(Shots &shots)
{
    PictureAlerts alerts;
    BandwidthTestWindowView window(alerts);
    // Button states are set before the window is launched, so the progress picture shows the
    // running test.
    window.setTestButtonStates(true, false);
    window.setTestButtonsEnabled(false);
    window.launchWindowWithName(QString(), QStringLiteral("Upload bandwidth test is in progress..."));
    shots.save(QStringLiteral("bandwidth-test-progress"), &window);
    // A result for a rate of 1024, with its time per GB worked out by the same controller.
    window.upDateResult(DataTransferRateController::dataRateText(1024),
                        QStringLiteral("It will take ") + DataTransferRateController::calulateTimePerGBForSpeed(1024) +
                            QStringLiteral(" to upload 1GB of data"),
                        QStringLiteral("Your current upload speed is:"), QStringLiteral("Upload Speed"));
    // The buttons are enabled again for the result picture.
    window.setTestButtonsEnabled(true);
    shots.save(QStringLiteral("bandwidth-test-result"), &window);
}

// Every window and page of the client, logged out and then logged in to the demo account.
int shoot(const QString &folder)
{
    Shots shots(folder);

    // The logs are written before the shell is built, so the log page finds the sessions when it
    // reads the days.
    writeSessionLogs();
    ClientShell shell;
    ClientWindows &windows = shell.windows();
    TXMainWindow *window = windows.mainWindow();
    TXTabViewController *tabs = windows.tabViewController();
    LoginWindows &login = shell.loginWindows();
    // The Backup page as the program puts it together, its messages pictured.
    PictureAlerts alerts;
    // The tabs are built before the shell starts, and all of them share `alerts`.
    BackupTab backupTab(shell, &alerts);
    BackupPage &backup = backupTab.backup;
    LocalTreeConnection &tree = backupTab.tree;
    RestoredFolderChooser restoreFolders;
    RestoreTab restoreTab(shell, &alerts, &restoreFolders);
    SearchTab searchTab(shell, restoreTab, &alerts);
    LogTab logTab(shell);
    shell.start();  // no stored login yet: the login window opens
    shots.save(QStringLiteral("main-window-logged-out"), window);
    // The login window is pictured only when the shell has made one.
    if (login.loginWindow())
        shots.saveTogether(QStringLiteral("login-window"), window, login.loginWindow());

    // The pages of the login window as a failed login and the encryption set-up show them.
    login.loginForm()->setErrorText(
        LoginViewController::failureText(QStringLiteral("Invalid username or password."), {}));
    // Shown again after each change, so the grab sees the page as updated.
    login.displayFloatingWindow();
    shots.saveTogether(QStringLiteral("login-window-error"), window, login.loginWindow());
    // A long message wraps over several lines, all of them shown.
    login.loginForm()->setErrorText(LoginViewController::failureText(
        Brand::pick(QStringLiteral("Unable to connect to Tarnix. Reason: Account has been canceled. "),
                    QStringLiteral("Unable to connect to Quellon. Reason: Account has been canceled. ")),
        QStringLiteral("demo")));
    login.displayFloatingWindow();
    shots.saveTogether(QStringLiteral("login-window-error-long"), window, login.loginWindow());
    // The error is cleared so the encryption and key pages do not show it.
    login.loginForm()->setErrorText(QString());
    login.showPage(LoginWindows::Page::EncryptionSetup);
    // Chooses the private key option before its error text is shown.
    login.setupPage()->mKeyButton->button(EncryptionSetupView::kPrivateTag)->click();
    login.setupPage()->mEncryptionConfigurationErrorText->setText(
        QStringLiteral("Encryption key must contain 4 or more characters"));
    login.setupPage()->mEncryptionConfigurationErrorText->show();
    login.displayFloatingWindow();
    shots.saveTogether(QStringLiteral("login-window-encryption-setup"), window, login.loginWindow());
    login.setupPage()->mEncryptionConfigurationErrorText->hide();
    login.showPage(LoginWindows::Page::PrivateKey);
    login.displayFloatingWindow();
    shots.saveTogether(QStringLiteral("login-window-private-key"), window, login.loginWindow());
    // After a refusal the page says why it asks for the key again: the engine's verdict on a
    // stored key, and the account service's answer on a typed one.
    const std::pair<const char *, QString> refusals[] = {
        {"login-window-private-key-refused",
         ControllerTexts::keyRefusedText(
             QStringLiteral("encryption verification failed (private key does not match the account)"), true)},
        {"login-window-private-key-not-the-accounts", PrivateKeyCheck::kRefusedText.arg("Invalid private key")}};
    // Each reason is shown in turn in the same label, with one picture for each. The label is
    // hidden again after the loop.
    for (const auto &[name, reason] : refusals) {
        login.privateKeyPage()->mEncryptionAcceptanceErrorText->setText(reason);
        login.privateKeyPage()->mEncryptionAcceptanceErrorText->show();
        login.displayFloatingWindow();
        shots.saveTogether(QLatin1String(name), window, login.loginWindow());
    }
    login.privateKeyPage()->mEncryptionAcceptanceErrorText->hide();
    login.showPage(LoginWindows::Page::LoginForm);

    // The demo account logs in against the stand-in web service.
    login.loginForm()->mUserNameTextField->setText(QStringLiteral("demo"));
    login.loginForm()->mSecureTextField->setText(QStringLiteral("demo password"));
    shell.mainController().loginViewController().performLogin();
    // Polls for a login name in 100 ms settles for up to 30 seconds, which is about 300 turns at
    // most.
    QDeadlineTimer deadline(std::chrono::seconds(30));
    while (windows.loggedInUserName().isEmpty() && !deadline.hasExpired())
        ShotProgram::settle();
    // If no name came in time, the login window is pictured with whatever it shows, and the
    // program exits with status 1.
    if (windows.loggedInUserName().isEmpty()) {
        QTextStream(stderr) << "the demo account did not log in; is the stand-in web service running?\n";
        shots.saveTogether(QStringLiteral("login-failed"), window, login.loginWindow());
        return 1;
    }
    // The quota bar as a measurement of 37 % shows it (the engine's quota query is not built yet).
    tabs->sidebar()->setQuotaPercentage(37);
    // A longer settle than the default, before the account menu is pictured.
    ShotProgram::settle(std::chrono::milliseconds(500));
    login.showDisconnectWindow();
    shots.saveTogether(QStringLiteral("account-menu"), window, login.disconnectWindow());
    // The button is clicked twice around the picture; the second click puts the menu back before
    // it is closed.
    login.accountMenu()->mBandwidthTestButton->click();  // the two speed tests
    login.showDisconnectWindow();
    shots.saveTogether(QStringLiteral("account-menu-speed-test"), window, login.disconnectWindow());
    login.accountMenu()->mBandwidthTestButton->click();
    login.closeDisconnectWindow();

    const QStringList pages = {QStringLiteral("backup"), QStringLiteral("restore"), QStringLiteral("log")};
    for (int row = 0; row < pages.size(); ++row) {
        // Row 0 shows the backup page, row 1 the restore page and row 2 the log page, in the same
        // order as `pages`.
        row == 0 ? tabs->displayBackupView() : row == 1 ? tabs->displayRestoreView() : tabs->displayLogView();
        // Only the log page waits 1.5 s, for its days to be read.
        if (row == 2)
            ShotProgram::settle(std::chrono::milliseconds(1500));  // the days are read, then the first row is chosen
        shots.save(QStringLiteral("main-window-page-") + pages.at(row), window);
    }
    // The second row's log is chosen for the picture with its summary.
    logTab.logs->selectRow(1);
    shots.save(QStringLiteral("main-window-page-log-with-summary"), window);
    tabs->displaySearchViewForMenu();
    shots.save(QStringLiteral("main-window-page-search"), window);
    tabs->displayTrashViewForMenu();
    shots.save(QStringLiteral("main-window-page-trash"), window);
    // The sidebar is put into sync mode with a full quota and the mini progress at 45%, for a
    // single picture.
    tabs->sidebar()->setMBackupMode(false);
    tabs->sidebar()->setTheLoginMode(false);
    tabs->sidebar()->showVisualHelpForMode(false);
    tabs->sidebar()->setQuotaPercentage(100);
    tabs->sidebar()->setBackupMiniPercentage(QStringLiteral("45%"));
    tabs->sidebar()->setBackupMiniProgressHidden(false);
    tabs->displayRestoreView();
    shots.save(QStringLiteral("main-window-sync-mode-full-quota"), window);
    // Backup mode, login mode, the 37 % quota and the hidden mini progress are put back before the
    // later pages. Visual help is left as it is.
    tabs->sidebar()->setMBackupMode(true);
    tabs->sidebar()->setTheLoginMode(true);
    tabs->sidebar()->setQuotaPercentage(37);
    tabs->sidebar()->setBackupMiniProgressHidden(true);
    // Three callbacks: the window alone, a message moved to the window's centre, and an overlay
    // left where it is.
    const BackupPagePictures pictures{
        [&](const char *name) { shots.save(QString::fromLatin1(name), window); },
        [&](const char *name, QWidget *over) {
            // A message shows centred over the main window.
            over->move(window->geometry().center() - over->rect().center());
            shots.saveTogether(QString::fromLatin1(name), window, over);
        },
        [&](const char *name, QWidget *over) { shots.saveTogether(QString::fromLatin1(name), window, over); }};
    // The backup page goes first, since the context menu below needs its tree.
    saveBackupPage(*tabs, backup, tree, alerts, pictures);
    // The tree's context menu over its first drive.
    tabs->displayBackupView();
    LocalTreeView &treeView = *backupTab.treeView;
    // The first top-level row, taken as the first drive.
    const QModelIndex drive = treeView.model()->index(0, 0);
    // Pictured only when the view gives a menu for that row.
    if (QMenu *menu = treeView.contextMenuFor(drive)) {
        // Opens at the centre of the row, with view coordinates mapped to the screen.
        menu->popup(treeView.viewport()->mapToGlobal(treeView.visualRect(drive).center()));
        shots.saveTogether(QStringLiteral("backup-page-context-menu"), window, menu);
        // Hidden so it does not cover the pictures that follow.
        menu->hide();
    }
    // Restore, search and version pictures follow in order, sharing `alerts` and the picture
    // callbacks.
    saveRestorePage(*tabs, restoreTab, alerts, pictures);
    saveSearchPage(*tabs, searchTab, alerts, pictures);
    saveVersionPane(*tabs, backup, restoreTab, alerts, pictures);
    // Standalone windows, each with its own local alerts, come last.
    saveOutline(shots);
    saveErrorReport(shots);
    saveBandwidthTest(shots);
    return 0;
}

}  // namespace

// Runs the program under the name "txscreenshots", with `shoot` giving the exit status.
int main(int argc, char *argv[]) { return ShotProgram::run(argc, argv, "txscreenshots", shoot); }
