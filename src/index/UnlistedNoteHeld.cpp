#include "index/UnlistedNoteHeld.h"

#include "common/context/ProgramContext.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <mutex>

namespace UnlistedNoteHeld {

namespace {

// The program's notes, one per index.
struct Notes
{
    std::mutex lock;
    QHash<QString, QByteArray> byIndex;  // guarded by lock
};

Notes &notes() { return ProgramContext::current().sharedObject<Notes>(); }

QString key(const QString &indexPath) { return QDir::cleanPath(QFileInfo(indexPath).absoluteFilePath()); }

}  // namespace

void add(const QString &indexPath, const QByteArray &line)
{
    Notes &held = notes();
    std::lock_guard lock(held.lock);
    held.byIndex[key(indexPath)].append(line);
}

std::optional<QString> read(const QString &indexPath)
{
    Notes &held = notes();
    std::lock_guard lock(held.lock);
    const auto found = held.byIndex.constFind(key(indexPath));
    if (found == held.byIndex.cend())
        return std::nullopt;
    return QString::fromUtf8(*found);
}

void remove(const QString &indexPath)
{
    Notes &held = notes();
    std::lock_guard lock(held.lock);
    held.byIndex.remove(key(indexPath));
}

}  // namespace UnlistedNoteHeld
