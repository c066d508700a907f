/*
 * Runs the desktop client's Cleanup Now flow. onSync checks reindexing, the backup set, a running
 * backup and the computer folder, then opens the message window. continueSync scans the index on a
 * worker thread, and scanEnded, back on the controller's thread through a queued signal, shows the
 * candidate list or an alert. sync confirms with the user and starts the deleter, whose deleteDid
 * callbacks log each result and end the held change. mComputerFolder and mSetPaths, fixed in
 * onSync, serve both the scan and the deletion, while mScanCancelled and mScanEnded are shared
 * with the worker thread.
 */
#include "client/backup/cleanup/ArchiveCleanupController.h"

#include "client/backup/cleanup/ArchiveCleanupIndex.h"
#include "client/backup/cleanup/ArchiveCleanupRules.h"
#include "client/backup/cleanup/ArchiveCleanupView.h"
#include "client/backup/now/BackupViewMainController.h"
#include "client/common/destination/BackupDestination.h"
#include "common/account/User.h"
#include "common/logging/OnlineLogController.h"
#include "common/logging/SessionLogsFolder.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "common/utility/QLUtility.h"
#include "desktop/alerts/AlertPresenter.h"

#include <QDateTime>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

const QString kShareNotice = QStringLiteral(
    "\u2018Cleanup Now\u2019 operation has been aborted because we prevent the cleanup process when the number of "
    "files "
    "considered for cleanup is more than a certain percentage of the total number of files in your backup set. This "
    "is to avoid inadvertent data loss in case of an unexpected event on your computer. For \u2018Cleanup Now\u2019, "
    "this percentage is set to 25% by default.");

}  // namespace

ArchiveCleanupController::ArchiveCleanupController(BackupViewMainController &mainController, AlertPresenter &alerts,
                                                   BackupTab backupTab, ArchiveCleanupTimings timings, QObject *parent)
    : QObject(parent)
    , mMainController(mainController)
    , mAlerts(alerts)
    , mBackupTab(std::move(backupTab))
    , mTimings(timings)
    , mEndedChanges(mainController)
{
    // Queued because scanFinished is emitted on the worker thread: scanEnded must run on the
    // controller's thread, where its stopScan can join the worker, since a thread cannot join
    // itself.
    connect(this, &ArchiveCleanupController::scanFinished, this, &ArchiveCleanupController::scanEnded,
            Qt::QueuedConnection);
}

// Cancels and joins a running scan, so the worker does not touch a destroyed controller.
ArchiveCleanupController::~ArchiveCleanupController() { stopScan(); }

// A modal alert blocks in runModalAlert, and its answer is ignored.
void ArchiveCleanupController::alert(const QString &text, bool modal)
{
    AlertRequest request;
    request.title = QLLocalizedString(FileKeys::kApplicationName);
    request.message = text;
    request.defaultButton = QStringLiteral("OK");
    if (modal)
        mAlerts.runModalAlert(request);
    else
        mAlerts.showAlert(request);
}

std::optional<QString> ArchiveCleanupController::computerFolder(QString *error) const
{
    // As the index manager forms its paths: with the main controller's folder only.
    const std::optional<QString> folder = mMainController.chosenComputerFolder(error);
    if (!folder)
        return std::nullopt;
    // A folder of one character or less, such as "/", becomes empty, so folder + path is then just
    // the set path.
    return folder->size() > 1 ? *folder : QString();
}

void ArchiveCleanupController::onSync()
{
    // Checked first, and modal, before any window or the backup set is looked at.
    if (mMainController.isReIndexInProgress()) {
        alert(QStringLiteral("Unable to proceed as database re-indexing is underway."), true);
        return;
    }
    // Either window being open means a cleanup is already under way.
    if (mListWindowOpen || mMessageWindowOpen) {
        // Only one cleanup at a time: its open window comes forward.
        if (mView && mListWindowOpen)
            mView->showListWindow(mView->listText());
        else if (mView)
            mView->showMessageWindow();
        return;
    }
    QString unreadable;
    // An unreadable set gives nullopt, and the alert includes the reason.
    const std::optional<QStringList> set = mBackupTab.backupSet(&unreadable);
    if (!set) {
        alert(QStringLiteral("Unable to proceed as your backup set cannot be read: %1").arg(unreadable), false);
        return;
    }
    if (set->isEmpty()) {
        alert(QStringLiteral("Unable to proceed as your backup set is empty"), false);
        return;
    }
    if (mBackupTab.isBackupRunning()) {
        alert(QStringLiteral("Backup is underway. Try later."), false);
        return;
    }
    // Read once for the cleanup: an unreadable choice would list another computer's files for deletion.
    QString refusal;
    const std::optional<QString> folder = computerFolder(&refusal);
    if (!folder) {
        qWarning().noquote() << refusal;
        alert(refusal, false);
        return;
    }
    // Kept for continueSync and sync, so the scan and the deletion use the same folder and set.
    mComputerFolder = *folder;
    mSetPaths = *set;
    // Duplicates are removed, so the index is not queried twice for one path and its entries are
    // not counted twice.
    mSetPaths.removeDuplicates();
    mMessageWindowOpen = true;
    if (mView)
        mView->showMessageWindow();
}

void ArchiveCleanupController::continueSync()
{
    // Returns while a scan runs; otherwise stopScan below joins a finished thread that is still
    // joinable.
    if (isScanning())
        return;
    stopScan();
    // Both flags are reset before the new thread starts, so it does not see the previous scan's
    // values.
    mScanCancelled = false;
    mScanEnded = false;
    if (mView)
        mView->setPreparingListShown(true);
    // Copies are captured, so a later onSync that changes the members does not affect a running
    // scan.
    mScanThread = std::thread(
        [this, setPaths = mSetPaths, folder = mComputerFolder] { checkForFilesToDelete(setPaths, folder); });
}

void ArchiveCleanupController::checkForFilesToDelete(const QStringList &setPaths, const QString &folder)
{
    QStringList entries;
    // A missing index counts as unreadable, so nothing is queried.
    bool indexRead = mIndex != nullptr;
    for (const QString &path : setPaths) {
        // Stops at a cancel or at the first failed read.
        if (mScanCancelled || !indexRead)
            break;
        const std::optional<QStringList> found = mIndex->getAllEntriesFromMainDBWithPathLike(folder + path, folder);
        indexRead = found.has_value();
        // A failed read adds nothing, and indexRead turns false, which empties the result below.
        entries += found.value_or(QStringList());
    }
    // An unreadable index finds nothing, rather than a part of what is stored.
    const QStringList found =
        indexRead ? ArchiveCleanupRules::candidatesForCleanup(entries, folder, [this] { return mScanCancelled.load(); })
                  : QStringList();
    mScanEnded = true;
    // Sends the total entry count along with the candidates, so scanEnded can compare the two.
    emit scanFinished(found, entries.size(), mScanCancelled, indexRead);
}

void ArchiveCleanupController::stopScan()
{
    // Sets the cancel flag before joining, so a running worker stops at its next check; returns at
    // once when there is no thread.
    mScanCancelled = true;
    if (mScanThread.joinable())
        mScanThread.join();
}

// Only flags the cancel; the worker still emits, and scanEnded joins it and returns at its
// cancelled check.
void ArchiveCleanupController::messageWindowClosed()
{
    mMessageWindowOpen = false;
    mScanCancelled = true;
}

void ArchiveCleanupController::scanEnded(const QStringList &found, qsizetype entryCount, bool cancelled, bool indexRead)
{
    // Joins the worker, which has already emitted its last signal.
    stopScan();
    if (mView) {
        mView->setPreparingListShown(false);
        mView->closeMessageWindow();
    }
    mMessageWindowOpen = false;
    // After a cancel, the windows are closed without an alert, and mCandidates keeps the previous
    // scan's list.
    if (cancelled)
        return;
    mCandidates = found;
    if (!indexRead) {
        alert(QStringLiteral("Unable to proceed as the index of your backup drive cannot be read."), true);
    } else if (found.isEmpty()) {
        alert(QStringLiteral("There are no items to delete."), true);
    } else if (ArchiveCleanupRules::isShareTooLarge(found.size(), entryCount)) {
        alert(QStringLiteral("%1\n\nTotal files in your backup set: %2\nTotal files listed for deletion: %3")
                  .arg(kShareNotice)
                  .arg(entryCount)
                  .arg(found.size()),
              false);
    } else {
        mListWindowOpen = true;
        // The list window shows one candidate per line.
        if (mView)
            mView->showListWindow(found.join('\n'));
    }
}

void ArchiveCleanupController::sync()
{
    // Deletion needs both the deleter and the view's list text.
    if (!mDeleter || !mView)
        return;
    // The items are derived from the window's current text together with the scan's candidates.
    const QStringList items = ArchiveCleanupRules::acceptedItems(mView->listText(), mCandidates);
    if (items.isEmpty()) {
        alert(QStringLiteral("There are no items to delete."), true);
        return;
    }
    AlertRequest question;
    question.title = QLLocalizedString(FileKeys::kApplicationName);
    question.message = QStringLiteral("Would you like to delete the listed item(s)?");
    question.defaultButton = QStringLiteral("Yes");
    question.alternateButton = QStringLiteral("No");
    // Any answer other than the default button stops the deletion.
    if (mAlerts.runModalAlert(question) != AlertPresenter::kAnswerDefault)
        return;
    // Where the deletion acts, after the question: a scheduled job's rows still in its memory, or
    // journals not yet merged, would bring deleted items back into the list.
    const bool folderAmongItems =
        std::any_of(items.begin(), items.end(), [](const QString &item) { return item.endsWith('/'); });
    std::optional<PageHost::Change> change = mMainController.holdForChange(mAlerts, folderAmongItems);
    // holdForChange can refuse, giving nullopt, and then nothing is deleted.
    if (!change)
        return;
    const QString accountFolder =
        BackupDestination::accountFolder(BackupDestination::volumePath(mMainController.currentDestinationDrive()),
                                         mMainController.userObject(), mMainController.isAppInBackupMode());
    if (accountFolder.isEmpty()) {
        // Without a drive and account the engine would be told to delete relative to nowhere.
        alert(QStringLiteral("Please select destination drive."), true);
        return;
    }
    // Each deletion gets its own session log, named for Archive Cleanup and the current time.
    mSessionLog =
        std::make_unique<ArchiveCleanupSessionLog>(SessionLogsFolder::fromApplicationFiles().newSessionLogPath(
                                                       QStringLiteral("Archive Cleanup"), QDateTime::currentDateTime()),
                                                   mSyncDeleteLogger);
    mSessionLog->confirmed(mMainController.userObject().filesUserName(), QLUtility::getSessionLogTime());
    mTotalFiles = int(items.size());
    mChange = std::move(change->marker);  // the list and its index paths keep the folder its scan read
    QStringList indexPaths;
    // Each index path is the scanned computer folder followed by the listed item.
    for (const QString &item : items)
        indexPaths.append(mComputerFolder + item);
    // The controller itself receives the deleter's deleteDid callbacks.
    mDeleter->startDelete(accountFolder, mComputerFolder, indexPaths, *this);
}

void ArchiveCleanupController::deleteDidStart()
{
    if (mView)
        mView->setDeletingShown(true);
    // The count is reset for each run, so the final alert reports only this deletion.
    mDeletedCount = 0;
    OnlineLogController &online = OnlineLogController::SharedOnlineLogController();
    online.setOperationStartTime(QLUtility::getSessionLogTime());
    online.setOperationStatus(QStringLiteral("Success"));
    online.SetOperationSessionFile(QString());
    online.SetSessionPath(OnlineLogController::userSessionUploadPath());
}

void ArchiveCleanupController::deleteDidReceiveData(const QStringList &deletedPaths)
{
    // Counts each batch by its size, not by number of callbacks.
    mDeletedCount += int(deletedPaths.size());
    for (const QString &path : deletedPaths) {
        if (mSessionLog)
            mSessionLog->itemDeleted(path);
        // Each deleted path is also queued for removal from the index.
        if (mIndex)
            mIndex->addFileToDelete(path);
    }
}

void ArchiveCleanupController::deleteDidReceiveErrors(const QString &error, const QString &)
{
    // The item is still on the drive, so the index keeps it.
    if (mSessionLog)
        mSessionLog->itemFailed(error);
}

void ArchiveCleanupController::report(const QString &endTime)
{
    if (mSessionLog)
        mMainController.sendSessionLogInformation(mSessionLog->report(endTime, mTotalFiles));
}

void ArchiveCleanupController::changeEnded()
{
    // exchange leaves mChange empty, so the second call, from deletionEnded or deleteDidCancel,
    // does nothing.
    if (mChange)
        mEndedChanges.keepUntilIndexed(std::move(*std::exchange(mChange, std::nullopt)));
}

void ArchiveCleanupController::deletionEnded()
{
    changeEnded();
    if (mView) {
        mView->setDeletingShown(false);
        mView->closeListWindow();
    }
    mListWindowOpen = false;
    // The quota is recalculated after mTimings.quotaDelay, on the controller's thread.
    QTimer::singleShot(mTimings.quotaDelay, this, [this] { mMainController.calQuota(); });
}

void ArchiveCleanupController::deleteDidFinishSuccessfully()
{
    const QString endTime = QLUtility::getSessionLogTime();
    if (mSessionLog)
        mSessionLog->succeeded(endTime);
    OnlineLogController::SharedOnlineLogController().setOperationStatus(QStringLiteral("Success"));
    report(endTime);
    deletionEnded();
    // The list window closes: the user is told what became of the items.
    alert(QStringLiteral("\u2018Cleanup Now\u2019 has removed %1 item(s) from your backup drive.").arg(mDeletedCount),
          false);
}

void ArchiveCleanupController::deleteDidFailWithError(const QString &error)
{
    // With an empty error, nothing is logged or reported; only the windows close.
    if (!error.isEmpty()) {
        const QString endTime = QLUtility::getSessionLogTime();
        if (mSessionLog)
            mSessionLog->failed(error, endTime);
        OnlineLogController::SharedOnlineLogController().setOperationStatus(QStringLiteral("Failure"));
        report(endTime);
    }
    deletionEnded();
}

// Unlike deletionEnded, a cancel neither closes the list window nor schedules a quota refresh.
void ArchiveCleanupController::deleteDidCancel()
{
    const QString endTime = QLUtility::getSessionLogTime();
    changeEnded();
    if (mSessionLog)
        mSessionLog->cancelled(endTime);
    OnlineLogController::SharedOnlineLogController().setOperationStatus(QStringLiteral("Cancelled"));
    report(endTime);
}
