/*
 * Runs the txwebservice program as a child process for one test and points the client's resources
 * at it. The constructor writes an empty configuration, start() launches the program with the
 * certificate folder and reads the ports it prints, and stop() kills it and clears those ports.
 * configureClientWithAuthorityFile() builds the resources copy from url(), so it needs a
 * successful start() first: before that, url() carries port 0. The destructor stops the service
 * and puts back the TX_RESOURCES value saved on the first configure.
 */
#include "support/WebServiceStandIn.h"
#include "common/context/ProgramContext.h"
#include "common/texts/TextTable.h"

#include "common/texts/QLLocalizedString.h"
#include "platform/ChildLifetime.h"
#include "platform/PropertyList.h"
#include "webservice/SecretMask.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>

namespace {

// Bounds both the wait for the process to start and each wait for a line of its output, so a whole
// start can take longer than this.
constexpr int kStartTimeoutMs = 10000;

QString fromEnvironment(const char *name) { return qEnvironmentVariable(name); }

}  // namespace

WebServiceStandIn::WebServiceStandIn(const QString &folder)
    : mFolder(folder)
{
    QDir().mkpath(folder);
    // An empty configuration file exists from the start, so start() has a file to pass even when
    // writeConfig() is never called.
    writeConfig(QJsonObject());
}

WebServiceStandIn::~WebServiceStandIn()
{
    stop();
    // Set only by configureClientWithAuthorityFile(); without it the environment and texts are
    // left alone.
    if (mResourcesChanged) {
        qputenv("TX_RESOURCES", mSavedResources);
        ProgramContext::current().texts().reload();
    }
}

std::unique_ptr<WebServiceStandIn> WebServiceStandIn::startForClient(const QString &folder, const QJsonObject &config,
                                                                     bool withProxy)
{
    auto service = std::make_unique<WebServiceStandIn>(folder);
    service->writeConfig(config);
    // The service is destroyed on this path, and its destructor kills whatever was started.
    if (!service->start(withProxy))
        return nullptr;
    service->configureClient();
    return service;
}

QJsonObject WebServiceStandIn::demoAccount()
{
    return QJsonObject{{"accounts", QJsonArray{QJsonObject{{"username", "demo"}, {"password", "demo password"}}}}};
}

QString WebServiceStandIn::certificateFolder()
{
    static QTemporaryDir folder;
    // Runs once per test program. When the script fails, every later call returns an empty path.
    static const bool made = [] {
        const QString script = fromEnvironment("TX_SOURCE_DIR") + "/tools/webservice/make-certificates.sh";
        return QProcess::execute(script, {folder.path()}) == 0;
    }();
    return made ? folder.path() : QString();
}

void WebServiceStandIn::writeConfig(const QJsonObject &config)
{
    QFile file(mFolder + "/config.json");
    // A failed open is ignored, and the service keeps reading the previous file.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QJsonDocument(config).toJson());
}

bool WebServiceStandIn::start(bool withProxy)
{
    QStringList arguments{"--certificates", certificateFolder(), "--config", mFolder + "/config.json",
                          "--log",          requestLogPath()};
    if (withProxy)
        arguments << "--proxy-port"
                  << "0";
    mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test program that crashes takes the service with it, and so frees CTest's output pipe.
    ChildLifetime::endWithThisProcess(mProcess);
    mProcess.start(fromEnvironment("TX_BIN_DIR") + "/txwebservice", arguments);
    if (!mProcess.waitForStarted(kStartTimeoutMs))
        return false;
    // The service prints "webservice https://127.0.0.1:<port>" and, with the proxy, "proxy http://127.0.0.1:<port>".
    while (mPort == 0 || (withProxy && mProxyPort == 0)) {
        // Fails when no whole line is buffered and none arrives within the time-out.
        if (!mProcess.canReadLine() && !mProcess.waitForReadyRead(kStartTimeoutMs))
            return false;
        while (mProcess.canReadLine()) {
            const QString line = QString::fromUtf8(mProcess.readLine()).trimmed();
            const int port = QUrl(line.section(' ', 1)).port();
            (line.startsWith("proxy ") ? mProxyPort : mPort) = port;
        }
    }
    return true;
}

void WebServiceStandIn::stop()
{
    // The next start learns its ports anew.
    mPort = mProxyPort = 0;
    // A service that never started, or was already stopped, only has its ports cleared.
    if (mProcess.state() == QProcess::NotRunning)
        return;
    mProcess.kill();
    mProcess.waitForFinished();
}

QList<QJsonObject> WebServiceStandIn::requests() const
{
    QList<QJsonObject> entries;
    QFile file(requestLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    // The log holds one JSON object per line. A line that does not parse gives an empty object, so
    // entries keep their order.
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.isEmpty())
            entries.append(QJsonDocument::fromJson(line).object());
    return entries;
}

QString WebServiceStandIn::maskedSecret(const QString &value) { return SecretMask::masked(value); }

void WebServiceStandIn::configureClient(bool trustTestAuthority)
{
    // Without the test authority, the client is pointed at a file that does not exist in the
    // folder.
    configureClientWithAuthorityFile(trustTestAuthority ? certificateFolder() + "/ca.pem"
                                                        : mFolder + "/no-such-authority.pem");
}

void WebServiceStandIn::configureClientWithAuthorityFile(const QString &authorityFile)
{
    const QString source = fromEnvironment("TX_RESOURCES");
    const QString copy = mFolder + "/resources";
    for (const QString &brand : {QStringLiteral("Tarnix"), QStringLiteral("Quellon")}) {
        QVariantMap table = PropertyList::readDictionary(source + '/' + brand + "/Localizable.plist");
        for (auto it = table.begin(); it != table.end(); ++it)
            if (it.value().toString().startsWith(kConfiguredAddress))
                it.value() = it.value().toString().replace(kConfiguredAddress, url());
        table.insert("WebServiceCertificateFile", authorityFile);
        QDir().mkpath(copy + '/' + brand);
        PropertyList::write(copy + '/' + brand + "/Localizable.plist", table);
    }
    // Saved only on the first call. A second call must not record the copy's own path as the value
    // to restore.
    if (!mResourcesChanged) {
        mSavedResources = qgetenv("TX_RESOURCES");
        mResourcesChanged = true;
    }
    qputenv("TX_RESOURCES", copy.toUtf8());
    // Reloads the current context's texts so they read the copy straight away.
    ProgramContext::current().texts().reload();
}
