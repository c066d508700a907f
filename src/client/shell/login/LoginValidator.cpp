/*
 * Checks a login against the account web service and, on request, configures a storage-server
 * account's encryption. validateLogin rejects empty or malformed input locally; validateUser then
 * either maps an e-mail address to account names or asks straight for the account details. Each
 * request is a ScriptURLConnection with this object as delegate, and the three held connection
 * pointers tell replies apart. Account-detail requests are repeated after a failure or an
 * unreadable reply up to kAccountDetailsAttempts tries, and each outcome goes to the delegate when
 * one is set.
 */
#include "client/shell/login/LoginValidator.h"

#include "client/shell/login/AccountHosts.h"
#include "client/shell/login/LoginValidatorDelegateProtocol.h"
#include "client/shell/login/QLXMLParserController.h"
#include "common/categories/QuellonExtension.h"
#include "common/login/StoredLoginDetails.h"
#include "common/texts/Brand.h"
#include "common/utility/QLUtility.h"
#include "common/webservice/ScriptController.h"
#include "common/webservice/URLRequest.h"

namespace {

// Paths on the account service: the account details for each brand, the e-mail lookup, and the
// account configuration on a storage server.
const QString kAccountDetailsPath = QStringLiteral("/cgi-bin/get_tarnix_ruvo_details_xml_ip.cgi");
const QString kSecondBrandAccountDetailsPath = QStringLiteral("/cgi-bin/get_qlwin_ruvo_details_xml_ip.cgi");
const QString kEmailLookupPath = QStringLiteral("/cgi-bin/tarnixe_get_email_qlsync_user_v1.cgi");
const QString kConfigurePath = QStringLiteral("/ruvo/configureAccount");

// Gives the text of the running brand.
QString brandText(const QString &tarnix, const QString &quellon) { return Brand::pick(tarnix, quellon); }

// The refusal of an account by its status, "" for an active one.
QString accountStatusMessage(const QString &status)
{
    if (status == QLatin1String("C"))
        return brandText(QStringLiteral("Unable to connect to Tarnix. Reason: Account has been canceled. "),
                         QStringLiteral("Unable to connect to Quellon. Reason: Account has been canceled. "));
    if (status == QLatin1String("E"))
        return brandText(QStringLiteral("Unable to connect to Tarnix.\nReason: Account has expired. "),
                         QStringLiteral("Unable to connect to Quellon.\nReason: Account has expired. "));
    if (status == QLatin1String("M"))
        return brandText(
            QStringLiteral("Unable to connect to Tarnix. Reason: Your account is under maintenance. Try later."),
            QStringLiteral("Unable to connect to Quellon. Reason: Your account is under maintenance. Try later."));
    return {};
}

// Turns a service refusal description into a message; any description not handled here becomes the
// general failure.
QString refusalMessage(const QString &description, const QString &userName)
{
    if (description == QLatin1String("windows_user"))
        return QStringLiteral("Login failed. Error: '%1' account has been created prior to 11-23-2011. In order to "
                              "have inter-operable account between Windows and Mac, sign up for a new Tarnix account.")
            .arg(userName);
    if (description == QLatin1String("passwords do not match"))
        return LoginValidator::kInvalidCredentialsMessage;
    return LoginValidator::kGeneralFailureMessage;
}

}  // namespace

QString LoginValidator::emptyUserNameMessage()
{
    return QStringLiteral("Enter your Tarnix username/email address. If you do not have an account, visit ") +
           AccountHosts::tarnixWebSite().host() + QStringLiteral(" to subscribe.");
}

LoginValidator::LoginValidator(LoginValidatorTimings timings)
    : mTimings(timings)
{}

LoginValidator::~LoginValidator() = default;

// Local checks run in order and the first failure wins: a name that is blank after trimming, an
// empty password, then a name holding "@@" or consisting only of "@". A failure goes to the
// delegate and no request is made; the name sent later is the untrimmed one.
void LoginValidator::validateLogin(const QString &userName, const QString &password)
{
    QString failure;
    if (userName.trimmed().isEmpty())
        failure = emptyUserNameMessage();
    else if (password.isEmpty())
        failure = kEmptyPasswordMessage;
    else if (userName.contains(QLatin1String("@@")) || userName == QLatin1String("@"))
        failure = kInvalidUserNameMessage;
    if (!failure.isEmpty()) {
        if (mDelegate)
            mDelegate->loginValidationFailedWithError(failure);
        return;
    }
    // Kept for the later requests and returned with the success reply.
    mUserName = userName;
    mPassword = password;
    validateUser();
}

void LoginValidator::validateUser()
{
    if (mDelegate)
        mDelegate->userValidationDidStart();
    // Every validation starts with a fresh retry count.
    mLoginRetryCount = 0;
    // An e-mail address is looked up only while mIsMapped is false; after a successful lookup the
    // next validation asks for the details with the name it is given.
    if (QLUtility::isEmailID(mUserName) && !mIsMapped)
        mapEmailToUsername();
    else
        getQuellonDetailsForUser();
}

void LoginValidator::mapEmailToUsername()
{
    // The address is no secret, so it may travel in the query, as the service expects.
    QUrl url = ScriptController::serviceURL(ScriptController::kTarnixAccountWebSiteKey, kEmailLookupPath);
    url.setQuery(QStringLiteral("email=") +
                 quellonExtension::stringByAddingRFC3875PercentEscapesUsingEncodingForKey(mUserName));
    URLRequest request;
    request.url = url;
    request.timeout = mTimings.emailLookup;
    request.ignoreLocalCache = true;
    // Replacing the pointer lets go of any earlier lookup, whose replies then no longer match; the
    // lookup skips the local cache so a stored answer is not reused.
    mEmailConnectionObj.reset(new ScriptURLConnection(request));
    mEmailConnectionObj->setDelegate(this);
    mEmailConnectionObj->startLoading();
}

void LoginValidator::getQuellonDetailsForUser()
{
    // The first brand asks its account site, the second brand its own script host.
    const QUrl url =
        Brand::isTarnix()
            ? ScriptController::serviceURL(ScriptController::kTarnixAccountWebSiteKey, kAccountDetailsPath)
            : ScriptController::serviceURL(AccountHosts::kSecondBrandScriptHostKey, kSecondBrandAccountDetailsPath);
    // The credentials go in the body, never in the address, which proxies and servers log.
    mValidatorConnectionObj =
        startPost(url, ScriptController::formText(QStringLiteral("username=%@&password=%@"), {mUserName, mPassword}),
                  mTimings.accountDetails);
}

void LoginValidator::configureAccountOnServer(const QString &server, const QString &accountType, const QString &key)
{
    // A default account sends no key; a private account sends its key in the body as well.
    const QString body =
        accountType == QLatin1String("Default")
            ? ScriptController::formText(QStringLiteral("uid=%@&pwd=%@&enctype=default"), {mUserName, mPassword})
            : ScriptController::formText(QStringLiteral("uid=%@&pwd=%@&enctype=private&pvtkey=%@"),
                                         {mUserName, mPassword, key});
    mConfigureConnectionObj =
        startPost(QUrl(QStringLiteral("https://") + server + kConfigurePath), body, mTimings.configuration);
}

// Builds a form-encoded UTF-8 POST and starts it; the caller keeps the returned pointer, which is
// how its replies are matched in the handlers below.
ScriptURLConnectionPtr LoginValidator::startPost(const QUrl &url, const QString &body,
                                                 std::chrono::milliseconds timeout)
{
    URLRequest request;
    request.url = url;
    request.method = "POST";
    request.headers = {{URLRequest::kUserAgentHeader, "Tarnix"},
                       {URLRequest::kContentTypeHeader, "application/x-www-form-urlencoded; charset=utf-8"}};
    request.body = body.toUtf8();
    request.timeout = timeout;
    ScriptURLConnectionPtr connection(new ScriptURLConnection(request));
    connection->setDelegate(this);
    connection->startLoading();
    return connection;
}

// A reply is routed by comparing its connection with the three held pointers; one from a
// connection no longer held, replaced or reset, is ignored.
void LoginValidator::ConnectionDidReceivedData(const QByteArray &data, ScriptURLConnection *connection)
{
    if (connection == mValidatorConnectionObj.get())
        parseValidationOutput(data);
    else if (connection == mEmailConnectionObj.get())
        parseEmailLookupOutput(data);
    else if (connection == mConfigureConnectionObj.get())
        parseConfigurationOutput(data);
}

// Failures are routed the same way: an account-details failure is retried, the lookup and
// configuration failures are reported at once.
void LoginValidator::connectionFailedWithError(const RequestError &, ScriptURLConnection *connection)
{
    if (connection == mValidatorConnectionObj.get()) {
        retryAccountDetails();
    } else if (connection == mEmailConnectionObj.get()) {
        mEmailConnectionObj.reset();
        if (mDelegate)
            mDelegate->loginValidationFailedWithError(kGeneralFailureMessage);
    } else if (connection == mConfigureConnectionObj.get()) {
        mConfigureConnectionObj.reset();
        if (mDelegate)
            mDelegate->accountConfigurationDidFailWithError(kConfigurationFailedMessage, mUserName);
    }
}

void LoginValidator::retryAccountDetails()
{
    // The pre-increment counts the try that just failed; with 3 attempts, the first and second
    // failures each send a new request and the third is reported.
    if (++mLoginRetryCount < kAccountDetailsAttempts) {
        getQuellonDetailsForUser();
        return;
    }
    mValidatorConnectionObj.reset();
    if (mDelegate)
        mDelegate->loginValidationFailedWithError(kGeneralFailureMessage);
}

// Judges the first item of the XML reply in order: no item gives an empty Verdict, an old-style
// account gives kOldAccountMarker, a FAILURE message gives its refusal text, a canceled, expired
// or maintenance status gives its message, and an unknown account type fails. Only a reply past
// all of these is a success carrying its details.
LoginValidator::Verdict LoginValidator::judgeAccountDetails(const QByteArray &reply, const QString &userName)
{
    QLXMLParserController parser(reply);
    parser.parseXML();
    if (parser.iTemArray().isEmpty())
        return {};
    const QVariantMap details = parser.iTemArray().first();
    const auto failure = [](const QString &message) { return Verdict{Verdict::Kind::Failure, message, {}}; };
    const QString type = details.value(QStringLiteral("acctype")).toString();
    // A first-brand account mapped to a name longer than one character, or any QLWIN account, is
    // treated as an old account.
    if ((type == QLatin1String("TARNIX") && details.value(QStringLiteral("mappeduser")).toString().size() > 1) ||
        type == QLatin1String("QLWIN"))
        return failure(kOldAccountMarker);
    if (details.value(QStringLiteral("message")).toString() == QLatin1String("FAILURE"))
        return failure(refusalMessage(details.value(ScriptController::kReplyDescriptionKey).toString(), userName));
    const QString statusMessage = accountStatusMessage(details.value(QStringLiteral("accstat")).toString());
    if (!statusMessage.isEmpty())
        return failure(statusMessage);
    // An account of a kind this client does not know must not leave the login hanging.
    if (type != QLatin1String("QLSYNC") && type != QLatin1String("TARNIX"))
        return failure(kGeneralFailureMessage);
    return {Verdict::Kind::Success, {}, details};
}

void LoginValidator::parseValidationOutput(const QByteArray &data)
{
    Verdict verdict = judgeAccountDetails(data, mUserName);
    if (verdict.kind == Verdict::Kind::NoAnswer) {
        retryAccountDetails();
        return;
    }
    // Setting the count to the limit ends retrying once a definite answer arrived, and releasing
    // the connection makes its later callbacks be ignored.
    mLoginRetryCount = kAccountDetailsAttempts;
    mValidatorConnectionObj.reset();
    if (!mDelegate)
        return;
    if (verdict.kind == Verdict::Kind::Failure) {
        mDelegate->loginValidationFailedWithError(verdict.message);
        return;
    }
    // The typed name and password join the reply so the delegate receives them with the account
    // details.
    verdict.reply.insert(StoredLoginDetails::kUsername, mUserName);
    verdict.reply.insert(StoredLoginDetails::kPassword, mPassword);
    mDelegate->loginValidationSuccessful(verdict.reply);
}

// Parses the lookup's plain-text reply after stripping leading and trailing newlines. Three
// not-found texts give kEmailNotFoundMessage; otherwise the text is split at spaces, "Success:"
// skipped, and each name:state token sorted, so "Success: a:Active b:Cancel" gives active names
// [a]. Any active name wins; with none, a canceled name gives the canceled message and anything
// else the general failure.
LoginValidator::LookupResult LoginValidator::judgeEmailLookup(const QString &reply)
{
    QString text = reply;
    while (text.startsWith('\n'))
        text.remove(0, 1);
    while (text.endsWith('\n'))
        text.chop(1);
    const QString lowered = text.toLower();
    // The unknown-error text is matched in any letter case, the other two exactly.
    if (text == QLatin1String("Not found") || lowered == QLatin1String("an unknown error occured.") ||
        text == QLatin1String("Error: Not found"))
        return {{}, kEmailNotFoundMessage};
    QStringList active;
    QStringList canceled;
    for (const QString &token : text.split(' ')) {
        if (token == QLatin1String("Success:"))
            continue;
        const QStringList parts = token.split(':');
        // A token without a colon is skipped; one such as a:b:c still uses its first two parts.
        if (parts.size() < 2)
            continue;
        if (parts.at(1) == QLatin1String("Active"))
            active.append(parts.at(0));
        else if (parts.at(1) == QLatin1String("Cancel"))
            canceled.append(parts.at(0));
    }
    if (!active.isEmpty())
        return {active, {}};
    return {{}, canceled.isEmpty() ? kGeneralFailureMessage : kEmailAccountCanceledMessage};
}

void LoginValidator::parseEmailLookupOutput(const QByteArray &data)
{
    // The connection is released before judging, so a late callback from it is ignored.
    mEmailConnectionObj.reset();
    const LookupResult result = judgeEmailLookup(QString::fromUtf8(data));
    // A mapped address is not looked up again by the next validateUser.
    if (!result.activeUserNames.isEmpty())
        mIsMapped = true;
    if (!mDelegate)
        return;
    if (result.activeUserNames.isEmpty())
        mDelegate->loginValidationFailedWithError(result.failure);
    else
        mDelegate->loginFoundAssociatedAccounts(result.activeUserNames, mUserName);
}

// The configuration counts as done only when the reply contains kConfiguredReply anywhere.
void LoginValidator::parseConfigurationOutput(const QByteArray &data)
{
    mConfigureConnectionObj.reset();
    if (!mDelegate)
        return;
    // Any reply but the success text is a failure: the set-up page must not wait for ever.
    if (QString::fromUtf8(data).contains(kConfiguredReply))
        mDelegate->accountConfigurationSuccessful(mUserName);
    else
        mDelegate->accountConfigurationDidFailWithError(kConfigurationFailedMessage, mUserName);
}
