#pragma once

#include "txruvo/drive/DriveRefusal.h"
#include "txruvo/drive/DurableBatch.h"
#include "txruvo/lines/ProgressBatch.h"
#include "txruvo/operations/SessionRun.h"
#include "txruvo/run/Posix.h"

#include <sys/stat.h>

#include <functional>
#include <memory>

class BackupContext;

// One thread's share of a backup run. It gets the lines of whole folders,
// so it keeps the folder it is in open, on the source and on the drive,
// and looks items up relative to those (no path walk per file); an
// unchanged file costs a status of each side (the stored copy's access time
// vouches for its marker).
// Copies wait in a DurableBatch until their data is on the drive.
class BackupWorker : public SessionRun::Worker
{
public:
    explicit BackupWorker(BackupContext &context);
    ~BackupWorker() override;

    std::optional<SessionRun::Stop> handle(const ListEntry &entry) override;
    std::optional<SessionRun::Stop> finish() override;

private:
    using Stop = SessionRun::Stop;

    // A folder open on the drive; the copies waiting to be named in it keep it open.
    struct OpenFolder
    {
        explicit OpenFolder(int openFd)
            : fd(openFd)
        {}
        ~OpenFolder();
        OpenFolder(const OpenFolder &) = delete;
        OpenFolder &operator=(const OpenFolder &) = delete;
        const int fd;
    };
    // The folder of the lines being handled.
    struct Folder
    {
        QString userPath;  // its path as the list names it ("" for the top)
        int sourceFd = -1;
        int sourceError = 0;
        bool storedOpened = false;
        int storedFd = -1;  // stored's, while it is open
        std::shared_ptr<const OpenFolder> stored;
        int storedError = 0;
        std::optional<DriveRefusal> storedRefusal;  // the drive cannot hold a name on its path
        QString storedRelativePath;
        QString id;
        QHash<QString, int> versionSlots;  // of its items with versions, by stored name
    };
    // What one list line names.
    struct Item
    {
        QString line;
        QString userPath;
        QString name;           // the user's name
        QByteArray nativeName;  // the name's UTF-8
        struct stat source;
    };
    // What the item's marker holds, as far as this line is concerned.
    struct MarkerState
    {
        QString encName;       // the name the item is known by
        QByteArray content;    // what its marker must hold
        bool current = false;  // it holds that already
        bool stamped = false;  // the stored copy's access time vouches for it
        bool ownName = true;   // encName is its own name's, not one the client renamed it from
        // On a drive without modes: the source's mode the marker must hold, and the one it holds.
        std::optional<mode_t> mode;
        std::optional<mode_t> recordedMode;
        // On a drive whose copies' times cannot tell (DriveTraits::recordsSourceTimes): the
        // source's modification time the marker must hold, and the one it holds.
        std::optional<struct timespec> modified;
        std::optional<struct timespec> recordedModified;
    };

    void enterFolder(const QString &userPath);
    void leaveFolder();
    // The drive side of the folder, made on first use; a Stop when the drive is full.
    std::optional<Stop> openStoredFolder();
    std::optional<Stop> storeFolder(const QString &userPath);
    std::optional<Stop> store(const Item &item);
    // storedStatus: the stored copy's, null when there is none.
    MarkerState markerStateOf(const Item &item, const Posix::FolderEntry &stored,
                              const struct stat *storedStatus) const;
    // Where a marker is drafted before it is renamed onto its name: the staging folder.
    std::function<QString()> markerDraft() const;
    static Posix::FolderEntry markerOf(const Posix::FolderEntry &stored);
    // Whether the stored item holds what the source holds now.
    bool unchanged(const Item &item, const Posix::FolderEntry &stored, const struct stat &storedStatus,
                   const MarkerState &marker) const;
    // A copy made unnamed beside the stored item, and what naming it takes once its data is on the drive.
    struct PendingCopy
    {
        FileCopier *copy = nullptr;  // owned by its batch entry
        std::shared_ptr<ProgressLine> done;
        QString line;
        QString userPath;
        std::shared_ptr<const OpenFolder> folder;
        QByteArray name;
        QString relativePath;
        bool shelve = false;  // the stored copy becomes a version first
        bool claims = false;  // the new name is claimed first
        QByteArray markerContent;
        bool markerCurrent = false;
        QByteArray shelvedMarker;
        // What the marker holds while the new copy replaces the stored one, where it keeps the
        // source's time: no time, so that neither copy is listed with the other's (null: none needed).
        QByteArray replacingMarker;
        // The source's time markerContent keeps, which a restore gives back (none: the copy's own).
        std::optional<struct timespec> sourceTime;
    };

    std::optional<Stop> copy(const Item &item, const QString &storedName, bool exists, const MarkerState &marker);
    std::unique_ptr<FileCopier> copierFor() const;
    // Opens the source (copied.source takes its status) and copies it, unnamed, into the stored folder,
    // reporting with the progress line of what is being copied; false when the copier failed.
    bool copyUnnamed(FileCopier &copier, Item &copied, const std::function<ProgressLine(const Item &)> &progress);
    PendingCopy pendingCopy(FileCopier &copier, const Item &copied, const QString &storedName, bool exists,
                            const MarkerState &marker, const QString &transferType) const;
    // Names the copy (claiming its name, shelving the stored one first), then writes its marker.
    DurableBatch::Outcome commit(const PendingCopy &pending);
    DurableBatch::Outcome driveFullAtCommit();
    std::optional<Stop> flushBatch();
    ProgressLine completion(const Item &item, const QString &encName, const QString &transferType,
                            const QString &storedName) const;

    BackupContext &mContext;
    SessionRun &mRun;
    Folder mFolder;
    DurableBatch mBatch;
    ProgressBatch mLines;
    std::optional<Stop> mCommitStop;
    QString mMpc;
};
