#pragma once

#include "txruvo/drive/Drive.h"
#include "txruvo/drive/DriveLayout.h"
#include "txruvo/drive/DriveTraits.h"
#include "txruvo/drive/DurableBatch.h"
#include "txruvo/drive/StoredItemFinder.h"
#include "txruvo/drive/VersionShelf.h"
#include "txruvo/operations/SessionRun.h"

#include <QHash>
#include <QMutex>

#include <memory>

// A restore run (a session restore, or the restore of one version): every
// list line names a stored item as "[<mpc>]/<folder id>/<encoded name>",
// the encoded name optionally followed by "_QLVER" and a version number.
// Lines are read below the remote's path, which lies inside
// "--portable-dest="; each item is copied to the local target folder (the
// last argument), under its full original path with "--relative" or under
// its name alone with "--no-relative". The items of one folder of the drive
// are restored by one thread, as a backup's; the threads share the finders
// and version shelves.
// Folders the run makes in the target are private (0700) while it fills
// them; once every thread is done, each takes the mode recorded for its
// stored folder, and every folder the run changed (made, put a copy in, or
// made a folder in) its recorded modification time, deepest first.
// What the target's drive keeps is probed once, as a backup probes its
// drive: a file there is found as restored at that drive's resolution, gets
// no mode a drive without modes cannot keep, and on a drive that folds
// letter case never replaces another name that differs only by case.
// An item stored on a drive without modes gets the mode its marker keeps.
class RestoreOperation
{
public:
    explicit RestoreOperation(SessionRun &run);
    ~RestoreOperation();
    int run();

private:
    using Stop = SessionRun::Stop;

    // The drive-side parts of one computer folder, made on first use.
    struct ComputerFolder
    {
        DriveLayout layout;
        VersionShelf shelf;
        StoredItemFinder finder;
        explicit ComputerFolder(const QString &path);
    };

    class Worker;
    // What one thread keeps: its copies waiting for their sync, and the
    // target folder of its last item, known to exist.
    struct Lane
    {
        DurableBatch batch;
        QString lastMadeFolder;
    };

    std::optional<Stop> checkTarget();
    std::optional<Stop> restore(const ListEntry &entry, Lane &lane);
    // Makes the lane's waiting copies durable, gives them their names and reports them.
    std::optional<Stop> flushBatch(Lane &lane);
    ComputerFolder &computerFolder(const QString &path);
    // Makes the item's target folder; the folders changed are kept for finishFolders.
    Drive::Answer makeTargetFolder(const QString &targetFolder, const QString &storedFolder);
    // The mode an item stored on a drive without modes was backed up with; none elsewhere.
    static std::optional<mode_t> recordedMode(const ComputerFolder &folder, const QString &versionsPath, int version,
                                              int current, const std::optional<Markers::ItemRecord> &marker);
    // Gives the folders the run changed their stored folders' times, and
    // those it made their modes too.
    void finishFolders();

    // A folder the run changed in the target, by its target path.
    struct ChangedFolder
    {
        QString stored;     // the stored folder it stands for
        bool made = false;  // by this run
    };

    SessionRun &mRun;
    QString mRoot;    // drive folder the list lines are read below
    QString mTarget;  // local folder restored into
    bool mRelative;
    QMutex mComputerFoldersLock;
    QHash<QString, std::shared_ptr<ComputerFolder>> mComputerFolders;
    const int mThreads;
    QMutex mChangedFoldersLock;
    QHash<QString, ChangedFolder> mChangedFolders;
    int mTargetFd = -1;  // the target folder, for syncing its file system
    DriveTraits mTargetDrive;
    std::unique_ptr<Drive> mTargetStorage;  // the target as this run restores into it, by paths below it
};
