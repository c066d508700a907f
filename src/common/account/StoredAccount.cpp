/*
 * Builds the User that the engine is given from a user's stored login-details map. storedAccount
 * reads that map from the user's login-details file, refuses a user without a stored login, and
 * lets the presence of the storage-server marker file choose the kind of account. fillAccount sets
 * the fields both kinds share, then branches: a storage-server account gets its own name, password
 * and key, while any other account gets the default key's placeholder and keeps the login's name
 * and password as the logged ones.
 */
#include "common/account/StoredAccount.h"

#include "common/account/User.h"
#include "common/categories/QuellonExtension.h"
#include "common/login/StoredLoginDetails.h"
#include "common/login/UserFiles.h"
#include "common/texts/FileKeys.h"
#include "common/utility/QLUtility.h"
#include "platform/PropertyList.h"

#include <QFileInfo>

namespace StoredAccount {

using namespace StoredLoginDetails;

void fillAccount(User &account, const QVariantMap &details, bool storageServer)
{
    // A key missing from the map reads as an empty string, so an absent entry sets an empty field
    // rather than failing.
    const auto value = [&details](const QString &key) { return details.value(key).toString(); };
    const QString tarnixUser = value(kTarnixUsername);
    account.setPort(QLUtility::portParam());
    account.setRuvoServerIP(value(kServerName));
    account.setServer1Name(value(tarnixUser));
    account.setRuvoUser(storageServer);
    account.setMEncodedPassword(value(kEncodedPassword));
    account.setMEncodedKey(value(kEncodedKey));
    // For a storage-server account the login name is the engine's user name, and it has a key of
    // its own unless its encryption type says otherwise.
    if (storageServer) {
        account.setUserName(tarnixUser);
        account.setPassword(quellonExtension::decryptedString(value(kTarnixPassword)));
        // Without a stored private key the placeholder is used instead of unscrambling an empty
        // value.
        account.setPrivateKey(details.contains(kPrivateKey) ? quellonExtension::decryptedString(value(kPrivateKey))
                                                            : kDefaultKeyPlaceholder);
        account.setWebServerIP(value(kWebServerName));
        // Set up with the default key (or Default on the set-up page): no key of its own.
        if (StoredLoginDetails::encryptionType(tarnixUser) == kDefaultEncryption)
            account.setISDefaultKey(true);
    } else {
        // Here the other name becomes UserName and the login name goes to LoggedUserName, so
        // filesUserName() still gives the login name for the account's files.
        account.setUserName(value(kQuellonUserName));
        account.setPassword(quellonExtension::decryptedString(value(kPassword)));
        account.setLoggedUserName(tarnixUser);
        account.setLoggedPassword(quellonExtension::decryptedString(value(kTarnixPassword)));
        account.setWebServerIP(value(kQuotaServerName));
        // Such an account has the default key: the engine is given its placeholder.
        account.setISDefaultKey(true);
        account.setPrivateKey(kDefaultKeyPlaceholder);
    }
}

std::optional<User> storedAccount(const QString &userName)
{
    // An empty name gives none before any file is looked at.
    if (userName.isEmpty())
        return std::nullopt;
    const QVariantMap details =
        PropertyList::readDictionary(UserFiles::path(FileKeys::kLoginDetailsFilePath, userName));
    // Details whose user name, as userNameOf finds it, is empty count as no stored login.
    if (userNameOf(details).isEmpty())
        return std::nullopt;
    User account;
    // The kind of account comes only from whether the marker file exists, not from anything in the
    // details map.
    fillAccount(account, details, QFileInfo::exists(UserFiles::path(FileKeys::kRuvoUserDetails, userName)));
    return account;
}

}  // namespace StoredAccount
