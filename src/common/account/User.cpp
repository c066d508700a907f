/*
 * Copies the engine's fields from one account record into another. The port argument is taken from
 * the caller rather than from the source record. Each sync field is copied only when the source
 * has a value, so an empty one never clears a value this record already holds.
 */
#include "common/account/User.h"

void User::copyEngineFieldsFrom(const User &account, const QString &portArgument)
{
    setUserName(account.UserName());
    setLoggedUserName(account.LoggedUserName());
    setPassword(account.Password());
    setPrivateKey(account.PrivateKey());
    // The source's own Port is ignored; the caller supplies the port argument.
    setPort(portArgument);
    setRuvoServerIP(account.RuvoServerIP());
    setMEncodedKey(account.mEncodedKey());
    setMEncodedPassword(account.mEncodedPassword());
    setRuvoUser(account.isRuvoUser());
    // The version list decides from its own copy whether to pass the private key.
    setISDefaultKey(account.isDefaultKey());

    // For example, a source with an empty sync user name leaves this record's "x" unchanged, while
    // a source with "y" replaces it with "y".
    const auto copyWhenSet = [](const QString &value, auto setter) {
        if (!value.isEmpty())
            setter(value);
    };
    copyWhenSet(account.mSyncUserName(), [this](const QString &v) { setMSyncUserName(v); });
    copyWhenSet(account.mSyncPassword(), [this](const QString &v) { setMSyncPassword(v); });
    copyWhenSet(account.mSyncEncodedPwd(), [this](const QString &v) { setMSyncEncodedPwd(v); });
    copyWhenSet(account.mSyncRuvoServerIP(), [this](const QString &v) { setMSyncRuvoServerIP(v); });
    copyWhenSet(account.mSyncWebServerIP(), [this](const QString &v) { setMSyncWebServerIP(v); });
}
