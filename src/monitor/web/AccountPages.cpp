/*
 * Opens account web pages, either through the token service with a user's stored credentials or,
 * when token pages are not allowed, directly at the public address through the injected URL
 * opener. Both open overloads only choose whose login details to use and then go through request.
 */
#include "monitor/web/AccountPages.h"

#include "common/account/DisconnectMarker.h"
#include "common/login/StoredLoginDetails.h"
#include "common/login/UserFiles.h"
#include "common/texts/Brand.h"
#include "common/texts/FileKeys.h"
#include "common/webservice/ScriptController.h"
#include "platform/PropertyList.h"

// mOpenURL is declared before mToken, so it is initialized first and copies openURL before mToken
// takes it by move.
AccountPages::AccountPages(std::function<void(const QUrl &)> openURL)
    : mOpenURL(openURL)
    , mToken(std::move(openURL))
{}

// Home is handled after the switch, so a value without a case also maps to "home".
QString AccountPages::opType(Page page)
{
    switch (page) {
    case Page::Referral:
        return QStringLiteral("referral");
    case Page::Upgrade:
        return QStringLiteral("upgrade");
    case Page::ChangePassword:
        return Brand::isTarnix() ? QStringLiteral("pwd_chng") : QStringLiteral("pwd_change");
    case Page::Home:
        break;
    }
    return QStringLiteral("home");
}

// Referral and Upgrade open /index.html on the account site; ChangePassword and Home open its
// root.
QUrl AccountPages::fallbackPage(Page page)
{
    const bool accountPage = page == Page::Referral || page == Page::Upgrade;
    return ScriptController::serviceURL(ScriptController::kTarnixAccountWebSiteKey,
                                        accountPage ? QStringLiteral("/index.html") : QStringLiteral("/"));
}

// A nonzero remember flag is enough; otherwise a known user name without a disconnect marker is
// needed, and no stored details at all gives false.
bool AccountPages::shouldShowWebFiles()
{
    const QVariantMap details = StoredLoginDetails::lastUserDetails().value_or(QVariantMap());
    if (details.value(StoredLoginDetails::kRememberDetails).toInt() != 0)
        return true;
    const QString userName = StoredLoginDetails::userNameOf(details);
    return !userName.isEmpty() && !DisconnectMarker::isThere(userName);
}

void AccountPages::open(Page page) { request(page, StoredLoginDetails::lastUserDetails().value_or(QVariantMap())); }

// An empty name falls back to the last user's details; otherwise that user's own login file is
// read.
void AccountPages::open(Page page, const QString &userName)
{
    if (userName.isEmpty()) {
        open(page);
        return;
    }
    request(page, PropertyList::readDictionary(UserFiles::path(FileKeys::kLoginDetailsFilePath, userName)));
}

// The check looks at the last user's stored details, not the given ones, even when opening for a
// named user.
void AccountPages::request(Page page, const QVariantMap &loginDetails)
{
    if (!shouldShowWebFiles()) {
        mOpenURL(fallbackPage(page));
        return;
    }
    mToken.request(StoredLoginDetails::userNameOf(loginDetails), StoredLoginDetails::passwordOf(loginDetails),
                   opType(page));
}
