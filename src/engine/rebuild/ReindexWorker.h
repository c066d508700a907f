#pragma once

#include "index/IndexTimings.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class ReindexBuilder;
class ReindexListingReader;

// The heavy half of an index rebuild, on a thread of its own so that the window never waits for
// it: opening the re-index database (which waits while the user's journals merge), reading the
// engine's listing into it, and the swap into the main index. It is told what to do by queued
// calls, which it serves in the order they were made, and answers by signals. Dropped unfinished,
// it leaves the main index as it was.
class ReindexWorker : public QObject
{
    Q_OBJECT

public:
    // stop: set by the owner when it goes; a wait for the user's merge lock then gives up.
    ReindexWorker(IndexTimings timings, bool backupMode, QString ownComputerFolder, const std::atomic<bool> &stop);
    ~ReindexWorker() override;

    // Opens a fresh re-index database for the user's index in the folder; startFailed when it cannot.
    void start(const QString &indexFolder, const QString &user);
    // Complete lines of the engine's listing, each ending in "\n"; blockRead follows each call.
    void read(const QString &lines);
    // The listing is over. distrust: why the engine's listing may be incomplete, empty when it is
    // not. Replaces the main index when everything could be read, else drops the re-index database;
    // finished tells which, with the reason the index was kept.
    void finish(const QString &distrust);

signals:
    void startFailed();
    void blockRead();
    void finished(bool replaced, const QString &reasonKept);

private:
    // Why the rebuilt index may not replace the main one; empty when it may.
    QString reasonToKeepTheIndex(const QString &distrust) const;

    const IndexTimings mTimings;
    const bool mBackupMode;
    const QString mOwnComputerFolder;
    const std::atomic<bool> &mStop;
    QString mNotStartedReason;  // why no re-index database was opened
    std::unique_ptr<ReindexBuilder> mBuilder;
    std::unique_ptr<ReindexListingReader> mReader;  // reads into mBuilder
};
