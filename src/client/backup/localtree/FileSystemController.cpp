/*
 * Builds and drives the local backup tree. Folders are listed by a background lister, and each
 * listing is queued and then installed into the tree in small parts, one part per turn of the
 * event loop. After each install, the next folder on the way to the home folder is opened so the
 * default folders can be shown. The selection and history are written through the serial worker,
 * and loads are posted to that same worker so they read what the saves left; while a load is
 * pending, saves are deferred and installs wait. Exclusions and Time Machine list changes are
 * exchanged with the monitor by distributed notifications, and mounted and unmounted volumes
 * update the tree and the destination popup.
 */
#include "client/backup/localtree/FileSystemController.h"

#include "client/backup/localtree/BackupSetSizeKeeper.h"
#include "client/backup/localtree/DestinationVolumes.h"
#include "client/backup/localtree/FolderLister.h"
#include "client/backup/localtree/FolderSizeCalculator.h"
#include "client/backup/localtree/SerialWorker.h"
#include "common/backupset/BackupSetFiles.h"
#include "common/backupset/LocalTreeExclusions.h"
#include "common/backupset/MonitorExclusionPreferences.h"
#include "common/backupset/TimeMachineReferenceList.h"
#include "common/messaging/DistributedNotificationNames.h"
#include "common/preferences/PreferenceFile.h"
#include "common/texts/QLLocalizedString.h"
#include "common/utility/QLUtility.h"
#include "common/volumes/VolumeWatcher.h"
#include "platform/DistributedNotificationCenter.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

const QString FileSystemController::kLoadingMessage = QStringLiteral("Loading...");

namespace {

namespace Notices = DistributedNotificationNames;
const QString &kExclusionToMonitor = Notices::kExclusionFromClient;
const QString &kTimeMachineListChanged = Notices::kTimeMachineFromClient;
const QString &kExclusionFromMonitor = Notices::kExclusionFromMonitor;
const QString &kTimeMachineFromMonitor = Notices::kTimeMachineFromMonitor;

const QString kUnmountedVolumePathKey = QStringLiteral("UnmountedVolumnPath");
const QString &kAdd = Notices::kAdd;
const QString &kRemove = Notices::kRemoveFromClient;
const QString &kRemoveObject = Notices::kRemove;

// Returns an empty string when nothing exists at the path, otherwise the modification time in the
// given format.
QString modificationDate(const QString &diskPath, const QString &format)
{
    const QFileInfo info(diskPath);
    return info.exists() ? info.lastModified().toString(format) : QString();
}

// Accepts either a single string or a list. A lone QString becomes a one-element list.
QStringList pathsIn(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? QStringList{value.toString()} : value.toStringList();
}

}  // namespace

FileSystemController::FileSystemController(const LocalVolumeLayout &layout, const LocalTreeTimings &timings,
                                           std::unique_ptr<FolderSizeCalculator> sizeCalculator, QObject *parent)
    : QObject(parent)
    , mLayout(layout)
    , mTimings(timings)
    , mTree(mLayout)
    , mLister(std::make_unique<FolderLister>(timings.listingPause))
    , mWriter(std::make_unique<SerialWorker>())
    , mVolumes(std::make_unique<DestinationVolumes>())
    , mVolumeWatcher(std::make_unique<VolumeWatcher>(layout.volumesRoot))
    , mNotifications(std::make_unique<DistributedNotificationCenter>())
{
    // When the caller supplies no calculator, a walking calculator paced by the timings'
    // sizeWalkPause is used.
    if (!sizeCalculator)
        sizeCalculator = std::make_unique<WalkingFolderSizeCalculator>(timings.sizeWalkPause);
    // The size keeper is given the same worker that writes history and runs loads, so set saves,
    // history saves and loads all go through that one worker.
    mSizes = std::make_unique<BackupSetSizeKeeper>(std::move(sizeCalculator), mLayout, mTimings, *mWriter);
    connect(mSizes.get(), &BackupSetSizeKeeper::setNotSaved, this, &FileSystemController::selectionNotSaved);
    mTree.setDelegate(this);
    mModel = std::make_unique<LocalTreeModel>(mTree, *this);
    connect(mLister.get(), &FolderLister::folderListed, this, &FileSystemController::folderListed);
    // With a zero interval and single shot, each installStep runs on a later turn of the event
    // loop, so the UI can handle events between parts.
    mInstallTimer.setSingleShot(true);
    mInstallTimer.setInterval(0);
    connect(&mInstallTimer, &QTimer::timeout, this, &FileSystemController::installStep);
    connect(mVolumeWatcher.get(), &VolumeWatcher::volumeMounted, this, &FileSystemController::volumeMounted);
    connect(mVolumeWatcher.get(), &VolumeWatcher::volumeUnmounted, this, &FileSystemController::volumeUnmounted);
    connect(mVolumes.get(), &DestinationVolumes::destinationChosen, this,
            [this] { emit DestinationDriveSelected({}); });
    connect(mNotifications.get(), &DistributedNotificationCenter::notificationReceived, this,
            &FileSystemController::notificationReceived);
    rootTree();
}

FileSystemController::~FileSystemController()
{
    // Cancelling first stops further listings. finishSaving then drains the worker and applies any
    // pending load, so saves deferred behind that load are still written.
    mLister->setCancelled(true);
    // Quitting loses no change of the selection.
    finishSaving();
    // Detaches this object from the tree before its members are destroyed.
    mTree.setDelegate(nullptr);
    mTree.setStructureObserver(nullptr);
}

// --- Shell hooks ---

void FileSystemController::setMUserName(const QString &userName) { mUser = userName; }

// Built fresh on each call from the current user and mode, so a new user name takes effect on the
// next path lookup.
BackupSetFiles FileSystemController::files() const { return BackupSetFiles(mUser, mIsBackupMode); }

QString FileSystemController::pathForDataFile() const { return files().pathForDataFile(); }

QString FileSystemController::pathForHistoryFile() const { return files().pathForHistoryFile(); }

bool FileSystemController::mCancelAllOperation() const { return mLister->isCancelled(); }

void FileSystemController::setmCancelOperation(bool cancel) { mLister->setCancelled(cancel); }

int FileSystemController::isThreadRunning() const
{
    // Nonzero means busy. For example, 2 running listings, 1 queued install and a pending load
    // give 4.
    return mLister->runningListings() + int(mInstalls.size()) + (mLoad ? 1 : 0);
}

bool FileSystemController::canListNodes() const { return !mLister->isCancelled(); }

void FileSystemController::rootTree()
{
    mTree.setRootNodeWithPath(mLayout.volumesRoot);
    expandNode(mTree.mRootItem());
}

void FileSystemController::refreshLocalView()
{
    // Listings still running while the tree is cleared report as cancelled. The flag is reset
    // before the root is listed again, because expandNode does nothing while it is set.
    setmCancelOperation(true);
    mTree.clearAllNodes();
    setmCancelOperation(false);
    rootTree();
}

void FileSystemController::RefreshWithoutinitialize()
{
    // The cancel flag stays set, so no folder expands until RefreshWithinitialize clears it.
    setmCancelOperation(true);
    mTree.clearAllNodes();
}

void FileSystemController::RefreshWithinitialize()
{
    setmCancelOperation(false);
    rootTree();
}

void FileSystemController::reload()
{
    // Does nothing while listings, installs or a load are pending.
    if (isThreadRunning() != 0)
        return;
    // Both files are saved before the root is deleted, so the load that follows reads this
    // selection.
    saveHistoryDataToDisk();
    saveDataToDisk();
    if (mTree.mRootItem())
        mTree.deleteNodeFromTreeWithPath(mTree.mRootItem()->fullPath());
    setmCancelOperation(false);
    // Emptying the tree forgot the selection; it comes back from the file just saved.
    loadDataFromDisk();
    rootTree();
}

void FileSystemController::reloadData() { mModel->reloadData(); }

// --- Listing ---

void FileSystemController::expandNode(TreeViewNode *node)
{
    if (!node || node->isAFile() || mLister->isCancelled())
        return;
    // The placeholder row with the loading text stands until the listing is installed.
    mTree.addPlaceholder(node, kLoadingMessage);
    startListing(node);
}

void FileSystemController::startListing(TreeViewNode *folder)
{
    FolderLister::Request request;
    request.folderPath = folder->fullPath();
    // The root node lists the drives under volumesRoot; any other folder maps its tree path to a
    // disk path.
    request.listsDrives = folder == mTree.mRootItem();
    request.diskPath = request.listsDrives ? mLayout.volumesRoot : mLayout.diskPath(folder->fullPath());
    request.showHidden = PreferenceFile::ShowHiddenFilesKey();
    // Stamping the tree's generation lets folderListed and installStep drop listings made for an
    // earlier tree.
    request.generation = mTree.generation();
    request.layout = mLayout;
    // Exclusions are taken from the current user exclusions for each request, so a later change
    // only affects later listings.
    request.exclusions = LocalTreeExclusions(mLayout, mUserSpecifiedExclusion);
    mLister->list(request);
}

void FileSystemController::folderListed(const FolderListing &listing)
{
    TreeViewNode *folder = mTree.nodeForPath(listing.folderPath);
    // Drops stale results: another tree generation, a node that is gone, or a folder no longer
    // awaiting its listing.
    if (listing.generation != mTree.generation() || !folder || !mTree.isAwaitingListing(folder))
        return;
    if (listing.cancelled) {
        // The placeholder stays; the folder is listed again when it is next opened.
        folder->setIsExpanded(false);
        return;
    }
    if (listing.folderGone) {
        mTree.removePlaceholder(folder);
        return;
    }
    // Queued with no nodes made yet and the tree's current discards count; installStep builds the
    // nodes later, in parts.
    mInstalls.push_back({listing.folderPath, listing.generation, listing.entries, {}, mTree.discards()});
    mInstallTimer.start();
}

void FileSystemController::installStep()
{
    // A listing shown before the loaded selection is in would show its checked items unchecked.
    if (mInstalls.empty() || mLoad)
        return;
    PendingInstall &job = mInstalls.front();
    TreeViewNode *folder = mTree.nodeForPath(job.folderPath);
    if (job.generation != mTree.generation() || !folder || !mTree.isAwaitingListing(folder)) {
        mInstalls.pop_front();
    } else {
        // If the tree has discarded nodes since this job started, the nodes made so far are thrown
        // away and the install restarts from the first entry.
        if (job.discards != mTree.discards()) {
            job.nodes.clear();
            job.discards = mTree.discards();
        }
        // Each step makes and shows one part of the nodes.
        const size_t begin = job.nodes.size();
        // With a step of 100 and 250 entries, successive steps cover entries 0–100, 100–200 and
        // 200–250.
        const size_t end = std::min(begin + size_t(kNodesPerInstallStep), size_t(job.entries.size()));
        std::vector<TreeViewNode *> part;
        part.reserve(end - begin);
        for (size_t i = begin; i < end; ++i)
            part.push_back(mTree.listedNode(folder, job.entries[qsizetype(i)]));
        const bool isHome = job.folderPath == mLayout.homeTreePath();
        // The first part is flagged by begin == 0. Only the home folder passes the default folder
        // names.
        mTree.showListedPart(folder, part, begin == 0,
                             isHome ? TreeViewController::kHomeDefaultFolders : QStringList());
        job.nodes.insert(job.nodes.end(), part.begin(), part.end());
        if (job.nodes.size() == size_t(job.entries.size())) {
            // The job is moved out before pop_front, which would otherwise destroy the object the
            // reference points to. The first node and the count are then handed to the tree.
            const PendingInstall done = std::move(job);
            mInstalls.pop_front();
            mTree.finishListedChildren(folder, done.nodes.empty() ? nullptr : done.nodes.front(), done.nodes.size());
            fetchDefaultBackupSet(folder);
        }
    }
    // The timer is restarted while jobs remain, keeping to one part per turn of the event loop.
    if (!mInstalls.empty())
        mInstallTimer.start();
}

void FileSystemController::fetchDefaultBackupSet(TreeViewNode *folder)
{
    if (mLister->isCancelled())
        return;
    // The tree lists its own way down to the home folder.
    const QString home = mLayout.homeTreePath();
    const QString path = folder->fullPath();
    if (path == home) {
        addDefaultBackupsetToRoot();
        return;
    }
    // Goes on only when this folder is an ancestor of home; the '/' keeps "/a" from matching
    // "/ab/...".
    if (!home.startsWith(path + '/'))
        return;
    // Opens the next path component toward home. With home "/a/b/c" and folder "/a", mid(3) gives
    // "b/c", its first section is "b", and "/a/b" is expanded.
    TreeViewNode *next = mTree.nodeForPath(path + '/' + home.mid(path.size() + 1).section('/', 0, 0));
    if (next && !next->isExpanded())
        expandNode(next);
}

void FileSystemController::addDefaultBackupsetToRoot()
{
    // The position only advances for folders that have a node and exist on disk, so the folders
    // shown sit together at the top in kHomeDefaultFolders order.
    int position = 0;
    for (const QString &name : TreeViewController::kHomeDefaultFolders) {
        const QString path = mLayout.homeTreePath() + '/' + name;
        TreeViewNode *node = mTree.nodeForPath(path);
        if (node && QFileInfo::exists(mLayout.diskPath(path)))
            mTree.showAtTopOfRoot(node, position++);
    }
}

void FileSystemController::setDefaultBackupSetCheckStateToOne()
{
    // Runs addDefaultBackupset once, after the timings' defaultSetDelay.
    QTimer::singleShot(mTimings.defaultSetDelay, this, &FileSystemController::addDefaultBackupset);
}

void FileSystemController::addDefaultBackupset()
{
    for (const QString &name : TreeViewController::kHomeDefaultFolders) {
        const QString path = mLayout.homeTreePath() + '/' + name;
        const QString diskPath = mLayout.diskPath(path);
        TreeViewNode *node = mTree.nodeForPath(path);
        // A node that is already Checked is left alone; any other state is toggled.
        if (node && node->checkState() != TreeViewNode::Checked)
            mTree.toggleCheckboxStateforNode(node);
        else if (!node && QLUtility::isDirectory(diskPath))
            // The home folder is not listed yet: the folder waits in the backup set.
            mTree.addNodeWithPath(path, TreeViewNode::Checked, true, QStringLiteral("-"), {},
                                  modificationDate(diskPath, kListingDateFormat));
    }
}

// --- The set's files ---

bool FileSystemController::selectionSaveRefused()
{
    // While a refusal is set, every call emits selectionNotSaved again and blocks the caller's
    // save.
    if (mSelectionRefusal.isEmpty())
        return false;
    emit selectionNotSaved(mSelectionRefusal);
    return true;
}

void FileSystemController::writeSet(const std::function<QStringList()> &paths)
{
    // The tree's ticks are not the selection it could not read: saving them would replace the set.
    if (selectionSaveRefused())
        return;
    const BackupSetFiles setFiles = files();
    const QString setFile = setFiles.pathForDataFile();
    // The size keeper's files are set on every save, since the user or the mode may have changed.
    mSizes->setFiles(setFiles.sizeFilePath(), setFiles.sizeFlagFilePath(), mUser);
    // The paths function runs on the worker. BackupSetSavedAtPath is emitted only through the
    // keeper's success callback.
    mSizes->saveBackupSetForSizeCalculation(paths, setFile, [this, setFile] { emit BackupSetSavedAtPath(setFile); });
}

void FileSystemController::finishSaving()
{
    // If a load is pending, the worker is run to the end so the read has finished, and the load is
    // applied here. Its queued callback later finds mLoad empty and does nothing. The second
    // finish then writes the saves that applyLoaded posted.
    if (mLoad) {
        mWriter->finish();
        applyLoaded();
    }
    mWriter->finish();
}

void FileSystemController::saveDataToDisk()
{
    if (mLoad) {
        // Writing now would store the tree's ticks before the loaded selection is in. applyLoaded
        // saves instead.
        mSaveAfterLoad = true;
        return;
    }
    // The selection is captured by value now; masking it into the saved set happens on the worker.
    writeSet([selection = mTree.selection(), layout = mLayout] {
        return TreeViewController::maskedBackupSet(selection, layout);
    });
}

void FileSystemController::saveEmptyDataToDisk()
{
    writeSet([] { return QStringList(); });
    mTree.clearBackupSet();
}

void FileSystemController::saveHistoryDataToDisk()
{
    if (mLoad) {
        mSaveAfterLoad = true;
        return;
    }
    // Always saved beside the set, whose refusal tells the user.
    if (!mSelectionRefusal.isEmpty())
        return;
    const QString historyFile = files().pathForHistoryFile();
    // The history is captured by value, then converted to stored form and sorted on the worker, so
    // the file is written in path order.
    mWriter->post(historyFile, [historyFile, layout = mLayout, history = mTree.getHistorySet()] {
        QStringList stored;
        for (const QString &path : history)
            stored.append(layout.storedForm(path));
        stored.sort();
        BackupSetFiles::writeHistory(historyFile, stored);
    });
}

struct FileSystemController::PendingLoad
{
    struct Files
    {
        QString setFile;
        QString historyFile;
        QString timeMachineList;
    };
    struct Selection
    {
        CheckedPaths backupSet;  // put in path order here, off the main thread
        QSet<QString> historySet;
    };

    // Sorts the saved paths into those that exist now (the backup set) and those that do not
    // (the history); none, with the reason, when a file cannot be read.
    static std::optional<Selection> read(const Files &files, const LocalVolumeLayout &layout, QString *refusal)
    {
        // Each read stops at the first file that cannot be read; that reader fills in the refusal.
        const auto saved = BackupSetFiles::readList(files.setFile, refusal);
        if (!saved)
            return std::nullopt;
        const auto history = BackupSetFiles::readHistory(files.historyFile, refusal);
        if (!history)
            return std::nullopt;
        const auto timeMachine = BackupSetFiles::readList(files.timeMachineList, refusal);
        if (!timeMachine)
            return std::nullopt;
        Selection selection;
        // A path lands in the backup set if its disk path exists now, and in the history
        // otherwise.
        const auto sortIn = [&](const QString &storedPath) {
            const QString treePath = layout.treePath(storedPath);
            if (QLUtility::isFileExists(layout.diskPath(treePath)))
                selection.backupSet.insert(treePath);
            else
                selection.historySet.insert(treePath);
        };
        // Database folders from the set and history files are skipped; only the Time Machine list
        // brings them in.
        for (const QString &path : *saved + *history) {
            if (!TimeMachineReferenceList::isDatabaseFolder(path))
                sortIn(path);
        }
        for (const QString &path : *timeMachine)
            sortIn(path);
        return selection;
    }

    // None when a file could not be read: the selection is left as it is.
    std::optional<Selection> selection;
    QString refusal;  // why there is none
};

void FileSystemController::loadDataFromDisk()
{
    const BackupSetFiles setFiles = files();
    const PendingLoad::Files loadFrom{setFiles.pathForDataFile(), setFiles.pathForHistoryFile(),
                                      setFiles.timeMachineListPath()};
    auto load = std::make_shared<PendingLoad>();
    // Set before posting, so saves and installs wait for it. A newer load replaces mLoad, and the
    // mLoad == load check then drops the older result.
    mLoad = load;
    // On the worker, after the saves waiting there: what was saved last is what loads.
    mWriter->post([this, load, loadFrom, layout = mLayout] {
        load->selection = PendingLoad::read(loadFrom, layout, &load->refusal);
        // Hands the result back to this object's thread before the tree is touched.
        QMetaObject::invokeMethod(this, [this, load] {
            if (mLoad == load)
                applyLoaded();
        });
    });
}

void FileSystemController::applyLoaded()
{
    // mLoad is cleared first, so the saves called below are not deferred again.
    const std::shared_ptr<PendingLoad> load = std::exchange(mLoad, nullptr);
    const QString refusal = load->selection ? QString() : load->refusal;
    // A successful load leaves the refusal empty, so an earlier refusal is lifted. The signal is
    // emitted only when the value changes.
    if (refusal != mSelectionRefusal) {
        mSelectionRefusal = refusal;
        emit selectionRefusalChanged(refusal);
    }
    if (load->selection) {
        mTree.setBackupSet(std::move(load->selection->backupSet));
        mTree.setHistorySet(load->selection->historySet);
    }
    const bool savesWaited = std::exchange(mSaveAfterLoad, false);
    // After a failed read, mSelectionRefusal is already set, so these calls write nothing even if
    // saves had waited.
    if (load->selection || savesWaited) {
        saveHistoryDataToDisk();
        saveDataToDisk();
    }
    // Installs that waited for the load start again here.
    if (!mInstalls.empty())
        mInstallTimer.start();
}

// --- Outline actions ---

void FileSystemController::toggleCheckBoxState(TreeViewNode *node)
{
    if (!node || node->isPlaceholder() || selectionSaveRefused())
        return;
    // Runs before the toggle, while checkState still holds the old state: Checked means the node
    // is being unchecked, so it is removed from the list.
    handleTimeMachineNode(node);
    mTree.toggleCheckboxStateforNode(node);
}

QString FileSystemController::treePathFor(const QString &path) const
{
    // Paths already under volumesRoot are tree paths; anything else is converted from stored form.
    return mLayout.isUnderVolumesRoot(path) ? path : mLayout.treePath(path);
}

void FileSystemController::addPathForBackup(const QString &path)
{
    // cleanPath normalises input such as "/a//b/" to "/a/b" before it is mapped to a tree path.
    const QString diskPath = QDir::cleanPath(path);
    const QString treePath = mLayout.treePathOfDiskPath(diskPath);
    mTree.addNodeWithPath(treePath, TreeViewNode::Checked, true, QStringLiteral("-"), {},
                          modificationDate(diskPath, kListingDateFormat));
}

void FileSystemController::excludefilePath(TreeViewNode *node)
{
    if (!node || node->isPlaceholder())
        return;
    const bool excluded = !node->isExcluded();
    const QString storedPath = mLayout.storedForm(node->fullPath());
    // While the monitor runs, it receives the change by notification; otherwise the preference
    // file is written directly. On a failed write the tree is left unchanged.
    if (mIsMonitorRunning()) {
        postToMonitor(kExclusionToMonitor, {{excluded ? kAdd : kRemove, storedPath}});
    } else if (!MonitorExclusionPreferences::writeFilePathToExcludePreferences(mUser, storedPath, excluded)) {
        // The backup reads the file: a row shown excluded but not written would still be backed up.
        emit exclusionNotSaved(node->fullPath());
        return;
    }
    node->setIsExcluded(excluded);
    // removeAll followed by append keeps at most one copy of the path.
    mUserSpecifiedExclusion.removeAll(storedPath);
    if (excluded)
        mUserSpecifiedExclusion.append(storedPath);
    mTree.excludeNode(node);
    reloadData();
}

QString FileSystemController::excludeMenuTitle(const TreeViewNode *node) const
{
    if (!node)
        return {};
    if (node->isExcluded())
        return node->isAFile() ? QStringLiteral("Remove this file from exclude")
                               : QStringLiteral("Remove this folder from exclude");
    return node->isAFile() ? QStringLiteral("Exclude this file from backup")
                           : QStringLiteral("Exclude this folder from backup");
}

bool FileSystemController::canRefreshNode(const TreeViewNode *node) const
{
    // A null node answers true.
    return !node || (!node->isAFile() && !node->isPlaceholder());
}

void FileSystemController::refreshNode(TreeViewNode *node)
{
    if (!node || node->isAFile() || node->isPlaceholder())
        return;
    const QString path = node->fullPath();
    // The start-up disk and the folders down to the home folder hold the default
    // folders: the whole tree is read again.
    const QString home = mLayout.homeTreePath();
    // With home "/S/Users/u", refreshing "/S/Users" on the startup volume reloads the selection
    // and rebuilds the whole view.
    if (mLayout.isOnStartupVolume(path) && (path == home || home.startsWith(path + '/'))) {
        loadDataFromDisk();
        refreshLocalView();
        return;
    }
    // A collapsed folder is listed when it is next opened, so there is nothing to refresh yet.
    if (!node->isExpanded())
        return;
    // The children are dropped but their checks are kept, then the folder is listed afresh.
    mTree.forgetChildrenKeepingSelection(node);
    node->setIsExpanded(false);
    expandNode(node);
}

// --- Drives ---

void FileSystemController::monitorVolumes() { mVolumeWatcher->start(); }

void FileSystemController::addVolumesToPopupButton()
{
    // The startup volume comes first; duplicate names are skipped.
    QStringList titles{mLayout.startupName};
    for (const QString &name : VolumeWatcher::volumeNames(mLayout.volumesRoot)) {
        if (!titles.contains(name))
            titles.append(name);
    }
    mVolumes->setTitles(titles);
}

void FileSystemController::volumeMounted(const QString &devicePath)
{
    // A newly mounted volume is added unchecked, with its own date format.
    mTree.addNodeWithPath(devicePath, TreeViewNode::Unchecked, true, QStringLiteral("-"), {},
                          modificationDate(devicePath, QStringLiteral("MM-dd-yyyy HH:mm:ss")));
    mVolumes->appendTitle(devicePath.section('/', -1));
}

void FileSystemController::volumeUnmounted(const QString &devicePath)
{
    const QString title = devicePath.section('/', -1);
    // Checked before the title is removed, since the removal changes the selection.
    const bool wasDestination = mVolumes->selectedTitle() == title;
    mTree.deleteNodeFromTreeWithPath(devicePath);
    mVolumes->removeTitle(title);
    if (wasDestination) {
        mVolumes->selectTitle(mLayout.startupName);
        // Carries the unmounted path; a destination the user chooses emits the same signal with an
        // empty map.
        emit DestinationDriveSelected({{kUnmountedVolumePathKey, devicePath}});
    }
}

// --- Time Machine databases ---

void FileSystemController::handleTimeMachineNode(TreeViewNode *node)
{
    if (!TimeMachineReferenceList::isDatabaseFolder(node->fullPath()))
        return;
    // The list file is opened anew for each change.
    TimeMachineReferenceList list(files().timeMachineListPath());
    const QString storedPath = mLayout.storedForm(node->fullPath());
    QString error;
    if (node->checkState() == TreeViewNode::Checked)
        list.remove(storedPath, &error);
    else
        list.add(storedPath, &error);
    timeMachineListChanged(error);
}

void FileSystemController::handleTimeMachinePath(const QString &storedPath)
{
    if (!TimeMachineReferenceList::isDatabaseFolder(storedPath))
        return;
    QString error;
    TimeMachineReferenceList(files().timeMachineListPath()).remove(storedPath, &error);
    timeMachineListChanged(error);
}

void FileSystemController::handleTimeMachine()
{
    QString error;
    // Reports when the clear changed the list or failed; when there was nothing to clear and no
    // error, nothing is sent.
    if (TimeMachineReferenceList(files().timeMachineListPath()).clear(&error) || !error.isEmpty())
        timeMachineListChanged(error);
}

void FileSystemController::timeMachineListChanged(const QString &error)
{
    // On success the monitor is told to reread the list; a failure is shown as selectionNotSaved.
    if (error.isEmpty())
        postToMonitor(kTimeMachineListChanged);
    else
        emit selectionNotSaved(error);
}

// --- Notifications ---

void FileSystemController::postToMonitor(const QString &name, const QVariantMap &userInfo)
{
    mNotifications->postNotificationName(name, {}, userInfo);
}

void FileSystemController::notificationReceived(const QString &name, const QString &object, const QVariantMap &userInfo)
{
    if (name == kExclusionFromMonitor)
        ExlucdeFiles(object, userInfo);
    else if (name == kTimeMachineFromMonitor)
        addRemoveTimeMachineFilesToBackupSet(object, userInfo);
}

void FileSystemController::ExlucdeFiles(const QString &object, const QVariantMap &userInfo)
{
    // Any object other than the remove name counts as an add.
    const bool excluded = object != kRemoveObject;
    // The paths are under the key for the action, kAdd or the remove key.
    const QStringList paths = pathsIn(userInfo.value(excluded ? kAdd : kRemoveObject));
    for (const QString &path : paths) {
        mUserSpecifiedExclusion.removeAll(path);
        if (excluded)
            mUserSpecifiedExclusion.append(path);
        // A path with no node yet only updates the exclusion list; its listing picks the exclusion
        // up later.
        if (TreeViewNode *node = mTree.nodeForPath(treePathFor(path))) {
            node->setIsExcluded(excluded);
            mTree.excludeNode(node);
        }
    }
    reloadData();
}

void FileSystemController::addRemoveTimeMachineFilesToBackupSet(const QString &object, const QVariantMap &userInfo)
{
    if (object == kAdd) {
        // An add becomes a checked node; any other object removes the node at that path.
        const QString treePath = treePathFor(userInfo.value(kAdd).toString());
        mTree.addNodeWithPath(treePath, TreeViewNode::Checked, true, QStringLiteral("-"), {},
                              modificationDate(mLayout.diskPath(treePath), kListingDateFormat));
    } else {
        mTree.removeNodeWithPath(treePathFor(userInfo.value(kRemoveObject).toString()));
    }
}
