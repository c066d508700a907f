/*
 * Helpers that write, cut or replace the status file in each damaged shape and remove what was set
 * aside from it. `statusDamages` builds its list once, on first call, and later calls return the
 * same list; each entry names a damage, holds a function that makes it at a given path, and says
 * whether the damage is set aside.
 */
#include "tools/daemon/DaemonEndToEndFixture.h"

namespace {

void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    // An unreadable file reads as empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

void removeSetAside(const QString &status)
{
    const QString aside = status + ".damaged";
    // Never a name relative to the working folder.
    if (!QDir::isAbsolutePath(status))
        return;
    // A link to a folder is removed as a link, so its target is left alone.
    if (QFileInfo(aside).isDir() && !QFileInfo(aside).isSymLink())
        QDir(aside).removeRecursively();
    else
        QFile::remove(aside);
}

const QList<StatusDamage> &statusDamages()
{
    static const QList<StatusDamage> damages{
        {"cut", [](const QString &status) { put(status, bytesOf(status).left(bytesOf(status).size() / 2)); }},
        {"garbage", [](const QString &status) { put(status, QByteArray("\x01\x02 not a plist \xff")); }},
        {"empty", [](const QString &status) { put(status, ""); }, false},
        {"dangling link",
         [](const QString &status) {
             QFile::remove(status);
             // The target is never made, so the link dangles.
             QFile::link(status + ".nowhere", status);
         }},
        {"an entry of another type",
         [](const QString &status) {
             put(status, "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Interactive</key>"
                         "<integer>7</integer></dict></plist>");
         }},
        {"a folder",
         [](const QString &status) {
             QFile::remove(status);
             QDir().mkpath(status + "/inside");
         }},
    };
    return damages;
}
