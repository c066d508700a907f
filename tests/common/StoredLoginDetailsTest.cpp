/*
 * Checks that StoredAccount::fillAccount turns a stored login map, whose passwords and key are
 * scrambled with quellonExtension::encryptedString, into a User holding plain-text secrets.
 * storedLogin builds the same map for every case and adds a private key only when asked. The table
 * then varies the storage-server flag and whether a key is present. Storage-server accounts take
 * the Tarnix name and password and keep a stored key. Ordinary accounts take the mapped name and
 * password, keep the Tarnix pair as logged-in credentials and always get the default key
 * placeholder.
 */
#include "common/login/StoredLoginDetails.h"
#include "common/account/StoredAccount.h"
#include "common/account/User.h"
#include "common/categories/QuellonExtension.h"

#include <gtest/gtest.h>

namespace SLD = StoredLoginDetails;

namespace {

// A login as the client stores it: every password and key scrambled.
QVariantMap storedLogin(bool withKey)
{
    // The three server fields hold different addresses, so each expectation shows which stored
    // field fillAccount read; only kServerName is expected in RuvoServerIP in every case.
    QVariantMap login{{SLD::kTarnixUsername, "ann"},
                      {SLD::kQuellonUserName, "a"},
                      {SLD::kPassword, quellonExtension::encryptedString("mapped password")},
                      {SLD::kTarnixPassword, quellonExtension::encryptedString("ann password")},
                      {SLD::kServerName, "10.0.0.2"},
                      {SLD::kQuotaServerName, "10.0.0.5"},
                      {SLD::kWebServerName, "10.0.0.8"}};
    if (withKey)
        login.insert(SLD::kPrivateKey, quellonExtension::encryptedString("ann key"));
    return login;
}

}  // namespace

// The engine is given each password and key in plain text, whatever the kind of account.
TEST(StoredLoginDetailsTest, FillAccountUnscramblesThePasswordAndGivesEachKindItsKey)
{
    const struct
    {
        const char *kind;
        bool storageServer;
        bool withKey;
        QString userName, password, privateKey;
        // Expected true only for ordinary accounts: a storage-server account falling back to the
        // placeholder key is still not marked as using the default key.
        bool defaultKey;
        QString loggedUserName, loggedPassword, webServer;
    } cases[] = {
        {"storage server, own key", true, true, "ann", "ann password", "ann key", false, "", "", "10.0.0.8"},
        {"storage server, default key", true, false, "ann", "ann password", SLD::kDefaultKeyPlaceholder, false, "", "",
         "10.0.0.8"},
        {"ordinary", false, false, "a", "mapped password", SLD::kDefaultKeyPlaceholder, true, "ann", "ann password",
         "10.0.0.5"},
        {"ordinary, a key stored anyway", false, true, "a", "mapped password", SLD::kDefaultKeyPlaceholder, true, "ann",
         "ann password", "10.0.0.5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        User account;
        // A fresh map is built per case because withKey changes its contents, and a fresh User
        // keeps one case's fields from leaking into the next.
        StoredAccount::fillAccount(account, storedLogin(c.withKey), c.storageServer);
        EXPECT_EQ(account.isRuvoUser(), c.storageServer);
        EXPECT_EQ(account.UserName(), c.userName);
        EXPECT_EQ(account.Password(), c.password);
        EXPECT_EQ(account.PrivateKey(), c.privateKey);
        EXPECT_EQ(account.isDefaultKey(), c.defaultKey);
        EXPECT_EQ(account.LoggedUserName(), c.loggedUserName);
        EXPECT_EQ(account.LoggedPassword(), c.loggedPassword);
        EXPECT_EQ(account.RuvoServerIP(), "10.0.0.2");
        EXPECT_EQ(account.WebServerIP(), c.webServer);
    }
}
