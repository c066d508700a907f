#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

class User;

// The account the engine is given, built from the login details kept on disk
// (`StoredLoginDetails`): by the client at a login, by the backup daemon for a
// program that runs beside the client.
namespace StoredAccount {

// What the engine needs of the account, from its login details, as a login sets it: the
// port argument, servers, encoded password and key; for a storage-server account its user
// name, unscrambled password and private key (the placeholder without one); otherwise the
// second brand's user name and unscrambled password, the default key's placeholder, and the
// login's user name and password as the logged ones.
void fillAccount(User &account, const QVariantMap &details, bool storageServer);
// The account of this user as its stored login plist and storage-server marker give it, for a
// program that runs beside the client (the backup daemon); none without a stored login.
std::optional<User> storedAccount(const QString &userName);

}  // namespace StoredAccount
