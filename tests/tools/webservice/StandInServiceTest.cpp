#include "support/WebServiceStandIn.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

const QString kAccountPath = QStringLiteral("/cgi-bin/get_tarnix_ruvo_details_xml_ip_sync.cgi");
const QString kSyncPath = QStringLiteral("/cgi-bin/get_txsync_ruvo_details_xml_ip.cgi");

// What one request produced. Headers are stored under lower-cased names, and header() lowers the
// name it is asked for too, so a lookup ignores case.
struct Reply
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    QMap<QByteArray, QByteArray> headers;
};

// "ann" has sync details, and both of its passwords hold '&', a space, '"' and '<', which exercise
// form decoding and XML escaping. "nosync" has no sync details. The slowReplyMs value of 400 is
// the delay the slow test measures against.
QJsonObject accounts()
{
    return QJsonObject{
        {"accounts", QJsonArray{QJsonObject{{"username", "ann"},
                                            {"password", "a&b c"},
                                            {"username_sync", "ann.sync"},
                                            {"password_sync", "x\"y<z"},
                                            {"ruvosrvrip", "10.1.1.1"}},
                                QJsonObject{{"username", "nosync"}, {"password", "pw"}}}},
        {"syncAccounts", QJsonArray{QJsonObject{{"username", "ann.sync"},
                                                {"password", "x\"y<z"},
                                                {"ruvosrvrip", "10.2.2.2"},
                                                {"ruvowebsrvrip", "10.3.3.3"}}}},
        {"slowReplyMs", 400},
    };
}

class StandInServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        service = std::make_unique<WebServiceStandIn>(folder.path());
        service->writeConfig(accounts());
        // A fatal failure in SetUp skips the test body, so no test runs against a service that did
        // not start.
        ASSERT_TRUE(service->start(true));
    }

    Reply post(const QString &path, const QByteArray &body, bool trustTestAuthority = true,
               const QByteArray &authorization = {}, std::chrono::milliseconds patience = std::chrono::seconds(30))
    {
        // Kept as a named wrapper so a test reads as a POST. A null body would still turn the call
        // into a GET.
        return send(path, body, trustTestAuthority, authorization, patience);
    }

    // A GET of the path and query when body is null.
    Reply send(const QString &path, const QByteArray &body, bool trustTestAuthority = true,
               const QByteArray &authorization = {}, std::chrono::milliseconds patience = std::chrono::seconds(30))
    {
        QNetworkRequest request(QUrl(service->url() + path));
        // The transfer timeout bounds each request by patience, 30 s unless given. A server that
        // hangs then fails the test instead of blocking it; the idle-client test lowers this to 8
        // s.
        request.setTransferTimeout(int(patience.count()));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        if (!authorization.isEmpty())
            request.setRawHeader("Authorization", authorization);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Only a trusting request adds the test authority to its CA list. Otherwise the system
        // defaults apply, which the certificate test expects to fail the handshake.
        if (trustTestAuthority)
            tls.setCaCertificates(QSslCertificate::fromPath(WebServiceStandIn::certificateFolder() + "/ca.pem"));
        request.setSslConfiguration(tls);
        // A fresh manager for each request picks up the fixture's current proxy. Setting proxy in
        // a test therefore affects only the sends that come after it.
        QNetworkAccessManager manager;
        manager.setProxy(proxy);
        // QByteArray() is null, but "" is not. So send(path, QByteArray()) issues a GET, while
        // post(path, "") sends an empty POST.
        QNetworkReply *reply = body.isNull() ? manager.get(request) : manager.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The local event loop runs until the reply finishes, which makes each request synchronous
        // for the test.
        loop.exec();
        Reply result{
            reply->error(), reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(), {}};
        for (const auto &[name, value] : reply->rawHeaderPairs())
            result.headers.insert(name.toLower(), value);
        delete reply;
        return result;
    }

    // The whole configuration is rewritten with a single failure entry, so each call replaces the
    // mode set by the one before. The tests post right after calling this, relying on the service
    // picking up the change without a restart.
    void failPath(const QString &path, const QString &mode)
    {
        QJsonObject config = accounts();
        config.insert("failures", QJsonObject{{path, mode}});
        service->writeConfig(config);
    }

    QTemporaryDir folder;
    std::unique_ptr<WebServiceStandIn> service;
    // NoProxy by default, so requests go straight to the service even when the environment names a
    // proxy.
    QNetworkProxy proxy{QNetworkProxy::NoProxy};
};

// Each case pairs a request with its exact reply. The password's '"' and '<' come back as &quot;
// and &lt; inside the attributes, and a wrong password or a mismatched enctype yields a FAILURE
// desc instead of an HTTP error.
TEST_F(StandInServiceTest, AnswersTheAccountRequestsInTheirXmlForm)
{
    const struct
    {
        QString path;
        QByteArray body;
        QByteArray reply;
    } cases[] = {
        {kAccountPath, "username=ann&password=a%26b%20c&enctype=default",
         R"(<root><login message="SUCCESS" username_sync="ann.sync" password_sync="x&quot;y&lt;z" ruvosrvrip="10.1.1.1"/></root>)"},
        {kAccountPath, "username=nosync&password=pw&enctype=default", R"(<root><login message="SUCCESS"/></root>)"},
        {kAccountPath, "username=ann&password=wrong&enctype=default",
         R"(<root><login message="FAILURE" desc="Invalid username or password"/></root>)"},
        {kAccountPath, "username=ann&password=a%26b%20c&enctype=private&pvtkey=k",
         R"(<root><login message="FAILURE" desc="Encryption type does not match the account"/></root>)"},
        {kSyncPath, "username=ann.sync&password=x%22y%3Cz&enctype=default",
         R"(<root><sync message="SUCCESS" ruvosrvrip="10.2.2.2" ruvowebsrvrip="10.3.3.3"/></root>)"},
        {kSyncPath, "username=ann.sync&password=x&enctype=default",
         R"(<root><sync message="FAILURE" desc="Invalid sync username or password"/></root>)"},
        {"/cgi-bin/Notify_unicode", "EMAIL=a&CONTENT=b", "Report received"},
    };
    for (const auto &c : cases) {
        const Reply reply = post(c.path, c.body);
        EXPECT_EQ(reply.error, QNetworkReply::NoError) << c.body.toStdString();
        EXPECT_EQ(reply.body, c.reply) << c.body.toStdString();
    }
    const QList<QJsonObject> requests = service->requests();
    // Every request is logged exactly once and in order, failed sign-ins included, so requests[0]
    // is the first case.
    ASSERT_EQ(requests.size(), std::size(cases));
    // The decoded field and the raw body are each masked in the form they take: "a&b c" in fields
    // and "a%26b%20c" in the body. The log can still be compared with what was sent without
    // holding the secret.
    EXPECT_EQ(requests[0]["fields"].toObject()["password"].toString(), WebServiceStandIn::maskedSecret("a&b c"));
    EXPECT_EQ(requests[0]["body"].toString(),
              "username=ann&password=" + WebServiceStandIn::maskedSecret("a%26b%20c") + "&enctype=default");
}

TEST_F(StandInServiceTest, ShareTokensNameTheirItemsAndOpenAPageListingThem)
{
    const QByteArray signIn = "uid=ann&pwd=a%26b%20c&op_type=share";
    const struct
    {
        QByteArray items;
        // "SUCCESS:" is eight characters; the token follows it, ended by a newline.
        QByteArray reply;  // "SUCCESS:" means a token
    } cases[] = {
        {"&filePaths=%2FOffice%2Fa%20%26b.txt&folderPaths=%2FOffice%2Fdocs", "SUCCESS:"},
        {"", "FAILURE:No items to share\n"},
        {"&filePaths=Office%2Fa.txt", "FAILURE:Invalid item path\n"},
        {"&filePaths=/x", "SUCCESS:"},
    };
    for (const auto &c : cases) {
        const Reply reply = post("/tarnix/desktop/getToken", signIn + c.items);
        EXPECT_TRUE(reply.body.startsWith(c.reply)) << c.items.toStdString() << " -> " << reply.body.toStdString();
    }
    EXPECT_EQ(post("/tarnix/desktop/getToken", "uid=ann&pwd=wrong&op_type=share&filePaths=/x").body,
              "FAILURE:Invalid username or password\n");

    // mid(8) drops "SUCCESS:", and trimmed() drops the trailing newline, leaving only the token.
    const QByteArray token = post("/tarnix/desktop/getToken", signIn + cases[0].items).body.mid(8).trimmed();
    // The null body makes this a GET of the page, with the token in the query.
    const Reply page = send("/tarnix/desktop/Auto?token=" + QString::fromLatin1(token), QByteArray());
    // Item paths are HTML-escaped on the page, so "a &b.txt" is listed as "a &amp;b.txt".
    EXPECT_EQ(page.body.toStdString(),
              "<html><body><h1>Shared items</h1><ul><li>file: /Office/a &amp;b.txt</li><li>folder: "
              "/Office/docs</li></ul></body></html>");
    // An account token opens the account's page.
    const QByteArray accountToken =
        post("/tarnix/desktop/getToken", "uid=ann&pwd=a%26b%20c&op_type=upgrade").body.mid(8).trimmed();
    EXPECT_TRUE(send("/tarnix/desktop/Auto?token=" + QString::fromLatin1(accountToken), QByteArray())
                    .body.contains("Your account"));
}

TEST_F(StandInServiceTest, TheRequestLogHoldsNoSecretAndOnlyItsOwnerMayReadIt)
{
    const QByteArray credentials = QByteArray("ann:web pass").toBase64();
    post(kAccountPath, "username=ann&password=a%26b%20c&enctype=private&pvtkey=k%20ey", true, "Basic " + credentials);
    post("/ruvo/configureAccount", "uid=nosync&PWD=p%40ss&enctype=default");
    post("/cgi-bin/Notify_unicode", "EMAIL=a&Key=s3cret&CONTENT=password%3Dshown");
    // From here on, requests go through the service's own proxy with credentials, so the last
    // logged entry comes from the proxy.
    proxy = QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", service->proxyPort(), "proxyuser", "proxy pass");
    post("/cgi-bin/Notify_unicode", "");

    QFile log(service->requestLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    const QByteArray proxyCredentials = QByteArray("proxyuser:proxy pass").toBase64();
    // Each secret is searched in both its decoded and its percent-encoded form, along with the
    // base64 Basic and proxy credentials. None may appear anywhere in the raw log text.
    for (const QByteArray &secret :
         {QByteArray("a&b c"), QByteArray("a%26b%20c"), QByteArray("k ey"), QByteArray("k%20ey"), QByteArray("p@ss"),
          QByteArray("p%40ss"), QByteArray("s3cret"), credentials, proxyCredentials})
        EXPECT_FALSE(text.contains(secret)) << secret.toStdString();
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(service->requestLogPath()).constData(), &info), 0);
    // The log must be readable and writable by its owner only, with no group or other bits.
    EXPECT_EQ(info.st_mode & 0777, 0600);

    // What was sent can still be checked against what was expected.
    const QList<QJsonObject> requests = service->requests();
    // The first three entries are the first three posts in order; the proxied post is checked as
    // the last entry.
    ASSERT_GE(requests.size(), 4);
    const QJsonObject account = requests[0]["fields"].toObject();
    EXPECT_EQ(account["username"].toString(), "ann");
    EXPECT_EQ(account["password"].toString(), WebServiceStandIn::maskedSecret("a&b c"));
    EXPECT_EQ(account["pvtkey"].toString(), WebServiceStandIn::maskedSecret("k ey"));
    EXPECT_EQ(requests[0]["body"].toString(),
              "username=ann&password=" + WebServiceStandIn::maskedSecret("a%26b%20c") +
                  "&enctype=private&pvtkey=" + WebServiceStandIn::maskedSecret("k%20ey"));
    EXPECT_EQ(requests[0]["authorization"].toString(), "Basic " + WebServiceStandIn::maskedSecret(credentials));
    EXPECT_EQ(requests[1]["fields"].toObject()["PWD"].toString(), WebServiceStandIn::maskedSecret("p@ss"));
    EXPECT_EQ(requests[2]["fields"].toObject()["Key"].toString(), WebServiceStandIn::maskedSecret("s3cret"));
    // CONTENT holds text that looks like a password assignment, yet it is shown as sent. Masking
    // goes by field name, not by value.
    EXPECT_EQ(requests[2]["fields"].toObject()["CONTENT"].toString(), "password=shown");  // only fields are secrets
    const QJsonObject answered = requests.last();
    EXPECT_EQ(answered["service"].toString(), "proxy");
    EXPECT_EQ(answered["proxyAuthorization"].toString(), "Basic " + WebServiceStandIn::maskedSecret(proxyCredentials));
}

// An account's encryption set-up outlives a restart of the service, as the service it stands
// for keeps it: the account is not offered the set-up again, and its key stays the one chosen.
// A damaged file of set-ups keeps the service from starting rather than forgetting them.
TEST_F(StandInServiceTest, EncryptionSetUpsOutliveARestart)
{
    QJsonObject config = accounts();
    // The accounts are replaced by a single "new" account whose cnfgstat is "NOT SET", so it can
    // still be configured.
    config.insert("accounts",
                  QJsonArray{QJsonObject{{"username", "new"}, {"password", "pw"}, {"cnfgstat", "NOT SET"}}});
    service->writeConfig(config);
    EXPECT_EQ(post("/ruvo/configureAccount", "uid=new&pwd=pw&enctype=private&pvtkey=own%20key").body,
              "YOUR ACCOUNT IS CONFIGURED SUCCESSFULLY");
    // The set-ups are kept beside the configuration file, named after it with ".setups.json"
    // added.
    const QString setups = folder.path() + "/config.json.setups.json";
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(setups).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600) << "it holds keys";

    // One an earlier run left readable by others is narrowed at the start.
    service->stop();
    // Widening the file to 0644 while the service is stopped checks that start() narrows it back
    // rather than only creating it narrow.
    ASSERT_EQ(::chmod(QFile::encodeName(setups).constData(), 0644), 0);
    ASSERT_TRUE(service->start(true));
    ASSERT_EQ(::stat(QFile::encodeName(setups).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600) << "narrowed at the start";
    const QByteArray details = post("/cgi-bin/get_tarnix_ruvo_details_xml_ip.cgi", "username=new&password=pw").body;
    // After the restart the account reports the chosen type and counts as configured, so the
    // set-up was read back from the file.
    EXPECT_TRUE(details.contains(R"(enctype="PRIVATE" cnfgstat="SET")")) << details.toStdString();
    EXPECT_TRUE(post(kAccountPath, "username=new&password=pw&enctype=private&pvtkey=own%20key")
                    .body.contains(R"(message="SUCCESS")"));
    // The stored key is enforced: the key chosen at set-up signs in, and any other key gets
    // "Invalid private key".
    EXPECT_TRUE(post(kAccountPath, "username=new&password=pw&enctype=private&pvtkey=other")
                    .body.contains(R"(desc="Invalid private key")"));
    // A configured account cannot be set up again, not even with another enctype.
    EXPECT_FALSE(post("/ruvo/configureAccount", "uid=new&pwd=pw&enctype=default").body.contains("SUCCESSFULLY"));

    service->stop();
    QFile damaged(setups);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("{\"new\": ");
    damaged.close();
    // A truncated JSON file must stop the start. Reading it as having no set-ups would lose the
    // stored keys.
    EXPECT_FALSE(service->start(true)) << "a damaged file is refused, not read as no set-up";
    damaged.open(QIODevice::ReadOnly);
    EXPECT_EQ(damaged.readAll(), "{\"new\": ") << "and left as it is";
}

TEST_F(StandInServiceTest, FailsOnPurposeAsConfigured)
{
    const struct
    {
        QString mode;
        int status;
        // An empty body means the test does not compare the body; only the status is checked.
        QByteArray body;  // empty: not compared
    } cases[] = {
        {"error500", 500, "Internal server error"},
        {"badxml", 200, R"(<root><login message="SUCCESS"</root>)"},
        {"nomessage", 200,
         R"(<root><login username_sync="ann.sync" password_sync="x&quot;y&lt;z" ruvosrvrip="10.1.1.1"/></root>)"},
        // The client follows the redirect and sees only the final reply.
        {"redirect", 200,
         R"(<root><login message="SUCCESS" username_sync="ann.sync" password_sync="x&quot;y&lt;z" ruvosrvrip="10.1.1.1"/></root>)"},
        {"unauthorized", 401, ""},  // last: its header is checked below
    };
    for (const auto &c : cases) {
        // Each case sets one mode on the account path, replacing the previous case's mode.
        failPath(kAccountPath, c.mode);
        const Reply reply = post(kAccountPath, "username=ann&password=a%26b%20c&enctype=default");
        EXPECT_EQ(reply.status, c.status) << c.mode.toStdString();
        if (!c.body.isEmpty()) {
            EXPECT_EQ(reply.body, c.body) << c.mode.toStdString();
        }
    }
    // "unauthorized" is still in force from the last case. The 401 carries a Basic challenge,
    // found whatever the header's case thanks to Reply::header.
    EXPECT_EQ(post(kAccountPath, "").header("WWW-Authenticate"), "Basic realm=\"stand-in web service\"");
    // Other paths are served as usual.
    EXPECT_EQ(post(kSyncPath, "username=ann.sync&password=x&enctype=default").status, 200);
}

TEST_F(StandInServiceTest, SlowAndTruncatedReplies)
{
    // "slow" holds the reply for at least slowReplyMs from accounts(), 400 ms, while still
    // answering 200.
    failPath(kAccountPath, "slow");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(post(kAccountPath, "username=ann&password=a%26b%20c&enctype=default").status, 200);
    EXPECT_GE(clock.elapsed(), 400);

    failPath(kAccountPath, "truncated");
    const Reply reply = post(kAccountPath, "username=ann&password=a%26b%20c&enctype=default");
    // A "truncated" reply surfaces as a network error on the client rather than as a short but
    // accepted body.
    EXPECT_NE(reply.error, QNetworkReply::NoError);
}

TEST_F(StandInServiceTest, IdleClientsHoldUpNoOtherRequest)
{
    // Connections that never send a byte, more than the machine has processors.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    const QUrl url(service->url());
    // Forty connections are held open without sending a byte. The request below must still be
    // answered, within the 8 s patience given to it.
    for (int i = 0; i < 40; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        idle.back()->connectToHost(url.host(), quint16(url.port()));
        ASSERT_TRUE(idle.back()->waitForConnected(5000));
    }
    const Reply reply = post(kSyncPath, "username=ann.sync&password=x%22y%3Cz", true, {}, std::chrono::seconds(8));
    EXPECT_EQ(reply.error, QNetworkReply::NoError);
    EXPECT_EQ(reply.status, 200);
}

TEST_F(StandInServiceTest, CertificateVerifiesOnlyAgainstTheTestAuthority)
{
    EXPECT_EQ(post("/cgi-bin/Notify_unicode", "", true).error, QNetworkReply::NoError);
    // Without the test authority the service's certificate is not trusted, so the handshake fails.
    EXPECT_EQ(post("/cgi-bin/Notify_unicode", "", false).error, QNetworkReply::SslHandshakeFailedError);
}

TEST_F(StandInServiceTest, ProxyAsksForCredentialsEveryTime)
{
    // The proxy is used here without credentials.
    proxy = QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", service->proxyPort());
    const Reply reply = post("/cgi-bin/Notify_unicode", "");
    // The proxy answers with a demand for credentials. The only logged request is its CONNECT to
    // the service's host and port, so nothing reached the service itself.
    EXPECT_EQ(reply.error, QNetworkReply::ProxyAuthenticationRequiredError);
    const QList<QJsonObject> requests = service->requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0]["service"].toString(), "proxy");
    EXPECT_EQ(requests[0]["method"].toString(), "CONNECT");
    EXPECT_EQ(requests[0]["target"].toString(), QString("127.0.0.1:%1").arg(QUrl(service->url()).port()));
}

// The exit code of a stand-in that should refuse to start; -1 when it runs on.
int exitCodeOfStandIn(const QStringList &arguments)
{
    QProcess process;
    process.start(qEnvironmentVariable("TX_BIN_DIR") + "/txwebservice", arguments);
    if (process.waitForFinished(5000))
        return process.exitCode();
    process.kill();
    process.waitForFinished();
    return -1;
}

TEST(StandInStartTest, RefusesToStartWithoutItsCertificatesOrOnABusyPort)
{
    QTemporaryDir folder;
    // An empty certificates folder, and a run with no --certificates option at all, must each end
    // with exit code 1.
    EXPECT_EQ(exitCodeOfStandIn({"--certificates", folder.path(), "--config", folder.path() + "/c.json"}), 1);
    EXPECT_EQ(exitCodeOfStandIn({"--config", folder.path() + "/c.json"}), 1);

    WebServiceStandIn running(folder.path());
    ASSERT_TRUE(running.start());
    const QString busyPort = QString::number(QUrl(running.url()).port());
    EXPECT_EQ(exitCodeOfStandIn({"--certificates", WebServiceStandIn::certificateFolder(), "--config",
                                 folder.path() + "/config.json", "--port", busyPort}),
              1);
}

}  // namespace
