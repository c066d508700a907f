// The quota a job measures, and the key the engine refuses.

#include "tools/daemon/DaemonEndToEndFixture.h"

namespace {

// The client without windows, as the client's own tests drive it: it logs "ann" in through
// the stand-in web service, which stores the login the daemon reads, and measures the
// quota through the program's own quota run; the test keeps each answer.
class ClientOfAnn
{
public:
    explicit ClientOfAnn(const QJsonObject &account, const QString &folder)
        : mService(WebServiceStandIn::startForClient(folder, QJsonObject{{"accounts", QJsonArray{account}}}))
    {
        TXMainControllerServices services;
        services.measureQuota =
            [this, measure = ProgramServices::programServices().measureQuota](TXMainController &account, auto done) {
                measure(account, [this, done](const QuotaAnswer &answer) {
                    mLastAnswer = answer.figures;
                    ++mAnswers;
                    done(answer);
                });
            };
        mController = std::make_unique<TXMainController>(mMainView, mLoginView, mMainView, services);
        mController->awakeFromNib();
    }
    ~ClientOfAnn() { mController.reset(); }

    // Types the password (and, when the client asks for it, the private key) and waits for the
    // login's end; true when the client's quota query at the login was answered.
    bool logIn(const QString &password, const QString &privateKey)
    {
        if (!typePassword(password))
            return false;
        if (!mMainView.enabled && !typeKey(privateKey))
            return false;
        return waitUntil([&] { return mMainView.enabled && mAnswers > 0; }, 30000) && mLastAnswer.has_value();
    }
    // Types the password; true once the login completed or the private-key page shows.
    bool typePassword(const QString &password)
    {
        if (!mService)
            return false;
        mLoginView.user = "ann";
        mLoginView.pass = password;
        mController->loginViewController().performLogin();
        return waitUntil([&] { return mMainView.enabled || keyPageShown(); }, 30000);
    }
    // Types the key on the private-key page (the client's quota call follows); true once the
    // login completed or the page asks again, with its error.
    bool typeKey(const QString &key)
    {
        mLoginView.acceptance = key;
        mController->loginViewController().privatekeyAcceptanceValidation();
        return waitUntil([&] { return mMainView.enabled || !mLoginView.acceptanceError.isEmpty(); }, 30000);
    }
    bool keyPageShown() const { return mLoginView.page == LoginView::Page::PrivateKey && mLoginView.floatingVisible; }
    // The messages of the alerts the client showed.
    QStringList alertMessages() const
    {
        QStringList messages;
        for (const AlertRequest &alert : mMainView.alerts)
            messages.append(alert.message);
        return messages;
    }
    bool loggedIn() const { return mMainView.enabled; }
    const QString &keyPageError() const { return mLoginView.acceptanceError; }

    // What the login shows, for a failure's message.
    std::string describe() const
    {
        return QStringLiteral("page %1, error \"%2\", key error \"%3\", enabled %4, quota answers %5")
            .arg(int(mLoginView.page))
            .arg(mLoginView.errorHtml, mLoginView.acceptanceError)
            .arg(mMainView.enabled)
            .arg(mAnswers)
            .toStdString();
    }

    // One more measurement, as the client asks for one after its own operations.
    std::optional<QuotaReport> measure()
    {
        const int before = mAnswers;
        mController->calQuota();
        if (!waitUntil([&] { return mAnswers > before; }, 30000) || !mLastAnswer)
            return std::nullopt;
        return QuotaReport::fromEngineOutput(*mLastAnswer);
    }

private:
    std::unique_ptr<WebServiceStandIn> mService;
    FakeMainView mMainView;
    FakeLoginView mLoginView;
    std::unique_ptr<TXMainController> mController;
    std::optional<QVariantMap> mLastAnswer;
    int mAnswers = 0;
};

// The account's quota after a job: measured by the engine as the client measures
// it, stored in the record the client's bar and the monitor read, and told in the
// notification; a measurement that fails leaves the job's end and the record alone.
class DaemonQuotaTest : public DaemonEndToEndTest
{
protected:
    static constexpr qint64 kAccountSize = 5120LL * 1024 * 1024;

    void SetUp() override
    {
        DaemonEndToEndTest::SetUp();
        // Both the backup's encoded credentials and the quota query's plain ones must match the account.
        setScenario({{"accountSize", kAccountSize}, {"password", "TXE1:pw"}, {"privateKey", "TXE1:key"}});
        // What the client stored at an earlier login, before this job's files were stored.
        ASSERT_TRUE((QuotaReport{18.24 * 1024 * 1024, 10240.0 * 1024 * 1024}.store("ann")));
        listenAsMonitor();
    }

    void setScenario(const QVariantMap &scenario)
    {
        ASSERT_TRUE(PropertyList::write(scenarioFile(), scenario));
        qputenv("TXRUVO_SCENARIO", scenarioFile().toUtf8());
    }
    static QString quotaRecord() { return userFile("UserDetailsPath"); }

    // Runs one immediate job in the daemon program and returns its notification.
    QVariantMap runJobAndTakeItsNotification(DaemonProgram &daemon, int end = TarnixScheduleItem::Completed)
    {
        const qsizetype told = messagesOfType(IPCMessageType::DesktopNotification).size();
        const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
        EXPECT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
        EXPECT_TRUE(daemon.start());
        EXPECT_TRUE(waitUntil([&] { return messagesOfType(IPCMessageType::DesktopNotification).size() > told; }, 60000))
            << daemon.describe();
        EXPECT_EQ(statusOf(once), end);
        return messagesOfType(IPCMessageType::DesktopNotification).value(told).toMap();
    }

    // The engine answering this sandbox's quota query (its credential files lie in the sandbox); 0 when none runs.
    qint64 quotaEngine() const
    {
        for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
            QFile cmdline("/proc/" + pid + "/cmdline");
            if (!cmdline.open(QIODevice::ReadOnly))
                continue;
            const QByteArray arguments = cmdline.readAll();
            if (arguments.contains("--get-quota") && arguments.contains(root().toUtf8()))
                return pid.toLongLong();
        }
        return 0;
    }

    // A tree of one file, so that the backup is one engine run. The engine holds that run
    // after its file while the scenario turns to holding every run that follows, the quota
    // query's, for good (until the sandbox goes); then lets the backup go on.
    void holdTheQuotaQuery(const std::function<bool()> &startDaemon)
    {
        storeStorageServerLogin("TXE1:pw", "TXE1:key");
        QDir(tree()).removeRecursively();
        writeText(tree() + "/one.txt", "one");
        const QString backupHold = root() + "/backup.hold";
        writeText(backupHold, "");
        writeText(quotaHold(), "");
        const auto holdAfter = [](int lines, const QString &holdFile) {
            return QVariantMap{{"password", "TXE1:pw"},
                               {"privateKey", "TXE1:key"},
                               {"stopMode", "hold"},
                               {"stopAfterFiles", lines},
                               {"holdFile", holdFile}};
        };
        setScenario(holdAfter(1, backupHold));
        ASSERT_TRUE(startDaemon());
        ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(backupHold + ".reached"); }, 60000));
        setScenario(holdAfter(0, quotaHold()));
        QFile::remove(backupHold);
    }
    QString quotaHold() const { return root() + "/quota.hold"; }
};

// Both kinds of account, logged in by the client: the daemon's figures after a job are those
// the client then measures through its own quota run, with the credentials as the client
// gives them to the engine (an ordinary account's mapped password in plain text and the
// default key's placeholder).
TEST_F(DaemonQuotaTest, AfterAJobTheRecordAndTheNotificationShowTheQuotaTheClientMeasures)
{
    const QJsonObject ordinaryAttributes{{"mappeduser", "a"},
                                         {"mappedpassword", "a password"},
                                         {"server1", "127.0.0.1"},
                                         {"server2", "127.0.0.1"},
                                         {"server5", "127.0.0.1"}};
    const struct
    {
        const char *kind;
        QJsonObject account;
        QString enginePassword, engineKey;
    } cases[] = {
        {"storage server, own key",
         {{"username", "ann"}, {"password", "ann password"}, {"enctype", "private"}, {"pvtkey", "ann-key"}},
         "ann password",
         "ann-key"},
        {"ordinary",
         {{"username", "ann"}, {"password", "ann password"}, {"acctype", "TARNIX"}, {"attributes", ordinaryAttributes}},
         "a password",
         StoredLoginDetails::kDefaultKeyPlaceholder},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        QFile::remove(userFile("RuvoUserDetails"));            // the kind of a new login is the service's
        QDir(drive() + "/TarnixVidezud").removeRecursively();  // each kind is another account, new on the drive
        setScenario({{"accountSize", kAccountSize}, {"password", c.enginePassword}, {"privateKey", c.engineKey}});
        ClientOfAnn client(c.account, root() + "/webservice " + c.kind);
        ASSERT_TRUE(client.logIn("ann password", "ann-key")) << client.describe();
        DaemonProgram daemon;
        const QVariantMap notice = runJobAndTakeItsNotification(daemon);
        EXPECT_EQ(daemon.stop(), 0);
        EXPECT_FALSE(daemonTrace().contains("was not measured")) << daemonTrace().toStdString();
        const QuotaStatus::Quota record = QuotaStatus::getQuotaDetailsForUser("ann");

        const std::optional<QuotaReport> measured = client.measure();
        ASSERT_TRUE(measured.has_value());
        EXPECT_NEAR(record.totalMB, measured->totalMB(), 1e-6);
        EXPECT_NEAR(record.usedMB, measured->usedMB(), 1e-6);
        const QVariantMap shown = QuotaStatus::constructDetailsforDesktopNotificationWindowForUser(
            "ann", QuotaStatus::Quota{measured->totalMB(), measured->usedMB()}, QuotaStatus::getPlanForUser("ann"));
        EXPECT_EQ(notice.value("UsedQuota").toString(), shown.value("UsedQuota").toString());
        EXPECT_EQ(notice.value("TotalQuota").toString(), shown.value("TotalQuota").toString());
        EXPECT_EQ(notice.value("PercentageQuota").toString(), QString::number(measured->percentage()));
        qint64 treeBytes = 0;
        for (const QString &file : treeFiles())
            treeBytes += QFileInfo(file).size();
        EXPECT_GE(measured->usedBytes, double(treeBytes)) << "the job's files are counted";
        EXPECT_EQ(notice.value("SuccessCount"), QString::number(treeFiles().size()));
        QFile::remove(QLLocalizedString("DaemonTraceFilePath"));
    }
}

// A job whose files fail, and nothing else, ends with the session's own words for it, which the
// client's Backup Now tells too; its session log gives the same reason.
TEST_F(DaemonQuotaTest, AJobWhoseFilesFailEndsWithTheSessionsCountOfThem)
{
    storeStorageServerLogin("TXE1:pw", "TXE1:key");
    const QString failing = tree() + "/refused.txt";
    writeText(failing, "x");
    setScenario({{"accountSize", kAccountSize},
                 {"password", "TXE1:pw"},
                 {"privateKey", "TXE1:key"},
                 {"failFiles", QVariantMap{{failing, "Permission denied"}}}});
    DaemonProgram daemon;
    const QVariantMap failed = runJobAndTakeItsNotification(daemon, TarnixScheduleItem::Canceled);
    EXPECT_EQ(daemon.stop(), 0);
    EXPECT_EQ(failed.value(DesktopNotificationKeys::kErrorMessage).toString(),
              "The backup failed: 1 file(s) could not be backed up.");
    EXPECT_EQ(failed.value(DesktopNotificationKeys::kFailureCount).toString(), "1");
    EXPECT_TRUE(readText(failed.value(DesktopNotificationKeys::kSessionLogPath).toString())
                    .contains("Reason: 1 file(s) could not be backed up."));
}

// An own-key account whose key is typed wrong: the first engine run to refuse it (the login's
// quota query, or a scheduled job for a key stored so) names the key as the cause; a stored key
// is set aside, and the private-key page asks again, then or at the next start; the right key
// then passes everywhere.
TEST_F(DaemonQuotaTest, AKeyThatIsNotTheAccountsIsSetAsideAndAskedForAgain)
{
    const QJsonObject account{
        {"username", "ann"}, {"password", "ann password"}, {"enctype", "private"}, {"pvtkey", "ann-key"}};
    setScenario({{"accountSize", kAccountSize}, {"password", "ann password"}, {"privateKey", "ann-key"}});
    {
        ClientOfAnn client(account, root() + "/webservice first");
        ASSERT_TRUE(client.typePassword("ann password")) << client.describe();
        ASSERT_TRUE(client.keyPageShown()) << "a first login on this computer asks for the key";
        ASSERT_TRUE(client.typeKey("not-anns-key")) << client.describe();
        EXPECT_EQ(client.keyPageError(), PrivateKeyCheck::kRefusedText.arg("Invalid private key")) << client.describe();
        EXPECT_TRUE(client.keyPageShown());
        EXPECT_FALSE(client.loggedIn());
        EXPECT_FALSE(QFileInfo::exists(userFile("EncKeyPath"))) << "a refused key is not stored";
        ASSERT_TRUE(client.typeKey("ann-key")) << client.describe();
        EXPECT_TRUE(client.loggedIn()) << client.describe();
    }
    DaemonProgram daemon;
    EXPECT_EQ(runJobAndTakeItsNotification(daemon).value(DesktopNotificationKeys::kErrorMessage).toString(), QString());
    EXPECT_EQ(daemon.stop(), 0);

    // A key stored wrong, as an older client kept whatever was typed: the job fails on it.
    const QString wrongKey = quellonExtension::encryptedString("not-anns-key");
    writeText(userFile("EncKeyPath"), wrongKey.toUtf8());
    QVariantMap login = PropertyList::readDictionary(userFile("LoginDetailsFilePath"));
    login.insert(StoredLoginDetails::kEncodedKey, "not-anns-key");
    login.insert(StoredLoginDetails::kPrivateKey, wrongKey);
    ASSERT_TRUE(PropertyList::write(userFile("LoginDetailsFilePath"), login, PropertyList::kOwnerReadWrite));
    const QVariantMap failed = runJobAndTakeItsNotification(daemon, TarnixScheduleItem::Canceled);
    EXPECT_EQ(daemon.stop(), 0);
    const QString refusal = ControllerTexts::keyRefusedText(
        "encryption verification failed (private key does not match the account)", true);
    EXPECT_EQ(failed.value(DesktopNotificationKeys::kErrorMessage).toString(), "The backup failed: " + refusal);
    EXPECT_FALSE(QFileInfo::exists(userFile("EncKeyPath")));
    EXPECT_EQ(readText(userFile("EncKeyPath") + ".refused"), wrongKey.toUtf8()) << "set aside, not lost";
    const QVariantMap setAside = PropertyList::readDictionary(userFile("LoginDetailsFilePath"));
    EXPECT_FALSE(setAside.contains(StoredLoginDetails::kEncodedKey) ||
                 setAside.contains(StoredLoginDetails::kPrivateKey));

    // The next start asks for the key and says why; with the right one the quota and the next
    // job pass, and the refused key's files go.
    ClientOfAnn client(account, root() + "/webservice second");
    ASSERT_TRUE(client.typePassword("ann password")) << client.describe();
    EXPECT_TRUE(client.keyPageShown()) << client.describe();
    EXPECT_EQ(client.keyPageError(), refusal) << client.describe();
    ASSERT_TRUE(client.typeKey("ann-key")) << client.describe();
    EXPECT_TRUE(client.loggedIn()) << client.describe();
    EXPECT_FALSE(QFileInfo::exists(userFile("EncKeyPath") + ".refused"));
    EXPECT_FALSE(QFileInfo::exists(userFile("EncKeyPath") + ".refused.reason"));
    EXPECT_EQ(runJobAndTakeItsNotification(daemon).value(DesktopNotificationKeys::kErrorMessage).toString(), QString());
    EXPECT_EQ(daemon.stop(), 0);
}

// The engine judges a key by the drive's account record, which on a drive that keeps no owners
// any user may rewrite. At a login whose key the account service confirms, a record of another
// key is told as the drive's record, naming it: the key is kept, the private-key page is not
// shown again, and the login completes.
TEST_F(DaemonQuotaTest, AtALoginADrivesRecordOfAnotherKeyIsToldAsTheDrivesRecordAndTheKeyKept)
{
    const QJsonObject account{
        {"username", "ann"}, {"password", "ann password"}, {"enctype", "private"}, {"pvtkey", "ann-key"}};
    setScenario({{"accountSize", kAccountSize}, {"password", "ann password"}, {"privateKey", "ann-key"}});
    const QString record = drive() + "/" + brandFolder() + "/ann/.txruvo-account-ann";
    writeText(
        record,
        "key=" + QCryptographicHash::hash("txruvo account ann\nkey=another key", QCryptographicHash::Sha256).toHex() +
            "\n");
    ASSERT_TRUE(QFile::setPermissions(record, QFile::ReadOwner | QFile::WriteOwner));

    ClientOfAnn client(account, root() + "/webservice");
    ASSERT_TRUE(client.typePassword("ann password")) << client.describe();
    ASSERT_TRUE(client.keyPageShown()) << "a first login on this computer asks for the key";
    ASSERT_TRUE(client.typeKey("ann-key")) << client.describe();
    EXPECT_TRUE(client.loggedIn()) << client.describe();
    EXPECT_FALSE(client.keyPageShown());
    const QStringList told = client.alertMessages();
    ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
    EXPECT_TRUE(told.first().contains("account record (" + record + ") names another key"))
        << told.first().toStdString();
    EXPECT_TRUE(QFileInfo::exists(userFile("EncKeyPath"))) << "the key is kept";
    EXPECT_FALSE(QFileInfo::exists(userFile("EncKeyPath") + ".refused"));
}

// Only the engine's verdict on the key sets a stored key aside. A run in which the engine
// reports any other cause about its record (in whatever words, the phrase among them) keeps
// the key file, the key plist's entry and the login's key entries as they are; the engine's own
// error is its last word on the run: the job fails at once, not retried, in the engine's words,
// whether scripted or met on a real record. A default-key account's login is never stripped,
// even on a verdict, and its job's message says there is no key to enter.
class EngineKeyVerdictTest : public DaemonQuotaTest, public testing::WithParamInterface<int>
{
public:
    // What the engine meets or says of the account's record in one run, and how the job ends.
    struct Run
    {
        const char *name;
        QString encryption;  // the account's type in the encryption-type plist
        QVariantMap scenario;
        int end;       // the job's status
        QString told;  // the job's message holds it; empty: no message
        std::function<void()> arrange = [] {};
        bool keyFileOpenToOthers = false;
        // On an exFAT drive every user may write, another user rewrote the account's record
        // in the user folder with another key; the account service confirms the stored key.
        bool recordRewrittenOnExfat = false;
    };

    // Every run, at the places of the records on a drive: the engine's own record in the brand
    // folder, the user's folder and the record in it.
    static std::vector<Run> runs(const QString &record, const QString &userFolder, const QString &userRecord)
    {
        const QVariantMap base{{"accountSize", kAccountSize}, {"password", "TXE1:pw"}, {"privateKey", "TXE1:key"}};
        const auto with = [&base](const QVariantMap &more) {
            QVariantMap scenario = base;
            scenario.insert(more);
            return scenario;
        };
        const auto reported = [&with, &record](const QString &reason) {
            return with({{"errorText", "txruvo error: account record " + record + ": " + reason}});
        };
        const QString engineStopped = "Reason: the backup engine stopped: ";
        return {Run{"AnUnreadableRecord", "PRIVATE", reported("Permission denied"), TarnixScheduleItem::Canceled,
                    engineStopped + "account record " + record + ": Permission denied"},
                Run{"AnotherUsersRecord", "PRIVATE", reported("not this user's (owned by uid 1234)"),
                    TarnixScheduleItem::Canceled, engineStopped + "account record " + record + ": not this user's"},
                Run{"ATextThatMentionsThePhrase", "PRIVATE",
                    reported("a link, so no encryption verification failed verdict"), TarnixScheduleItem::Canceled,
                    "a link, so no encryption verification failed verdict"},
                Run{"AFolderAtTheRecordsName", "PRIVATE", base, TarnixScheduleItem::Canceled,
                    engineStopped + "account record " + userRecord + ": a folder stands in its place",
                    [userRecord] { ASSERT_TRUE(QDir().mkpath(userRecord + "/inside")); }},
                Run{"GarbageInTheRecord", "PRIVATE", base, TarnixScheduleItem::Canceled,
                    engineStopped + "account record " + userRecord + ": not an account record",
                    [userFolder, userRecord] {
                        QDir().mkpath(userFolder);
                        writeText(userRecord, "garbage\n");
                    }},
                Run{"AKeyFileOthersCanRead", "PRIVATE", base, TarnixScheduleItem::Canceled,
                    engineStopped + "private key file ", [] {}, true},
                Run{"AUserFolderItCannotKeepRecordsIn", "PRIVATE", base, TarnixScheduleItem::Canceled,
                    userFolder + " belongs to another user",
                    [userFolder] {
                        QDir().mkpath(userFolder);
                        ASSERT_EQ(::chown(QFile::encodeName(userFolder).constData(), 4242, 4242), 0);
                    }},
                Run{"AnEngineThatCrashes", "PRIVATE", with({{"stopMode", "crash"}}), TarnixScheduleItem::Canceled,
                    "the backup engine crashed"},
                Run{"TheEnginesOwnEndOverARecordItCannotRead", "PRIVATE",
                    with({{"errorText", "txruvo error: account record " + record + ": Permission denied"},
                          {"stopMode", "exit"},
                          {"exitCode", 1}}),
                    TarnixScheduleItem::Canceled, engineStopped + "account record " + record + ": Permission denied"},
                Run{"ADefaultKeyAccountsVerdict", "DEFAULT", with({{"privateKey", "TXE1:other"}}),
                    TarnixScheduleItem::Canceled,
                    ControllerTexts::keyRefusedText(
                        "encryption verification failed (private key does not match the account)", false)},
                Run{"ARecordAnotherUserRewroteOnAnExfatDriveEveryUserMayWrite", "PRIVATE", base,
                    TarnixScheduleItem::Canceled, "account record (" + userRecord + ") names another key", [] {}, false,
                    true}};
    }
};

TEST_P(EngineKeyVerdictTest, OnlyTheEnginesVerdictSetsAStoredKeyAside)
{
    storeStorageServerLogin("TXE1:pw", "TXE1:key");
    writeText(userFile("EncKeyPath"), quellonExtension::encryptedString("TXE1:key").toUtf8());
    ASSERT_TRUE(PropertyList::write(userFile("EncPrefKeyPath"),
                                    QVariantMap{{"ann", quellonExtension::encryptedString("TXE1:key")}},
                                    PropertyList::kOwnerReadWrite));
    const QString record = drive() + "/" + brandFolder() + "/.txruvo-account-ann";
    const QString userFolder = drive() + "/" + brandFolder() + "/ann";
    const QString userRecord = userFolder + "/.txruvo-account-ann";
    const Run run = runs(record, userFolder, userRecord).at(GetParam());
    const auto service = WebServiceStandIn::startForClient(
        root() + "/webservice", QJsonObject{{"accounts", QJsonArray{QJsonObject{{"username", "ann"},
                                                                                {"password", "TXE1:pw"},
                                                                                {"enctype", "private"},
                                                                                {"pvtkey", "TXE1:key"}}}}});
    ASSERT_TRUE(service);
    const QByteArray otherKey =
        QCryptographicHash::hash("txruvo account ann\nkey=TXE1:other", QCryptographicHash::Sha256).toHex();
    QDir(drive() + "/" + brandFolder()).removeRecursively();
    std::unique_ptr<DriveImage> exfat;
    if (run.recordRewrittenOnExfat) {
        // A fresh stick in the drive's place.
        ASSERT_TRUE(emptyFolder(drive()));
        exfat = std::make_unique<DriveImage>(DriveImage::FileSystem::Exfat, drive(), "uid=0,umask=000");
        ASSERT_TRUE(exfat->isMounted()) << exfat->reason().toStdString();
        OtherUser::openPathTo(drive());
        ASSERT_EQ(OtherUser::run({"sh", "-c", "mkdir -p \"${1%/*}\" && printf 'key=%s\\n' \"$2\" > \"$1\"", "sh",
                                  userRecord, QString::fromLatin1(otherKey)}),
                  0);
    }
    ASSERT_TRUE(PropertyList::write(userFile("DefaultKeyPath"), QVariantMap{{"ann", run.encryption}}));
    setScenario(run.scenario);
    run.arrange();
    const QByteArray keyFile = readText(userFile("EncKeyPath"));
    const QVariantMap keys = PropertyList::readDictionary(userFile("EncPrefKeyPath"));
    const QVariantMap login = PropertyList::readDictionary(userFile("LoginDetailsFilePath"));
    const auto recordNow = [&userRecord] {
        return QFileInfo(userRecord).isDir() ? QByteArray("a folder") : readText(userRecord);
    };
    const QByteArray recordBefore = recordNow();
    std::optional<KeyFileOpenToOthers> looseKey;
    if (run.keyFileOpenToOthers) {
        ASSERT_TRUE(looseKey.emplace(root() + "/loose-key-bin").ready());
    }

    DaemonProgram daemon;
    const QVariantMap ended = runJobAndTakeItsNotification(daemon, run.end);
    EXPECT_EQ(daemon.stop(), 0);
    const QString message = ended.value(DesktopNotificationKeys::kErrorMessage).toString();
    if (run.told.isEmpty())
        EXPECT_EQ(message, QString());
    else
        EXPECT_TRUE(message.contains(run.told)) << message.toStdString();
    EXPECT_FALSE(message.contains("Connection Failed")) << message.toStdString();
    EXPECT_EQ(readText(userFile("EncKeyPath")), keyFile);
    EXPECT_EQ(PropertyList::readDictionary(userFile("EncPrefKeyPath")), keys);
    EXPECT_EQ(PropertyList::readDictionary(userFile("LoginDetailsFilePath")), login);
    EXPECT_FALSE(QFileInfo::exists(userFile("EncKeyPath") + ".refused"));
    if (!recordBefore.isEmpty()) {
        EXPECT_EQ(recordNow(), recordBefore) << "the engine's record is kept as it was";
    }
}

INSTANTIATE_TEST_SUITE_P(EngineReports, EngineKeyVerdictTest,
                         testing::Range(0, int(EngineKeyVerdictTest::runs({}, {}, {}).size())),
                         [](const testing::TestParamInfo<int> &info) {
                             return std::string(EngineKeyVerdictTest::runs({}, {}, {}).at(info.param).name);
                         });

TEST_F(DaemonQuotaTest, AQuotaRunThatFailsLeavesTheJobAndTheStoredRecordAndIsTraced)
{
    struct Case
    {
        const char *name;
        QString password;
        QByteArray record;  // the record's bytes before the job; empty: the client's
        const char *traced;
    };
    const QByteArray stored = readText(quotaRecord());
    for (const Case &c : {Case{"no password stored", "", {}, "password"},
                          Case{"a password the engine refuses", "TXE1:old", {}, "password mismatch"},
                          Case{"a damaged record", "TXE1:pw", "<plist><dict><key>TOTAL", "damaged"}}) {
        SCOPED_TRACE(c.name);
        writeText(quotaRecord(), c.record.isEmpty() ? stored : c.record);
        storeStorageServerLogin(c.password, "TXE1:key");
        const std::optional<QuotaStatus::Quota> before = QuotaStatus::readQuota("ann");
        QFile::remove(QLLocalizedString("DaemonTraceFilePath"));

        DaemonProgram daemon;
        const QVariantMap notice = runJobAndTakeItsNotification(daemon);
        EXPECT_EQ(daemon.stop(), 0);
        EXPECT_FALSE(notice.contains("ErrorMessage"))
            << notice.value(DesktopNotificationKeys::kErrorMessage).toString().toStdString();
        const QVariantMap shown =
            QuotaStatus::constructDetailsforDesktopNotificationWindowForUser("ann", before, QuotaStatus::Plan::Unknown);
        EXPECT_EQ(notice.value("UsedQuota").toString(), shown.value("UsedQuota").toString()) << "the stored figures";
        EXPECT_EQ(notice.value("TotalQuota").toString(), shown.value("TotalQuota").toString());
        EXPECT_EQ(notice.contains("TotalQuota"), before.has_value()) << "a damaged record gives no figures, not 0 of 0";
        EXPECT_EQ(readText(quotaRecord()), c.record.isEmpty() ? stored : c.record) << "the record is left as it was";
        const QString trace = daemonTrace();
        EXPECT_TRUE(trace.contains("was not measured") && trace.contains(c.traced)) << trace.toStdString();
    }
}

TEST_F(DaemonQuotaTest, SigtermWhileTheQuotaIsMeasuredEndsTheDaemon)
{
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    DaemonProgram daemon;
    ASSERT_NO_FATAL_FAILURE(holdTheQuotaQuery([&] { return daemon.start(); }));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(quotaHold() + ".reached"); }, 60000))
        << "status " << statusOf(once) << ", " << daemon.describe();
    EXPECT_EQ(statusOf(once), TarnixScheduleItem::Completed) << "the job has ended; its quota is being measured";
    const qint64 engine = quotaEngine();
    ASSERT_NE(engine, 0);
    EXPECT_EQ(daemon.stop(), 0);
    EXPECT_FALSE(ProcessTable::process(engine).has_value()) << "the quota query went with the daemon";
    EXPECT_TRUE(daemonTrace().contains("the daemon is stopping")) << daemonTrace().toStdString();
    // The daemon wrote it before it ended; this end of the connection reads it when it next runs.
    EXPECT_TRUE(waitUntil([&] { return !messagesOfType(IPCMessageType::DesktopNotification).isEmpty(); }, 30000))
        << "the job's end is still told";
    EXPECT_EQ(messagesOfType(IPCMessageType::DesktopNotification).size(), 1);
}

TEST_F(DaemonQuotaTest, AQuotaQueryThatDoesNotAnswerIsGivenUpAndTheJobsEndIsTold)
{
    BackupDaemon::Timings timings;
    timings.poll = std::chrono::milliseconds(50);
    timings.session = fastTimings();
    timings.quotaAnswer = std::chrono::milliseconds(500);
    BackupDaemon daemon(
        timings, [] { return QDateTime::currentDateTime(); }, nullptr);
    const QByteArray stored = readText(quotaRecord());
    const TarnixScheduleItem once = record(TarnixScheduleItem::Immediate, QDateTime::currentDateTime());
    ASSERT_TRUE(store().tarnixaddSchedulerDetails(once).saved());
    ASSERT_NO_FATAL_FAILURE(holdTheQuotaQuery([&] {
        daemon.start();
        return true;
    }));
    ASSERT_TRUE(
        waitUntil([&] { return statusOf(once) == TarnixScheduleItem::Completed && !daemon.isRunningJob(); }, 60000))
        << "status " << statusOf(once);
    EXPECT_TRUE(daemonTrace().contains("did not answer")) << daemonTrace().toStdString();
    EXPECT_EQ(readText(quotaRecord()), stored);
}

}  // namespace
