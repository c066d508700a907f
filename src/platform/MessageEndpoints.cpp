#include "platform/MessageEndpoints.h"

#include "platform/MessageFraming.h"
#include "platform/PathRoots.h"
#include "platform/PrivateFolder.h"

#include <QCryptographicHash>

#include <QFile>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace MessageEndpoints {

QString folder() { return PrivateFolder::runtimeRoot() + QStringLiteral("/txv-msg"); }

namespace {

// A name of any length or content becomes a short file name of fixed length,
// so that the socket path fits however long the login name is.
QString fileNameFor(const QString &name)
{
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("m-") + QString::fromLatin1(digest.toHex().left(24));
}

// Where a socket path below folder() would not fit a socket address (a long
// home without a system runtime folder): a private folder with a short name in
// /tmp, named by this user's id and by folder(), so that every program of this
// user with the same roots finds the same one and sandboxes stay apart. Its
// owner and mode are checked as folder()'s are: a folder another user made in
// its place is refused, never used.
QString shortFolder()
{
    const QByteArray digest = QCryptographicHash::hash(folder().toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("/tmp/txv-%1-%2").arg(::geteuid()).arg(QString::fromLatin1(digest.toHex().left(16)));
}

bool fitsSocketAddress(const QString &path)
{
    return QFile::encodeName(path).size() < qsizetype(sizeof(sockaddr_un::sun_path));
}

}  // namespace

std::optional<QString> socketPath(const QString &name, QString *error)
{
    if (name.isEmpty()) {
        *error = QStringLiteral("an endpoint needs a name");
        return std::nullopt;
    }
    QString endpoints = folder();
    if (!fitsSocketAddress(endpoints + '/' + fileNameFor(name)))
        endpoints = shortFolder();
    const QString path = endpoints + '/' + fileNameFor(name);
    if (!fitsSocketAddress(path)) {
        *error = QStringLiteral("the endpoint path %1 is too long for a local socket").arg(path);
        return std::nullopt;
    }
    if (!PrivateFolder::ensure(endpoints, error))
        return std::nullopt;
    return path;
}

QString lockPath(const QString &socketPath) { return socketPath + QStringLiteral(".lock"); }

sockaddr_un socketAddress(const QString &socketPath)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(socketPath);
    std::memcpy(address.sun_path, native.constData(),
                size_t(qMin(native.size(), qsizetype(sizeof(address.sun_path) - 1))));
    return address;
}

}  // namespace MessageEndpoints
