/*
 * Rebuilds the client's index by listing every item stored below the data root. run requires the
 * output and error files, opens them in the report, checks that the data root is a folder, then
 * lists each computer folder in turn. listComputerFolder writes one file line per item, sorted by
 * path within each folder, skipping a killed backup's unnamed claims and copies whose marker
 * exists but cannot be read. The scenario may stop the run by the count listed so far, checked
 * before each item and once at the end; otherwise the exit code is the scenario's, or 0.
 */
#include "txruvo/operations/RebuildOperation.h"

#include "txruvo/drive/DriveLayout.h"
#include "txruvo/drive/Markers.h"
#include "txruvo/drive/StagingArea.h"
#include "txruvo/drive/StoredTree.h"
#include "txruvo/drive/VersionShelf.h"
#include "txruvo/lines/ProgressLine.h"
#include "txruvo/run/CommandLine.h"
#include "txruvo/run/ExitStatus.h"
#include "txruvo/run/Posix.h"
#include "txruvo/run/Scenario.h"

#include <algorithm>
#include <cstdio>
#include <optional>

RebuildOperation::RebuildOperation(const CommandLine &commandLine, const Scenario &scenario)
    : mCommandLine(commandLine)
    , mScenario(scenario)
    , mReport(scenario, EngineTimings{})
    , mDataRoot(folderPath(commandLine.value(QStringLiteral("--portable-dest"))))
{}

int RebuildOperation::run()
{
    // Both files are checked first because every later message goes through the report they feed.
    if (!mCommandLine.has(CommandLine::kOutputFile) || !mCommandLine.has(CommandLine::kErrorFile)) {
        std::fprintf(stderr, "txruvo error: invalid path (an index rebuild needs --o= and --e= files)\n");
        return ExitStatus::kMalformed;
    }
    QString error;
    if (!mReport.open(mCommandLine.value(CommandLine::kOutputFile), mCommandLine.value(CommandLine::kErrorFile),
                      &error)) {
        std::fprintf(stderr, "txruvo error: invalid path (%s)\n", qPrintable(error));
        return ExitStatus::kMalformed;
    }
    // A scenario error text is reported, but the run still goes on.
    if (!mScenario.errorText.isEmpty())
        mReport.error(mScenario.errorText);
    if (mCommandLine.value(QStringLiteral("--portable-dest")).isEmpty()) {
        mReport.error(QStringLiteral("txruvo error: invalid path (no --portable-dest= data root given)"));
        return ExitStatus::kFailed;
    }
    struct stat status
    {};
    if (!Posix::statPath(mDataRoot, &status) || !S_ISDIR(status.st_mode)) {
        mReport.error(QStringLiteral("txruvo error: device is not connected (%1)").arg(mDataRoot));
        return ExitStatus::kFailed;
    }
    int stopStatus = 0;
    for (const QString &computerFolder : StoredTree::computerFoldersIn(mDataRoot)) {
        // A false return means the scenario asked to stop, and stopStatus then holds its exit
        // code.
        if (!listComputerFolder(DriveLayout(computerFolder, computerFolder != mDataRoot), &stopStatus))
            return stopStatus;
    }
    // Checked once more with the final count, after the last computer folder.
    if (std::optional<int> stop = mScenario.stopAfter(mListed))
        return *stop;
    return mScenario.exitCode.value_or(0);
}

bool RebuildOperation::listComputerFolder(const DriveLayout &layout, int *status)
{
    const StoredTree tree(layout);
    const VersionShelf shelf(layout);
    // A killed backup's claim of a name it never gave its copy is no item.
    const QSet<QString> unnamedClaims = StagingArea::unnamedClaimsBelow(layout.computerFolder());
    QStringList folders;
    tree.forEachFolder([&folders](const QString &folder) { folders << folder; });
    for (const QString &folder : folders) {
        QList<StoredTree::Item> items = tree.itemsOf(folder);
        if (items.isEmpty())
            continue;
        // Sorting by path keeps the listing order the same from run to run, whatever order the
        // folder is read in.
        std::sort(items.begin(), items.end(),
                  [](const StoredTree::Item &a, const StoredTree::Item &b) { return a.path < b.path; });
        // A listing only reads the drive.
        const std::optional<QString> folderId = Markers::readFolderId(folder);
        for (const StoredTree::Item &item : items) {
            // The check uses the count listed so far, so a stop can fall between any two items.
            if (std::optional<int> stop = mScenario.stopAfter(mListed)) {
                *status = *stop;
                return false;
            }
            const QString storedPath = layout.relativePathOf(item.path);
            // Claims are stored paths relative to the computer folder, matched against
            // relativePathOf.
            if (unnamedClaims.contains(storedPath))
                continue;
            // A copy beside a marker a kill left empty (or a damaged one) was never stored whole:
            // not listed, so that it is never offered and then refused. It gets no error line,
            // which would make the client distrust the whole listing; a restore of it says why.
            const QString markerPath = DriveLayout::markerPath(item.path);
            const std::optional<Markers::ItemRecord> marker = Markers::readItem(markerPath);
            // A marker that exists but cannot be read skips the item; with no marker at all the
            // item is still listed, its time and name then taken without one.
            if (!marker && Posix::exists(markerPath))
                continue;
            // Without a folder identifier no line can be built, so every item of that folder gets
            // an error line instead.
            if (!folderId) {
                mReport.fileError(layout.userPathOf(storedPath),
                                  QStringLiteral("No such file or directory (no folder identifier)"));
                continue;
            }
            mReport.listing(QStringLiteral("<file size=\"%1\" mod_time=\"%2\" file_ver=\"%3\" folder_id=\"%4\" "
                                           "mpc=\"%5\" enc_name=\"%6\" fname=\"%7\"/>")
                                .arg(quint64(item.status.st_size))
                                .arg(StoredTree::journalTime(item.status, marker))
                                .arg(layout.hasVersions() ? shelf.count(storedPath) + 1 : 1)
                                .arg(escapeAttribute(*folderId), escapeAttribute(layout.mpc()),
                                     escapeAttribute(StoredTree::encNameOf(item, marker)),
                                     escapeAttribute(layout.userPathOf(storedPath))));
            ++mListed;
        }
    }
    return true;
}
