#pragma once

#include <QSet>
#include <QString>

#include <functional>

// An earlier engine claimed a new copy's name on a drive without an exclusive rename by an
// exclusive create of an empty file there, and wrote the names a batch would claim to its run's
// journal "<run>.claims" in the staging folder first: a run killed between a claim and its naming
// left that empty file under the item's name. A run that finds the journal of a dead run removes
// each claim that still stands as it was made (an empty file without its marker), and a listing
// leaves them out. The engine now claims a name by its folder's lock and makes nothing there.
namespace ClaimJournal {

inline constexpr const char *kSuffix = ".claims";

// Removes the claims of a dead run's journal (`journalName` in the staging
// folder) that still stand below `dataRoot` as they were made, then the
// journal. Each is first moved aside to a fresh name `asidePath` gives (of
// this run's, on the drive), so that a copy another run names there meanwhile stays.
void settle(int stagingFd, const QString &journalName, const QString &dataRoot,
            const std::function<QString()> &asidePath);
// The paths below `dataRoot` of the claims of a dead run's journal that still stand
// as they were made, for a run that only reads the drive.
QSet<QString> unnamedClaims(int stagingFd, const QString &journalName, const QString &dataRoot);

}  // namespace ClaimJournal
