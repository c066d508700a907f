#include "txruvo/operations/DeleteOperation.h"

#include "txruvo/drive/DriveLayout.h"
#include "txruvo/drive/StoredItemFinder.h"
#include "txruvo/drive/VersionShelf.h"
#include "txruvo/lines/ListFile.h"
#include "txruvo/run/Posix.h"
#include "txruvo/run/Scenario.h"

#include <cerrno>
#include <unistd.h>

namespace {

QString ioError(const QString &item, const QString &reason)
{
    return QStringLiteral("IOERROR [%1] Reason: %2").arg(item, reason);
}

// Removes one stored item and everything kept for it; the reason when the item itself stays. What
// is kept for the item goes first and the item last, its marker just before it: a run killed
// midway leaves the item, which a retry finds by its name and removes with whatever is left.
// Removed the other way round, the item would be gone and the retry would find nothing to
// remove, while its marker and versions stayed on the drive for good.
std::optional<QString> removeItem(const DriveLayout &layout, const VersionShelf &shelf, const Scenario &scenario,
                                  const QString &item)
{
    int removed = 0;
    // A file that is not there is no failure: a run killed before may have removed it.
    const auto removeFile = [&](const QString &path) {
        if (::unlink(Posix::native(path).constData()) != 0)
            return errno == ENOENT ? std::nullopt : std::optional(errno);
        scenario.removedFiles(++removed);
        return std::optional<int>();
    };
    const QString versionsPath = shelf.versionsPathOf(item, layout.relativePathOf(item));
    if (layout.hasVersions()) {
        // The newest first: the slots left in use stay 1 to n, as the shelf counts them.
        for (int version = shelf.count(versionsPath); version >= 1; --version) {
            removeFile(layout.markerVersionPath(versionsPath, version));
            removeFile(layout.versionPath(versionsPath, version));
        }
    }
    for (const QString &companion : DriveLayout::companionPaths(item))
        removeFile(companion);
    removeFile(DriveLayout::markerPath(item));
    if (const std::optional<int> failure = removeFile(item))
        return Posix::errorText(*failure);
    return std::nullopt;
}

}  // namespace

int DeleteOperation::run()
{
    std::optional<RemoteSpec> remote;
    if (const std::optional<int> status = mRun.beginAtRemote(&remote))
        return *status;
    const CommandLine &commandLine = mRun.commandLine();
    const QString computerFolder = folderPath(remote->path);
    const QString dataRoot = folderPath(commandLine.value(QStringLiteral("--portable-dest")));
    struct stat status
    {};
    if (!Posix::statPath(computerFolder, &status) || !S_ISDIR(status.st_mode))
        return mRun.fail(QStringLiteral("txruvo error: device is not connected (%1)").arg(computerFolder));

    // A missing list is an empty one: nothing to delete.
    QString error;
    const ListFile list =
        ListFile::read(commandLine.value(QStringLiteral("--files-from")), &error).value_or(ListFile());
    // Sync mode: the remote names the data root itself, which keeps no versions.
    const DriveLayout layout(computerFolder, computerFolder != dataRoot);
    const VersionShelf shelf(layout);
    StoredItemFinder finder(layout);
    int deleted = 0;
    for (const ListEntry &entry : list.entries()) {
        const QString line = entry.text();
        const QStringList identifiers = line.split(u'/', Qt::SkipEmptyParts);
        const bool named = identifiers.size() == 2 && entry.isValidUtf8();
        std::optional<QString> item = named ? finder.find(identifiers.at(0), identifiers.at(1)) : std::nullopt;
        // An item whose marker a killed run left empty still stands at its own name, and goes with it;
        // one beside a damaged marker cannot be told for this item, and stays.
        const auto unreadable =
            named && !item ? finder.unreadableMarker(identifiers.at(0), identifiers.at(1)) : std::nullopt;
        if (unreadable && unreadable->empty)
            item = unreadable->item;
        std::optional<int> stop;
        if (const auto failure = mRun.scenario().failFiles.find(line); failure != mRun.scenario().failFiles.end()) {
            stop = mRun.writePlain(ioError(line, *failure));
        } else if (unreadable && !item) {
            stop = mRun.writePlain(ioError(
                line, QStringLiteral("the item stays: its marker %1 is damaged, so it cannot be told for this item")
                          .arg(unreadable->marker)));
        } else if (!item) {
            stop = mRun.writePlain(ioError(line, Posix::errorText(ENOENT)));
        } else if (const std::optional<QString> reason = removeItem(layout, shelf, mRun.scenario(), *item)) {
            stop = mRun.writePlain(ioError(layout.userPathOf(layout.relativePathOf(*item)), *reason));
        } else {
            const QString userPath = layout.userPathOf(layout.relativePathOf(*item));
            stop = mRun.write({QStringLiteral("item"),
                               {{QStringLiteral("op"), QStringLiteral("deleted")}, {QStringLiteral("fname"), userPath}},
                               {QStringLiteral("deleted"), userPath}});
            ++deleted;
        }
        if (stop)
            return *stop;
    }
    return mRun.finishWithSummary(QStringLiteral("tot_items_deleted"), deleted);
}
