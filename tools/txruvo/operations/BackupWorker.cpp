#include "txruvo/operations/BackupWorker.h"

#include "txruvo/drive/Markers.h"
#include "txruvo/drive/StoredTree.h"
#include "txruvo/operations/BackupContext.h"
#include "txruvo/run/Posix.h"

#include "platform/StoredItemNames.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

const QString kNotPermitted = QStringLiteral("Operation not permitted (%1)");

// "." and ".." would lead outside the stored tree.
bool hasDotComponents(QStringView line)
{
    if (!line.contains(u"/."))
        return false;  // the common case, found without splitting the line
    for (const QStringView part : line.tokenize(u'/')) {
        if (part == u"." || part == u"..")
            return true;
    }
    return false;
}

int openFolder(const QString &path, int extraFlags)
{
    return ::open(Posix::native(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC | extraFlags);
}

}  // namespace

BackupWorker::BackupWorker(BackupContext &context)
    : mContext(context)
    , mRun(context.session())
    // Each copy waiting for its name may keep its folder open too.
    , mBatch(mRun.openCopyBatchRules(2 * context.workers()))
    , mLines(mRun.report())
    , mMpc(context.layout().mpc())
{}

BackupWorker::~BackupWorker()
{
    // Copies still waiting are dropped with the batch (a cancel or a failure).
    leaveFolder();
}

std::optional<SessionRun::Stop> BackupWorker::handle(const ListEntry &entry)
{
    const QString line = entry.text();
    if (!entry.isValidUtf8()) {
        mRun.report().fileError(line, kNotPermitted.arg(QStringLiteral("file name is not valid UTF-8")));
        return std::nullopt;
    }
    // A relative line would be stored as if it began with "/" and reported as it stands.
    if (!line.startsWith('/')) {
        mRun.report().fileError(line, kNotPermitted.arg(QStringLiteral("not an absolute path")));
        return std::nullopt;
    }
    if (hasDotComponents(line)) {
        mRun.report().fileError(line, kNotPermitted.arg(QStringLiteral("path holds . or ..")));
        return std::nullopt;
    }
    if (mRun.failedByScenario(line))
        return std::nullopt;

    QString userPath = line.contains(QLatin1String("//")) ? foldSlashes(line) : line;
    if (userPath.size() > 1 && userPath.endsWith('/'))
        userPath.chop(1);
    if (userPath == QLatin1String("/"))
        return storeFolder(userPath);
    const qsizetype slash = userPath.lastIndexOf('/');
    if (QStringView(userPath).left(slash) != mFolder.userPath || mFolder.sourceFd < 0)
        enterFolder(userPath.left(slash));
    if (mFolder.sourceError != 0) {
        mRun.report().fileError(line, mFolder.sourceError);
        return std::nullopt;
    }
    Item item{line, userPath, userPath.mid(slash + 1), {}, {}};
    item.nativeName = Posix::native(item.name);
    if (::fstatat(mFolder.sourceFd, item.nativeName.constData(), &item.source, AT_SYMLINK_NOFOLLOW) != 0) {
        mRun.report().fileError(line, errno);
        return std::nullopt;
    }
    std::optional<Stop> stop;
    if (S_ISDIR(item.source.st_mode))
        stop = storeFolder(userPath);
    else if (!StoredTree::isItem(item.source))
        mRun.report().fileError(line, kNotPermitted.arg(QStringLiteral("not a regular file or link")));
    else
        stop = store(item);
    if (!stop && mBatch.isDue())
        stop = flushBatch();
    return stop;
}

void BackupWorker::enterFolder(const QString &userPath)
{
    leaveFolder();
    mFolder.userPath = userPath;
    mFolder.sourceFd = openFolder(joinPath(mContext.sourceRoot(), userPath), 0);
    mFolder.sourceError = mFolder.sourceFd < 0 ? errno : 0;
}

BackupWorker::OpenFolder::~OpenFolder() { ::close(fd); }

void BackupWorker::leaveFolder()
{
    if (mFolder.sourceFd >= 0)
        ::close(mFolder.sourceFd);
    mFolder = Folder{};
}

std::optional<SessionRun::Stop> BackupWorker::openStoredFolder()
{
    if (mFolder.storedOpened)
        return std::nullopt;
    mFolder.storedOpened = true;
    const DriveLayout &layout = mContext.layout();
    mFolder.storedRelativePath = layout.storedPathOf(mFolder.userPath);
    const QString storedPath = folderPath(layout.itemPath(mFolder.storedRelativePath));
    const std::optional<QString> id = mContext.folderId(storedPath, &mFolder.storedRefusal);
    // A link on the drive is never followed.
    mFolder.storedFd = id ? openFolder(storedPath, O_NOFOLLOW) : -1;
    if (mFolder.storedFd < 0) {
        mFolder.storedError = errno == ELOOP ? ENOTDIR : errno;
        return mFolder.storedError == ENOSPC ? std::optional(mRun.driveFull()) : std::nullopt;
    }
    mFolder.stored = std::make_shared<const OpenFolder>(mFolder.storedFd);
    mFolder.id = *id;
    mFolder.versionSlots = mContext.shelf().slotsInFolder(mFolder.storedRelativePath);
    return std::nullopt;
}

std::optional<SessionRun::Stop> BackupWorker::storeFolder(const QString &userPath)
{
    const DriveLayout &layout = mContext.layout();
    std::optional<DriveRefusal> refusal;
    if (!mContext.folderId(layout.itemPath(layout.storedPathOf(userPath)), &refusal)) {
        if (refusal)
            mRun.report().fileError(userPath, refusal->reasonFor(userPath));
        else if (errno == ENOSPC)
            return mRun.driveFull();
    }
    return std::nullopt;
}

std::optional<SessionRun::Stop> BackupWorker::store(const Item &item)
{
    const QString storedName = mContext.storedNameOf(item.name, mFolder.userPath.isEmpty());
    if (storedName.isEmpty()) {
        mRun.report().fileError(item.line, kNotPermitted.arg(QStringLiteral("not a thumbnail")));
        return std::nullopt;
    }
    if (std::optional<Stop> stop = openStoredFolder())
        return stop;
    if (mFolder.storedRefusal) {
        mRun.report().fileError(item.line, mFolder.storedRefusal->reasonFor(item.userPath));
        return std::nullopt;
    }
    if (mFolder.storedError != 0) {
        mRun.report().fileError(item.line, mFolder.storedError);
        return std::nullopt;
    }
    const Posix::FolderEntry stored{mFolder.storedFd,
                                    storedName == item.name ? item.nativeName : Posix::native(storedName)};
    const Drive::Lookup found = mContext.storage().lookup(joinPath(mFolder.storedRelativePath, storedName), stored);
    if (found.refusal) {
        mRun.report().fileError(item.line, found.refusal->reasonFor(item.userPath));
        return std::nullopt;
    }
    const bool exists = found.found;
    const struct stat &storedStatus = found.status;
    if (exists && S_ISDIR(storedStatus.st_mode)) {
        mRun.report().fileError(item.line, kNotPermitted.arg(QStringLiteral("a folder is stored under this name")));
        return std::nullopt;
    }
    const DriveTraits &drive = mContext.drive();
    const MarkerState marker = markerStateOf(item, stored, exists ? &storedStatus : nullptr);
    if (exists && unchanged(item, stored, storedStatus, marker)) {
        // An unchanged item is left as it is: its marker is written only when
        // it does not hold what it must. Its access time is not touched even
        // when it no longer carries the stamp (the item was read since), so a
        // re-backup of unchanged files writes nothing to the drive.
        if (!marker.current)
            Markers::writeItem(markerOf(stored), marker.content, markerDraft());
        // A change of mode alone is a change: the stored copy takes the new mode (on a drive
        // without modes, its marker), without a copy or a version.
        const bool modeChanged = drive.keepsModes() ? Posix::permissionsDiffer(item.source, storedStatus)
                                                    : marker.recordedMode && marker.recordedMode != marker.mode;
        if (modeChanged && drive.keepsModes() && !Posix::setPermissions(stored, item.source.st_mode)) {
            mRun.report().fileError(item.line, errno);
            return std::nullopt;
        }
        ProgressLine line =
            completion(item, marker.encName,
                       modeChanged ? QStringLiteral("INCREMENTAL") : QStringLiteral("FILE IN SYNC"), storedName);
        // The time a restore gives back: the source's its marker keeps, else the copy's.
        line.storedTime = marker.modified ? marker.modified->tv_sec : storedStatus.st_mtime;
        mLines.add(line, ProgressLine::Kind::Backup, quint64(item.source.st_size));
        return std::nullopt;
    }
    return copy(item, storedName, exists, marker);
}

BackupWorker::MarkerState BackupWorker::markerStateOf(const Item &item, const Posix::FolderEntry &stored,
                                                      const struct stat *storedStatus) const
{
    // Most markers hold what a first backup of this line would write: the
    // stored copy's access time says so, else the marker's own status.
    // A drive without modes keeps the source's in the marker.
    const DriveTraits &drive = mContext.drive();
    MarkerState state;
    if (!drive.keepsModes())
        state.mode = mode_t(item.source.st_mode & 07777);
    if (drive.recordsSourceTimes() && S_ISREG(item.source.st_mode))
        state.modified = item.source.st_mtim;
    state.encName = Markers::encodeName(item.nativeName);
    state.content = Markers::itemContent({state.encName, item.line, state.mode, state.modified});
    if (!storedStatus)
        return state;  // a first copy: its marker is written with it
    // The fingerprints in times hold only on a drive that keeps times to the nanosecond.
    const Posix::FolderEntry marker = markerOf(stored);
    if (drive.keepsExactTimes()) {
        state.stamped = Markers::stampedFor(*storedStatus, state.content);
        struct stat markerStatus
        {};
        state.current = state.stamped ||
                        (::fstatat(marker.folderFd, marker.name.constData(), &markerStatus, AT_SYMLINK_NOFOLLOW) == 0 &&
                         Markers::holdsContent(markerStatus, state.content));
        if (state.current) {
            state.recordedMode = state.mode;
            state.recordedModified = state.modified;
            return state;
        }
    }
    // The marker of an item that is not there is a leftover and is replaced.
    if (const std::optional<Markers::ItemRecord> record = Markers::readItem(marker)) {
        // Renamed by the client since, or written without its fingerprint (which a drive with
        // coarse times cannot keep: there, a marker that holds what it must is left as it is).
        state.ownName = record->encName == state.encName;
        state.encName = record->encName;
        state.recordedMode = record->mode;
        state.recordedModified = record->modified;
        state.content = Markers::itemContent({state.encName, item.line, state.mode, state.modified});
        state.current = Markers::itemContent(*record) == state.content && (!state.ownName || !drive.keepsExactTimes());
    }
    return state;
}

std::function<QString()> BackupWorker::markerDraft() const
{
    // Drafted in the staging folder and renamed into place.
    return [&staging = mContext.staging()] { return staging.newPath(); };
}

Posix::FolderEntry BackupWorker::markerOf(const Posix::FolderEntry &stored)
{
    return {stored.folderFd, StoredItemNames::nativeBookkeepingName(stored.name, DriveLayout::kMarkerSuffix)};
}

bool BackupWorker::unchanged(const Item &item, const Posix::FolderEntry &stored, const struct stat &storedStatus,
                             const MarkerState &marker) const
{
    // The source's own time, kept exactly in the marker, decides: the copy's time on such a drive
    // is coarse, or not the one given. Only a copy stored without it is judged by its own time.
    if (marker.recordedModified && S_ISREG(item.source.st_mode) && S_ISREG(storedStatus.st_mode))
        return item.source.st_size == storedStatus.st_size &&
               marker.recordedModified->tv_sec == item.source.st_mtim.tv_sec &&
               marker.recordedModified->tv_nsec == item.source.st_mtim.tv_nsec;
    return mContext.drive().sameItemContent({mFolder.sourceFd, item.nativeName}, item.source, stored, storedStatus);
}

std::optional<SessionRun::Stop> BackupWorker::copy(const Item &item, const QString &storedName, bool exists,
                                                   const MarkerState &marker)
{
    mLines.flush();  // the files done so far are not held up by this copy
    const QString transferType = exists ? QStringLiteral("INCREMENTAL") : QStringLiteral("FULL");
    std::unique_ptr<FileCopier> copier = copierFor();
    Item copied = item;
    if (!copyUnnamed(*copier, copied,
                     [&](const Item &source) { return completion(source, marker.encName, transferType, storedName); }))
        return mRun.copyFailed(item.line, *copier);
    const PendingCopy pending = pendingCopy(*copier, copied, storedName, exists, marker, transferType);
    DurableBatch::Entry entry;
    entry.copy = std::move(copier);
    entry.bytes = quint64(copied.source.st_size);
    entry.commit = [this, pending] { return commit(pending); };
    entry.report = [this, done = pending.done, relativePath = pending.relativePath] {
        ProgressLine line = *done;
        line.fileVersion = mContext.shelf().count(relativePath) + 1;  // the version it became
        mLines.add(line, ProgressLine::Kind::Backup);
    };
    mBatch.add(std::move(entry), mContext.staging().folderFd());
    return std::nullopt;
}

std::unique_ptr<FileCopier> BackupWorker::copierFor() const
{
    auto copier = std::make_unique<FileCopier>(mRun.driveBudget());
    // Stamped only once its marker holds what the stamp vouches for (at the commit): a run killed
    // between the two leaves a copy that sends the next run to its marker.
    copier->setAccessTime({0, UTIME_NOW});
    if (!mContext.drive().keepsModes())
        copier->leaveMode();
    return copier;
}

bool BackupWorker::copyUnnamed(FileCopier &copier, Item &copied,
                               const std::function<ProgressLine(const Item &)> &progress)
{
    if (!copier.openSourceAt(mFolder.sourceFd, copied.nativeName, &copied.source))
        return false;
    // Unnamed in its own folder: no shared folder for the threads to queue
    // on, and a run killed before the copy is named leaves nothing behind.
    // Any name it takes on the way is in the staging folder.
    StagingArea &staging = mContext.staging();
    if (!copier.copyInto(
            {mFolder.storedFd, "."}, [&staging] { return staging.newPath(); },
            mRun.chunkReporter(progress(copied), ProgressLine::Kind::Backup)))
        return false;
    // A source rewritten during the copy was copied again: the line and the marker tell what was stored.
    copied.source = copier.sourceStatus();
    return true;
}

BackupWorker::PendingCopy BackupWorker::pendingCopy(FileCopier &copier, const Item &copied, const QString &storedName,
                                                    bool exists, const MarkerState &marker,
                                                    const QString &transferType) const
{
    PendingCopy pending;
    pending.copy = &copier;
    // Its stored time is read off the drive once it is named.
    pending.done = std::make_shared<ProgressLine>(completion(copied, marker.encName, transferType, storedName));
    pending.line = copied.line;
    pending.userPath = copied.userPath;
    pending.folder = mFolder.stored;
    pending.name = Posix::native(storedName);
    pending.relativePath = joinPath(mFolder.storedRelativePath, storedName);
    pending.shelve = exists && mContext.keepsVersions();
    // A new name on a drive without an exclusive rename is claimed before the copy takes it.
    pending.claims = !exists && mContext.storage().claimsNames();
    if (marker.modified)
        pending.sourceTime = copied.source.st_mtim;
    pending.markerContent = pending.sourceTime
                                ? Markers::itemContent({marker.encName, copied.line, marker.mode, pending.sourceTime})
                                : marker.content;
    pending.markerCurrent = marker.current && pending.markerContent == marker.content;
    // The version keeps the mode and time its marker recorded, not the new ones.
    pending.shelvedMarker =
        Markers::itemContent({marker.encName, copied.line, marker.recordedMode, marker.recordedModified});
    if (exists && pending.sourceTime)
        pending.replacingMarker = Markers::itemContent({marker.encName, copied.line, marker.recordedMode, {}});
    return pending;
}

DurableBatch::Outcome BackupWorker::commit(const PendingCopy &pending)
{
    // Given its real name once its data is on the drive, in the folder as it was opened.
    const Posix::FolderEntry stored{pending.folder->fd, pending.name};
    // Another run storing a name of the same folder may have been first; the claim holds until
    // the copy is named.
    const Drive::Claim claim = pending.claims ? mContext.storage().claim(pending.relativePath) : Drive::Claim();
    if (claim.answer.refusal) {
        mRun.report().fileError(pending.line, claim.answer.refusal->reasonFor(pending.userPath));
        return DurableBatch::Outcome::Failed;
    }
    if (pending.claims)
        mRun.claimedName();
    if (pending.shelve && mContext.shelf().shelve(pending.relativePath, pending.shelvedMarker, markerDraft()) < 0) {
        // The stored copy stays as it was; the new one is dropped with the batch.
        if (errno == ENOSPC)
            return driveFullAtCommit();
        mRun.report().fileError(pending.line, errno);
        return DurableBatch::Outcome::Failed;
    }
    if (!pending.replacingMarker.isNull() &&
        !Markers::writeItem(markerOf(stored), pending.replacingMarker, markerDraft())) {
        // The stored copy stays, with the marker that tells its time.
        if (errno == ENOSPC)
            return driveFullAtCommit();
        mRun.report().fileError(pending.line, errno);
        return DurableBatch::Outcome::Failed;
    }
    if (!pending.copy->commit(stored)) {
        mCommitStop = mRun.copyFailed(pending.line, *pending.copy);
        return mCommitStop ? DurableBatch::Outcome::Stop : DurableBatch::Outcome::Failed;
    }
    struct stat storedStatus
    {};
    if (::fstatat(stored.folderFd, stored.name.constData(), &storedStatus, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!pending.copy->keepTimeAt(stored, mContext.drive(), &storedStatus))
            mContext.timeNotKept();
        pending.done->storedTime = storedStatus.st_mtime;
    }
    if (!pending.markerCurrent && !Markers::writeItem(markerOf(stored), pending.markerContent, markerDraft())) {
        // The copy keeps no stamp: none vouches for a marker that is not there.
        if (errno == ENOSPC)
            return driveFullAtCommit();
        return DurableBatch::Outcome::Committed;
    }
    // The marker keeps the source's time: a restore gives that one back, not the copy's.
    if (pending.sourceTime)
        pending.done->storedTime = pending.sourceTime->tv_sec;
    Markers::stampItem(stored, pending.markerContent);
    return DurableBatch::Outcome::Committed;
}

DurableBatch::Outcome BackupWorker::driveFullAtCommit()
{
    mCommitStop = mRun.driveFull();
    return DurableBatch::Outcome::Stop;
}

std::optional<SessionRun::Stop> BackupWorker::finish()
{
    const std::optional<Stop> stop = flushBatch();
    mLines.flush();
    return stop;
}

std::optional<SessionRun::Stop> BackupWorker::flushBatch() { return mRun.flush(mBatch, mCommitStop); }

ProgressLine BackupWorker::completion(const Item &item, const QString &encName, const QString &transferType,
                                      const QString &storedName) const
{
    const quint64 size = quint64(item.source.st_size);
    ProgressLine progress{};
    progress.offset = size;
    progress.size = size;
    progress.percent = 100;
    progress.transferType = transferType;
    progress.folderId = mFolder.id;
    progress.mpc = mMpc;
    progress.encName = encName;
    progress.fileVersion = mFolder.versionSlots.value(StoredItemNames::versionBaseName(storedName)) + 1;
    progress.fileName = item.line;
    return progress;
}
