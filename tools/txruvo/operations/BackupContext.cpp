#include "txruvo/operations/BackupContext.h"

#include "txruvo/drive/Markers.h"
#include "txruvo/drive/OpenDriveNotice.h"
#include "txruvo/run/Posix.h"

#include "platform/FileSystemKind.h"
#include "platform/OwnFile.h"
#include "platform/StoredItemNames.h"

#include <algorithm>
#include <cerrno>
#include <thread>

namespace {

bool isBackupMode(const CommandLine &commandLine) { return commandLine.has(QStringLiteral("--relative")); }

QString storageFolder(const SessionRun &run, BackupContext::Kind kind)
{
    if (kind == BackupContext::Kind::Logs)
        return joinPath(run.dataRoot(), QLatin1String(DriveLayout::kLogFolderName));
    return run.dataRoot();
}

// A stored folder stays open to the engine's own user for later backups;
// other users may read it only as far as its source folder lets them, and
// write in it never. Without a source folder to follow: 0755.
constexpr mode_t kStoredFolderMode = 0755;

mode_t storedFolderMode(mode_t sourceMode) { return S_IRWXU | (sourceMode & (S_IRGRP | S_IXGRP | S_IROTH | S_IXOTH)); }

}  // namespace

BackupContext::BackupContext(SessionRun &run, Kind kind)
    : mRun(run)
    , mKind(kind)
    , mKeepVersions(kind == Kind::Items && isBackupMode(run.commandLine()) &&
                    !run.commandLine().has(QStringLiteral("--no-versions")))
    , mRecordsFolders(kind == Kind::Items && run.commandLine().has(QStringLiteral("--chk-cancel")))
    , mLayout(storageFolder(run, kind), kind == Kind::Items && isBackupMode(run.commandLine()))
    , mShelf(mLayout)
    , mStaging(mLayout.computerFolder())
    , mWorkers(SessionRun::copyThreads())
{
    const QStringList &positionals = run.commandLine().positionals();
    mSourceRoot = positionals.size() >= 2 ? positionals.at(positionals.size() - 2) : QStringLiteral("/");
}

QString BackupContext::storedNameOf(const QString &name, bool atTop) const
{
    if (mKind != Kind::Thumbnails)
        return mLayout.storedNameOf(name, atTop);
    const QString owner = StoredItemNames::thumbnailOwner(name);
    return owner.isEmpty() ? QString() : mLayout.storedNameOf(owner, atTop) + name.mid(owner.size());
}

std::optional<int> BackupContext::openStorage()
{
    // The log folder is made on the first upload of a log.
    if (mKind == Kind::Logs && ::mkdir(Posix::native(mLayout.computerFolder()).constData(), 0755) != 0 &&
        errno != EEXIST)
        return mRun
            .fatal(QStringLiteral("txruvo error: unable to create destination path (%1: %2)")
                       .arg(mLayout.computerFolder(), Posix::errorText(errno)))
            .exitStatus;
    if (!mStaging.open()) {
        if (errno == ENOSPC)
            return mRun.driveFull().exitStatus;
        return mRun
            .fatal(QStringLiteral("txruvo error: unable to create destination path (%1: %2)")
                       .arg(joinPath(mLayout.computerFolder(), QLatin1String(StagingArea::kFolderName)),
                            Posix::errorText(errno)))
            .exitStatus;
    }
    // A session's backup tells its session when the drive keeps no account record.
    if (mRecordsFolders && mRun.credentialsNotice())
        mRun.report().error(*mRun.credentialsNotice());
    mDrive = DriveTraits::of(mLayout.computerFolder(), [this] { return mStaging.newPath(); });
    // Its modes guard nothing there, or it keeps none and gives every file one others may read:
    // the session tells the user once.
    const FileSystemKind kind = FileSystemKind::ofPath(mLayout.computerFolder());
    if (const std::optional<QString> notice =
            mRecordsFolders ? OpenDriveNotice::of(kind, mLayout.computerFolder(), QStringLiteral("the backups"))
                            : std::nullopt)
        mRun.report().error(kind.openToOtherUsers()
                                ? *notice + QStringLiteral(". Another user can also make the next job rebuild the "
                                                           "index or start a full backup, by a note beside the index "
                                                           "or by renaming the backup folder")
                                : *notice);
    mStorage = std::make_unique<Drive>(
        mLayout.computerFolder(), mDrive,
        Drive::Naming{QStringLiteral("stored"),
                      [this](const QString &storedPath) { return mLayout.userPathOf(storedPath); },
                      [this] { return mStaging.newPath(); }});
    return std::nullopt;
}

void BackupContext::timeNotKept()
{
    if (mRecordsFolders && !mTimeNotKeptTold.exchange(true))
        mRun.report().error(QStringLiteral("txruvo notice: this drive does not keep the modification times of the "
                                           "files stored on it (%1): their copies there show other times")
                                .arg(mLayout.computerFolder()));
}

std::optional<QString> BackupContext::folderId(const QString &folder, std::optional<DriveRefusal> *refusal)
{
    // One thread at a time: two threads making one folder's identifier on a
    // drive without hard links could each report their own.
    QMutexLocker locker(&mFolderIdsLock);
    return folderIdLocked(folder, refusal);
}

std::optional<QString> BackupContext::folderIdLocked(const QString &folder, std::optional<DriveRefusal> *refusal)
{
    const auto known = mFolderIds.constFind(folder);
    if (known != mFolderIds.cend())
        return known.value();
    const std::optional<Markers::FolderAttributes> attributes =
        mRecordsFolders && folder != mLayout.computerFolder() ? sourceAttributesOf(folder) : std::nullopt;
    if (folder != mLayout.computerFolder()) {
        if (!folder.startsWith(mLayout.computerFolder() + '/')) {
            errno = EINVAL;
            return std::nullopt;
        }
        if (!folderIdLocked(Posix::parentOf(folder), refusal))
            return std::nullopt;
        const mode_t mode = attributes ? storedFolderMode(attributes->mode) : kStoredFolderMode;
        const Drive::Answer made = mStorage->makeFolder(mLayout.relativePathOf(folder), mode);
        if (!made.done()) {
            *refusal = made.refusal;
            errno = made.refusal ? EPERM : made.error;
            return std::nullopt;
        }
        // A folder stored earlier follows its source (a drive without modes does not take it).
        struct stat status
        {};
        if (attributes && mDrive.keepsModes() && Posix::lstatPath(folder, &status) && (status.st_mode & 07777) != mode)
            ::chmod(Posix::native(folder).constData(), mode);
    }
    QString damage;
    std::optional<QString> id = Markers::ensureFolderId(
        folder, [this] { return mStaging.newPath(); }, attributes, &damage);
    if (id)
        mFolderIds.insert(folder, *id);
    else if (!damage.isEmpty())
        *refusal = DriveRefusal::ofDamagedMarker(mStorage->verb(), Markers::folderMarkerPath(folder), damage,
                                                 OwnFile::removerOf(Markers::folderMarkerPath(folder)));
    return id;
}

std::optional<Markers::FolderAttributes> BackupContext::sourceAttributesOf(const QString &storedFolder) const
{
    const QString userPath = mLayout.userPathOf(mLayout.relativePathOf(storedFolder));
    // A selected link to a folder is restored as the folder it leads to.
    struct stat status
    {};
    if (!Posix::statPath(joinPath(mSourceRoot, userPath), &status) || !S_ISDIR(status.st_mode))
        return std::nullopt;
    return Markers::FolderAttributes{mode_t(status.st_mode & 07777), status.st_mtim};
}
