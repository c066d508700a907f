/*
 * Asks a version service whether a newer build of the program exists, and reports the answer
 * through the callback given at construction. updateSoftware starts a request for checkURL with
 * this object as the connection's delegate. The reply's first byte becomes an Answer, and only
 * NewerVersion or Latest reach the callback. mConnection holds the one request in flight: a new
 * call replaces it, and replies or failures from any other connection are ignored.
 */
#include "monitor/web/VersionCheck.h"

#include "common/texts/Brand.h"
#include "common/texts/QLLocalizedString.h"
#include "common/texts/TextKeys.h"

#include <QUrlQuery>

namespace {

const QString kVersionServiceKey = QStringLiteral("VersionCheckServiceURL");

}  // namespace

VersionCheck::VersionCheck(std::function<void(Answer)> answered)
    : mAnswered(std::move(answered))
{}

VersionCheck::~VersionCheck() = default;

QUrl VersionCheck::checkURL()
{
    QUrl url(QLLocalizedString(kVersionServiceKey) + QStringLiteral("/cgi-bin/check_version_upgrades_qlwin_new.cgi"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("appln"),
                       Brand::isTarnix() ? QStringLiteral("TarnixVidezudMac") : QStringLiteral("QuellonVidezudMac"));
    query.addQueryItem(QStringLiteral("version"), QLLocalizedString(TextKeys::kBundleVersion));
    url.setQuery(query);
    return url;
}

QUrl VersionCheck::downloadURL()
{
    return QUrl(QLLocalizedString(kVersionServiceKey) +
                (Brand::isTarnix() ? QStringLiteral("/downloads/videzud/TarnixVidezud.dmg")
                                   : QStringLiteral("/qlwin/downloads/videzud/QuellonVidezud.dmg")));
}

// Only the first byte counts: "Yes" gives NewerVersion and "No" gives Latest, while an empty or
// any other reply gives Unknown.
VersionCheck::Answer VersionCheck::answerOf(const QByteArray &reply)
{
    if (reply.startsWith('Y'))
        return Answer::NewerVersion;
    if (reply.startsWith('N'))
        return Answer::Latest;
    return Answer::Unknown;
}

void VersionCheck::updateSoftware()
{
    URLRequest request;
    request.url = checkURL();
    request.ignoreLocalCache = true;
    mConnection.reset(new ScriptURLConnection(request));
    mConnection->setDelegate(this);
    mConnection->startLoading();
}

void VersionCheck::ConnectionDidReceivedData(const QByteArray &data, ScriptURLConnection *connection)
{
    if (connection != mConnection.get())
        return;
    // The request ends when its data arrives, and an Unknown reply is dropped without telling the
    // callback.
    mConnection.reset();
    const Answer answer = answerOf(data);
    if (answer != Answer::Unknown)
        mAnswered(answer);
}

void VersionCheck::connectionFailedWithError(const RequestError &, ScriptURLConnection *connection)
{
    // A failure only drops the connection, and the callback hears nothing.
    if (connection == mConnection.get())
        mConnection.reset();
}
