// txwebservice: the stand-in for the maker's HTTPS web services (see README.md).
#include "webservice/ProxyStandIn.h"
#include "webservice/RequestLog.h"
#include "webservice/StandInService.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <thread>

namespace {

int portOption(const QCommandLineParser &parser, const QString &name)
{
    bool ok = false;
    const int port = parser.value(name).toInt(&ok);
    // Gives -1 for text that is not a number or lies outside 0 to 65535, e.g. "abc" or "70000".
    return ok && port >= 0 && port <= 65535 ? port : -1;
}

int fail(const QString &message)
{
    // Prints the reason to stderr and gives exit status 1 for main to return.
    std::fprintf(stderr, "txwebservice: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Stand-in for the HTTPS web services, on 127.0.0.1.");
    parser.addHelpOption();
    parser.addOptions({
        {"certificates", "Folder holding server.pem and server.key.", "folder"},
        {"config", "JSON file of accounts and failure modes, read for every request.", "file"},
        {"port", "HTTPS port (0: any free port).", "port", "0"},
        {"proxy-port", "Also run the refusing proxy on this port (0: any free port).", "port"},
        {"log", "Append one JSON line per request to this file.", "file"},
    });
    parser.process(app);
    // Both are needed before anything is built; --port defaults to 0.
    if (!parser.isSet("certificates") || !parser.isSet("config"))
        return fail("--certificates and --config are required");

    RequestLog log(parser.value("log"));
    StandInService service(parser.value("certificates"), parser.value("config"), log);
    if (!service.isValid())
        return fail("cannot load server.pem and server.key from " + parser.value("certificates"));
    QString setupsError;
    // A set-ups file that cannot be read stops start-up before any port is bound.
    if (!service.loadEncryptionSetups(&setupsError))
        return fail(setupsError);
    const int port = service.bind(portOption(parser, "port"));
    if (port < 0)
        return fail("cannot listen on 127.0.0.1 port " + parser.value("port"));
    // Callers read these lines to learn the ports that were picked.
    std::printf("webservice https://127.0.0.1:%d\n", port);

    // Built in any case; it binds and runs on its own thread only when --proxy-port is given.
    ProxyStandIn proxy(log);
    std::thread proxyThread;
    if (parser.isSet("proxy-port")) {
        const int proxyPort = proxy.bind(portOption(parser, "proxy-port"));
        if (proxyPort < 0)
            return fail("cannot listen on 127.0.0.1 proxy port " + parser.value("proxy-port"));
        std::printf("proxy http://127.0.0.1:%d\n", proxyPort);
        proxyThread = std::thread([&proxy] { proxy.listen(); });
    }
    // Sends the port lines out at once, because stdout may be buffered when a caller reads it
    // through a pipe.
    std::fflush(stdout);

    // Blocks this thread until the service stops or fails. The proxy is then stopped and its
    // thread joined before the exit status is chosen.
    const bool served = service.listen();
    proxy.stop();
    if (proxyThread.joinable())
        proxyThread.join();
    return served ? 0 : fail("serving stopped");
}
