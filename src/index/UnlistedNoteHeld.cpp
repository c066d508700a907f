/*
 * Keeps, per index path, an in-memory note of lines plus two texts about notes on disk that a
 * rebuild could not clear. The maps live in one shared Notes object that ProgramContext hands out.
 * Every function takes its single mutex for its whole body. Lines are appended with add and handed
 * off through writeOut. Covered texts are set with cover and checked with isCovered, and the
 * untold text is taken once with takeUntold.
 */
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
    QHash<QString, QString> covered;     // guarded by lock
    QHash<QString, QString> untold;      // guarded by lock
};

Notes &notes() { return ProgramContext::current().sharedObject<Notes>(); }

// Relative paths resolve against the working folder, so "/a/b/../idx" and "/a/idx" share one key.
QString key(const QString &indexPath) { return QDir::cleanPath(QFileInfo(indexPath).absoluteFilePath()); }

}  // namespace

void add(const QString &indexPath, const QByteArray &line)
{
    Notes &held = notes();
    std::lock_guard lock(held.lock);
    // operator[] makes the entry first, so even an empty line makes read return an empty text, not
    // none.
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
    // Only the held note goes; covered and untold texts stay.
    held.byIndex.remove(key(indexPath));
}

QStringList indexPaths()
{
    Notes &held = notes();
    std::lock_guard lock(held.lock);
    return held.byIndex.keys();
}

bool writeOut(const QString &indexPath, const std::function<bool(const QByteArray &)> &write)
{
    Notes &held = notes();
    // Held while it is written: a reader meanwhile still finds it, and a second writer waits.
    std::lock_guard lock(held.lock);
    const auto found = held.byIndex.constFind(key(indexPath));
    if (found == held.byIndex.cend() || !write(*found))
        return false;
    // Erased only after write succeeded and under the same lock, so no add lands between writing
    // and erasing.
    held.byIndex.erase(found);
    return true;
}

void cover(const QString &indexPath, const QString &text, const QString &untold)
{
    Notes &held = notes();
    std::lock_guard lock(held.lock);
    // A later cover replaces both texts for that index.
    held.covered.insert(key(indexPath), text);
    held.untold.insert(key(indexPath), untold);
}

bool isCovered(const QString &indexPath, const QString &text)
{
    Notes &held = notes();
    std::lock_guard lock(held.lock);
    const auto found = held.covered.constFind(key(indexPath));
    // Exact match only: notes that changed since cover are no longer covered.
    return found != held.covered.cend() && *found == text;
}

std::optional<QString> takeUntold(const QString &indexPath)
{
    Notes &held = notes();
    std::lock_guard lock(held.lock);
    const auto found = held.untold.find(key(indexPath));
    if (found == held.untold.end())
        return std::nullopt;
    QString text = *found;
    held.untold.erase(found);
    return text;
}

}  // namespace UnlistedNoteHeld
