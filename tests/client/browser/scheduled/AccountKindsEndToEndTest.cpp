#include "client/browser/views/RestoreWindowFixture.h"

#include "client/shell/views/login/EncryptionSetupView.h"
#include "client/shell/views/login/PrivateKeyView.h"
#include "client/shell/views/sidebar/Sidebar.h"
#include "common/account/QuotaStatus.h"
#include "common/context/ProgramContext.h"
#include "common/login/StoredLoginDetails.h"
#include "common/login/UserFiles.h"
#include "common/texts/QLLocalizedString.h"
#include "common/texts/TextTable.h"
#include "common/volumes/DriveFolders.h"
#include "common/webservice/PrivateKeyCheck.h"
#include "index/manager/IndexGate.h"
#include "monitor/app/ImmediateBackupRecord.h"
#include "monitor/schedules/TarnixSchedulerController.h"
#include "support/DaemonProgram.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QJsonDocument>
#include <QLabel>

// Every kind of account the stand-in web service serves to a user of scripts/run (its shipped
// demo accounts), as a user takes it: the real login in the window (with its private-key or
// set-up page), Backup Now, the monitor's Backup now run by the daemon program, a restore
// from the Restore page, and a second start that logs in by itself and backs up again. The
// engine checks every run's password and key against the account's.
namespace {

enum class Page
{
    None,          // the login completes from the form
    PrivateKey,    // the private-key page asks for the account's key
    SetupDefault,  // a new account: the set-up page, Default
    SetupPrivate,  // a new account: the set-up page, Private with a key of its own
};

struct Kind
{
    const char *name;
    const char *brand;  // the program name whose brand the client takes; empty: the first brand
    QString user, password;
    Page page;
    QString typedKey;                   // on the page
    QString enginePassword, engineKey;  // what every engine run must be given; empty: not checked
    bool syncMode = false;
    QString wrongKeyFirst = {};  // typed on the private-key page before the account's own key
};

void PrintTo(const Kind &kind, std::ostream *out) { *out << kind.name; }

const QString kDefaultKey = StoredLoginDetails::kDefaultKeyPlaceholder;

const Kind kKinds[] = {
    {"DefaultKey", "", "demo", "demo password", Page::None, "", "demo password", kDefaultKey},
    {"OwnKey", "", "private", "private password", Page::PrivateKey, "my-private-key", "private password",
     "my-private-key"},
    {"SetUpDefault", "", "new", "new password", Page::SetupDefault, "", "new password", kDefaultKey},
    {"SetUpPrivate", "", "new", "new password", Page::SetupPrivate, "new-secret", "new password", "new-secret"},
    {"Ordinary", "", "ordinary", "ordinary password", Page::None, "", "o password", kDefaultKey},
    // The sync account's runs have a password of their own: only the key is checked.
    {"SyncMode", "", "demo", "demo password", Page::None, "", "", kDefaultKey, true},
    {"SecondBrandDefaultKey", "QuellonVidezud", "demo", "demo password", Page::None, "", "demo password", kDefaultKey},
    {"SecondBrandOrdinary", "QuellonVidezud", "ordinary", "ordinary password", Page::None, "", "o password",
     kDefaultKey},
    // A wrong key typed first on a drive that never saw the account, with the engine as
    // scripts/run starts it: it learns the account's key from nothing but the runs it is given.
    {"OwnKeyWrongKeyFirst", "", "private", "private password", Page::PrivateKey, "my-private-key", "", "", false,
     "not-my-key"},
};

class AccountKindsEndToEndTest : public RestoreWindowFixture, public ::testing::WithParamInterface<Kind>
{
protected:
    void SetUp() override
    {
        RestoreWindowFixture::SetUp();
        const Kind &kind = GetParam();
        if (*kind.brand) {
            qputenv("TX_BRAND", kind.brand);
            ProgramContext::current().texts().reload();
        }
        // The accounts a user of scripts/run logs in with.
        QFile shipped(qEnvironmentVariable("TX_SOURCE_DIR") + "/tools/webservice/demo-accounts.json");
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        service->writeConfig(QJsonDocument::fromJson(shipped.readAll()).object());
        ASSERT_TRUE(TextFile::write(UserFiles::path("DestinationDrivePath", kind.user), volumes() + "/BackupDrive"));
        QVariantMap scenario;
        if (!kind.enginePassword.isEmpty())
            scenario.insert("password", kind.enginePassword);
        if (!kind.engineKey.isEmpty())
            scenario.insert("privateKey", kind.engineKey);
        if (scenario.isEmpty())
            return;
        ASSERT_TRUE(PropertyList::write(root() + "/scenario.plist", scenario));
        qputenv("TXRUVO_SCENARIO", (root() + "/scenario.plist").toUtf8());
    }

    // The client started as main.cpp starts it, with its Restore tab.
    void start()
    {
        open(&alerts);
        chooser.folder = target();
        restoreTab = std::make_unique<RestoreTab>(client->shell, &alerts, &chooser, RemoteGuideTimings{}, &workspace);
    }

    // Logs the kind in by the login window, answering the page it shows.
    void logInByTheWindow()
    {
        const Kind &kind = GetParam();
        LoginWindows &windows = client->shell.loginWindows();
        TXMainController &main = client->shell.mainController();
        LoginFormView *form = windows.loginForm();
        form->mUserNameTextField->setText(kind.user);
        form->mSecureTextField->setText(kind.password);
        form->mLoginButton->click();
        const auto pageShown = [&](LoginWindows::Page page) {
            return waitUntil([&] { return windows.currentPage() == page; }, 30000);
        };
        switch (kind.page) {
        case Page::None:
            break;
        case Page::PrivateKey:
            ASSERT_TRUE(pageShown(LoginWindows::Page::PrivateKey)) << form->mErrorLabel->text().toStdString();
            if (!kind.wrongKeyFirst.isEmpty()) {
                QLabel *error = windows.privateKeyPage()->mEncryptionAcceptanceErrorText;
                windows.privateKeyPage()->mPrivateKeyAcceptanceText->setText(kind.wrongKeyFirst);
                emit windows.privateKeyPage()->privatekeyAcceptanceValidation();
                ASSERT_TRUE(waitUntil([&] { return !error->text().isEmpty(); }, 30000));
                EXPECT_EQ(error->text(), PrivateKeyCheck::kRefusedText.arg("Invalid private key"));
                EXPECT_EQ(windows.currentPage(), LoginWindows::Page::PrivateKey);
                EXPECT_FALSE(main.isLoggedIn());
                const QString brandFolder = volumes() + "/BackupDrive/" + DriveFolders::brandFolderName();
                EXPECT_TRUE(QDir(brandFolder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
                    << "nothing is stored on the drive with a refused key";
            }
            windows.privateKeyPage()->mPrivateKeyAcceptanceText->setText(kind.typedKey);
            emit windows.privateKeyPage()->privatekeyAcceptanceValidation();
            break;
        case Page::SetupDefault:
        case Page::SetupPrivate: {
            ASSERT_TRUE(pageShown(LoginWindows::Page::EncryptionSetup)) << form->mErrorLabel->text().toStdString();
            EncryptionSetupView &setup = *windows.setupPage();
            const bool own = kind.page == Page::SetupPrivate;
            setup.mKeyButton->button(own ? EncryptionSetupView::kPrivateTag : EncryptionSetupView::kDefaultTag)
                ->click();
            setup.mPrivateKey->setText(kind.typedKey);
            setup.mConfirmationPrivateKey->setText(kind.typedKey);
            emit setup.configureAccount();
            break;
        }
        }
        ASSERT_TRUE(waitUntil([&] { return main.isLoggedIn(); }, 60000))
            << "error \"" << form->mErrorLabel->text().toStdString() << "\", key page \""
            << windows.privateKeyPage()->mEncryptionAcceptanceErrorText->text().toStdString() << "\", set-up page \""
            << windows.setupPage()->mEncryptionConfigurationErrorText->text().toStdString() << "\"";
    }

    // The sidebar's switch, which shows once the account's sync account is confirmed.
    QPushButton *syncSwitchOnceShown()
    {
        QPushButton *button = client->shell.windows().tabViewController()->sidebar()->switchModeButton();
        return waitUntil([&] { return !button->isHidden(); }, 30000) ? button : nullptr;
    }

    // Sync mode by the sidebar's switch.
    void switchToSyncMode()
    {
        TXMainController &main = client->shell.mainController();
        QPushButton *button = syncSwitchOnceShown();
        ASSERT_TRUE(button);
        button->click();
        ASSERT_FALSE(main.isAppInBackupMode());
    }

    // Backup Now to its end, which must be a success, and the drive's copy of the source folder.
    void backUpAndExpectSuccess(const char *when)
    {
        SCOPED_TRACE(when);
        ASSERT_NO_FATAL_FAILURE(backUpAgain());
        ASSERT_FALSE(alerts.texts().isEmpty());
        EXPECT_EQ(alerts.texts().last(), "Backup operation has completed. Click the 'View Log' button for details.")
            << alerts.texts().join(" | ").toStdString() << "\n"
            << readText(client->backup.controller().mBackupSessionFilePath()).toStdString();
        const QString dataRoot = client->backup.controller().mBackupManager()->DestinationPath();
        const Kind &kind = GetParam();
        // The account's folder on the drive is its login name (in sync mode the sync account's).
        const QString account = kind.syncMode ? "demo.sync" : kind.user;
        EXPECT_TRUE(
            (dataRoot + "/")
                .startsWith(volumes() + "/BackupDrive/" + DriveFolders::brandFolderName() + "/" + account + "/"))
            << dataRoot.toStdString();
        EXPECT_EQ(readText(dataRoot + storedPath() + "/one.txt"), readText(source() + "/one.txt"));
    }

    // Where the source folder is kept below the data root and in the Restore page's tree: its
    // whole path, or in sync mode (which keeps a set's folders by their names) its name.
    QString storedPath() const { return GetParam().syncMode ? "/Documents" : source(); }

    // The monitor's Backup now, run by the daemon program to its end, which must be Completed.
    void runTheMonitorsBackupNow()
    {
        TarnixSchedulerController store;
        store.tarnixInitializeSchedulerSettings();
        const std::optional<TarnixScheduleItem> job =
            ImmediateBackupRecord::backupNow(store.configuredSchedules(), QDateTime::currentDateTime());
        ASSERT_TRUE(job.has_value()) << "the monitor finds no backup set of the account";
        ASSERT_TRUE(store.tarnixaddSchedulerDetails(*job).saved());
        ASSERT_TRUE(store.writeSchedulerState(TarnixSchedulerController::kStateImmediate));
        const auto status = [&] {
            for (const TarnixScheduleItem &r :
                 store.tarnixSchedulerDetailsForAllUsers().value_or(QList<TarnixScheduleItem>()))
                if (r.isSameRecord(*job))
                    return r.status();
            return -1;
        };
        DaemonProgram daemon;
        ASSERT_TRUE(daemon.start(*GetParam().brand ? QStringList{"--brand", "Quellon"} : QStringList{}));
        const bool ended = waitUntil(
            [&] { return status() == TarnixScheduleItem::Completed || status() == TarnixScheduleItem::Canceled; },
            120000);
        EXPECT_EQ(status(), TarnixScheduleItem::Completed)
            << daemon.describe() << "\n"
            << readText(QLLocalizedString("DaemonTraceFilePath")).toStdString();
        ASSERT_TRUE(ended);
        EXPECT_EQ(daemon.stop(), 0);
    }

    // The source folder's files restored from the Restore page, as they are.
    void restoreAndExpectTheFiles()
    {
        client->shell.windows().tabViewController()->displayRestoreView();
        const QModelIndex folder = rowOnceIndexed(storedPath());
        ASSERT_TRUE(folder.isValid()) << "the backup never showed in the tree: " << shownRows().toStdString();
        checkRow(rowNamed(folder, "one.txt"));
        checkRow(rowNamed(folder, "Photos"));
        RestorePageView &page = *restoreTab->page;
        page.destinationButton()->click();
        alerts.answers = {0};  // "OK" at the end
        page.restoreButton()->click();
        // Told the list is still being updated, a user tries again once it is.
        if (!restoreTab->restore.isRestoreRunning() && !alerts.texts().isEmpty() &&
            alerts.texts().last() == QLLocalizedString(IndexGate::kCatchingUpText)) {
            ASSERT_TRUE(untilTheListIsUpdated());
            alerts.answers = {0};
            page.restoreButton()->click();
        }
        ASSERT_TRUE(waitUntil([&] { return !restoreTab->restore.isRestoreRunning(); }, 60000));
        ASSERT_FALSE(alerts.texts().isEmpty());
        EXPECT_TRUE(alerts.texts().last().startsWith("Restore operation has been completed successfully"))
            << alerts.texts().join('\n').toStdString();
        for (const char *file : {"/one.txt", "/Photos/beach.jpg", "/Photos/2014/old.jpg"})
            expectSame(target() + storedPath() + QString(file), source() + QString(file));
    }
};

TEST_P(AccountKindsEndToEndTest, LogsInBacksUpRunsItsScheduledJobRestoresAndStartsAgain)
{
    const Kind &kind = GetParam();
    start();
    ASSERT_NO_FATAL_FAILURE(logInByTheWindow());
    // Backup Now at once, as a user would: a sync account's confirmation, which tells the account
    // to the pages again, may come while the backup runs.
    check("DataDrive", "Documents");  // the backup set, which the monitor's Backup now takes
    if (kind.syncMode) {
        ASSERT_NO_FATAL_FAILURE(switchToSyncMode());
        check("DataDrive", "Documents");  // the sync set
    }
    ASSERT_NO_FATAL_FAILURE(backUpAndExpectSuccess("Backup Now"));
    // The quota figure the engine measured for the account, as the window shows it.
    EXPECT_TRUE(waitUntil(
        [&] {
            const std::optional<QuotaStatus::Quota> quota = QuotaStatus::readQuota(kind.user);
            return quota && quota->totalMB > 0;
        },
        30000))
        << "no quota figure for " << kind.user.toStdString();
    ASSERT_NO_FATAL_FAILURE(runTheMonitorsBackupNow());
    ASSERT_NO_FATAL_FAILURE(restoreAndExpectTheFiles());

    // The second start logs in by itself with what the first stored, and backs up again.
    restoreTab.reset();
    client.reset();
    start();
    ASSERT_TRUE(waitUntil([&] { return client->shell.mainController().isLoggedIn(); }, 60000))
        << client->shell.loginWindows().loginForm()->mErrorLabel->text().toStdString();
    EXPECT_EQ(client->shell.mainController().isAppInBackupMode(), !kind.syncMode);
    ASSERT_NO_FATAL_FAILURE(backUpAndExpectSuccess("Backup Now after the second start"));

    // One name for the account's files: nothing was made under an ordinary account's mapped name.
    QStringList accounts = QDir(volumes() + "/BackupDrive/" + DriveFolders::brandFolderName())
                               .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    if (kind.syncMode)
        for (const char *syncFolder : {"demo.sync", "Sync"})  // the sync account's data root and index
            accounts.removeAll(syncFolder);
    EXPECT_EQ(accounts, QStringList{kind.user}) << accounts.join(", ").toStdString();
    EXPECT_FALSE(QFileInfo::exists(UserFiles::path("UserFolder", "o")));
}

INSTANTIATE_TEST_SUITE_P(EachKind, AccountKindsEndToEndTest, ::testing::ValuesIn(kKinds),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
