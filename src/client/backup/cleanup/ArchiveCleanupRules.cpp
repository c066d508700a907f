/*
 * Decides which index entries no longer have a local file, whether those form too large a share of
 * the index, and which lines of the user's edited list may still be deleted.
 */
#include "client/backup/cleanup/ArchiveCleanupRules.h"

#include "index/manager/IndexPathRule.h"

#include <QFileInfo>
#include <QSet>

namespace ArchiveCleanupRules {

namespace {

// A broken symbolic link still counts as present: exists follows the link, isSymLink looks at the
// link itself.
bool existsLocally(const QString &path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

QString localPathOf(QString entry, const QString &computerFolder)
{
    // "a/b" and "/a/b" map to the same local path.
    if (!entry.startsWith('/'))
        entry.prepend('/');
    return IndexPathRule::localPath(entry, computerFolder);
}

}  // namespace

// This is candidates/entries > 25% in integers: 26 of 100 is too large (2600 > 2500), 25 of 100 is
// not.
bool isShareTooLarge(qsizetype candidates, qsizetype entries) { return 100 * candidates > 25 * entries; }

QStringList candidatesForCleanup(const QStringList &entries, const QString &computerFolder,
                                 const std::function<bool()> &cancelled)
{
    QStringList candidates;
    for (const QString &entry : entries) {
        // A cancelled scan returns the candidates found so far.
        if (cancelled && cancelled())
            break;
        const QString local = localPathOf(entry, computerFolder);
        if (!existsLocally(local))
            candidates.append(local);
    }
    return candidates;
}

QStringList acceptedItems(const QString &editedList, const QStringList &candidates)
{
    const QSet<QString> found(candidates.begin(), candidates.end());
    QSet<QString> taken;
    QStringList accepted;
    for (const QString &line : editedList.split('\n')) {
        // A typed path, a repeated line, or a file restored since the scan is dropped.
        if (!line.isEmpty() && found.contains(line) && !taken.contains(line) && !existsLocally(line)) {
            taken.insert(line);
            accepted.append(line);
        }
    }
    return accepted;
}

}  // namespace ArchiveCleanupRules
