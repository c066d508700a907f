#pragma once

#include "txruvo/drive/Drive.h"
#include "txruvo/drive/DriveLayout.h"
#include "txruvo/drive/DriveTraits.h"
#include "txruvo/drive/Markers.h"
#include "txruvo/drive/StagingArea.h"
#include "txruvo/drive/VersionShelf.h"
#include "txruvo/operations/SessionRun.h"

#include <QHash>
#include <QMutex>

#include <atomic>
#include <memory>
#include <optional>

// What the BackupWorkers of one BackupOperation share: the run, what kind of
// items it stores, where they lie on the drive and how (versions, staging,
// the drive's traits), and the identifiers of the folders met so far.
class BackupContext
{
public:
    enum class Kind
    {
        Items,
        Thumbnails,
        Logs
    };

    BackupContext(SessionRun &run, Kind kind);
    // Opens the staging folder and learns the drive; an exit status when the run cannot store.
    std::optional<int> openStorage();

    SessionRun &session() { return mRun; }
    const QString &sourceRoot() const { return mSourceRoot; }
    bool keepsVersions() const { return mKeepVersions; }
    // The name a line's file is stored under in its folder; "" when a
    // thumbnail upload's line names no thumbnail.
    QString storedNameOf(const QString &name, bool atTop) const;
    const DriveLayout &layout() const { return mLayout; }
    const VersionShelf &shelf() const { return mShelf; }
    StagingArea &staging() { return mStaging; }
    const DriveTraits &drive() const { return mDrive; }
    // A copy did not keep the modification time it was given, even given again: a session's
    // backup says once that this drive does not keep them. Safe from any thread.
    void timeNotKept();
    // The drive below the computer folder as this run stores to it (once openStorage succeeded):
    // items are looked up and their names claimed there by their stored paths.
    Drive &storage() { return *mStorage; }
    // How many threads handle the list at most.
    int workers() const { return mWorkers; }

    // The folder's identifier, making the folder (and its parents) when
    // missing; none when the drive cannot hold a name on its path (`refusal`
    // says why) or errno is set. Safe from any thread.
    std::optional<QString> folderId(const QString &folder, std::optional<DriveRefusal> *refusal);

private:
    std::optional<QString> folderIdLocked(const QString &folder, std::optional<DriveRefusal> *refusal);
    // The attributes to record for a stored folder below the computer
    // folder: its source folder's; none when that is not a folder.
    std::optional<Markers::FolderAttributes> sourceAttributesOf(const QString &storedFolder) const;

    SessionRun &mRun;
    Kind mKind;
    QString mSourceRoot;
    bool mKeepVersions;
    bool mRecordsFolders;
    DriveLayout mLayout;
    VersionShelf mShelf;
    StagingArea mStaging;
    DriveTraits mDrive;
    std::unique_ptr<Drive> mStorage;  // once the drive is known
    int mWorkers;
    std::atomic<bool> mTimeNotKeptTold{false};
    QMutex mFolderIdsLock;
    QHash<QString, QString> mFolderIds;  // folder -> identifier, for the folders met in this run
};
