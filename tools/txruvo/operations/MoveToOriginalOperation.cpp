/*
 * Puts items back at their stored paths when an interrupted replacement left the stored copy in
 * its newest version slot. run reads the list, refuses lines that are not valid absolute paths,
 * lets the scenario script failures, and calls moveBack for each line joined below the remote's
 * path. moveBack reports an item already present as in place; otherwise it finds the computer
 * folder, renames the newest version back without replacing anything, and brings that version's
 * marker along. Failures go to the error file or standard error and the loop goes on; only a
 * failed answer write stops it.
 */
#include "txruvo/operations/MoveToOriginalOperation.h"

#include "txruvo/drive/DriveLayout.h"
#include "txruvo/drive/VersionShelf.h"
#include "txruvo/lines/ListFile.h"
#include "txruvo/run/CommandLine.h"
#include "txruvo/run/Posix.h"

#include "platform/NoReplaceRename.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// The computer folder holding the path: its highest folder with a folder
// marker (every stored folder has one; the user folder above has none).
std::optional<QString> computerFolderOf(const QString &itemPath)
{
    std::optional<QString> found;
    // Walks up from the item's parent until "/" (size 1), keeping the last folder with a marker,
    // so the highest wins: for /m/u/c/d/x with markers in /m/u/c and /m/u/c/d, the result is
    // /m/u/c.
    for (QString folder = Posix::parentOf(itemPath); folder.size() > 1; folder = Posix::parentOf(folder)) {
        if (Posix::exists(joinPath(folder, QLatin1String(DriveLayout::kFolderMarkerName))))
            found = folder;
    }
    return found;
}

// Why a line names no stored path, or nothing.
std::optional<QString> refusalOf(const ListEntry &entry)
{
    const QString line = entry.text();
    if (!entry.isValidUtf8())
        return QStringLiteral("Operation not permitted (not valid UTF-8)");
    if (!line.startsWith(u'/'))
        return QStringLiteral("Operation not permitted (not an absolute path)");
    // Empty parts from doubled slashes pass; only "." and ".." parts are refused.
    for (const QStringView part : QStringView(line).split(u'/')) {
        if (part == u"." || part == u"..")
            return QStringLiteral("Operation not permitted (. or .. in the path)");
    }
    return std::nullopt;
}

// Renames without replacing what may have appeared at `to` meanwhile, on every drive.
bool renameNoReplace(const QString &from, const QString &to)
{
    return NoReplaceRename::placeWithoutReplacing(AT_FDCWD, Posix::native(from), AT_FDCWD, Posix::native(to));
}

}  // namespace

MoveToOriginalOperation::Result MoveToOriginalOperation::moveBack(const QString &itemPath) const
{
    struct stat status
    {};
    // lstat does not follow links, so a symbolic link at the path counts as in place; any other
    // kind of entry gets a failure text, which run reports whatever the outcome says.
    if (Posix::lstatPath(itemPath, &status)) {
        if (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode))
            return {Outcome::InPlace, {}};
        return {Outcome::Moved, QStringLiteral("Operation not permitted (not a stored item)")};
    }
    const std::optional<QString> computerFolder = computerFolderOf(itemPath);
    // Without a computer folder above it or an existing parent folder, the item is reported
    // missing.
    if (!computerFolder || !Posix::statPath(Posix::parentOf(itemPath), &status))
        return {Outcome::Moved, Posix::errorText(ENOENT)};
    const DriveLayout layout(*computerFolder, true);
    const VersionShelf shelf(layout);
    const QString relativePath = layout.relativePathOf(itemPath);
    // Version slots are numbered 1 to count, so count is the newest slot: with 3 stored versions,
    // slot 3 is the one moved back.
    const int newest = shelf.count(relativePath);
    if (newest == 0)
        return {Outcome::Moved, Posix::errorText(ENOENT) + QStringLiteral(" (no stored copy)")};
    // Because nothing is replaced, a file that appeared at the item path meanwhile stays, and this
    // item fails with the rename's error.
    if (!renameNoReplace(layout.versionPath(relativePath, newest), itemPath))
        return {Outcome::Moved, Posix::errorText(errno)};
    // The marker normally stayed beside the item; its version goes with the copy it described.
    const QString markerVersion = layout.markerVersionPath(relativePath, newest);
    // When the marker is still beside the item, the rename refuses to replace it and the version's
    // marker is removed instead, so the slot does not keep a stray marker.
    if (!renameNoReplace(markerVersion, DriveLayout::markerPath(itemPath)))
        ::unlink(Posix::native(markerVersion).constData());
    return {Outcome::Moved, {}};
}

int MoveToOriginalOperation::run()
{
    std::optional<RemoteSpec> remote;
    if (const std::optional<int> status = mRun.beginAtRemote(&remote))
        return *status;
    const CommandLine &commandLine = mRun.commandLine();
    QString error;
    const std::optional<ListFile> list = ListFile::read(commandLine.value(QStringLiteral("--files-from")), &error);
    if (!list)
        return mRun.fail(QStringLiteral("txruvo error: invalid source path for operation (%1)").arg(error));

    // fclose closes the error file whenever run returns; "we" opens it for writing with
    // close-on-exec.
    std::unique_ptr<FILE, int (*)(FILE *)> errorFile(nullptr, &std::fclose);
    if (commandLine.has(QStringLiteral("--e"))) {
        errorFile.reset(std::fopen(Posix::native(commandLine.value(QStringLiteral("--e"))).constData(), "we"));
        if (!errorFile)
            return mRun.fail(QStringLiteral("txruvo error: invalid path (error file cannot be opened)"));
    }
    FILE *errors = errorFile ? errorFile.get() : stderr;
    // Line breaks and the ", :" separator inside the line become "?", so each error stays one line
    // that splits at its one separator; flushing keeps the file current if the run is killed.
    const auto reportError = [errors](const QString &line, const QString &reason) {
        QString shown = line;
        shown.replace(u'\n', u'?').replace(QStringLiteral(", :"), QStringLiteral(",?:"));
        std::fprintf(errors, "IOERROR: [%s], : %s\n", shown.toUtf8().constData(), reason.toUtf8().constData());
        std::fflush(errors);
    };

    int moved = 0;
    for (const ListEntry &entry : list->entries()) {
        const QString line = entry.text();
        // A scripted failure overrides any refusal, and moveBack is then not called.
        std::optional<QString> failure = refusalOf(entry);
        if (const auto scripted = mRun.scenario().failFiles.find(line); scripted != mRun.scenario().failFiles.end())
            failure = *scripted;
        Result result;
        if (!failure) {
            result = moveBack(joinPath(remote->path, line));
            if (!result.failure.isEmpty())
                failure = result.failure;
        }
        if (failure) {
            reportError(line, *failure);
            continue;
        }
        const QString op = result.outcome == Outcome::InPlace ? QStringLiteral("in_place") : QStringLiteral("moved");
        // Only moved items are counted; items in place are answered but left out of the summary.
        moved += result.outcome == Outcome::Moved ? 1 : 0;
        if (const std::optional<int> stop = mRun.write(
                {QStringLiteral("item"), {{QStringLiteral("op"), op}, {QStringLiteral("fname"), line}}, {op, line}}))
            return *stop;
    }
    return mRun.finishWithSummary(QStringLiteral("tot_items_moved"), moved);
}
