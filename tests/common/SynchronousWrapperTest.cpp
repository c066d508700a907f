#include "common/webservice/SynchronousWrapper.h"
#include "common/webservice/SynchronousWrapperDelegate.h"
#include "common/webservice/URLRequest.h"
#include "support/SandboxFixture.h"
#include "support/WebServiceStandIn.h"

#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QTimer>

#include <unistd.h>

#include <memory>

namespace {

const QString kReportPath = QStringLiteral("/cgi-bin/Notify_unicode");

// Delegate callbacks are recorded as readable strings in arrival order, while body blocks are
// concatenated separately so a chunked reply still compares as one payload.
class RecordingWrapperDelegate : public SynchronousWrapperDelegate
{
public:
    QStringList events;
    QByteArray data;

    void didReceiveResponse(int httpStatus) override { events.append(QString("response %1").arg(httpStatus)); }
    void didReceiveData(const QByteArray &block) override { data += block; }
    void didFinishLoading() override { events.append("finished"); }
    void didFailWithError(const RequestError &error) override { events.append("failed " + error.domain); }
};

class SynchronousWrapperTest : public SandboxFixture
{
protected:
    void SetUp() override
    {
        SandboxFixture::SetUp();
        service = WebServiceStandIn::startForClient(root() + "/webservice", QJsonObject(), true);
        ASSERT_TRUE(service);
    }

    void TearDown() override
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy());
        service.reset();
        SandboxFixture::TearDown();
    }

    void failReports(const QString &mode)
    {
        service->writeConfig(QJsonObject{{"failures", QJsonObject{{kReportPath, mode}}}, {"slowReplyMs", 300}});
    }

    URLRequest report() const
    {
        URLRequest request;
        request.url = QUrl(service->url() + kReportPath);
        request.method = "POST";
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded")));
        // CONTENT is percent-encoded, so the success test can check that a%3Db%26c arrives decoded
        // as a=b&c and is not split at the encoded & or =.
        request.body = "EMAIL=support&SUBJECT=feedback&CONTENT=a%3Db%26c&user_email=u@example.com";
        return request;
    }

    void useStandInProxy()
    {
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", service->proxyPort()));
    }

    QList<QJsonObject> proxyRequests() const
    {
        QList<QJsonObject> found;
        for (const QJsonObject &entry : service->requests())
            if (entry["service"].toString() == "proxy")
                found.append(entry);
        return found;
    }

    // The challenge map in userInfo tells whether the proxy or the server asked, and
    // previousFailureCount tells how many credential answers were sent before the wrapper gave up.
    static void expectAuthError(const std::optional<RequestError> &error, bool fromProxy, int answers)
    {
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->domain, "Auth error");
        EXPECT_EQ(error->code, 1001);
        const QVariantMap challenge = error->userInfo.value("challenge").toMap();
        EXPECT_EQ(challenge.value("proxy").toBool(), fromProxy);
        EXPECT_EQ(challenge.value("previousFailureCount").toInt(), answers);
    }

    std::unique_ptr<WebServiceStandIn> service;
};

TEST_F(SynchronousWrapperTest, SuccessPassesEveryEventOnAndGivesNoError)
{
    RecordingWrapperDelegate delegate;
    SynchronousWrapper wrapper(&delegate);
    // The error starts out set, so the test proves that a successful ConnectRequest clears it
    // rather than leaving it as it was.
    std::optional<RequestError> error = RequestError{"stale", 1, {}, {}};
    wrapper.ConnectRequest(report(), &error);

    EXPECT_FALSE(error.has_value());
    EXPECT_EQ(delegate.events, QStringList({"response 200", "finished"}));
    EXPECT_EQ(delegate.data, "Report received");
    ASSERT_EQ(service->requests().size(), 1);
    EXPECT_EQ(service->requests()[0]["fields"].toObject()["CONTENT"].toString(), "a=b&c");
}

TEST_F(SynchronousWrapperTest, CallerEventLoopRunsWhileWaiting)
{
    failReports("slow");
    bool timerFired = false;
    // The timer can fire before ConnectRequest returns only if the wait keeps the caller's event
    // loop running.
    QTimer::singleShot(50, [&] { timerFired = true; });
    SynchronousWrapper wrapper;
    std::optional<RequestError> error;
    wrapper.ConnectRequest(report(), &error);

    EXPECT_TRUE(timerFired);
    EXPECT_FALSE(error.has_value());
}

TEST_F(SynchronousWrapperTest, ServerAskingForCredentialsFailsAtOnce)
{
    failReports("unauthorized");
    RecordingWrapperDelegate delegate;
    SynchronousWrapper wrapper(&delegate);
    // These credentials are for a proxy: the server's challenge must fail with zero answers, and
    // no authorization header may reach the server.
    wrapper.SetUserName("proxyuser", "proxypass");
    std::optional<RequestError> error;
    wrapper.ConnectRequest(report(), &error);

    expectAuthError(error, false, 0);
    EXPECT_EQ(delegate.events.last(), "failed Auth error");
    ASSERT_EQ(service->requests().size(), 1);  // the proxy's credentials never go to the server
    EXPECT_FALSE(service->requests()[0].contains("authorization"));
    // The same failure is also kept on the wrapper after ConnectRequest returns.
    ASSERT_TRUE(wrapper.lastError().has_value());
    EXPECT_EQ(wrapper.lastError()->code, 1001);
}

TEST_F(SynchronousWrapperTest, ProxyChallengeIsAnsweredThreeTimesThenFails)
{
    useStandInProxy();
    SynchronousWrapper wrapper;
    wrapper.SetUserName("proxyuser", "proxy pass");
    std::optional<RequestError> error;
    wrapper.ConnectRequest(report(), &error);

    // The first proxied request goes without credentials and each of the kProxyAnswers challenges
    // gets one answer, which makes four proxied requests in all.
    expectAuthError(error, true, SynchronousWrapper::kProxyAnswers);
    const QList<QJsonObject> requests = proxyRequests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_FALSE(requests[0].contains("proxyAuthorization"));
    const QString credentials =
        "Basic " + WebServiceStandIn::maskedSecret(QByteArray("proxyuser:proxy pass").toBase64());
    for (int answer = 1; answer <= 3; ++answer)
        EXPECT_EQ(requests[answer]["proxyAuthorization"].toString(), credentials) << answer;
}

TEST_F(SynchronousWrapperTest, ProxyChallengeWithoutCredentialsFailsAtOnce)
{
    useStandInProxy();
    SynchronousWrapper wrapper;
    std::optional<RequestError> error;
    wrapper.ConnectRequest(report(), &error);

    // With no user name set there is nothing to answer the proxy with, so only the first, bare
    // request is made.
    expectAuthError(error, true, 0);
    EXPECT_EQ(proxyRequests().size(), 1);
}

TEST_F(SynchronousWrapperTest, TransportFailureComesBackAsItIs)
{
    // An HTTP 500 comes back in the network domain with its status in userInfo, not as an
    // authentication error.
    failReports("error500");
    SynchronousWrapper wrapper;
    std::optional<RequestError> error;
    wrapper.ConnectRequest(report(), &error);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->domain, RequestError::kNetworkDomain);
    EXPECT_EQ(error->userInfo.value("httpStatus").toInt(), 500);

    service->stop();
    SynchronousWrapper second;
    second.ConnectRequest(report(), &error);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->domain, RequestError::kNetworkDomain);
    EXPECT_NE(error->code, 1001);
}

TEST_F(SynchronousWrapperTest, AnAuthorityFileAnotherUserCouldChangeIsRefusedWithItsReason)
{
    // A planted authority would vouch for any listener on the service's port, which then hears the login.
    const QString folder = root() + "/support/webservice";
    const QString anchor = folder + "/ca.pem";
    constexpr uid_t kOtherUser = 65534;
    const struct
    {
        const char *name;
        QFile::Permissions fileMode;
        uid_t fileOwner;
        bool folderOpenToAll;
        bool refused;
    } cases[] = {
        {"own, private", QFile::ReadOwner | QFile::WriteOwner, ::geteuid(), false, false},
        {"writable by all", QFile::ReadOwner | QFile::WriteOwner | QFile::WriteOther, ::geteuid(), false, true},
        {"another user's", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther, kOtherUser, false, true},
        {"in a folder all may write", QFile::ReadOwner | QFile::WriteOwner, ::geteuid(), true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the folder from scratch, so a mode or owner from the previous case
        // cannot carry over.
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::copy(WebServiceStandIn::certificateFolder() + "/ca.pem", anchor));
        ASSERT_TRUE(QFile::setPermissions(anchor, c.fileMode));
        // 0777 makes the folder writable by all, which must cause refusal even when the file
        // itself is private.
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folderOpenToAll ? 0777 : 0755), 0);
        // Only root gives a file away; as another user the file is that user's own already.
        if (c.fileOwner != ::geteuid() && ::geteuid() == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(anchor).constData(), c.fileOwner, ::getegid()), 0);
        }
        service->configureClientWithAuthorityFile(anchor);
        const qsizetype heard = service->requests().size();

        SynchronousWrapper wrapper;
        std::optional<RequestError> error;
        wrapper.ConnectRequest(report(), &error);
        EXPECT_EQ(error.has_value(), c.refused);
        if (c.refused && error) {
            // The reason must name the file's path and say that another user could change it.
            EXPECT_TRUE(error->description.contains(anchor) && error->description.contains("another user"))
                << error->description.toStdString();
            EXPECT_EQ(service->requests().size(), heard);
        }
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
}

}  // namespace
