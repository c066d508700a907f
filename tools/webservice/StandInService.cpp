/*
 * Runs an HTTPS server on loopback whose routes answer the account, sync, e-mail lookup,
 * encryption set-up, token, account page, version check and error report requests. The constructor
 * registers each route through addXmlRoute or addTextRoute, and both send every request into
 * serve. serve gathers the form fields, logs the request with secrets masked, rereads the
 * configuration file and applies that path's failure mode before the route's own reply maker runs.
 * Reply makers look accounts up in the configuration and lay the set-ups recorded in mConfigured
 * over them. Share tokens live in mShares, guarded by mSharesMutex.
 */
#include "webservice/StandInService.h"

#include "webservice/LoopbackBinding.h"
#include "webservice/RequestLog.h"
#include "webservice/SecretMask.h"

#include <QJsonObject>
#include <QUuid>
#include <QVersionNumber>

#include <httplib.h>

#include <thread>

namespace {

const char *const kXmlType = "text/xml; charset=utf-8";
const char *const kTextType = "text/plain; charset=utf-8";
const char *const kHtmlType = "text/html; charset=utf-8";
const char *const kConfiguredText = "YOUR ACCOUNT IS CONFIGURED SUCCESSFULLY";
// Served for the "badxml" mode: the login element's start tag is never closed, so the body is not
// well-formed XML.
const char *const kMalformedXml = "<root><login message=\"SUCCESS\"</root>";
// Body of the first 307 in "redirect" mode, which the client must not take as its reply.
const char *const kRedirectBody = "<root><moved message=\"MOVED\"/></root>";

// Builds the request log entry. Form fields, the raw body and any Authorization header all pass
// through SecretMask, so secret values are masked before logging. Fields are keyed by name, so a
// repeated name keeps only its last value in the object.
QJsonObject describe(const httplib::Request &request, const FormFields &fields)
{
    QJsonObject fieldObject;
    for (const auto &[key, value] : fields)
        fieldObject.insert(key, SecretMask::isSecretField(key) ? SecretMask::masked(value) : value);
    QJsonObject entry{{"service", "https"},
                      {"method", QString::fromStdString(request.method)},
                      {"path", QString::fromStdString(request.path)},
                      {"contentType", QString::fromStdString(request.get_header_value("Content-Type"))},
                      {"body", SecretMask::maskedFormBody(QByteArray::fromStdString(request.body))},
                      {"fields", fieldObject}};
    if (request.has_header("Authorization"))
        entry.insert("authorization",
                     SecretMask::maskedCredentials(QString::fromStdString(request.get_header_value("Authorization"))));
    return entry;
}

// The attribute that carries a failure's reason in an XML reply, e.g. desc="user does not exist".
QPair<QString, QString> failureMessage(const QString &description) { return {QStringLiteral("desc"), description}; }

}  // namespace

// A certificate or key that cannot be loaded is not reported here but through isValid. mConfigured
// is built from mConfigPath, so it relies on mConfigPath being declared before it in the class.
// The set-ups file is not read until loadEncryptionSetups.
StandInService::StandInService(const QString &certificateFolder, QString configPath, RequestLog &log)
    : mServer(std::make_unique<httplib::SSLServer>((certificateFolder + "/server.pem").toLocal8Bit().constData(),
                                                   (certificateFolder + "/server.key").toLocal8Bit().constData()))
    , mConfigPath(std::move(configPath))
    , mLog(log)
    , mConfigured(EncryptionSetups::pathBeside(mConfigPath))
{
    serveManyConnectionsAtOnce(*mServer);
    // Both account-detail paths share one lambda. It needs the request as well, to echo the Host
    // header back as the web server.
    const auto accountDetails = [this](const FormFields &fields, const ServiceConfig &config,
                                       const httplib::Request &request) {
        return accountDetailsReply(fields, config, request);
    };
    addXmlRoute("/cgi-bin/get_tarnix_ruvo_details_xml_ip.cgi", accountDetails);
    addXmlRoute("/cgi-bin/get_qlwin_ruvo_details_xml_ip.cgi", accountDetails);
    addXmlRoute("/cgi-bin/get_tarnix_ruvo_details_xml_ip_sync.cgi",
                [this](const FormFields &fields, const ServiceConfig &config, const httplib::Request &) {
                    return syncAccountReply(fields, config);
                });
    addXmlRoute("/cgi-bin/get_txsync_ruvo_details_xml_ip.cgi",
                [](const FormFields &fields, const ServiceConfig &config, const httplib::Request &) {
                    return syncDetailsReply(fields, config);
                });
    // The one GET route that reads fields, which serve takes from the query string.
    addTextRoute("GET", "/cgi-bin/tarnixe_get_email_qlsync_user_v1.cgi", kTextType,
                 [](const FormFields &fields, const ServiceConfig &config, const QString &) {
                     return emailLookupReply(fields, config);
                 });
    addTextRoute("POST", "/ruvo/configureAccount", kTextType,
                 [this](const FormFields &fields, const ServiceConfig &config, const QString &) {
                     return configureAccountReply(fields, config);
                 });
    addTextRoute("POST", "/tarnix/desktop/getToken", kTextType,
                 [this](const FormFields &fields, const ServiceConfig &config, const QString &) {
                     return tokenReply(fields, config);
                 });
    // The account's web page that a token opens in the browser.
    addTextRoute(
        "GET", "/tarnix/desktop/Auto", kHtmlType,
        [this](const FormFields &fields, const ServiceConfig &, const QString &) { return accountPageReply(fields); });
    // The version check: "Y" when the configuration names a newer version than the
    // one asked about, else "N".
    addTextRoute("GET", "/cgi-bin/check_version_upgrades_qlwin_new.cgi", kTextType,
                 [](const FormFields &fields, const ServiceConfig &config, const QString &) {
                     // With latestVersion "2.1.0" and version=2.0.9, 2.1.0 > 2.0.9, so the reply
                     // is "Y". An empty latestVersion always gives "N".
                     const QString asked = formValue(fields, QStringLiteral("version"));
                     const bool newer =
                         !config.latestVersion.isEmpty() &&
                         QVersionNumber::fromString(config.latestVersion) > QVersionNumber::fromString(asked);
                     return QByteArray(newer ? "Y\n" : "N\n");
                 });
    // The error report: stored in the request log; the client does not read the reply.
    addTextRoute(
        "POST", "/cgi-bin/Notify_unicode", kTextType,
        [](const FormFields &, const ServiceConfig &, const QString &) { return QByteArray("Report received"); });
}

StandInService::~StandInService() = default;

bool StandInService::isValid() const { return mServer->is_valid(); }

int StandInService::bind(int port) { return bindToLoopback(*mServer, port); }

bool StandInService::listen() { return mServer->listen_after_bind(); }

void StandInService::stop() { mServer->stop(); }

// XML routes are always POST. The handler copies the route, and the inner lambda captures it and
// the request by reference, which holds because serve calls it before the handler returns. Mode
// "nomessage" drops every message attribute from the rendered element.
void StandInService::addXmlRoute(const char *path, XmlRoute route)
{
    mServer->Post(path, [this, route](const httplib::Request &request, httplib::Response &response) {
        serve(request, response, kXmlType,
              [&route, &request](const FormFields &fields, const ServiceConfig &config, const QString &mode) {
                  return renderXml(route(fields, config, request), mode != QLatin1String("nomessage"));
              });
    });
}

// Any method other than "GET" is registered as POST. contentType is kept as a pointer, so it must
// outlive the server; callers pass string literals or this file's constants.
void StandInService::addTextRoute(const char *method, const char *path, const char *contentType, ReplyMaker reply)
{
    const auto handler = [this, contentType, reply](const httplib::Request &request, httplib::Response &response) {
        serve(request, response, contentType, reply);
    };
    if (std::string(method) == "GET")
        mServer->Get(path, handler);
    else
        mServer->Post(path, handler);
}

void StandInService::serve(const httplib::Request &request, httplib::Response &response, const char *contentType,
                           const ReplyMaker &reply)
{
    // Body fields come first. For a GET the query parameters are appended after them, in the order
    // the request holds them.
    FormFields fields = parseFormFields(QByteArray::fromStdString(request.body));
    // The query of a GET request; a POST's form body (which the server also parses into params) is read above.
    if (request.method == "GET") {
        for (const auto &[name, value] : request.params)
            fields.append({QString::fromStdString(name), QString::fromStdString(value)});
    }
    // Logged before the configuration is read, so requests that then fail are still recorded.
    mLog.append(describe(request, fields));

    QString error;
    // Read anew on every request, so edits to the file take effect without a restart. If it cannot
    // be read, the reason is sent back as a 500 text body.
    const auto config = ServiceConfig::read(mConfigPath, &error);
    if (!config) {
        response.status = 500;
        response.set_content(error.toStdString(), kTextType);
        return;
    }
    // An empty or unrecognised mode falls through to the normal reply. "slow", "nomessage" and
    // "truncated" also reach it.
    const QString mode = config->failureFor(QString::fromStdString(request.path));
    // Slow only delays: after sleeping for slowReply, the checks below go on and the request is
    // usually served normally.
    if (mode == QLatin1String("slow"))
        std::this_thread::sleep_for(config->slowReply);
    if (mode == QLatin1String("unauthorized")) {
        response.status = 401;
        response.set_header("WWW-Authenticate", "Basic realm=\"stand-in web service\"");
        response.set_content("Authorization required", kTextType);
        return;
    }
    if (mode == QLatin1String("error500")) {
        response.status = 500;
        response.set_content("Internal server error", kTextType);
        return;
    }
    // The follow-up to the Location carries redirected=1, so it skips this branch and is served
    // normally, giving one redirect per path. Example: /x gets a 307 to /x?redirected=1, which
    // gets the route's reply.
    if (mode == QLatin1String("redirect") && !request.has_param("redirected")) {
        // An earlier response with a body of its own, which must not reach the client's reply.
        response.status = 307;
        response.set_header("Location", request.path + "?redirected=1");
        response.set_content(kRedirectBody, contentType);
        return;
    }
    // Unlike the redirect above, this sends only a Location and no body.
    if (mode == QLatin1String("redirect-away")) {
        // Another origin, which must never receive the client's request (and its credentials).
        response.status = 307;
        response.set_header("Location", config->redirectAwayTarget.toStdString());
        return;
    }
    if (mode == QLatin1String("huge")) {
        // 3 * 1024 * 1024 = 3145728 spaces of padding come before a well-formed element, so only
        // the size is unusual.
        response.set_content(std::string(3 * 1024 * 1024, ' ') + "<root message=\"SUCCESS\"/>", kXmlType);
        return;
    }
    if (mode == QLatin1String("trickle")) {
        // One byte every tenth of a second, for as long as the slow-reply time: never idle, never done.
        const auto until = std::chrono::steady_clock::now() + config->slowReply;
        // Each call sleeps 100 ms and writes one space, so a 5-second slowReply sends about 50
        // bytes. Once the deadline passes, the provider returns false without ever calling
        // sink.done().
        response.set_chunked_content_provider(kXmlType, [until](size_t, httplib::DataSink &sink) {
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return sink.write(" ", 1);
        });
        return;
    }
    if (mode == QLatin1String("badxml")) {
        response.set_content(kMalformedXml, kXmlType);
        return;
    }
    // Only here does the route's reply maker run. The mode goes with it so an XML route can apply
    // "nomessage".
    const std::string body = reply(fields, *config, mode).toStdString();
    if (mode == QLatin1String("truncated")) {
        // Announces the whole length, sends the first half and drops the connection.
        response.set_content_provider(body.size(), contentType, [body](size_t, size_t, httplib::DataSink &sink) {
            sink.write(body.data(), body.size() / 2);
            return false;
        });
        return;
    }
    response.set_content(body, contentType);
}

// Copies the configured account. When a set-up was recorded for that user, it sets cnfgstat to
// "SET" and takes enctype and pvtkey from the recorded pair. A set-up made through
// configureAccount therefore shows in later replies while the configuration file stays unchanged.
// An unknown user gives nullopt even if a set-up was recorded for that name.
std::optional<ServiceConfig::Account> StandInService::currentAccount(const ServiceConfig &config,
                                                                     const QString &username) const
{
    const ServiceConfig::Account *found = config.findAccount(username);
    if (!found)
        return std::nullopt;
    ServiceConfig::Account account = *found;
    if (const auto configured = mConfigured.find(username)) {
        account.cnfgstat = QStringLiteral("SET");
        account.enctype = configured->first;
        account.pvtkey = configured->second;
    }
    return account;
}

std::optional<ServiceConfig::Account>
StandInService::signedInAccount(const ServiceConfig &config, const QString &username, const QString &password) const
{
    auto account = currentAccount(config, username);
    // An unknown user and a wrong password both give nullopt, so callers cannot tell them apart.
    if (!account || account->password != password)
        return std::nullopt;
    return account;
}

// Unlike signedInAccount, this tells an unknown user from a wrong password in the desc attribute.
// A success carries no message attribute.
StandInService::XmlReply StandInService::accountDetailsReply(const FormFields &fields, const ServiceConfig &config,
                                                             const httplib::Request &request) const
{
    const QString username = formValue(fields, "username");
    const auto account = currentAccount(config, username);
    if (!account)
        return {"login", {{"message", "FAILURE"}, failureMessage("user does not exist")}};
    if (account->password != formValue(fields, "password"))
        return {"login", {{"message", "FAILURE"}, failureMessage("passwords do not match")}};
    // The web server is this service itself, reached the way the client reached it.
    const QString webServer = QString::fromStdString(request.get_header_value("Host"));
    const QString address = QStringLiteral("127.0.0.1");
    // enctype goes out upper-cased, so a recorded "private" is sent as "PRIVATE". An empty
    // ruvosrvrip falls back to 127.0.0.1.
    XmlReply reply{"login",
                   {{"acctype", account->acctype},
                    {"accstat", account->accstat},
                    {"enctype", account->enctype.toUpper()},
                    {"cnfgstat", account->cnfgstat},
                    {"ruvosrvrip", account->ruvosrvrip.isEmpty() ? address : account->ruvosrvrip},
                    {"ruvosrvr", QStringLiteral("localhost")},
                    {"ruvowebsrvrip", webServer},
                    {"ruvowebsrvr", webServer},
                    {"quota", account->quota},
                    {"plan", account->plan},
                    {"jspsrvr", address}}};
    if (!account->email.isEmpty())
        reply.attributes.append({"EmailId", account->email});
    // The configuration's extra attributes go last, after EmailId. renderXml writes every pair in
    // order, so a name repeated here appears twice.
    reply.attributes.append(account->attributes);
    return reply;
}

// Builds one line that lists every account with that e-mail, e.g. "Success: ann:Active
// bob:Cancel". accstat "C" maps to Cancel and any other value to Active.
QByteArray StandInService::emailLookupReply(const FormFields &fields, const ServiceConfig &config)
{
    const auto accounts = config.accountsWithEmail(formValue(fields, "email"));
    if (accounts.empty())
        return "Not found\n";
    QString reply = QStringLiteral("Success:");
    for (const ServiceConfig::Account *account : accounts)
        reply += ' ' + account->username + (account->accstat == QLatin1String("C") ? ":Cancel" : ":Active");
    return (reply + '\n').toUtf8();
}

// Needs the right uid and pwd and an account not yet SET, including one set by an earlier record.
// enctype must be "default", or "private" with a non-empty pvtkey. A pvtkey sent with "default" is
// dropped and an empty one is stored.
QByteArray StandInService::configureAccountReply(const FormFields &fields, const ServiceConfig &config)
{
    const QString username = formValue(fields, "uid");
    const auto account = signedInAccount(config, username, formValue(fields, "pwd"));
    const QString enctype = formValue(fields, "enctype");
    const QString pvtkey = formValue(fields, "pvtkey");
    // One message covers an unknown user, a wrong password and an account already set.
    if (!account || account->cnfgstat == QLatin1String("SET"))
        return "Encryption is already configured or the account is unknown";
    if (enctype != QLatin1String("default") && (enctype != QLatin1String("private") || pvtkey.isEmpty()))
        return "Invalid encryption type";
    QString error;
    // When the file cannot be written, nothing is kept and the client is told the reason.
    if (!mConfigured.record(username, {enctype, enctype == QLatin1String("private") ? pvtkey : QString()}, &error))
        return ("Encryption could not be stored: " + error).toUtf8();
    return kConfiguredText;
}

QByteArray StandInService::tokenReply(const FormFields &fields, const ServiceConfig &config)
{
    if (!signedInAccount(config, formValue(fields, "uid"), formValue(fields, "pwd")))
        return "FAILURE:Invalid username or password\n";
    // Id128 gives 32 hex digits with no braces or dashes.
    const QString token = QString::fromLatin1(QUuid::createUuid().toByteArray(QUuid::Id128));
    // Only share requests keep their token. Items are the filePaths and folderPaths fields in
    // request order, and other fields are ignored. A path must be at least two characters and
    // start with "/", so "/" alone or "a/b" fails the whole request.
    if (formValue(fields, "op_type") == QLatin1String("share")) {
        QList<QPair<QString, QString>> items;
        for (const auto &[name, value] : fields) {
            const QString kind = name == QLatin1String("filePaths")     ? QStringLiteral("file")
                                 : name == QLatin1String("folderPaths") ? QStringLiteral("folder")
                                                                        : QString();
            if (kind.isEmpty())
                continue;
            if (value.size() < 2 || !value.startsWith(u'/'))
                return "FAILURE:Invalid item path\n";
            items.append({kind, value});
        }
        if (items.isEmpty())
            return "FAILURE:No items to share\n";
        std::lock_guard lock(mSharesMutex);
        mShares[token] = items;
    }
    return ("SUCCESS:" + token + '\n').toUtf8();
}

// Copies the token's items under the lock, so the page is built without holding it. An unknown or
// missing token, or one given for anything other than a share, gets the plain page. Paths are
// HTML-escaped; kind is one of two fixed words.
QByteArray StandInService::accountPageReply(const FormFields &fields) const
{
    QList<QPair<QString, QString>> shared;
    {
        std::lock_guard lock(mSharesMutex);
        const auto found = mShares.find(formValue(fields, "token"));
        if (found != mShares.end())
            shared = found->second;
    }
    if (shared.isEmpty())
        return "<html><body><h1>Your account</h1><p>Stand-in account page.</p></body></html>";
    QString page = QStringLiteral("<html><body><h1>Shared items</h1><ul>");
    for (const auto &[kind, path] : shared)
        page += QStringLiteral("<li>%1: %2</li>").arg(kind, path.toHtmlEscaped());
    return (page + QStringLiteral("</ul></body></html>")).toUtf8();
}

StandInService::XmlReply StandInService::syncAccountReply(const FormFields &fields, const ServiceConfig &config) const
{
    const XmlReply failure{"login", {{"message", "FAILURE"}, failureMessage("Invalid username or password")}};
    const auto account = signedInAccount(config, formValue(fields, "username"), formValue(fields, "password"));
    if (!account)
        return failure;
    const QString enctype = formValue(fields, "enctype");
    // The sent enctype must equal the account's exactly, case included. The pvtkey is checked only
    // for "private".
    if (enctype != account->enctype)
        return {"login", {{"message", "FAILURE"}, failureMessage("Encryption type does not match the account")}};
    if (enctype == QLatin1String("private") && formValue(fields, "pvtkey") != account->pvtkey)
        return {"login", {{"message", "FAILURE"}, failureMessage("Invalid private key")}};
    XmlReply reply{"login", {{"message", "SUCCESS"}}};
    if (!account->usernameSync.isEmpty())
        reply.attributes.append({{"username_sync", account->usernameSync},
                                 {"password_sync", account->passwordSync},
                                 {"ruvosrvrip", account->ruvosrvrip}});
    return reply;
}

StandInService::XmlReply StandInService::syncDetailsReply(const FormFields &fields, const ServiceConfig &config)
{
    const ServiceConfig::SyncAccount *account = config.findSyncAccount(formValue(fields, "username"));
    // Only enctype "default" is accepted. A wrong name, password or type all give the same
    // failure.
    if (!account || account->password != formValue(fields, "password") ||
        formValue(fields, "enctype") != QLatin1String("default"))
        return {"sync", {{"message", "FAILURE"}, failureMessage("Invalid sync username or password")}};
    return {"sync",
            {{"message", "SUCCESS"}, {"ruvosrvrip", account->ruvosrvrip}, {"ruvowebsrvrip", account->ruvowebsrvrip}}};
}

// Element "login" with message SUCCESS renders as <root><login message="SUCCESS"/></root>. With
// withMessage false, every attribute named message is skipped. Values are escaped with
// toHtmlEscaped; names are written as they are.
QByteArray StandInService::renderXml(const XmlReply &reply, bool withMessage)
{
    QString text = "<root><" + reply.element;
    for (const auto &[name, value] : reply.attributes)
        if (withMessage || name != QLatin1String("message"))
            text += ' ' + name + "=\"" + value.toHtmlEscaped() + '"';
    text += "/></root>";
    return text.toUtf8();
}
