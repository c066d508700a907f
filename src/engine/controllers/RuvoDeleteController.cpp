#include "engine/controllers/RuvoDeleteController.h"

#include "common/account/BackupModeFile.h"
#include "common/account/SyncDetailsFile.h"
#include "common/account/SyncDetailsKeys.h"
#include "common/files/TXSupportFileManager.h"
#include "engine/command/EngineCommandLines.h"
#include "engine/controllers/ControllerTexts.h"
#include "engine/controllers/RuvoDeleteControllerDelegateProtocol.h"
#include "engine/controllers/RuvoSearchController.h"
#include "engine/controllers/StoredFolderRemnants.h"
#include "engine/parsing/DeleteHandlerData.h"
#include "engine/parsing/EngineErrorReading.h"
#include "engine/parsing/QLSYNCParser.h"
#include "platform/MainThread.h"
#include "platform/PrivateFolder.h"
#include "platform/StoredItemNames.h"
#include "platform/ThumbnailSuffixes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>

namespace {

constexpr int kDeleteOutputType = 4;
const QString kUploadInProgressText = QStringLiteral(
    "Unable to perform the delete operation. Reason: Data upload is in progress for this account. Try later");
const QString kDeleteFailedText = QStringLiteral("Unable to perform the delete operation.");
bool mentionsThumbnail(const QString &text)
{
    for (const QString &suffix : ThumbnailSuffixes::all()) {
        if (text.contains(suffix))
            return true;
    }
    return false;
}

bool isThumbnail(const QString &path)
{
    for (const QString &suffix : ThumbnailSuffixes::all()) {
        if (path.endsWith(suffix))
            return true;
    }
    return false;
}

// The tree's path of a folder as an index path without a trailing "/": "/Office/docs", "" for the root.
QString absoluteFolder(const QString &folder)
{
    QString path = folder.startsWith(u'/') ? folder : u'/' + folder;
    while (path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// Where a run's output is spilled: the user's operation folder, as every working folder of a
// session; "" when no user is known, and then nothing is spilled or read.
QString spillFolder()
{
    const QString operations =
        TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::InteractiveBackupFolderPath);
    return operations.isEmpty() ? QString() : operations + QStringLiteral("/Delete");
}

bool writeList(const QString &path, const QStringList &lines)
{
    QSaveFile list(path);
    return list.open(QIODevice::WriteOnly) && list.write(lines.join(u'\n').toUtf8()) >= 0 && list.commit();
}

// The sync account of a delete in sync mode, from the user's sync-details plist.
EngineCommandLines::SyncAccount syncAccountOf(const QString &userName)
{
    const QVariantMap details = SyncDetailsFile::readOrEmpty(userName);
    return {SyncDetailsFile::syncUserName(userName), details.value(SyncDetailsKeys::kRuvoServerIP).toString(),
            details.value(SyncDetailsKeys::kSyncEncodedPassword).toString()};
}

}  // namespace

RuvoDeleteController::RuvoDeleteController(RuvoDeleteTimings timings)
    : mTimings(timings)
    , mCommandExe(nullptr, timings.runner)
{}

RuvoDeleteController::~RuvoDeleteController()
{
    // No run end or search result reaches a controller that is going.
    mCommandExe.setDelegate(nullptr);
    mCommandExe.stopProcess();
}

QString RuvoDeleteController::stayedText(int count)
{
    return count == 1 ? QStringLiteral("1 item stayed on the backup drive.")
                      : QStringLiteral("%1 items stayed on the backup drive.").arg(count);
}

QString RuvoDeleteController::userNameForDB() const
{
    const QString userName = mUserObject.filesUserName();
    return BackupModeFile::isAppInBackupMode(userName) ? userName : SyncDetailsFile::syncUserName(userName);
}

void RuvoDeleteController::startDelete()
{
    if (mIsRunning)
        return;
    ++mOperation;
    mRunInFlight = false;
    if (mDelegateObj)
        mDelegateObj->deleteDidStart(this);
    mDeletionCancel = false;
    mIsRunning = true;
    mFolderCountForDelete = 0;
    mFileCountForDelete = 0;
    mBackupMode = BackupModeFile::isAppInBackupMode(mUserObject.filesUserName());
    mDeleteSetWithMPC.clear();
    mCollecting.clear();
    mItemsFound = 0;
    mDeleteMaxEngineCount = int(mFolderSetFordelete.size() + mFileSetForDelete.size());
    reloadProxySettings();
    if (mDeleteMaxEngineCount == 0) {
        // Nothing selected: nothing to delete.
        mIsRunning = false;
        if (mDelegateObj)
            mDelegateObj->deleteDidFinishSuccessfully(this);
        return;
    }
    if (!mFolderSetFordelete.isEmpty())
        startSearch(SearchKind::Folders);
    if (!mFileSetForDelete.isEmpty())
        startSearch(SearchKind::Files);
}

void RuvoDeleteController::startSearch(SearchKind kind)
{
    auto search = std::make_unique<RuvoSearchController>(mTimings.index);
    search->setDelegate(this);
    search->setUser(mUserObject);
    search->setProxyDetails(mProxyObject);
    search->setSearchKey(QString());
    mCollecting.insert(search.get(), {});
    search->setOpType(kind == SearchKind::Folders ? RuvoSearchController::InsideFolder : RuvoSearchController::ForPath);
    (kind == SearchKind::Folders ? mFolderSearch : mFileSearch) = std::move(search);
    advanceSearch(kind);
}

// Searches the next entry of the kind's selection; false when none is left.
bool RuvoDeleteController::advanceSearch(SearchKind kind)
{
    if (kind == SearchKind::Folders) {
        if (mFolderCountForDelete >= mFolderSetFordelete.size())
            return false;
        const QString folder = absoluteFolder(mFolderSetFordelete.at(mFolderCountForDelete++));
        mSearchedFolder = folder;
        mFolderSearch->setPathRoot(folder);
        mFolderSearch->startSearch();
        return true;
    }
    if (mFileCountForDelete >= mFileSetForDelete.size())
        return false;
    const QVariantMap files = mFileSetForDelete.at(mFileCountForDelete++);
    mSearchedFiles.clear();
    if (!files.isEmpty()) {
        // As the index search reads the entry: only its first folder counts.
        const QString folder = absoluteFolder(files.firstKey());
        for (const QString &name : files.first().toStringList())
            mSearchedFiles.insert(folder + u'/' + name);
    }
    mFileSearch->setPathRoot(files.isEmpty() ? QString() : files.firstKey());
    mFileSearch->startSearchForFiles(files);
    return true;
}

RuvoDeleteController::SearchKind RuvoDeleteController::kindOf(RuvoSearchController *search) const
{
    return search == mFolderSearch.get() ? SearchKind::Folders : SearchKind::Files;
}

void RuvoDeleteController::onMainThread(std::function<void()> work)
{
    const quint64 operation = mOperation;
    MainThread::runInThreadOf(&mMainThreadContext, [this, operation, work = std::move(work)] {
        // Results of a cancelled operation are dropped.
        if (operation == mOperation && !mDeletionCancel)
            work();
    });
}

void RuvoDeleteController::searchDidReceiveData(const IndexEntries &rows, RuvoSearchController *search)
{
    const bool backupMode = mBackupMode;
    onMainThread([this, search, rows, backupMode] { mCollecting[search] = deleteSetOf(rows, search, backupMode); });
}

RuvoDeleteController::DeleteSet RuvoDeleteController::deleteSetOf(const IndexEntries &rows,
                                                                  RuvoSearchController *search, bool backupMode) const
{
    const bool folders = kindOf(search) == SearchKind::Folders;
    DeleteSet set;
    for (const IndexEntry &row : rows) {
        // Whatever the index answered, only the selected items and what lies
        // below a selected folder go, their paths compared byte for byte:
        // "Docs" is another folder than "docs".
        const bool selected =
            folders ? row.fileName.startsWith(mSearchedFolder + u'/') : mSearchedFiles.contains(row.fileName);
        if (!selected)
            continue;
        const QString storedName = QStringLiteral("/%1/%2").arg(row.folderID, row.encFilename);
        set.lines << storedName;
        set.pathsByStoredName.insert(storedName, row.fileName);
        // The computer folder of the set: the first row's, in backup mode only.
        if (backupMode && set.lines.size() == 1)
            set.computerFolder = row.mpcName;
    }
    return set;
}

void RuvoDeleteController::searchDidFinishSuccessfully(RuvoSearchController *search)
{
    onMainThread([this, search] { setFinished(search); });
}

void RuvoDeleteController::searchDidFailWithError(const QString &error, RuvoSearchController *search)
{
    onMainThread([this, search, error] { searchFailed(search, error); });
}

void RuvoDeleteController::setFinished(RuvoSearchController *search)
{
    DeleteSet set = mCollecting.value(search);
    if (kindOf(search) == SearchKind::Folders)
        set.folder = mSearchedFolder;
    closeSet(std::move(set));
    mCollecting[search] = {};
    if (mIsRunning && !mDeletionCancel)
        advanceSearch(kindOf(search));
}

void RuvoDeleteController::searchFailed(RuvoSearchController *search, const QString &error)
{
    const DeleteSet collected = mCollecting.value(search);
    mCollecting[search] = {};
    if (collected.lines.isEmpty()) {
        // The entry ends as failed; the operation ends with the last entry expected.
        setDone(false, error);
    } else {
        // What was found before the failure is still deleted, and ends the entry.
        if (mDelegateObj)
            mDelegateObj->deleteDidFailWithError(error, this);
        closeSet(collected);
    }
    if (mIsRunning && !mDeletionCancel)
        advanceSearch(kindOf(search));
}

void RuvoDeleteController::closeSet(DeleteSet set)
{
    mItemsFound += int(set.lines.size());
    if (set.lines.isEmpty()) {
        // Nothing of this entry is in the index: it is done without a run, but for what is left of a folder.
        removeFolderRemnants(set.folder);
        setDone(true, QString());
        return;
    }
    if (mRunInFlight) {
        mDeleteSetWithMPC.append(std::move(set));
        return;
    }
    mRunInFlight = true;
    RuvofireDeleteEngineForFiles(set);
}

void RuvoDeleteController::RuvofireDeleteEngineForFiles(const DeleteSet &set)
{
    reloadProxySettings();
    // The list names what is stored where: it lies in a folder of this user's alone.
    mListFolder = PrivateFolder::makeTemporaryFolder(QStringLiteral("delete"));
    const QString listFile = mListFolder ? mListFolder->filePath(QStringLiteral("Delete")) : QString();
    if (listFile.isEmpty() || !writeList(listFile, set.lines)) {
        // Without its list the engine must not run: the set fails.
        mListFolder.reset();
        mRunInFlight = false;
        setDone(false, kDeleteFailedText);
        callRuvo();
        return;
    }
    mRunPaths = set.pathsByStoredName;
    mRunFolder = set.folder;
    mRunItemNames.clear();
    for (const QString &path : std::as_const(mRunPaths))
        mRunItemNames.insert(path.section(u'/', -1));
    std::optional<EngineCommandLines::SyncAccount> syncAccount;
    if (!mBackupMode)
        syncAccount = syncAccountOf(mUserObject.filesUserName());
    mCommandExe.setCommandString(mTXSExecutorPath);
    mCommandExe.setCommandArguments(EngineCommandLines::deleteItems(
        mUserObject, mProxyObject.proxyArgument(), mDestinationPath, set.computerFolder, listFile, syncAccount));
    mCommandExe.setDelegate(this);
    mCommandExe.performAsynchronousExecutionFor(TXCommandExcecuter::kSpillingRun, spillFolder());
}

QStringList RuvoDeleteController::storedFoldersOf(const QString &folder) const
{
    const QString dataRoot = mDestinationPath;
    if (folder.isEmpty() || dataRoot.isEmpty() || !dataRoot.startsWith(u'/'))
        return {};
    if (!mBackupMode)
        return {dataRoot + StoredItemNames::storedPath(folder, QString())};
    // Backup mode: the path's first name is its computer folder, which itself stays.
    const bool inComputerFolder = folder == mComputerFolder || folder.startsWith(mComputerFolder + u'/');
    const QString path = mComputerFolder.size() > 1 && !inComputerFolder ? mComputerFolder + folder : folder;
    const QString computerFolder = path.section(u'/', 1, 1);
    const QString below = path.section(u'/', 2);
    if (computerFolder.isEmpty() || below.isEmpty())
        return {};
    // The version folder is named after the user folder, the data root.
    const QString versionFolder = StoredItemNames::versionFolderName(QFileInfo(dataRoot).fileName());
    const QString root = dataRoot + u'/' + computerFolder;
    return {root + StoredItemNames::storedPath(u'/' + below, versionFolder),
            root + u'/' + versionFolder + StoredItemNames::storedPath(u'/' + below, QString())};
}

void RuvoDeleteController::removeFolderRemnants(const QString &folder)
{
    int staying = 0;
    for (const QString &stored : storedFoldersOf(folder))
        staying += StoredFolderRemnants::remove(stored);
    if (staying > 0 && mDelegateObj)
        mDelegateObj->deleteDidLeaveItems(folder, staying);
}

void RuvoDeleteController::callRuvo()
{
    if (mRunInFlight || mDeleteSetWithMPC.isEmpty() || mDeletionCancel)
        return;
    mRunInFlight = true;
    RuvofireDeleteEngineForFiles(mDeleteSetWithMPC.takeFirst());
}

// One set has ended; the operation ends with the last one expected.
void RuvoDeleteController::setDone(bool succeeded, const QString &error)
{
    --mDeleteMaxEngineCount;
    mIsDeletionSuccesful = succeeded;
    const bool last = mDeleteMaxEngineCount <= 0;
    if (last)
        mIsRunning = false;
    if (!mDelegateObj)
        return;
    if (!succeeded)
        mDelegateObj->deleteDidFailWithError(error, this);
    else if (last)
        mDelegateObj->deleteDidFinishSuccessfully(this);
}

void RuvoDeleteController::ruvoTaskFinished(TXCommandExcecuter *runner)
{
    mListFolder.reset();
    mRunInFlight = false;
    if (mDeletionCancel)
        return endCancelled();
    const QString errors = runner->errorStr();
    if (errors.isEmpty()) {
        readOutPut(runner);
        ParseDeleteOperation(runner->outStr());
        removeFolderRemnants(mRunFolder);
        setDone(true, QString());
    } else {
        setDone(false, failureText(errors));
    }
    if (mIsRunning)
        callRuvo();
}

QString RuvoDeleteController::failureText(const QString &errors)
{
    if (EngineErrorReading::of(errors).underMaintenance)
        return ControllerTexts::kMaintenanceAlert;
    if (errors.contains(kUploadInProgressText))
        return kUploadInProgressText;
    // Items the engine reported before it failed.
    ParseDeleteOperation(mCommandExe.outStr());
    ParseDeleteOperation(errors);
    return mentionsThumbnail(errors) ? QString() : kDeleteFailedText;
}

void RuvoDeleteController::readOutPut(TXCommandExcecuter *)
{
    // Spill files are named by their time stamp: name order is the engine's order.
    const QString path = spillFolder();
    // QDir("") would be the working folder, whose files are not ours to read and remove.
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return;
    const QDir folder(path);
    for (const QString &name : folder.entryList(QDir::Files, QDir::Name)) {
        if (mDeletionCancel)
            return;
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        file.close();
        file.remove();
        ParseDeleteOperation(text);
    }
}

void RuvoDeleteController::ParseDeleteOperation(const QString &text)
{
    if (text.isEmpty() || !mDelegateObj)
        return;
    DeleteHandlerData record;
    int parsed = 0;
    for (const QString &line : text.split(u'\n')) {
        if (QLSYNCParser::ParseLineStr(line, record, kDeleteOutputType) == QLSYNCParser::Parsed) {
            // A thumbnail goes with its item and is no item of its own, unless the user named an item so.
            const QString deleted = record.fileName();
            const bool isItem = !isThumbnail(deleted) || mRunItemNames.contains(deleted.section(u'/', -1));
            if (line.contains(QStringLiteral("deleted")) && !line.contains(QStringLiteral("tot_items_deleted")) &&
                record.operationStatus() == u"deleted" && isItem)
                mDelegateObj->deleteDidReceiveData(deleted);
        } else if (const auto failure = EngineErrorReading::itemFailureOf(line)) {
            // An item the engine did not find on the drive it names by its list line.
            const QString path = mRunPaths.value(failure->item, failure->item);
            if (failure->notFound)
                mDelegateObj->deleteDidReceiveData(path);
            else
                mDelegateObj->deleteDidReceiveErrors(failure->reason, path);
        }
        if (++parsed % mTimings.linesPerPause == 0)
            QThread::msleep(std::chrono::milliseconds(mTimings.linePause).count());
    }
}

void RuvoDeleteController::cancelDelete()
{
    if (!mIsRunning)
        return;
    mDeletionCancel = true;
    // Queued sets and collected rows belong to the cancelled operation.
    ++mOperation;
    mDeleteSetWithMPC.clear();
    mCollecting.clear();
    if (mRunInFlight)
        mCommandExe.stopProcess();
    else
        endCancelled();
}

void RuvoDeleteController::endCancelled()
{
    mIsRunning = false;
    if (mDelegateObj)
        mDelegateObj->deleteDidCancel(this);
}
