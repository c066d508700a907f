#include "txruvo/operations/RestoreOperation.h"

#include "txruvo/drive/OpenDriveNotice.h"
#include "txruvo/run/Posix.h"

#include "platform/FileSystemKind.h"
#include "platform/OwnFile.h"
#include "platform/UniqueFd.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct StoredName
{
    QString computerPart;  // "/Office", or empty
    QString folderId;
    QString encName;
    int version = 0;  // 0: the current item
};

std::optional<StoredName> parseStoredName(const QString &line)
{
    static const QRegularExpression versioned(QStringLiteral("^(.+)_QLVER(\\d{3,})$"));
    QStringList parts = line.split('/', Qt::SkipEmptyParts);
    if (parts.size() < 2 || parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral(".")))
        return std::nullopt;
    StoredName name;
    name.encName = parts.takeLast();
    name.folderId = parts.takeLast();
    name.computerPart = parts.isEmpty() ? QString() : '/' + parts.join('/');
    const QRegularExpressionMatch match = versioned.match(name.encName);
    if (match.hasMatch()) {
        name.encName = match.captured(1);
        name.version = match.captured(2).toInt();
    }
    return name;
}

// The folder itself, or the nearest folder above it that stands.
QString nearestStandingFolder(QString path)
{
    struct stat status
    {};
    while (path != QLatin1String("/") && !(Posix::statPath(path, &status) && S_ISDIR(status.st_mode)))
        path = Posix::parentOf(path);
    return path;
}

}  // namespace

RestoreOperation::ComputerFolder::ComputerFolder(const QString &path)
    : layout(path, true)
    , shelf(layout)
    , finder(layout)
{}

class RestoreOperation::Worker : public SessionRun::Worker
{
public:
    explicit Worker(RestoreOperation &operation)
        : mOperation(operation)
        , mLane{DurableBatch(batchRules(operation)), {}}
    {}
    std::optional<Stop> handle(const ListEntry &entry) override
    {
        std::optional<Stop> stop = mOperation.restore(entry, mLane);
        if (!stop && mLane.batch.isDue())
            stop = mOperation.flushBatch(mLane);
        return stop;
    }
    std::optional<Stop> finish() override { return mOperation.flushBatch(mLane); }

private:
    // The copies are read whole from the backup drive before they wait for their sync: they are
    // restored while the drives they were written to hold them, whatever became of the backup drive.
    static DurableBatch::Rules batchRules(RestoreOperation &operation)
    {
        DurableBatch::Rules rules = operation.mRun.openCopyBatchRules(operation.mThreads);
        rules.driveInPlace = [&operation] { return operation.mTargetDrives->inPlace(); };
        return rules;
    }

    RestoreOperation &mOperation;
    Lane mLane;  // dropped with the worker: a cancel or a failure names none of its copies
};

RestoreOperation::RestoreOperation(SessionRun &run)
    : mRun(run)
    , mRelative(!run.commandLine().has(QStringLiteral("--no-relative")))
    , mThreads(SessionRun::copyThreads())
    , mScratchRun(
          QStringLiteral("%1-%2").arg(::getpid()).arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0')))
{
    const QStringList &positionals = run.commandLine().positionals();
    mTarget = positionals.last();
    mRoot = RemoteSpec::parse(positionals.at(positionals.size() - 2))->path;
}

int RestoreOperation::run()
{
    if (std::optional<Stop> stop = checkTarget())
        return stop->exitStatus;
    const int status = mRun.forEachEntry(mThreads, [this] { return std::make_unique<Worker>(*this); });
    // Every thread has ended: no copy waits in a scratch folder, and no content is left to come
    // into these folders.
    mScratchFolders.clear();
    // What the folders are given is read from the backup drive: gone, the run fails after the
    // files it restored were told.
    if (status == 0 && !mChangedFolders.isEmpty() && !mRun.dataRootInPlace())
        return mRun.deviceNotConnected().exitStatus;
    finishFolders();
    return status;
}

RestoreOperation::~RestoreOperation()
{
    mScratchFolders.clear();
    if (mTargetFd >= 0)
        ::close(mTargetFd);
}

ScratchFolder *RestoreOperation::scratchFolder(int folderFd, const QString &folder)
{
    QMutexLocker locker(&mScratchFoldersLock);
    std::unique_ptr<ScratchFolder> &scratch = mScratchFolders[folder];
    if (!scratch) {
        auto made = std::make_unique<ScratchFolder>(folderFd, mScratchRun, joinPath(mTarget, folder),
                                                    [this](const QString &notice) { mRun.report().error(notice); });
        if (!made->open())
            return nullptr;
        scratch = std::move(made);
    }
    return scratch.get();
}

std::optional<SessionRun::Stop> RestoreOperation::flushBatch(Lane &lane)
{
    if (!lane.batch.isEmpty())
        mRun.copiesWritten();
    return mRun.flush(lane.batch, Stop{1});
}

std::optional<SessionRun::Stop> RestoreOperation::checkTarget()
{
    // Only the remote's tail after the data root counts; the data root is the drive.
    const QString dataRoot = folderPath(mRun.dataRoot());
    const QString remote = folderPath(mRoot);
    if (remote != dataRoot && !remote.startsWith(dataRoot + '/'))
        return mRun.fatal(QStringLiteral("txruvo error: invalid path (%1 lies outside %2)").arg(mRoot, dataRoot));
    mRoot = remote;
    mTarget = folderPath(mTarget);
    // A missing target is made only on a drive that keeps files: the folder it would be made in is judged first.
    if (const QString standing = nearestStandingFolder(mTarget); !FileSystemKind::ofPath(standing).keepsFilesWritten())
        return mRun.fatal(
            QStringLiteral("txruvo error: unable to create destination path (%1)")
                .arg(DriveRefusal::ofUnkeptFiles(QStringLiteral("restored"), standing).reasonFor(mTarget)));
    if (!Posix::makeFolders(mTarget) ||
        (mTargetFd = ::open(Posix::native(mTarget).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0)
        return mRun.fatal(QStringLiteral("txruvo error: unable to create destination path (%1: %2)")
                              .arg(mTarget, Posix::errorText(errno)));
    TargetDrives::Hooks hooks;
    hooks.naming = {QStringLiteral("restored"),
                    [this](const QString &below) { return below.isEmpty() ? mTarget : joinPath(mTarget, below); },
                    {}};
    // A probe's files are the run's own in the folder's scratch folder, so that a kill leaves
    // none that a later run cannot tell dead.
    hooks.probePath = [this](int folderFd, const QString &folder) {
        ScratchFolder *scratch = scratchFolder(folderFd, folder);
        return scratch ? scratch->newPath() : QString();
    };
    hooks.learned = [this](const TargetDrives::Rules &drive, const QString &shownPath) {
        if (const std::optional<QString> notice =
                drive.refusal ? std::nullopt
                              : OpenDriveNotice::of(drive.kind, shownPath, QStringLiteral("the files restored")))
            mRun.report().error(*notice);
    };
    mTargetDrives = std::make_unique<TargetDrives>(mTarget, std::move(hooks));
    return std::nullopt;
}

std::optional<Markers::ItemRecord> RestoreOperation::recordOf(const ComputerFolder &folder, const QString &versionsPath,
                                                              int version, int current,
                                                              const std::optional<Markers::ItemRecord> &marker)
{
    if (version == current)
        return marker;
    return Markers::readItem(folder.layout.markerVersionPath(versionsPath, version));
}

std::optional<SessionRun::Stop> RestoreOperation::restore(const ListEntry &entry, Lane &lane)
{
    if (mRun.failedByScenario(entry.text()))
        return std::nullopt;
    const std::optional<Item> item = itemOf(entry);
    if (!item)
        return std::nullopt;
    auto copier = std::make_unique<FileCopier>(mRun.driveBudget());
    struct stat source
    {};
    if (!openStoredCopy(*item, *copier, &source))
        return mRun.copyFailed(item->line, *copier);
    const ProgressLine file = completion(*item, source);
    if (std::optional<Stop> stop = enterTargetFolder(*item, lane); stop || !lane.folder)
        return stop;
    const TargetDrives::Rules &drive = *lane.drive;
    if (!drive.traits.keepsModes())
        copier->leaveMode();
    const Posix::FolderEntry target{lane.folder->fd.get(), Posix::native(Posix::fileName(item->targetRelative))};
    const QString targetPath = joinPath(mTarget, item->targetRelative);
    const Drive::Lookup found = drive.drive->lookup(item->targetRelative, target);
    if (found.refusal) {
        mRun.report().fileError(item->line, found.refusal->reasonFor(targetPath));
        return std::nullopt;
    }
    if (!found.found)
        return copy(*item, std::move(copier), file, lane, false);
    // Only the user's own file or link counts as the item, or is replaced: judged on what stands there, held.
    const Drive::Standing standing = drive.drive->holdStanding(item->targetRelative, target);
    if (standing.refusal) {
        mRun.report().fileError(item->line, standing.refusal->reasonFor(targetPath));
        return std::nullopt;
    }
    if (standing.error != 0) {
        mRun.report().fileError(item->line, standing.error);
        return std::nullopt;
    }
    if (!standing.gone && inSync(*item, source, standing, drive)) {
        restoreInPlace(*item, file, source, standing, drive);
        return std::nullopt;
    }
    return copy(*item, std::move(copier), file, lane, !standing.gone);
}

bool RestoreOperation::inSync(const Item &item, const struct stat &source, const Drive::Standing &existing,
                              const TargetDrives::Rules &drive) const
{
    if (!drive.traits.sameItemContent({AT_FDCWD, Posix::native(item.sourcePath)}, source,
                                      {existing.fd.get(), QByteArray()}, existing.status))
        return false;
    // Where every file shows the user as its owner, the stamp may be another user's copy of it.
    if (drive.kind.keepsOwners() || !S_ISREG(existing.status.st_mode))
        return true;
    constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    const UniqueFd stored(::open(Posix::native(item.sourcePath).constData(), kReadFlags));
    const UniqueFd standing(::open(QStringLiteral("/proc/self/fd/%1").arg(existing.fd.get()).toUtf8().constData(),
                                   kReadFlags & ~O_NOFOLLOW));
    return stored.isValid() && standing.isValid() && Posix::sameBytes(stored.get(), standing.get());
}

ProgressLine RestoreOperation::completion(const Item &item, const struct stat &source)
{
    ProgressLine file{};
    file.offset = quint64(source.st_size);
    file.size = quint64(source.st_size);
    file.percent = 100;
    file.fileVersion = item.version;
    file.fileName = item.userPath;
    return file;
}

std::optional<RestoreOperation::Item> RestoreOperation::itemOf(const ListEntry &entry)
{
    const QString line = entry.text();
    const std::optional<StoredName> name = entry.isValidUtf8() ? parseStoredName(line) : std::nullopt;
    if (!name) {
        mRun.report().fileError(line, QStringLiteral("No such file or directory (not a stored item name)"));
        return std::nullopt;
    }
    Item item;
    item.line = line;
    item.folder = &computerFolder(joinPath(mRoot, name->computerPart));
    std::optional<Markers::ItemRecord> marker;
    std::optional<QString> itemPath = item.folder->finder.find(name->folderId, name->encName, &marker);
    const auto unreadable =
        itemPath ? std::nullopt : item.folder->finder.unreadableMarker(name->folderId, name->encName);
    const auto markerRefusal = [&] {
        mRun.report().fileError(line, !unreadable
                                          ? QStringLiteral("No such file or directory")
                                          : QStringLiteral("No such file or directory (its marker %1 is empty or "
                                                           "damaged: the next backup of the file writes it again)")
                                                .arg(unreadable->marker));
    };
    // An earlier version is vouched for by its own marker version, whatever the item's holds.
    if (!itemPath && unreadable && name->version != 0)
        itemPath = unreadable->item;
    if (!itemPath) {
        markerRefusal();
        return std::nullopt;
    }
    const DriveLayout &layout = item.folder->layout;
    item.relativePath = layout.relativePathOf(*itemPath);
    item.userPath = layout.userPathOf(item.relativePath);
    const QString versionsPath = item.folder->shelf.versionsPathOf(item.relativePath, marker);
    const int current = item.folder->shelf.count(versionsPath) + 1;
    item.version = name->version == 0 ? current : name->version;
    if (item.version < 1 || item.version > current) {
        mRun.report().fileError(line, QStringLiteral("No such file or directory (no version %1)").arg(item.version));
        return std::nullopt;
    }
    if (unreadable && item.version == current) {
        markerRefusal();
        return std::nullopt;
    }
    if (item.version != current) {
        if (const std::optional<QString> torn =
                item.folder->shelf.unreadableMarkerVersion(versionsPath, item.version)) {
            mRun.report().fileError(line, QStringLiteral("No such file or directory (version %1 is not whole: its "
                                                         "marker %2 is empty or damaged)")
                                              .arg(item.version)
                                              .arg(*torn));
            return std::nullopt;
        }
    }
    item.sourcePath = item.version == current ? *itemPath : layout.versionPath(versionsPath, item.version);
    item.record = recordOf(*item.folder, versionsPath, item.version, current, marker);
    item.targetRelative = mRelative ? item.userPath : '/' + Posix::fileName(item.userPath);
    return item;
}

bool RestoreOperation::openStoredCopy(const Item &item, FileCopier &copier, struct stat *source) const
{
    copier.setAccessTime({0, UTIME_NOW});  // the stored copy's carries the engine's own stamp
    if (!copier.openSource(item.sourcePath, source))
        return false;
    // The marker keeps what the stored copy's drive may not: the source's mode and exact time.
    if (const std::optional<mode_t> mode = item.record ? item.record->mode : std::nullopt) {
        source->st_mode = (source->st_mode & ~mode_t(07777)) | *mode;
        copier.setMode(*mode);
    }
    if (const std::optional<struct timespec> modified = Markers::sourceTimeOf(*source, item.record)) {
        source->st_mtim = *modified;
        copier.setModifiedTime(*modified);
    }
    return true;
}

std::optional<SessionRun::Stop> RestoreOperation::enterTargetFolder(const Item &item, Lane &lane)
{
    const QString folder =
        Posix::parentOf(item.targetRelative) == QLatin1String("/") ? QString() : Posix::parentOf(item.targetRelative);
    if (lane.folder && lane.folder->relativePath == folder)
        return std::nullopt;
    lane.folder.reset();
    lane.folderNoted = false;
    QStringList made;
    const Drive::Walk walk = mTargetDrives->holdFolders(mTargetFd, folder, S_IRWXU, &made);
    if (!made.isEmpty()) {
        // The folder the highest was made in changed too.
        QStringList changed = made;
        changed.prepend(Posix::parentOf(made.first()));
        noteChangedFolders(folder, Posix::parentOf(item.folder->layout.itemPath(item.relativePath)), changed, made);
        lane.folderNoted = made.last() == folder;
    }
    if (walk.answer.error == ENOSPC)
        return mRun.driveFull();
    if (walk.answer.refusal)
        mRun.report().fileError(item.line, walk.answer.refusal->reasonFor(joinPath(mTarget, item.targetRelative)));
    else if (walk.answer.error != 0)
        mRun.report().fileError(item.line, walk.answer.error);
    lane.folder = walk.folder;
    lane.drive = walk.folder ? mTargetDrives->rulesOf(*walk.folder) : nullptr;
    if (lane.folder && !lane.drive) {
        mRun.report().fileError(item.line, errno);
        lane.folder.reset();
    }
    // What dead runs left in a folder is settled as the run enters it, whether or not it names a
    // copy there: a lock a killed run left beside a file now in sync goes too. A folder that
    // cannot be settled is told where a copy needs it.
    if (lane.folder)
        scratchFolder(lane.folder->fd.get(), lane.folder->relativePath);
    return std::nullopt;
}

void RestoreOperation::restoreInPlace(const Item &item, ProgressLine file, const struct stat &source,
                                      const Drive::Standing &existing, const TargetDrives::Rules &drive)
{
    // The same content under another mode gets the stored mode back, without a copy.
    const bool modeChanged = drive.traits.permissionsDiffer(source, existing.status);
    if (modeChanged && !OwnFile::setMode(existing.fd.get(), source.st_mode & 07777)) {
        mRun.report().fileError(item.line, errno);
        return;
    }
    file.transferType = modeChanged ? QStringLiteral("INCREMENTAL") : QStringLiteral("FILE IN SYNC");
    mRun.report().progress(file, ProgressLine::Kind::Restore, file.size);
}

std::optional<SessionRun::Stop> RestoreOperation::copy(const Item &item, std::unique_ptr<FileCopier> copier,
                                                       ProgressLine file, Lane &lane, bool exists)
{
    if (!lane.folderNoted) {
        const QString &folder = lane.folder->relativePath;
        noteChangedFolders(folder, Posix::parentOf(item.folder->layout.itemPath(item.relativePath)), {folder}, {});
        lane.folderNoted = true;
    }
    file.transferType = exists ? QStringLiteral("INCREMENTAL") : QStringLiteral("FULL");
    // Made in the folder held: a name it takes on the way is reached through the descriptor.
    const std::shared_ptr<const Drive::HeldFolder> folder = lane.folder;
    // Taken as a copy is made in it: the run's lock there, and what dead runs left there settled.
    const TargetDrives::Rules *drive = lane.drive;
    ScratchFolder *scratch = scratchFolder(folder->fd.get(), folder->relativePath);
    if (!scratch) {
        mRun.report().fileError(item.line, errno);
        return std::nullopt;
    }
    const auto besideTarget = [scratch] { return scratch->newPath(); };
    if (!copier->copyInto({folder->fd.get(), "."}, besideTarget, mRun.chunkReporter(file, ProgressLine::Kind::Restore)))
        return mRun.copyFailed(item.line, *copier);
    // Given its real name once its data is on the disk.
    FileCopier *copy = copier.get();
    DurableBatch::Entry pending;
    pending.copy = std::move(copier);
    pending.bytes = file.size;
    pending.commit = [this, copy, folder, drive, line = item.line, relative = item.targetRelative, exists] {
        const Posix::FolderEntry target{folder->fd.get(), Posix::native(Posix::fileName(relative))};
        // Another run restoring into the same folder may have been first; the claim holds until
        // the copy is named.
        const Drive::Claim claim = exists ? Drive::Claim() : drive->drive->claim(relative, target);
        if (claim.answer.refusal) {
            mRun.report().fileError(line, claim.answer.refusal->reasonFor(joinPath(mTarget, relative)));
            return DurableBatch::Outcome::Failed;
        }
        if (copy->commit(target))
            return DurableBatch::Outcome::Committed;
        // What another user put at the name meanwhile is told for what it is.
        if (const Drive::Standing standing = drive->drive->holdStanding(relative, target); standing.refusal) {
            mRun.report().fileError(line, standing.refusal->reasonFor(joinPath(mTarget, relative)));
            return DurableBatch::Outcome::Failed;
        }
        return mRun.copyFailed(line, *copy) ? DurableBatch::Outcome::Stop : DurableBatch::Outcome::Failed;
    };
    pending.report = [this, file] { mRun.report().progress(file, ProgressLine::Kind::Restore); };
    lane.batch.add(std::move(pending), drive->folder.get());
    return std::nullopt;
}

RestoreOperation::ComputerFolder &RestoreOperation::computerFolder(const QString &path)
{
    QMutexLocker locker(&mComputerFoldersLock);
    std::shared_ptr<ComputerFolder> &folder = mComputerFolders[path];
    if (!folder)
        folder = std::make_shared<ComputerFolder>(path);
    return *folder;
}

void RestoreOperation::noteChangedFolders(const QString &folder, const QString &storedFolder,
                                          const QStringList &changed, const QStringList &made)
{
    QMutexLocker locker(&mChangedFoldersLock);
    for (const QString &target : changed) {
        if (target.isEmpty() || target == QLatin1String("/"))
            continue;  // the target itself is the user's
        QString stored = storedFolder;
        for (qsizetype level = folder.count('/') - target.count('/'); level > 0; --level)
            stored = Posix::parentOf(stored);
        ChangedFolder &changedFolder = mChangedFolders[target];
        changedFolder.stored = stored;
        changedFolder.made = changedFolder.made || made.contains(target);
    }
}

void RestoreOperation::finishFolders()
{
    // Deepest first: a folder's own mode may keep its owner out, and giving
    // a folder below it its times would not move the folder's own.
    QStringList targets = mChangedFolders.keys();
    std::sort(targets.begin(), targets.end(),
              [](const QString &a, const QString &b) { return a.count('/') > b.count('/'); });
    for (const QString &target : std::as_const(targets))
        finishFolder(target, mChangedFolders.value(target));
}

std::optional<Markers::FolderAttributes> RestoreOperation::attributesOf(const ChangedFolder &folder)
{
    std::optional<Markers::FolderAttributes> attributes = Markers::readFolderAttributes(folder.stored);
    struct stat stored
    {};
    // A folder stored by an older engine records nothing: one made takes
    // the stored folder's own mode, and keeps the time of the restore.
    if (!attributes && folder.made && Posix::statPath(folder.stored, &stored))
        attributes = Markers::FolderAttributes{mode_t(stored.st_mode & 07777), {0, UTIME_OMIT}};
    return attributes;
}

void RestoreOperation::finishFolder(const QString &target, const ChangedFolder &folder)
{
    const std::optional<Markers::FolderAttributes> attributes = attributesOf(folder);
    if (!attributes)
        return;  // a folder made stays private
    // Found again as the copies were put there: held, never through a link.
    const Drive::Walk walk = mTargetDrives->holdFolders(mTargetFd, target, std::nullopt);
    const TargetDrives::Rules *drive = walk.folder ? mTargetDrives->rulesOf(*walk.folder) : nullptr;
    const UniqueFd fd(drive ? ::openat(walk.folder->fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1);
    const struct timespec times[2] = {{0, UTIME_OMIT}, attributes->modified};
    // A folder that was there keeps its own mode; a drive without modes takes none.
    const bool given = fd.isValid() && ::futimens(fd.get(), times) == 0 &&
                       (!folder.made || !drive->traits.keepsModes() || ::fchmod(fd.get(), attributes->mode) == 0);
    const int error = walk.answer.error != 0 ? walk.answer.error : errno;
    // A folder that was there may belong to another user: its time is
    // left as the copies made it.
    if (given || !folder.made)
        return;
    const QString path = joinPath(mTarget, target);
    if (walk.answer.refusal)
        mRun.report().fileError(path, walk.answer.refusal->reasonFor(path));
    else
        mRun.report().fileError(path, walk.missing ? ENOENT : error);
}
