/*
 * Tests the monitor's preferences window against the files and services the client reads:
 * exclusion preferences, proxy settings, the computer-folder file, the Time Machine list, the
 * version check and the error report. A sandboxed fixture builds a PreferencesWindowView for
 * "alice" with scripted alerts and a sink that records each message to the client. Each test
 * drives the panes through their widgets, by clicks, typed text, key events and pane switches,
 * then reads the written files back byte for byte or by key. One test runs the client's Backup Now
 * through ClientBackup, a fake main controller with short timings, to show that an exclusion and a
 * proxy set in the window reach the next backup.
 */
#include "client/backup/now/BackupNowFakes.h"

#include "client/backup/localtree/FileSystemController.h"
#include "client/backup/now/BackupViewController.h"
#include "common/account/BackupModeFile.h"
#include "common/account/ComputerFolder.h"
#include "common/account/MultipleComputerFile.h"
#include "common/backupset/BackupSetFiles.h"
#include "common/backupset/MonitorExclusionPreferences.h"
#include "common/files/TXSupportFileManager.h"
#include "common/preferences/PreferenceFile.h"
#include "common/preferences/PreferenceKeys.h"
#include "common/proxy/ProxySettingFile.h"
#include "desktop/errorreport/views/SendErrorReportController.h"
#include "desktop/kit/views/TXMainTableView.h"
#include "monitor/views/ExcludeViewController.h"
#include "monitor/views/GeneralViewController.h"
#include "monitor/views/PreferencesWindowView.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/PropertyList.h"
#include "session/SessionTestSupport.h"
#include "support/SandboxFixture.h"
#include "support/WebServiceStandIn.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

namespace Keys = MonitorExclusionPreferences;

// The preferences window as the tray's menu opens it, for the user "alice".
class PreferencesWindowTest : public SandboxFixture
{
protected:
    // The base SetUp runs first so the sandbox exists before the user name is set and the window
    // reads its files. showPreferences at the end means each test starts with both panes already
    // loaded for alice, shown with false as in the tests' cases without a storage-server account.
    void SetUp() override
    {
        SandboxFixture::SetUp();
        TXSupportFileManager::txFileManager().setTarnixUserName("alice");
        window = std::make_unique<PreferencesWindowView>(alerts, center,
                                                         [this](const QString &payload, IPCMessageType type) {
                                                             // Each message to the client is kept as its numeric
                                                             // type, a colon and the payload: type 8 with payload
                                                             // "1" becomes "8:1", the string the restore-prompt
                                                             // test expects.
                                                             toClient << QString::number(int(type)) + ":" + payload;
                                                         });
        window->showPreferences("alice", false);
    }

    void TearDown() override
    {
        // The window is released while the sandbox it was built on still exists, before the base
        // TearDown runs.
        window.reset();
        SandboxFixture::TearDown();
    }

    GeneralViewController &general() { return *window->generalPane(); }
    ExcludeViewController &exclude() { return *window->excludePane(); }

    // setText alone does not save, as the proxy test shows. Emitting editingFinished copies what
    // leaving the field does, and that is the moment a pane takes the value.
    static void typeInto(QLineEdit *field, const QString &text)
    {
        field->setText(text);
        emit field->editingFinished();
    }

    ScriptedAlerts alerts;
    DistributedNotificationCenter center;
    // Messages sent to the client, in order, each as "type:payload".
    QStringList toClient;
    std::unique_ptr<PreferencesWindowView> window;
};

// Backup Now of the client, through the session driver and the stand-in engine.
class ClientBackup
{
public:
    // Fills the fake account with a user, server and encoded credentials. The volume name
    // "BackupDrive" matches the drive the exclusion test creates, and the one-millisecond and
    // ten-millisecond timings keep the run short. The view is attached before the set file is
    // given.
    explicit ClientBackup(const QString &setFile)
    {
        main.account.setUserName("alice");
        main.account.setRuvoServerIP("10.0.0.1");
        main.account.setMEncodedKey("TXE1:key");
        main.account.setMEncodedPassword("TXE1:pw");
        main.volumeName = "BackupDrive";
        controller = std::make_unique<BackupViewController>(
            main, alerts, RuvoBackupManager::factory(fastTimings()),
            BackupViewController::Timings{std::chrono::milliseconds(1), {std::chrono::milliseconds(10)}});
        controller->setView(&view);
        controller->BackupSetSavedAtPath(setFile);
    }

    bool run()
    {
        alerts.answers = {1, 0};  // proceed with the drive; "OK" to the log question
        controller->backupNow();
        // True only if the backup started and the fake main controller got a report within 30
        // seconds; otherwise the caller prints the alert texts.
        return controller->isBackupRunning() && waitUntil([this] { return !main.reports.isEmpty(); }, 30000);
    }

    FakeBackupMainController main;
    ScriptedAlerts alerts;
    FakeBackupView view;
    std::unique_ptr<BackupViewController> controller;
};

TEST_F(PreferencesWindowTest, AFolderExcludedAndAProxySavedHereAreWhatTheClientsNextBackupUses)
{
    const QString documents = home() + "/Documents";
    // i % 2 puts files 0 and 2 in "folder 0" and files 1 and 3 in "folder 1", so excluding "folder
    // 1" must drop exactly files 1 and 3.
    for (int i = 0; i < 4; ++i)
        writeText(QString("%1/folder %2/file %3.txt").arg(documents).arg(i % 2).arg(i), "data");
    const QString volume = volumes() + "/BackupDrive";
    QDir().mkpath(volume);
    // The destination drive file holds the volume's path, so the backup writes to the sandbox
    // drive.
    writeText(TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::DestinationDrivePath),
              volume.toUtf8());
    // The backup set lists only Documents. The backup helper reads it from this path.
    ASSERT_TRUE(PropertyList::write(root() + "/BackupSet.plist", QVariant(QStringList{documents})));

    // The client's tree, running beside the monitor.
    FileSystemController tree(LocalVolumeLayout::current(), LocalTreeTimings{});
    // The tree stands for the running client, so its exclusion list shows what the monitor's save
    // reached.
    tree.setMUserName("alice");

    // The user adds a folder in the Exclude pane and types a proxy into the General pane.
    exclude().setPathChooser([&](QWidget *) { return QStringList{documents + "/folder 1"}; });
    // The path chooser is replaced so the Add button takes "folder 1" without a file dialog.
    exclude().addButton()->click();
    // Proxy mode 1 must be chosen first, since with no proxy chosen the address field is disabled.
    general().proxyModes()->button(1)->click();
    typeInto(general().proxyAddressField(), "proxy.example.net");
    typeInto(general().proxyPortField(), "3128");
    // The window is closed before waiting, so the proxy and the exclusion are saved by then.
    window->close();

    // The save reaches the client's tree without a direct call, so the test polls for up to five
    // seconds.
    ASSERT_TRUE(waitUntil([&] { return tree.userSpecifiedExclusion().contains(documents + "/folder 1"); }, 5000))
        << "the client's tree shows the folder excluded";

    const QString argvLog = root() + "/argv.log";
    // The engine's runs are read back from this file, one JSON object per line with an "argv"
    // array. The variable is cleared again so later tests are not logged.
    qputenv("TXRUVO_ARGV_LOG", argvLog.toUtf8());
    ClientBackup backup(root() + "/BackupSet.plist");
    ASSERT_TRUE(backup.run()) << backup.alerts.texts().join('\n').toStdString();
    qunsetenv("TXRUVO_ARGV_LOG");

    // Backed-up files land under the drive's TarnixVidezud/alice/Studio folder, followed by the
    // source's absolute path.
    const QString dataRoot = volume + "/TarnixVidezud/alice/Studio";
    EXPECT_TRUE(QFileInfo::exists(dataRoot + documents + "/folder 0/file 0.txt"))
        << backup.alerts.texts().join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(dataRoot + documents + "/folder 1/file 1.txt")) << "the excluded folder is left out";
    EXPECT_FALSE(QFileInfo::exists(dataRoot + documents + "/folder 1/file 3.txt"));
    const QList<QByteArray> runs = readText(argvLog).split('\n');
    const QJsonArray firstRun = QJsonDocument::fromJson(runs.first()).object().value("argv").toArray();
    // No proxy user or password was typed, so both sit empty before the "@":
    // ":@proxy.example.net:3128".
    EXPECT_TRUE(firstRun.contains(QJsonValue("--proxy=:@proxy.example.net:3128"))) << runs.first().toStdString();
}

TEST_F(PreferencesWindowTest, PanesSaveBesideTheClientsKeysAndTheRestorePromptGoesToTheClientFirst)
{
    // A key only the client writes is stored first, so the check below shows the panes merge into
    // the user's entry rather than replace it.
    PreferenceFile::updateUser("alice", [](UserPreferences &user) { user.setEntry("ArchiveCleanupDays", 14); });
    general().restoreDestinationButton()->click();
    // The restore-destination click sends exactly one message to the client, "8:1", before any
    // other pane is touched.
    EXPECT_EQ(toClient, QStringList{"8:1"});
    exclude().excludeHiddenBox()->click();
    general().showHiddenFilesButton()->click();

    const QVariantMap file = PreferenceFile::readOrEmpty().entries();
    const QVariantMap user = file.value("alice").toMap();
    EXPECT_TRUE(user.value(PreferenceKeys::kPromptRestoreDestinationPanel).toBool());
    EXPECT_EQ(user.value("ArchiveCleanupDays").toInt(), 14) << "a key the client wrote is kept";
    // The two hidden-file keys sit at the top level of the file, beside the per-user maps; after
    // one click each, both read false.
    EXPECT_FALSE(file.value(PreferenceKeys::kEnableExcludeHiddenFilesKey).toBool());
    EXPECT_FALSE(file.value(PreferenceKeys::kShowHiddenFilesKey).toBool());
    // The default exclusions are stored under the user as a map of 26 entries.
    EXPECT_EQ(user.value(PreferenceKeys::kDefaultExclusion).toMap().size(), 26);

    // Default rows offer no remove, by button or by key.
    QTableWidget *table = exclude().exclusionTable();
    // Row 0 is a default row. Its remove button stays disabled, and Forward Delete leaves the row
    // count unchanged.
    table->selectRow(0);
    EXPECT_FALSE(exclude().removeButton()->isEnabled());
    const int rows = table->rowCount();
    QKeyEvent forwardDelete(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(table, &forwardDelete);
    EXPECT_EQ(table->rowCount(), rows);

    // A row of the user's own goes with the delete key.
    exclude().setPathChooser([this](QWidget *) { return QStringList{home() + "/Music"}; });
    exclude().addButton()->click();
    ASSERT_EQ(table->rowCount(), rows + 1);
    table->selectRow(rows);
    EXPECT_TRUE(exclude().removeButton()->isEnabled());
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    // Backspace removes the selected user row, bringing the count back to what it was.
    QApplication::sendEvent(table, &backspace);
    EXPECT_EQ(table->rowCount(), rows);
}

TEST_F(PreferencesWindowTest, OpeningTheWindowLeavesThePreferenceFileByteForByte)
{
    // A user exclusion already on disk means opening the window has a row of its own to load.
    ASSERT_TRUE(Keys::writeFilePathToExcludePreferences("alice", "/home/alice/Cache", true));
    const QByteArray before = readText(PreferenceFile::path());
    // A second open must not rewrite the file, not even in the same content with other bytes.
    window->showPreferences("alice", false);
    EXPECT_EQ(readText(PreferenceFile::path()), before);
    EXPECT_EQ(exclude().exclusionTable()->rowCount(), 27) << "the 26 defaults, shown, and the client's row";
}

// A damaged computer-folder file (cut, an entry of the wrong type, a link at its place, pointing
// nowhere): loading writes nothing, the pane of the account says that backups are refused and
// offers to choose again; choosing stores the choice: the typed name of a storage-server account,
// this computer's own folder for the others. Another account's sound entry stays where the file
// parses; where it cannot be read, the file is kept aside and that account is refused until it
// chooses again, never sent to the machine's own folder.
TEST_F(PreferencesWindowTest, ADamagedComputerFolderFileIsToldAndChoosingAgainSetsItAside)
{
    const QString file = MultipleComputerFile::path();
    const QByteArray bobs = "<key>bob</key><dict><key>EnableMultipleMacBackupKey</key><string>1</string>"
                            "<key>MultipleMacFolderName</key><string>BobStudio</string></dict>";
    const QByteArray cut = "<?xml version=\"1.0\"?><plist><dict>" + bobs + "<key>alice</key><dict><key>Multiple";
    const QByteArray wrongType = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + bobs +
                                 "<key>alice</key><string>Studio</string></dict></plist>";
    // An empty optional marks a refused account. A case whose bobsFolder equals it expects the
    // file to be set aside.
    const std::optional<QString> refused;
    const struct
    {
        const char *name;
        bool ruvo;
        QByteArray bytes;                   // empty: a link to a file that is not there
        QString chosen;                     // what the backups read once the user chose again
        std::optional<QString> bobsFolder;  // what bob's backups read then; none: refused until he chooses
    } cases[] = {
        {"a storage-server account, a cut file", true, cut, "/Studio", refused},
        {"a storage-server account, an entry of the wrong type", true, wrongType, "/Studio", "/BobStudio"},
        {"an account without a folder name, a cut file", false, cut, "", refused},
        {"an account without a folder name, an entry of the wrong type", false, wrongType, "", "/BobStudio"},
        {"an account without a folder name, a dangling link", false, {}, "", refused},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The file and its set-aside copy from the previous case are removed, so each case starts
        // from only its own damage.
        for (const QString &path : {file, file + ".damaged"})
            QFile::remove(path);
        QDir().mkpath(QFileInfo(file).path());
        // Empty bytes stand for the dangling link: the file's path becomes a link to a plist that
        // does not exist.
        if (c.bytes.isEmpty())
            ASSERT_TRUE(QFile::link(root() + "/nowhere.plist", file));
        else
            writeText(file, c.bytes);
        // For the link case "unchanged" means the link is still there and its target still
        // missing. Otherwise the bytes must match exactly.
        const auto unchanged = [&] {
            return c.bytes.isEmpty() ? QFileInfo(file).isSymLink() && !QFileInfo::exists(file)
                                     : readText(file) == c.bytes;
        };
        window->showPreferences("alice", c.ruvo);
        EXPECT_TRUE(unchanged());
        EXPECT_FALSE(general().folderDamageNote()->isHidden());
        EXPECT_FALSE(general().chooseFolderAgainButton()->isHidden());
        EXPECT_EQ(general().folderNameField()->isHidden(), !c.ruvo) << "only a storage-server account names it";
        EXPECT_TRUE(general().folderDamageNote()->text().contains("Backups are refused"))
            << general().folderDamageNote()->text().toStdString();
        // While the file is damaged, alice has no chosen folder, even one the file might partly
        // hold.
        EXPECT_EQ(ComputerFolder::chosen("alice"), std::nullopt) << "damage is no choice";

        if (c.ruvo) {
            // A storage-server account types a name first. Typing alone must not touch the damaged
            // file.
            typeInto(general().folderNameField(), "Studio");
            EXPECT_TRUE(unchanged()) << "only Choose Again writes over the damage";
        }
        general().chooseFolderAgainButton()->click();
        // Bob is refused exactly when the file is set aside. The cut file cannot be read, so it
        // goes to ".damaged" and bob is refused. The wrong-type file parses, so it is rewritten
        // and bob keeps "/BobStudio".
        const bool setAside = c.bobsFolder == refused;
        if (c.bytes.isEmpty())
            EXPECT_TRUE(QFileInfo(file + ".damaged").isSymLink()) << "the link is kept aside";
        else if (setAside)
            EXPECT_EQ(readText(file + ".damaged"), c.bytes);
        else
            EXPECT_FALSE(QFileInfo::exists(file + ".damaged")) << "a file that parses is rewritten, not set aside";
        // After the choice a regular file replaces the link, and the link's target was never
        // created.
        EXPECT_FALSE(QFileInfo(file).isSymLink()) << "a file of its own in the link's place";
        EXPECT_FALSE(QFileInfo::exists(root() + "/nowhere.plist")) << "nothing written through the link";
        EXPECT_EQ(ComputerFolder::chosen("alice"), c.chosen);
        EXPECT_TRUE(general().folderDamageNote()->isHidden());
        EXPECT_TRUE(general().chooseFolderAgainButton()->isHidden());

        QString bobsRefusal;
        EXPECT_EQ(ComputerFolder::chosen("bob", &bobsRefusal), c.bobsFolder) << bobsRefusal.toStdString();
        // Only cases where bob was refused go on to have him choose again.
        if (c.bobsFolder != refused)
            continue;
        // Bob's refusal text tells that the file was started anew.
        EXPECT_TRUE(bobsRefusal.contains("started anew")) << bobsRefusal.toStdString();
        window->showPreferences("bob", true);
        EXPECT_FALSE(general().chooseFolderAgainButton()->isHidden()) << "bob is asked to choose too";
        typeInto(general().folderNameField(), "BobStudio");
        general().chooseFolderAgainButton()->click();
        EXPECT_EQ(ComputerFolder::chosen("bob"), "/BobStudio");
        // Bob's new choice is written beside alice's and leaves hers unchanged.
        EXPECT_EQ(ComputerFolder::chosen("alice"), c.chosen) << "alice's choice stays";
    }
}

// A cut Time Machine list: the pane says which file, shows no row checked, and a click on a row
// is refused with the reason, writing nothing over the list.
TEST_F(PreferencesWindowTest, ACutTimeMachineListIsToldAndNoRowChangesIt)
{
    // A Backups.backupdb folder on a sandbox volume gives the Time Machine table a row to show.
    QDir().mkpath(volumes() + "/Archive/Backups.backupdb");
    // The list's path depends on whether alice's app is in backup mode, so it is looked up the
    // same way the pane does.
    const QString list = BackupSetFiles::timeMachineListPath("alice", BackupModeFile::isAppInBackupMode("alice"));
    const QByteArray cut = "<?xml version=\"1.0\"?><plist><array><string>/Arch";
    writeText(list, cut);
    window->showPreferences("alice", false);
    EXPECT_EQ(readText(list), cut);
    EXPECT_FALSE(general().timeMachineDamageNote()->isHidden());
    EXPECT_TRUE(general().timeMachineDamageNote()->text().contains(list))
        << general().timeMachineDamageNote()->text().toStdString();
    QTableWidget *rows = general().timeMachineTable();
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->item(0, 0)->checkState(), Qt::Unchecked);

    // Checking the row is refused. The list keeps its cut bytes, an alert names the file, and the
    // row goes back to unchecked.
    rows->item(0, 0)->setCheckState(Qt::Checked);
    EXPECT_EQ(readText(list), cut);
    ASSERT_FALSE(alerts.texts().isEmpty());
    EXPECT_TRUE(alerts.texts().last().startsWith("The preferences could not be saved: " + list))
        << alerts.texts().last().toStdString();
    EXPECT_EQ(general().timeMachineTable()->item(0, 0)->checkState(), Qt::Unchecked);

    // Moved away: the row is checked and saved.
    ASSERT_TRUE(QFile::rename(list, list + ".cut"));
    window->showPreferences("alice", false);
    EXPECT_TRUE(general().timeMachineDamageNote()->isHidden());
    general().timeMachineTable()->item(0, 0)->setCheckState(Qt::Checked);
    EXPECT_EQ(BackupSetFiles::readList(list).value_or(QStringList()).size(), 1);
}

TEST_F(PreferencesWindowTest, SwitchingPanesSavesTheProxyAndNoProxyEmptiesEveryField)
{
    const QString settings =
        TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::ProxySetting);
    general().proxyModes()->button(1)->click();
    general().proxyAddressField()->setText("proxy.example.net");
    general().proxyPortField()->setText("8080");
    // Text set without leaving the field is not saved yet.
    EXPECT_FALSE(ProxySettingFile::read(settings).value_or(QVariantMap()).contains("ProxyAddress"));
    // Switching to pane 1 saves the proxy fields that are still pending.
    window->selectPane(1);
    EXPECT_EQ(ProxySettingFile::read(settings).value_or(QVariantMap()).value("ProxyAddress"), "proxy.example.net");

    // Choosing no proxy clears the address and authentication and saves at once, with Enable 0 and
    // no address key.
    general().proxyModes()->button(0)->click();
    EXPECT_TRUE(general().proxyAddressField()->text().isEmpty());
    EXPECT_FALSE(general().proxyAuthBox()->isChecked());
    const QVariantMap saved = ProxySettingFile::read(settings).value_or(QVariantMap());
    EXPECT_EQ(ProxySettingFile::number(saved, ProxySettingKey::Enable), 0);
    EXPECT_FALSE(saved.contains("ProxyAddress"));
}

TEST_F(PreferencesWindowTest, LockingLeavesTheProxyChoiceAddressAndPortUsable)
{
    window->selectPane(1);
    window->setLocked(true);
    // Locking moves the sidebar back to row 0 and disables it. Only the proxy choice, address and
    // port stay usable.
    EXPECT_EQ(window->sidebar()->currentIndex().row(), 0);
    EXPECT_FALSE(window->sidebar()->isEnabled());
    EXPECT_FALSE(window->upgradeButton()->isEnabled());
    EXPECT_FALSE(general().showHiddenFilesButton()->isEnabled());
    EXPECT_FALSE(exclude().addButton()->isEnabled());
    // The proxy user name stays disabled while locked, though the address and port do not.
    EXPECT_FALSE(general().proxyUserNameField()->isEnabled());
    EXPECT_TRUE(general().proxyModes()->button(2)->isEnabled());
    EXPECT_TRUE(general().proxyAddressField()->isEnabled());
    EXPECT_TRUE(general().proxyPortField()->isEnabled());

    window->setLocked(false);
    EXPECT_TRUE(general().showHiddenFilesButton()->isEnabled());
    EXPECT_TRUE(exclude().addButton()->isEnabled());
    EXPECT_FALSE(general().proxyAddressField()->isEnabled()) << "no proxy chosen: no address";
}

TEST_F(PreferencesWindowTest, TheVersionCheckShowsBothAnswersOfTheService)
{
    auto service = WebServiceStandIn::startForClient(root() + "/webservice", QJsonObject{{"latestVersion", "9.0"}});
    ASSERT_TRUE(service);
    alerts.answers = {0};  // no download
    window->checkForUpdateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !alerts.shown.isEmpty(); }, 10000));
    EXPECT_EQ(alerts.texts(), QStringList{"Do you want to upgrade to the latest version of Tarnix Rizered?"});

    // Lowering the reported version to 0.1 turns the answer into the already-installed message.
    service->writeConfig(QJsonObject{{"latestVersion", "0.1"}});
    alerts.shown.clear();
    window->checkForUpdateButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !alerts.shown.isEmpty(); }, 10000));
    EXPECT_EQ(alerts.texts(),
              QStringList{"The latest version of Tarnix Rizered is already installed on your computer."});
    const QJsonObject asked = service->requests().last();
    // The request names the application as "TarnixVidezudMac" in its "appln" field.
    EXPECT_EQ(asked["fields"].toObject()["appln"].toString(), "TarnixVidezudMac");
}

TEST_F(PreferencesWindowTest, TheReportWindowSendsTheMonitorsTraceFormEncoded)
{
    auto service = WebServiceStandIn::startForClient(root() + "/webservice", {});
    ASSERT_TRUE(service);
    TXSupportFileManager &files = TXSupportFileManager::txFileManager();
    ASSERT_TRUE(PropertyList::write(files.pathForApplicationFile(ApplicationFile::LastUserLoginDetailsFilePath),
                                    QVariantMap{{"TarnixUsername", "alice"}}));
    // The trace holds '&', '=', '+' and '%' so the check below shows they survive form encoding
    // unchanged.
    writeText(files.pathForApplicationFile(ApplicationFile::MonitorTraceFilePath), "monitor line a=1&b=2 +50%");

    SendErrorReportController report(alerts, ErrorReport::monitorHeading());
    report.showErrorReportWindow();
    report.userEmailIdField()->setText("alice@example.org");
    report.messageTextArea()->setPlainText("Preferences do not stick");
    ASSERT_TRUE(report.sendErrorReport());
    // The trace and the user's message both travel in the request's CONTENT field.
    const QString content = service->requests().last()["fields"].toObject()["CONTENT"].toString();
    EXPECT_TRUE(content.contains("monitor line a=1&b=2 +50%")) << content.toStdString();
    EXPECT_TRUE(content.contains("Preferences do not stick"));
}

}  // namespace
