#include "FakeViews.h"
#include "client/shell/login/LoginViewController.h"
#include "client/shell/login/LoginViewControllerDelegateProtocol.h"
#include "common/login/StoredLoginDetails.h"
#include "support/EventLoopWait.h"
#include "support/SandboxFixture.h"

#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace SLD = StoredLoginDetails;

namespace {

// The main controller as a record of the logins it was handed.
struct LoginRecord : LoginViewControllerDelegateProtocol
{
    QList<QVariantMap> finished;
    void launchMonitor() override {}
    void setPvtKeyValidatedcalledOnce(bool) override {}
    void willLoginForFirstTime() override {}
    void loginSuccessfulWithDetails(const QVariantMap &userDetails, const QVariantMap &) override
    {
        finished << userDetails;
    }
    void loginFailed() override {}
    void willNeedToConfigureAccountForUser(const QString &) override {}
    void configureAccountFailed(const QString &, const QString &) override {}
    void quotaCall(const QVariantMap &) override {}
    void rememberMe(bool) override {}
    void displayGuide(bool) override {}
    void setLoginButtonTitle(const QString &) override {}
    void setshouldDisplayQuotaMessageOnce(bool) override {}
    void didDisconnect() override {}
};

// The account service's answer for an ordinary account.
QVariantMap replyFor(const QString &user)
{
    return {
        {"Username", user},      {"acctype", "TARNIX"},   {"mappeduser", user + ".m"}, {"mappedpassword", "pw-" + user},
        {"server1", "10.0.0.1"}, {"server2", "10.0.0.2"}, {"server5", "10.0.0.5"}};
}

// An engine whose encodings wait until the test lets them go.
struct HeldEngine
{
    std::shared_ptr<std::atomic<bool>> released = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);

    LoginViewController::Encoder encoder() const
    {
        return [released = released, runs = runs](const QString &text) {
            // Held on the main thread, it would never be let go: it gives up instead.
            QDeadlineTimer deadline(timeBound(10000));
            while (!*released && !deadline.hasExpired())
                QThread::msleep(1);
            ++*runs;
            if (!*released)
                return QLUtility::Encoding{std::nullopt, "held too long"};
            return QLUtility::Encoding{"encoded " + text, {}};
        };
    }
};

class LoginEncodingTest : public SandboxFixture
{
protected:
    FakeLoginView view;
    LoginRecord record;
    HeldEngine engine;
    LoginViewController login{view, record, {}, engine.encoder()};
};

TEST_F(LoginEncodingTest, TheWindowIsServedWhileTheEngineEncodesAndTheLoginEndsAfterIt)
{
    login.loginValidationSuccessful(replyFor("ann"));
    bool served = false;
    QTimer::singleShot(0, [&served] { served = true; });
    ASSERT_TRUE(waitUntil([&served] { return served; }));
    EXPECT_TRUE(record.finished.isEmpty());

    *engine.released = true;
    ASSERT_TRUE(waitUntil([this] { return !record.finished.isEmpty(); }));
    EXPECT_EQ(record.finished.first().value(SLD::kEncodedPassword).toString(), "encoded pw-ann");
    EXPECT_EQ(record.finished.first().value(SLD::kEncodedKey).toString(), "encoded " + SLD::kDefaultKeyPlaceholder);
    EXPECT_EQ(*engine.runs, 2);
}

// An answer of the engine for a login the user left never ends a login: the newer one ends once, with its own
// details, and a disconnect ends none.
TEST_F(LoginEncodingTest, AnEncodingForALoginTheUserLeftIsDropped)
{
    login.loginValidationSuccessful(replyFor("ann"));
    login.loginValidationSuccessful(replyFor("bob"));
    *engine.released = true;
    ASSERT_TRUE(waitUntil([this] { return !record.finished.isEmpty(); }));
    ASSERT_TRUE(queuedCallsDelivered());
    ASSERT_EQ(record.finished.size(), 1);
    EXPECT_EQ(record.finished.first().value(SLD::kTarnixUsername).toString(), "bob");
    EXPECT_EQ(record.finished.first().value(SLD::kEncodedPassword).toString(), "encoded pw-bob");

    *engine.released = false;
    login.loginValidationSuccessful(replyFor("cid"));
    login.DisconnectAccount();
    const int runsBefore = *engine.runs;
    *engine.released = true;
    ASSERT_TRUE(waitUntil([&] { return *engine.runs == runsBefore + 1; }));
    ASSERT_TRUE(queuedCallsDelivered());
    EXPECT_EQ(record.finished.size(), 1);
    EXPECT_EQ(*engine.runs, runsBefore + 1);  // the key of the login left is never encoded
}

}  // namespace
