/*
 * Adapts the engine's delete controller to the cleanup's delete events. startDelete turns the
 * listed index paths into the controller's folder list and per-folder file lists. The delegate
 * callbacks then map each reported path back to a listed index path, and finish ends the deletion
 * for the caller at most once. mEvents is set only while a deletion is open and is cleared by
 * finish or a cancel, so later callbacks reach no caller. mRunFailed marks a whole engine run that
 * failed, and mItemFailed a single item that could not be deleted.
 */
#include "client/backup/cleanup/RuvoArchiveCleanupDeleter.h"

#include "engine/controllers/RuvoDeleteController.h"

#include <QMap>

namespace {

const QChar kPathSeparator = QLatin1Char('/');

}  // namespace

RuvoArchiveCleanupDeleter::RuvoArchiveCleanupDeleter(RuvoDeleteController &controller,
                                                     std::function<void(RuvoDeleteController &)> prepare)
    : mController(controller)
    , mPrepare(std::move(prepare))
{}

RuvoArchiveCleanupDeleter::~RuvoArchiveCleanupDeleter()
{
    // The controller outlives this page: nothing of a deletion may reach it afterwards.
    if (mEvents) {
        // This happens only while a deletion is still open; the delegate is cleared before the
        // cancel is asked for.
        mController.setDelegate(nullptr);
        mController.cancelDelete();
    }
}

void RuvoArchiveCleanupDeleter::startDelete(const QString &accountFolder, const QString &computerFolder,
                                            const QStringList &items, ArchiveCleanupDeleteEvents &events)
{
    // The refusal goes straight to the given events, leaving mEvents, the folder list and the file
    // set as they were.
    if (mController.isRunning()) {
        // The browser's delete holds the controller.
        events.deleteDidFailWithError(QStringLiteral("Unable to perform the delete operation. Try later."));
        return;
    }
    mEvents = &events;
    mComputerFolder = computerFolder;
    mRunFailed = false;
    mItemFailed = false;
    mFirstError.clear();
    mFolders.clear();
    for (const QString &item : items)
        if (item.endsWith(kPathSeparator))
            mFolders.append(item);
    // A file inside a listed folder goes with the folder.
    QMap<QString, QStringList> filesByFolder;
    mFiles.clear();
    for (const QString &item : items) {
        // Files inside a listed folder are skipped. Each remaining file is grouped under its
        // parent: "/a/b/c.txt" goes under "/a/b" as "c.txt". For "/c.txt" the last separator is at
        // 0, and for a name without "/" it is -1; both go under "/".
        if (item.endsWith(kPathSeparator) || isInListedFolder(item))
            continue;
        mFiles.insert(item);
        const qsizetype last = item.lastIndexOf(kPathSeparator);
        filesByFolder[last <= 0 ? QString(kPathSeparator) : item.left(last)].append(item.mid(last + 1));
    }
    QList<QVariantMap> files;
    for (auto folder = filesByFolder.cbegin(); folder != filesByFolder.cend(); ++folder)
        files.append({{folder.key(), folder.value()}});
    QStringList folders;
    for (const QString &folder : std::as_const(mFolders))
        folders.append(folder.chopped(1));

    // The prepare hook runs before every deletion, before the destination and selection are set.
    if (mPrepare)
        mPrepare(mController);
    mController.setDestinationPath(accountFolder);
    mController.setComputerFolder(computerFolder);
    mController.setMFolderSetFordelete(folders);
    mController.setMFileSetForDelete(files);
    mController.setDelegate(this);
    mController.startDelete();
}

bool RuvoArchiveCleanupDeleter::isInListedFolder(const QString &indexPath) const
{
    for (const QString &folder : mFolders)
        if (indexPath.startsWith(folder))
            return true;
    return false;
}

QString RuvoArchiveCleanupDeleter::indexPathOf(const QString &reported) const
{
    // With computer folder "/Mac" and a reported "/x.txt", "/Mac/x.txt" is tried first, then
    // "/x.txt" as it stands.
    for (const QString &candidate : {mComputerFolder + reported, reported})
        if (mFiles.contains(candidate) || isInListedFolder(candidate))
            return candidate;
    return {};
}

void RuvoArchiveCleanupDeleter::deleteDidStart(RuvoDeleteController *)
{
    if (mEvents)
        mEvents->deleteDidStart();
}

void RuvoArchiveCleanupDeleter::deleteDidReceiveData(const QString &path)
{
    const QString indexPath = indexPathOf(path);
    if (mEvents && !indexPath.isEmpty())
        mEvents->deleteDidReceiveData({indexPath});
}

void RuvoArchiveCleanupDeleter::deleteDidReceiveErrors(const QString &error, const QString &path)
{
    // This is recorded even with no deletion open, and it keeps finish from reporting the folders
    // as deleted.
    mItemFailed = true;
    if (mEvents) {
        const QString indexPath = indexPathOf(path);
        mEvents->deleteDidReceiveErrors(error, indexPath.isEmpty() ? path : indexPath);
    }
}

void RuvoArchiveCleanupDeleter::deleteDidLeaveItems(const QString &folder, int count)
{
    // The folder is not gone while items stay in it.
    mItemFailed = true;
    if (mEvents)
        mEvents->deleteDidReceiveErrors(RuvoDeleteController::stayedText(count), folder);
}

// A run that succeeds still ends as failed when an earlier run of this deletion failed.
void RuvoArchiveCleanupDeleter::deleteDidFinishSuccessfully(RuvoDeleteController *) { finish(mRunFailed); }

void RuvoArchiveCleanupDeleter::deleteDidFailWithError(const QString &error, RuvoDeleteController *controller)
{
    if (mFirstError.isEmpty())
        mFirstError = error;
    mRunFailed = true;
    // Each failed run reports; the deletion ends with the last one.
    if (!controller || !controller->isRunning())
        finish(true);
}

void RuvoArchiveCleanupDeleter::finish(bool failed)
{
    // Taking mEvents out first makes any later finish or cancel do nothing.
    ArchiveCleanupDeleteEvents *events = std::exchange(mEvents, nullptr);
    if (!events)
        return;
    if (failed) {
        events->deleteDidFailWithError(mFirstError);
        return;
    }
    // Nothing failed: the listed folders hold nothing stored any more.
    if (!mItemFailed && !mFolders.isEmpty())
        events->deleteDidReceiveData(mFolders);
    events->deleteDidFinishSuccessfully();
}

void RuvoArchiveCleanupDeleter::deleteDidCancel(RuvoDeleteController *)
{
    // A cancel ends the deletion without reporting the folders and without the first error.
    if (ArchiveCleanupDeleteEvents *events = std::exchange(mEvents, nullptr))
        events->deleteDidCancel();
}
