#pragma once

#include "txruvo/drive/Drive.h"
#include "txruvo/drive/DriveLayout.h"
#include "txruvo/drive/DriveTraits.h"
#include "txruvo/drive/DurableBatch.h"
#include "txruvo/drive/FileCopier.h"
#include "txruvo/drive/Markers.h"
#include "txruvo/drive/ScratchFolder.h"
#include "txruvo/drive/StoredItemFinder.h"
#include "txruvo/drive/TargetDrives.h"
#include "txruvo/drive/VersionShelf.h"
#include "txruvo/operations/SessionRun.h"

#include <QHash>
#include <QMutex>

#include <map>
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
// The target folder is the user's choice; below it, the run walks each item's
// folders down from the target held open, one level at a time and never
// through a link, and every level must be the user's or root's and closed to
// others unless sticky (TargetDrives::holdFolders): a folder another user could
// change or a link met on the way fails the item, naming whose it is, and
// nothing is looked up, compared or written through it. An item is looked up,
// compared, copied and named in the folder held. Only the user's own file or
// link at the item's name is compared with it ("in sync") or replaced; another
// user's, or anything else standing there, fails the item naming what it is,
// whose it is and who can remove it.
// Folders the run makes in the target are private (0700) while it fills
// them; once every thread is done, each takes the mode recorded for its
// stored folder, and every folder the run changed (made, put a copy in, or
// made a folder in) its recorded modification time, deepest first.
// What each drive below the target keeps is learned once, at the first folder
// held on it (TargetDrives), as a backup probes its drive: a file there is
// found as restored at that drive's resolution, gets no mode a drive without
// modes cannot keep, and on a drive that folds letter case never replaces
// another name that differs only by case. On a drive that keeps no owners, a
// file at the item's name is the item only when it holds the same bytes: any
// user of the computer may have put it there. A drive whose driver does not
// keep what is written is refused, and one where other users reach what is
// restored is told once.
// A file takes what its marker (a version's own marker) keeps of its source:
// the mode on a drive without modes, and the exact modification time where
// the stored copy's drive keeps times coarsely, so that it matches its marker
// and the next backup finds it unchanged.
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
    // target folder of its last item, held (the items of a folder come together),
    // with the rules of the drive it lies on.
    struct Lane
    {
        DurableBatch batch;
        std::shared_ptr<const Drive::HeldFolder> folder;
        const TargetDrives::Rules *drive = nullptr;
        bool folderNoted = false;  // as changed by a copy put in it
    };
    // The stored item a list line names, as this run restores it.
    struct Item
    {
        QString line;
        ComputerFolder *folder = nullptr;
        QString relativePath;  // stored, below the computer folder
        QString userPath;
        QString sourcePath;  // the stored copy restored: the item, or one of its versions
        int version = 0;
        std::optional<Markers::ItemRecord> record;  // what the restored copy's marker keeps
        QString targetRelative;                     // where it is restored, below the target
    };

    std::optional<Stop> checkTarget();
    // This run's scratch folder in the folder open as folderFd (below the target: `folder`),
    // made on first use; none, with errno, where it cannot be.
    ScratchFolder *scratchFolder(int folderFd, const QString &folder);
    std::optional<Stop> restore(const ListEntry &entry, Lane &lane);
    // The item the line names, or none once its failure is reported.
    std::optional<Item> itemOf(const ListEntry &entry);
    // Opens the stored copy, with the mode and time its marker keeps; `source` as restored.
    bool openStoredCopy(const Item &item, FileCopier &copier, struct stat *source) const;
    // The item's line once restored, but for its transfer type.
    static ProgressLine completion(const Item &item, const struct stat &source);
    // Holds the item's target folder in the lane, made where missing; none once its failure is reported.
    std::optional<Stop> enterTargetFolder(const Item &item, Lane &lane);
    // Whether what stands at the item's name is the item: the same content as the stored copy
    // (`source` as restored) by the drive's rules.
    bool inSync(const Item &item, const struct stat &source, const Drive::Standing &existing,
                const TargetDrives::Rules &drive) const;
    // An item the target holds already, the user's own, with the restored content: its mode given back, reported.
    void restoreInPlace(const Item &item, ProgressLine file, const struct stat &source, const Drive::Standing &existing,
                        const TargetDrives::Rules &drive);
    // Copies the item into the lane's folder; named there when its batch is durable.
    std::optional<Stop> copy(const Item &item, std::unique_ptr<FileCopier> copier, ProgressLine file, Lane &lane,
                             bool exists);
    // Makes the lane's waiting copies durable, gives them their names and reports them.
    std::optional<Stop> flushBatch(Lane &lane);
    ComputerFolder &computerFolder(const QString &path);
    // Keeps the target folders (below the target) a run changed for finishFolders, with the stored
    // folder each stands for: `folder` stands for `storedFolder`, the others for its parents.
    void noteChangedFolders(const QString &folder, const QString &storedFolder, const QStringList &changed,
                            const QStringList &made);
    // What the marker of the version restored keeps.
    static std::optional<Markers::ItemRecord> recordOf(const ComputerFolder &folder, const QString &versionsPath,
                                                       int version, int current,
                                                       const std::optional<Markers::ItemRecord> &marker);
    // Gives the folders the run changed their stored folders' times, and
    // those it made their modes too.
    void finishFolders();

    // A folder the run changed in the target, by its path below the target.
    struct ChangedFolder
    {
        QString stored;     // the stored folder it stands for
        bool made = false;  // by this run
    };
    void finishFolder(const QString &target, const ChangedFolder &folder);
    // What the folder is given: its stored folder's recorded mode and time.
    static std::optional<Markers::FolderAttributes> attributesOf(const ChangedFolder &folder);

    SessionRun &mRun;
    QString mRoot;    // drive folder the list lines are read below
    QString mTarget;  // local folder restored into
    bool mRelative;
    QMutex mComputerFoldersLock;
    QHash<QString, std::shared_ptr<ComputerFolder>> mComputerFolders;
    const int mThreads;
    const QString mScratchRun;  // "<pid>-<random>": names this run's files in scratch folders
    QMutex mScratchFoldersLock;
    std::map<QString, std::unique_ptr<ScratchFolder>> mScratchFolders;  // by folder below the target
    QMutex mChangedFoldersLock;
    QHash<QString, ChangedFolder> mChangedFolders;
    int mTargetFd = -1;                           // the target folder, held
    std::unique_ptr<TargetDrives> mTargetDrives;  // the drives below it, as this run restores into them
};
