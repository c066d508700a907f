/*
 * Builds the text of a user's feedback report and the HTTP request that carries it to the report
 * service. gatherFacts reads the version texts, the operating system, the proxy setting, the
 * account quota and the two trace logs. reportBody joins those facts with the filled-in Form under
 * a Heading that the caller picks. request then wraps the text, with the subject and addresses,
 * into a form-encoded POST. The remaining helpers read the stored details of the last login to
 * prefill the form; nothing here keeps state between calls.
 */
#include "desktop/errorreport/ErrorReport.h"

#include "common/account/QuotaStatus.h"
#include "common/files/TXSupportFileManager.h"
#include "common/logging/QLLogger.h"
#include "common/login/StoredLoginDetails.h"
#include "common/proxy/ProxySettingFile.h"
#include "common/texts/Brand.h"
#include "common/texts/QLLocalizedString.h"
#include "common/texts/TextKeys.h"
#include "common/webservice/URLRequest.h"

#include <QSysInfo>
#include <QUrl>

namespace ErrorReport {

namespace {

// Appended to the localized base address in request to form the full service URL.
const QString kServicePath = QStringLiteral("/cgi-bin/Notify_unicode");
// The request gives up after 60 seconds, so a send can block the caller for at most this long plus
// connection setup.
constexpr std::chrono::seconds kTimeout{60};

// An empty map when no login was stored, so lookups on it yield empty strings instead of failing.
QVariantMap lastLoginDetails() { return StoredLoginDetails::lastUserDetails().value_or(QVariantMap()); }

QByteArray formField(const char *name, const QString &value)
{
    // Only the value is percent-encoded, from its UTF-8 bytes; the names are fixed ASCII. For
    // example, ("SUBJECT", "a&b c") gives "SUBJECT=a%26b%20c".
    return QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
}

}  // namespace

Facts gatherFacts(const QString &userName)
{
    TXSupportFileManager &files = TXSupportFileManager::txFileManager();
    Facts facts;
    facts.bundleVersion = QLLocalizedString(TextKeys::kBundleVersion);
    facts.releaseDate = QLLocalizedString(TextKeys::kReleaseDate);
    facts.operatingSystem = QSysInfo::prettyProductName();
    facts.operatingSystemVersion = QSysInfo::productVersion();
    // An absent or unreadable proxy file becomes an empty map, which is then read as no proxy.
    const QVariantMap proxy = ProxySettingFile::read(ProxySettingFile::path()).value_or(QVariantMap());
    // Any nonzero Enable value counts as connecting through a proxy.
    facts.connectsThroughProxy = ProxySettingFile::number(proxy, ProxySettingKey::Enable) != 0;
    // Stays empty when there is no quota record for this user, and reportBody then leaves the
    // quota lines out.
    facts.quota = QuotaStatus::readQuota(userName);
    facts.interactiveTraceTail =
        QLLogger::getUTT8StringFromFile(files.pathForApplicationFile(ApplicationFile::InteractiveTraceFilePath));
    facts.monitorTraceTail =
        QLLogger::getUTT8StringFromFile(files.pathForApplicationFile(ApplicationFile::MonitorTraceFilePath));
    return facts;
}

Heading clientHeading()
{
    // Each line carries one "%1": reportBody fills the first with the bundle version and the
    // second with the form's user name.
    return Brand::isTarnix() ? Heading{QStringLiteral("<<< USER FEEDBACK FROM TARNIX Rizered version %1 >>>\n"),
                                       QStringLiteral("Tarnix  Username: %1 \n")}
                             : Heading{QStringLiteral("<<< USER FEEDBACK FROM QUELLON Rizered version %1 >>>\n"),
                                       QStringLiteral("Quellon Username: %1 \n")};
}

// The same two lines as clientHeading, but for the monitor program, so a report shows which
// program sent it.
Heading monitorHeading()
{
    return Brand::isTarnix() ? Heading{QStringLiteral("<<< USER FEEDBACK FROM TARNIX VIDEZUD version %1 >>>\n"),
                                       QStringLiteral("Tarnix Username: %1 \n")}
                             : Heading{QStringLiteral("<<< USER FEEDBACK FROM QUELLON VIDEZUD version %1 >>>\n"),
                                       QStringLiteral("Quellon Username: %1 \n")};
}

QString reportBody(const Form &form, const Facts &facts, const Heading &heading)
{
    QString body;
    // The sections always come in this order, and the heading always comes first.
    body += heading.feedbackLine.arg(facts.bundleVersion);
    body += QStringLiteral("User's Operating System: %1 \n").arg(facts.operatingSystem);
    body += QStringLiteral("OS Version: %1\n").arg(facts.operatingSystemVersion);
    body += QStringLiteral("Does the user connect through a proxy server? %1\n")
                .arg(facts.connectsThroughProxy ? QStringLiteral("Connected via Proxy server")
                                                : QStringLiteral("Direct (No Proxy Server)"));
    body += heading.userNameLine.arg(form.userName);
    // The two quota lines appear only when a quota was read.
    if (facts.quota) {
        // The field width is 0, the format is 'f' and the precision is 0, so the number is rounded
        // to whole megabytes; for example, 1024.6 is printed as "1025".
        body += QStringLiteral("User's Quota: %1 MB\n").arg(facts.quota->totalMB, 0, 'f', 0);
        body += QStringLiteral("User's Used Space: %1 MB\n").arg(facts.quota->usedMB, 0, 'f', 0);
    }
    // The parentheses make an empty field visible as "()" instead of a bare label.
    body += QStringLiteral("User's e-mail address: (%1) \n").arg(form.email);
    body += QStringLiteral("User's Contact Phone Number: (%1) \n").arg(form.phone);
    body += QStringLiteral("TroubleTicketNumber(if any) : (%1) \n").arg(form.ticket);
    body += QStringLiteral("\nUser 's technical issues/comments/suggestions:\n\n") + form.message + '\n';
    body += QStringLiteral("-------------- Interactive Trace Log ----------\n\n") + facts.interactiveTraceTail +
            QStringLiteral("\n\n");
    body += QStringLiteral("-------------- Monitor Trace Log ----------\n\n") + facts.monitorTraceTail +
            QStringLiteral("\n\n");
    // A row of 96 asterisks closes the report after the release date.
    body += QStringLiteral("Release Date : %1").arg(facts.releaseDate) + '\n' + QString(96, '*') + '\n';
    return body;
}

QByteArray requestBody(const Form &form, const QString &body, const QString &supportAddress)
{
    // The body is four name=value pairs joined by '&', in this order. The recipient is the support
    // address, not the user, whose address goes in user_email.
    return formField("EMAIL", supportAddress) + '&' + formField("SUBJECT", form.subject) + '&' +
           formField("CONTENT", body) + '&' + formField("user_email", form.email);
}

URLRequest request(const Form &form, const QString &body)
{
    URLRequest request;
    // The base address comes from the localized texts, so it can differ between brands or
    // languages without a code change.
    request.url = QUrl(QLLocalizedString(QStringLiteral("ErrorReportServiceURL")) + kServicePath);
    request.method = "POST";
    // The User-Agent header names the brand; the content type matches the encoding that
    // requestBody uses.
    request.headers = {
        {URLRequest::kUserAgentHeader, Brand::pick(QStringLiteral("Tarnix"), QStringLiteral("Quellon")).toUtf8()},
        {URLRequest::kContentTypeHeader, "application/x-www-form-urlencoded"}};
    // The support address is looked up from the localized texts on every call.
    request.body = requestBody(form, body, QLLocalizedString(QStringLiteral("SupportEmailAddress")));
    request.timeout = kTimeout;
    return request;
}

QString defaultSubject()
{
    // The brand's feedback subject, which the window puts back in the subject field each time it
    // opens.
    return Brand::pick(QStringLiteral("Tarnix Rizered user feedback"), QStringLiteral("Quellon Rizered user feedback"));
}

// Shown as the label of the read-only user-name field.
QString userNameLabel() { return Brand::pick(QStringLiteral("Tarnix username"), QStringLiteral("Quellon username")); }

std::optional<QString> lastUserName()
{
    const std::optional<QVariantMap> stored = StoredLoginDetails::lastUserDetails();
    // No stored login details at all; the window treats this as "not logged in" and does not open.
    if (!stored)
        return std::nullopt;
    const QVariantMap &details = *stored;
    // Each brand keeps the user name under its own key.
    if (Brand::isTarnix())
        return details.value(StoredLoginDetails::kTarnixUsername).toString();
    const QString quellonName = details.value(StoredLoginDetails::kQuellonUserName).toString();
    // When the brand-specific name is empty, the generic username key is used instead. For
    // example, details with only kUsername set to "ann" give "ann".
    return quellonName.isEmpty() ? details.value(StoredLoginDetails::kUsername).toString() : quellonName;
}

bool isNewArchitecture()
{
    // Without stored details every lookup below is empty, so the result is false.
    const QVariantMap details = lastLoginDetails();
    const QString serverKey = details.value(StoredLoginDetails::kQuellonUserName).toString();
    // True when the stored server name starts with the prefix, or when the entry whose key is the
    // stored brand user name does.
    return details.value(StoredLoginDetails::kServerName).toString().startsWith(QLatin1String("ruvo")) ||
           details.value(serverKey).toString().startsWith(QLatin1String("ruvo"));
}

}  // namespace ErrorReport
