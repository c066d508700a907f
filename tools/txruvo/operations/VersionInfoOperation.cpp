/*
 * Lists the stored versions of one item: it resolves the item from the data root and a two-part
 * path, counts the slots on its version shelf, and writes one answer line for each earlier version
 * and then one for the current item. Each line pairs a copy's lstat size with the time
 * StoredTree::journalTime derives from the copy and its marker. Every write may end the answer
 * early with a status.
 */
#include "txruvo/operations/VersionInfoOperation.h"

#include "txruvo/drive/DriveLayout.h"
#include "txruvo/drive/Markers.h"
#include "txruvo/drive/StoredItemFinder.h"
#include "txruvo/drive/StoredTree.h"
#include "txruvo/drive/VersionShelf.h"
#include "txruvo/run/Posix.h"

namespace {

// One version line, from the stored copy's size and the modification time a restore gives the
// version back (its marker's, where that keeps the source's).
AnswerLine versionLine(const struct stat &copy, const std::optional<Markers::ItemRecord> &marker, int version)
{
    const QString modified = StoredTree::journalTime(copy, marker);
    const QString size = QString::number(qint64(copy.st_size));
    const QString number = QString::number(version);
    return {QStringLiteral("version"),
            {{QStringLiteral("mod_time"), modified}, {QStringLiteral("size"), size}, {QStringLiteral("ver"), number}},
            {modified, size, number}};
}

}  // namespace

int VersionInfoOperation::run()
{
    if (const std::optional<int> status = mRun.begin())
        return *status;
    const CommandLine &commandLine = mRun.commandLine();
    // The raw option is tested for emptiness below because folderPath turns an empty value into
    // "/".
    const QString dataRoot = folderPath(commandLine.value(QStringLiteral("--portable-dest")));
    if (commandLine.value(QStringLiteral("--portable-dest")).isEmpty())
        return mRun.fail(QStringLiteral("txruvo error: invalid path (no --portable-dest= data root given)"));
    struct stat status
    {};
    if (!Posix::statPath(dataRoot, &status) || !S_ISDIR(status.st_mode))
        return mRun.fail(QStringLiteral("txruvo error: device is not connected (%1)").arg(dataRoot));

    const std::optional<RemoteSpec> remote = RemoteSpec::parse(commandLine.positionals().value(0));
    QString path = remote ? remote->path : QString();
    // Strips a leading data root; e.g. root "/media/d" and path "/media/d/12/abc" leave "/12/abc",
    // split into "12" and "abc".
    if (path.startsWith(dataRoot + u'/'))
        path = path.mid(dataRoot.size());
    const QStringList identifiers = path.split(u'/', Qt::SkipEmptyParts);
    // Exactly a folder id and a name are accepted; anything else, including a missing remote, is
    // refused.
    if (identifiers.size() != 2)
        return mRun.fail(QStringLiteral("txruvo error: invalid path (not a stored item: %1)").arg(path));

    const DriveLayout layout(dataRoot, true);
    const std::optional<QString> item = StoredItemFinder(layout).find(identifiers.at(0), identifiers.at(1));
    struct stat current
    {};
    if (!item || !Posix::lstatPath(*item, &current))
        return mRun.fail(QStringLiteral("txruvo error: No such file or directory (%1)").arg(path));

    const VersionShelf shelf(layout);
    const QString versionsPath = shelf.versionsPathOf(*item, layout.relativePathOf(*item));
    const int earlier = shelf.count(versionsPath);
    // Skipped slots keep their numbers, so the versions listed may have gaps.
    for (int version = 1; version <= earlier; ++version) {
        struct stat copy
        {};
        // A slot left empty by a run killed while shifting slots has no line, nor one a kill left
        // torn (its marker version empty).
        if (!shelf.isVersion(versionsPath, version) ||
            !Posix::lstatPath(layout.versionPath(versionsPath, version), &copy))
            continue;
        const std::optional<Markers::ItemRecord> marker =
            Markers::readItem(layout.markerVersionPath(versionsPath, version));
        if (const std::optional<int> stop = mRun.write(versionLine(copy, marker, version)))
            return *stop;
    }
    const std::optional<Markers::ItemRecord> marker = Markers::readItem(DriveLayout::markerPath(*item));
    // The current item is always numbered one past the slot count, whether or not every slot had a
    // line.
    if (const std::optional<int> stop = mRun.write(versionLine(current, marker, earlier + 1)))
        return *stop;
    return mRun.finish();
}
