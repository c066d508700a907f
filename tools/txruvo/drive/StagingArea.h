#pragma once

#include "txruvo/drive/ClaimJournal.h"

#include "platform/UniqueFd.h"

#include <QAtomicInt>
#include <QSet>
#include <QString>

// The folder ".txruvo-tmp" at the top of a data root, where a backup run
// writes every copy before it gets its real name, so that whatever a killed
// run leaves behind lies in one place. Each run holds a lock file there
// ("<run>.lock", flock) for its whole life; a run that starts removes the
// temporary files of every run whose lock no process holds any more, and
// the names such a run of an earlier engine claimed but never named (its ClaimJournal).
class StagingArea
{
public:
    static constexpr const char *kFolderName = ".txruvo-tmp";

    explicit StagingArea(const QString &dataRoot);
    ~StagingArea();
    StagingArea(const StagingArea &) = delete;
    StagingArea &operator=(const StagingArea &) = delete;

    // Makes the folder, takes this run's lock and removes the leftovers of
    // dead runs; errno is set on failure.
    bool open();
    // A fresh temporary name: "<folder>/<run>-<n>.part".
    QString newPath();
    // A descriptor of the folder, for syncing its file system.
    int folderFd() const { return mFolderFd; }
    // The paths below the data root of the names that runs which have ended
    // claimed and never named, found without writing anything (for a listing).
    static QSet<QString> unnamedClaimsBelow(const QString &dataRoot);

private:
    bool takeLock();
    void removeLeftovers();

    QString mDataRoot;
    QString mFolder;
    QString mRun;  // "<pid>-<random>": unique even when process ids are reused
    int mFolderFd = -1;
    UniqueFd mLock;
    QAtomicInt mCounter;
};
