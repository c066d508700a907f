/*
 * Drives the login window: it fills the form, passes the name and password to a LoginValidator it
 * owns, and turns the validator's answers into pages and messages on the LoginView and calls on
 * its delegate. A successful validation builds fresh account and user details from the reply, then
 * encodes the password and a key one after the other through encodeThen before the details go to
 * the delegate. A storage-server account may first need encryption set-up or its private key, each
 * on its own page. mUserDetails and mAccountDetails are shared by these steps, and mEncoding and
 * mKeyCheck are cancelled whenever a login or disconnect starts.
 */
#include "client/shell/login/LoginViewController.h"

#include "client/shell/login/AccountHosts.h"
#include "client/shell/login/KeyRules.h"
#include "client/shell/login/LoginView.h"
#include "client/shell/login/LoginViewControllerDelegateProtocol.h"
#include "common/categories/QuellonExtension.h"
#include "common/login/StoredLoginDetails.h"
#include "common/texts/Brand.h"
#include "common/utility/QLUtility.h"

namespace SLD = StoredLoginDetails;

namespace {

const QString kStorageServerAccount = QStringLiteral("QLSYNC");
const QString kOlderAccount = QStringLiteral("TARNIX");
const QString kNotSet = QStringLiteral("NOT SET");

QString replyValue(const QVariantMap &reply, const char *key) { return reply.value(QLatin1String(key)).toString(); }

QString scrambled(const QString &text) { return quellonExtension::encryptedString(text); }

// Escapes for HTML and turns newlines into line breaks so messages keep their layout in a
// rich-text label.
QString html(const QString &text) { return text.toHtmlEscaped().replace('\n', QStringLiteral("<br/>")); }

// Builds an anchor whose fully encoded address is escaped for the attribute and whose text is
// escaped like any message.
QString link(const QUrl &url, const QString &text)
{
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), html(text));
}

}  // namespace

LoginViewController::LoginViewController(LoginView &view, LoginViewControllerDelegateProtocol &delegate,
                                         LoginTimings timings, Encoder encoder)
    : mView(view)
    , mDelegate(delegate)
    , mTimings(timings)
    , mEncoder(std::move(encoder))
    , mValidator(timings.validator)
    , mAccountSettingsToken([&view](const QUrl &url) { view.openURL(url); }, timings.tokenRequest)
    , mKeyCheck(ScriptControllerTimings{timings.keyCheck})
{
    // Without an encoder given, QLUtility::encoding runs with the configured encoding time.
    if (!mEncoder) {
        const auto encodingTime = mTimings.encoding;
        mEncoder = [encodingTime](const QString &text) { return QLUtility::encoding(text, encodingTime); };
    }
    mValidator.setDelegate(this);
}

LoginViewController::~LoginViewController() = default;

// --- Automatic login and the form ---

void LoginViewController::autoLogin()
{
    // Only a remembered stored login starts by itself: the form is filled and the login runs at
    // once, with the button naming the user. Otherwise the form is cleared and shown, and no
    // stored details at all mark a first-time login.
    const auto stored = SLD::lastUserDetails();
    if (stored && stored->value(SLD::kRememberDetails).toInt() != 0) {
        isAutoLoginValue = true;
        const QString userName = SLD::userNameOf(*stored);
        const QString password = SLD::passwordOf(*stored);
        mView.setUserNameAndPassword(userName, password);
        mView.setRememberMe(true);
        mDelegate.setLoginButtonTitle(QStringLiteral("Connecting %1").arg(userName));
        performLogin(userName, password);
        return;
    }
    isAutoLoginValue = false;
    mDelegate.setLoginButtonTitle(kLoginButtonTitle);
    if (!stored) {
        isFirstTimeLoginValue = true;
        mDelegate.willLoginForFirstTime();
    }
    mView.setUserNameAndPassword(QString(), QString());
    mView.displayFloatingWindow();
    mDelegate.displayGuide(true);
}

void LoginViewController::performLogin() { performLogin(mView.userName(), mView.password()); }

void LoginViewController::performLogin(const QString &userName, const QString &password)
{
    // A key check or encoding left from an earlier attempt is cancelled so its answer cannot act
    // on this login.
    mKeyCheck.cancel();
    mEncoding.cancel();
    mDelegate.launchMonitor();
    mDelegate.setPvtKeyValidatedcalledOnce(false);
    mView.setErrorText(QString());
    mView.setPreferencesLinkVisible(false);
    // A name picked from the e-mail choices takes the place of the typed one.
    const QString chosen = mView.chosenEmailAccount();
    mValidator.validateLogin(chosen.isEmpty() ? userName : chosen, password);
}

void LoginViewController::onEmailBoxClick(const QString &userName)
{
    // Picking one of the accounts found for an address puts it in the name field and validates it
    // with the typed password.
    mEncoding.cancel();
    mView.setUserNameAndPassword(userName, mView.password());
    mValidator.validateLogin(userName, mView.password());
}

void LoginViewController::rememberMe() { mDelegate.rememberMe(mView.rememberMe()); }

// --- Validator answers ---

void LoginViewController::userValidationDidStart() { mView.setLoginSpinning(true); }

void LoginViewController::loginFoundAssociatedAccounts(const QStringList &userNames, const QString &email)
{
    mView.setLoginSpinning(false);
    // One account, or any automatic login, goes straight on; several accounts on a typed login
    // show the choices and hide the name field.
    if (userNames.size() == 1 || isAutoLoginValue) {
        // With several accounts an automatic login tries the address itself rather than asking.
        mView.setUserNameAndPassword(userNames.size() == 1 ? userNames.first() : email, mView.password());
        mView.setUserFieldVisible(true);
        performLogin();
        return;
    }
    mView.setUserFieldVisible(false);
    mView.showEmailChoices(userNames);
    mView.setErrorText(html(kMultipleAccountsMessage));
    mView.displayFloatingWindow();
}

void LoginViewController::loginValidationSuccessful(const QVariantMap &reply)
{
    const QString userName = replyValue(reply, "Username");
    // A user with no stored details counts as logging in for the first time.
    isFirstTimeLoginValue = !SLD::isUserExists(userName);
    if (isFirstTimeLoginValue)
        mDelegate.willLoginForFirstTime();
    // Every login starts from fresh details: nothing of an earlier login survives in them.
    mAccountDetails = accountDetailsFromReply(reply);
    mUserDetails = userDetailsFromReply(reply, mView.ssl(), mView.rememberMe());
    // Every engine run is given an encoded password and key: a storage-server account's typed
    // password and its own key; an ordinary account's mapped password and the default key.
    const bool storageServer = replyValue(reply, "acctype") == kStorageServerAccount;
    const auto showError = [this](const QString &error) { failLogin(error); };
    // The password is encoded first, and only on success does the next step run: an ordinary
    // account encodes the default key placeholder and finishes, a storage-server account stops the
    // spinner and goes on to prepareEncryption.
    encodeThen(SLD::kEncodedPassword, replyValue(reply, storageServer ? "Password" : "mappedpassword"), showError,
               [this, reply, storageServer, showError] {
                   if (!storageServer) {
                       encodeThen(SLD::kEncodedKey, SLD::kDefaultKeyPlaceholder, showError, [this] { finishLogin(); });
                       return;
                   }
                   mView.setLoginSpinning(false);
                   prepareEncryption(reply);
               });
}

// An account whose configuration status is NOT SET gets the set-up page and waits for
// configureAccount. Otherwise the encryption type decides the key: default encodes the
// placeholder, private needs a stored key, and any other type finishes without encoding a key.
void LoginViewController::prepareEncryption(const QVariantMap &reply)
{
    const QString userName = replyValue(reply, "Username");
    if (replyValue(reply, "cnfgstat") == kNotSet) {
        mView.showPage(LoginView::Page::EncryptionSetup);
        mDelegate.willNeedToConfigureAccountForUser(userName);
        mView.displayFloatingWindow();
        return;
    }
    const QString encryption = replyValue(reply, "enctype");
    const QString jspServer = replyValue(reply, "jspsrvr");
    const auto finish = [this, encryption, userName, jspServer] {
        // Any type but private is written as default.
        SLD::writeEncType(encryption == SLD::kPrivateEncryption ? SLD::kPrivateEncryption : SLD::kDefaultEncryption,
                          userName);
        SLD::writeJspServer(jspServer);
        finishLogin();
    };
    const auto showError = [this](const QString &error) { failLogin(error); };
    if (encryption == SLD::kDefaultEncryption) {
        encodeThen(SLD::kEncodedKey, SLD::kDefaultKeyPlaceholder, showError, finish);
    } else if (encryption == SLD::kPrivateEncryption) {
        QString unreadable;
        const auto key = SLD::storedPrivateKey(userName, &unreadable);
        if (!key) {
            // The page says why the key is asked for again: a refusal, or a stored key that cannot be read.
            mView.setAcceptanceError(unreadable.isEmpty() ? SLD::refusalReason() : unreadable);
            setEncryptionAcceptanceView();
            return;
        }
        // The stored key is decrypted only to be encoded; the user details keep it in its stored,
        // encrypted form.
        encodeThen(SLD::kEncodedKey, quellonExtension::decryptedString(*key), showError, [this, key, finish] {
            mUserDetails.insert(SLD::kPrivateKey, *key);
            finish();
        });
    } else {
        finish();
    }
}

// Starts the encoder through mEncoding; on a result, the encoded text is stored under the given
// key and next runs, while a failed encoding calls showError with its error and ends the chain.
void LoginViewController::encodeThen(const QString &key, const QString &text,
                                     std::function<void(const QString &)> showError, std::function<void()> next)
{
    mEncoding.start<QLUtility::Encoding>(
        [encoder = mEncoder, text] { return encoder(text); },
        [this, key, showError = std::move(showError), next = std::move(next)](const QLUtility::Encoding &encoded) {
            if (!encoded.text) {
                // A blank in place of the encoding would make every later engine run fail.
                showError(kEncodingFailedMessage.arg(encoded.error));
                return;
            }
            mUserDetails.insert(key, *encoded.text);
            next();
        });
}

// Clears any error and hands both detail maps to the delegate; the direct login and the encryption
// set-up both end here.
void LoginViewController::finishLogin()
{
    mView.setErrorText(QString());
    mDelegate.loginSuccessfulWithDetails(mUserDetails, mAccountDetails);
}

void LoginViewController::loginValidationFailedWithError(const QString &message) { failLogin(message); }

// Resets the mapping so an address is looked up again, drops the automatic login, returns to the
// form and shows the message; the preferences link appears only when the message mentions
// preferences in any letter case.
void LoginViewController::failLogin(const QString &message)
{
    mValidator.setIsMapped(false);
    isAutoLoginValue = false;
    mView.setLoginSpinning(false);
    mView.showPage(LoginView::Page::LoginForm);
    // With the name field hidden for the e-mail choices, the chosen account names the user in the
    // reactivation link.
    const QString userName = mView.userName().isEmpty() ? mView.chosenEmailAccount() : mView.userName();
    mView.setErrorText(failureText(message, userName));
    mView.setPreferencesLinkVisible(message.contains(QLatin1String("preferences"), Qt::CaseInsensitive));
    mDelegate.loginFailed();
    mView.displayFloatingWindow();
}

// Turns a validator message into HTML for the form, adding a link to known ones: the empty-name
// message links the brand site's host, the old-account marker links a download on the first brand
// and gives a plain note on the other, and canceled or expired messages link a reactivation
// request for the user. Any other message is only escaped.
QString LoginViewController::failureText(const QString &message, const QString &userName)
{
    // Matched against the validator's text, which names the first brand's site; the running
    // brand's text and site are shown instead.
    if (message == LoginValidator::emptyUserNameMessage()) {
        const QUrl site = AccountHosts::brandWebSite();
        return html(Brand::pick(
                   QStringLiteral("Enter your Tarnix username/email address. If you do not have an account, visit "),
                   QStringLiteral(
                       "Enter your Quellon username/email address. If you do not have an account, visit "))) +
               link(site, site.host()) + html(QStringLiteral(" to subscribe."));
    }
    if (message == LoginValidator::kOldAccountMarker) {
        if (!Brand::isTarnix())
            return html(QStringLiteral("This application supports only accounts created after 08-10-2011."));
        return html(QStringLiteral("This account has been created prior to 11-23-2011. ")) +
               link(AccountHosts::page(AccountHosts::brandWebSite(),
                                       QStringLiteral("/portable/downloads/TarnixPortableforMac.zip")),
                    QStringLiteral("Click here")) +
               html(QStringLiteral(" to download the compatible version of the application"));
    }
    if (message.contains(QLatin1String("Reason: Account has been canceled")) ||
        message.contains(QLatin1String("Reason: Account has expired"))) {
        // The user name is percent-escaped before it goes into the query.
        const QString query = QStringLiteral("user=") +
                              quellonExtension::stringByAddingRFC3875PercentEscapesUsingEncodingForKey(userName);
        return html(message) + link(AccountHosts::page(AccountHosts::tarnixWebSite(),
                                                       QStringLiteral("/tarnix/static/reactivationRequest"), query),
                                    QStringLiteral("Contact support to re-activate your account."));
    }
    return html(message);
}

// --- Details built from the reply ---

QVariantMap LoginViewController::accountDetailsFromReply(const QVariantMap &reply)
{
    const bool storageServer = replyValue(reply, "acctype") == kStorageServerAccount;
    QVariantMap details{{kIsRuvo, storageServer}, {kAccountStatus, replyValue(reply, "accstat")}};
    if (storageServer)
        details.insert(kEncType, replyValue(reply, "enctype"));
    if (Brand::isTarnix())
        details.insert(kAccountPlan, replyValue(reply, "plan"));
    return details;
}

QVariantMap LoginViewController::userDetailsFromReply(const QVariantMap &reply, bool ssl, bool remember)
{
    QVariantMap details;
    // Entries from an address to a host name; a key that is present in the reply only.
    const auto addHostEntry = [&details](const QString &key, const QString &value) {
        if (!key.isEmpty() && !value.isEmpty())
            details.insert(key, value);
    };
    // A storage-server account uses its own servers and its typed name; an ordinary account uses
    // the mapped name and the numbered servers, and has no web-server entry.
    const bool storageServer = replyValue(reply, "acctype") == kStorageServerAccount;
    const QString userName = replyValue(reply, "Username");
    const QString password = replyValue(reply, "Password");
    if (storageServer) {
        addHostEntry(userName, replyValue(reply, "ruvosrvrip"));
        addHostEntry(replyValue(reply, "ruvowebsrvrip"), replyValue(reply, "ruvowebsrvr"));
        addHostEntry(replyValue(reply, "ruvosrvrip"), replyValue(reply, "ruvosrvr"));
        details.insert(SLD::kUsername, userName);
        details.insert(SLD::kQuellonUserName, userName);
        details.insert(SLD::kJspServer, replyValue(reply, "jspsrvr"));
        // Passwords are kept in the details only through encryptedString.
        details.insert(SLD::kPassword, scrambled(password));
        details.insert(SLD::kServerName, replyValue(reply, "ruvosrvrip"));
        details.insert(SLD::kWebServerName, replyValue(reply, "ruvowebsrvrip"));
        details.insert(SLD::kQuotaServerName, replyValue(reply, "ruvowebsrvrip"));
    } else {
        const QString mappedUser = replyValue(reply, "mappeduser");
        addHostEntry(mappedUser, replyValue(reply, "server1"));
        addHostEntry(replyValue(reply, "server1"), replyValue(reply, "server2"));
        addHostEntry(replyValue(reply, "server2"), replyValue(reply, "server5"));
        details.insert(SLD::kUsername, mappedUser);
        details.insert(SLD::kQuellonUserName, mappedUser);
        details.insert(SLD::kPassword, scrambled(replyValue(reply, "mappedpassword")));
        details.insert(SLD::kServerName, replyValue(reply, "server2"));
        details.insert(SLD::kQuotaServerName, replyValue(reply, "server5"));
    }
    details.insert(SLD::kTarnixUsername, userName);
    details.insert(SLD::kTarnixPassword, scrambled(password));
    if (reply.contains(QStringLiteral("EmailId")))
        details.insert(SLD::kEmailID, replyValue(reply, "EmailId"));
    // YES or NO by whether the reply holds an EmailId entry at all.
    details.insert(SLD::kIsEmailID,
                   reply.contains(QStringLiteral("EmailId")) ? QStringLiteral("YES") : QStringLiteral("NO"));
    details.insert(SLD::kSSL, ssl ? 1 : 0);
    details.insert(SLD::kRememberDetails, remember ? 1 : 0);
    details.insert(SLD::kTarnixQuota, replyValue(reply, "quota"));
    details.insert(SLD::kUserAtServer, currentQuellonUserAtServer(details, storageServer));
    return details;
}

// With SSL on, an ordinary account goes through localhost; otherwise the stored server is used, so
// user u on server s gives "u@s::quellon".
QString LoginViewController::currentQuellonUserAtServer(const QVariantMap &userDetails, bool storageServerAccount)
{
    const QString user = userDetails.value(SLD::kQuellonUserName).toString();
    if (userDetails.value(SLD::kSSL).toInt() != 0 && !storageServerAccount)
        return QStringLiteral("%1@localhost::quellon").arg(user);
    return QStringLiteral("%1@%2::quellon").arg(user, userDetails.value(SLD::kServerName).toString());
}

// --- Encryption set-up and private-key pages ---

void LoginViewController::configureAccount()
{
    const bool privateKey = mView.setupKeyType() == LoginView::KeyType::Private;
    const QString key = mView.setupKey();
    mView.setSetupError(QString());
    if (privateKey) {
        const QString error = KeyRules::setupKeyError(key, mView.setupKeyConfirmation());
        if (!error.isEmpty()) {
            mView.setSetupError(error);
            return;
        }
    }
    // A key typed before switching to "Default" is not the account's key.
    const QString storedKey = privateKey ? key : SLD::kDefaultKeyPlaceholder;
    mView.setSetupSpinning(true);
    const auto showError = [this](const QString &error) {
        mView.setSetupSpinning(false);
        mView.setSetupError(error);
    };
    encodeThen(SLD::kEncodedKey, storedKey, showError, [this, privateKey, key, storedKey] {
        mUserDetails.insert(SLD::kPrivateKey, scrambled(storedKey));
        mAccountDetails.insert(kEncType, privateKey ? SLD::kPrivateEncryption : SLD::kDefaultEncryption);
        // The web server's address stored under kWebServerName is itself the key of its host-name
        // entry: address a with entry a to host h gives h, and with no such entry the server is
        // empty.
        const QString webServer = mUserDetails.value(mUserDetails.value(SLD::kWebServerName).toString()).toString();
        mValidator.configureAccountOnServer(webServer,
                                            privateKey ? QStringLiteral("Private") : QStringLiteral("Default"),
                                            privateKey ? key : QString());
    });
}

void LoginViewController::accountConfigurationSuccessful(const QString &userName)
{
    mView.setSetupSpinning(false);
    // The type was put in mAccountDetails by configureAccount.
    SLD::writeEncType(mAccountDetails.value(kEncType).toString(), userName);
    SLD::writeJspServer(mUserDetails.value(SLD::kJspServer).toString());
    mView.showPage(LoginView::Page::LoginForm);
    finishLogin();
}

// The set-up page stays open with the message; an empty message only stops the spinners.
void LoginViewController::accountConfigurationDidFailWithError(const QString &message, const QString &)
{
    mView.setLoginSpinning(false);
    mView.setSetupSpinning(false);
    if (!message.isEmpty())
        mView.setSetupError(message);
}

// Cancels any key check and encoding, returns to the form and tells the delegate that
// configuration failed with the reason WindowClosed.
void LoginViewController::closeSetupPage()
{
    mKeyCheck.cancel();
    mEncoding.cancel();
    mView.setSetupSpinning(false);
    mView.showPage(LoginView::Page::LoginForm);
    mDelegate.configureAccountFailed(QStringLiteral("WindowClosed"), mUserDetails.value(SLD::kUsername).toString());
    mView.displayFloatingWindow();
}

void LoginViewController::setEncryptionAcceptanceView()
{
    mView.setErrorText(QString());
    mView.clearAcceptanceKey();
    mView.showPage(LoginView::Page::PrivateKey);
    mView.displayFloatingWindow();
}

void LoginViewController::askForPrivateKeyAgain(const QString &reason)
{
    // Both the key and its encoding are forgotten so neither is used before a new key is accepted.
    mUserDetails.remove(SLD::kPrivateKey);
    mUserDetails.remove(SLD::kEncodedKey);
    // The reason first: the page is sized to what it shows.
    mView.setAcceptanceError(reason);
    setEncryptionAcceptanceView();
}

void LoginViewController::hideFloatingWindow() { mView.hideFloatingWindow(); }

void LoginViewController::privatekeyAcceptanceValidation()
{
    // Local rules run first; only a key that passes them goes to the key check with the stored
    // name and password. A confirmed key is accepted, and any other outcome shows the text
    // returned with it.
    const QString key = mView.acceptanceKey();
    const QString error = KeyRules::acceptanceKeyError(key);
    if (!error.isEmpty()) {
        mView.setAcceptanceError(error);
        return;
    }
    // The account's key belongs to the account, not to the first run that carries one: the
    // service that holds the account judges it before anything runs with it.
    mView.setAcceptanceError(QString());
    mView.setLoginSpinning(true);
    mKeyCheck.check(SLD::userNameOf(mUserDetails), SLD::passwordOf(mUserDetails), key,
                    [this, key](PrivateKeyCheck::Outcome outcome, const QString &text) {
                        mView.setLoginSpinning(false);
                        if (outcome == PrivateKeyCheck::Outcome::Confirmed) {
                            acceptPrivateKey(key);
                            return;
                        }
                        mView.setAcceptanceError(text);
                        mView.displayFloatingWindow();
                    });
}

// Encodes the confirmed key, keeps it scrambled, records private encryption for the first-brand
// user name, closes the page and asks the delegate for the quota; an encoding failure leaves the
// key page open with its error.
void LoginViewController::acceptPrivateKey(const QString &key)
{
    const auto showError = [this](const QString &text) { mView.setAcceptanceError(text); };
    encodeThen(SLD::kEncodedKey, key, showError, [this, key] {
        mUserDetails.insert(SLD::kPrivateKey, scrambled(key));
        SLD::writeEncType(SLD::kPrivateEncryption, mUserDetails.value(SLD::kTarnixUsername).toString());
        // The account confirmed this key: one it refused earlier is no longer kept.
        SLD::forgetRefusedKey();
        mView.setAcceptanceError(QString());
        mView.showPage(LoginView::Page::LoginForm);
        mView.hideFloatingWindow();
        mDelegate.quotaCall(mUserDetails);
    });
}

// --- Account menu ---

void LoginViewController::fillFormFromStoredDetails()
{
    // The form is filled only from a remembered login; otherwise it is blanked.
    const auto stored = SLD::lastUserDetails();
    const bool remember = stored && stored->value(SLD::kRememberDetails).toInt() != 0;
    mView.setUserNameAndPassword(remember ? SLD::userNameOf(*stored) : QString(),
                                 remember ? SLD::passwordOf(*stored) : QString());
    mView.setRememberMe(remember);
}

// Stops pending work, resets the automatic login and the mapping, and returns the window to a
// clean form filled from remembered details before telling the delegate.
void LoginViewController::DisconnectAccount()
{
    mKeyCheck.cancel();
    mEncoding.cancel();
    mValidator.setIsMapped(false);
    isAutoLoginValue = false;
    mDelegate.setLoginButtonTitle(kLoginButtonTitle);
    isDisconnectedValue = true;
    mView.closeDisconnectWindow();
    mView.showPage(LoginView::Page::LoginForm);
    mView.showEmailChoices({});
    mView.setUserFieldVisible(true);
    mView.setErrorText(QString());
    fillFormFromStoredDetails();
    mView.displayFloatingWindow();
    mDelegate.didDisconnect();
}

void LoginViewController::showAccountSettings()
{
    const auto stored = SLD::lastUserDetails();
    // Nothing is requested without stored details; the disconnect window closes either way.
    if (stored)
        mAccountSettingsToken.request(SLD::userNameOf(*stored), SLD::passwordOf(*stored), QStringLiteral("account"));
    mView.closeDisconnectWindow();
}

void LoginViewController::DisplayHelp()
{
    mView.openURL(AccountHosts::page(AccountHosts::brandWebSite(),
                                     Brand::pick(QStringLiteral("/videzud/help/mac/default.htm"),
                                                 QStringLiteral("/help-center/videzud-mac/default.htm"))));
    mView.closeDisconnectWindow();
}

void LoginViewController::forgotPasswordHandling()
{
    // Unlike help and sign-up, this leaves the disconnect window as it is.
    mView.openURL(AccountHosts::page(
        AccountHosts::brandWebSite(),
        Brand::pick(QStringLiteral("/tarnix/forgotPassword/redirectPassword"), QStringLiteral("/forgotpass_new.htm"))));
}

void LoginViewController::signupForm()
{
    mView.openURL(AccountHosts::page(AccountHosts::brandWebSite(),
                                     Brand::pick(QStringLiteral("/tarnix/signup"), QStringLiteral("/quellon/signup"))));
    mView.closeDisconnectWindow();
}
