#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The login details kept on disk: the last-user and per-user login plists and
// their companion files (key file, key plist, encryption-type plist, server
// file). Files that hold scrambled passwords or keys are private to the user
// (0600). Stored values are never shown or logged.
//
// The last-user plist ("LastUserLoginDetailsFilePath") is opened here only. Writer:
// the client's login (and the screenshot tools' demo login). Readers: the client's
// login window, the monitor and the error report, through lastUserDetails(); the
// name that names the user's files is lastUserName() for every one of them.
// Lock: LockedPlistFile's, for the two login plists and the key list (with the key file
// beside it): the login replaces a plist whole, the Remember switch and a key set aside
// (by the client or the backup daemon) change it, each a read-modify-write under the file's
// lock, so that neither writes a stale copy over the other's fields. Damage rule: a damaged
// file reads as empty, traced; the login sets a damaged plist aside and writes it anew, a
// change of some fields is refused.
namespace StoredLoginDetails {

// Keys of the login plists (the user-details dictionary the login builds).
inline const QString kUsername = QStringLiteral("Username");
inline const QString kTarnixUsername = QStringLiteral("TarnixUsername");
inline const QString kQuellonUserName = QStringLiteral("QuellonUserName");
inline const QString kPassword = QStringLiteral("Password");              // scrambled
inline const QString kTarnixPassword = QStringLiteral("TarnixPassword");  // scrambled
inline const QString kEncodedPassword = QStringLiteral("EncodedPassword");
inline const QString kEncodedKey = QStringLiteral("EncodedKey");
inline const QString kPrivateKey = QStringLiteral("pvtkey");  // scrambled
inline const QString kServerName = QStringLiteral("serverName");
inline const QString kWebServerName = QStringLiteral("webServerName");
inline const QString kQuotaServerName = QStringLiteral("quotaServername");
inline const QString kUserAtServer = QStringLiteral("UserAtServer");
inline const QString kSSL = QStringLiteral("SSL");
inline const QString kRememberDetails = QStringLiteral("RememberDetails");
inline const QString kTarnixQuota = QStringLiteral("TarnixQuota");
inline const QString kJspServer = QStringLiteral("jspsrvr");
inline const QString kEmailID = QStringLiteral("EmailID");
inline const QString kIsEmailID = QStringLiteral("isEmailID");

// The key of every default-key account, the one text every field, engine run and session
// gives for it: what a login encodes for a default-key or ordinary account, what the set-up
// page's Default stores, and the engine's private key of an account whose login holds no key.
inline const QString kDefaultKeyPlaceholder = QStringLiteral("defkey");

// Values of the encryption-type plist.
inline const QString kDefaultEncryption = QStringLiteral("DEFAULT");
inline const QString kPrivateEncryption = QStringLiteral("PRIVATE");

// A key read with its fallback: "TarnixUsername" then "Username"; the password
// ("TarnixPassword" then "Password") unscrambled.
QString userNameOf(const QVariantMap &details);
QString passwordOf(const QVariantMap &details);

// The last-user login plist; none when it does not exist. A corrupt file reads as empty.
std::optional<QVariantMap> lastUserDetails();
// The name of the last login's files (userNameOf its details); empty when nobody logged in.
QString lastUserName();
// Replaces the last-user login plist with the details, private to the user.
bool writeLastUserDetails(const QVariantMap &details);
// Whether the per-user login plist of this user exists and names a user; sets the
// user as the current one of the application files.
bool isUserExists(const QString &userName);

// Replaces both login plists (last user first) with the details, private to the user.
bool writeLoginDetails(const QVariantMap &details);
// Sets "RememberDetails" in the last-user plist, only when it exists and holds entries.
void setRememberDetails(bool remember);
// Writes the key file (a fresh private file, replacing one that could not be read) and the
// user's entry of the key plist from "pvtkey"; nothing without one.
void setEncryptionDetails(const QVariantMap &details);
// The current user's scrambled private key: the key file, restored first from the key
// plist when the file is missing; none when neither holds a key. A key file that is there
// but cannot be read is none too, with the reason for the private-key page in *unreadable.
std::optional<QString> storedPrivateKey(const QString &userName, QString *unreadable = nullptr);
// The engine refused the current user's private key as not the account's: the key file,
// the user's entry of the key plist and the key entries of both login plists are set
// aside, so that the next login asks for the key again. The refused key is kept in
// the key file's name followed by ".refused" (private to the user), never lost, and
// the reason beside it, for the private-key page of the next login.
void setAsideStoredKey(const QString &userName, const QString &reason);
// Why the current user's key was last set aside; empty when none was.
QString refusalReason();
// A key the account confirmed replaces the one set aside: its ".refused" files go.
void forgetRefusedKey();
// The user's "DEFAULT" or "PRIVATE" of the encryption-type plist (whoever the current
// user is); none when the plist holds no entry for the user or cannot be read.
std::optional<QString> encryptionType(const QString &userName);
// user -> "DEFAULT" or "PRIVATE" in the encryption-type plist.
void writeEncType(const QString &type, const QString &userName);
// The account's "jspsrvr" value in the user's server file.
void writeJspServer(const QString &value);

}  // namespace StoredLoginDetails
