#pragma once

#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// On a drive without an exclusive rename, a new copy's name is claimed by an
// exclusive create of an empty file there, just before the copy is renamed
// onto it (Drive::claim). A run killed between the two would leave that
// empty file under the item's name, which a later run would take for the
// stored copy: kept as a version, or listed as the item. So the names a batch
// of copies will claim are written to the run's journal "<run>.claims" in the
// staging folder before the batch is named, and a later run that finds the
// journal of a dead run removes each claim that still stands as it was made:
// an empty file without its marker (a copy that was named has content, or its
// marker once written). Safe from several threads.
class ClaimJournal
{
public:
    static constexpr const char *kSuffix = ".claims";

    // The journal of the run named `run` in the staging folder open as `stagingFd`.
    ClaimJournal(int stagingFd, const QString &run);
    // Removes the journal: every claim of a run that ends was named or given up.
    ~ClaimJournal();
    ClaimJournal(const ClaimJournal &) = delete;
    ClaimJournal &operator=(const ClaimJournal &) = delete;

    // Writes down the claims of the paths below the data root before they are
    // made; false (errno set) when the journal cannot be written.
    bool record(const QStringList &relativePaths);

    // Removes the claims of a dead run's journal (`journalName` in the staging
    // folder) that still stand below `dataRoot` as they were made, then the
    // journal. Each is first moved aside to a fresh name `asidePath` gives (of
    // this run's, on the drive), so that a copy another run names there meanwhile stays.
    static void settle(int stagingFd, const QString &journalName, const QString &dataRoot,
                       const std::function<QString()> &asidePath);
    // The paths below `dataRoot` of the claims of a dead run's journal that still stand
    // as they were made, for a run that only reads the drive.
    static QSet<QString> unnamedClaims(int stagingFd, const QString &journalName, const QString &dataRoot);

private:
    const int mStagingFd;
    const QByteArray mName;
    QMutex mLock;
    int mFd = -1;  // opened at the first claim: most runs claim nothing
};
