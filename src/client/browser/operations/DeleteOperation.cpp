/*
 * Runs deletes of stored items through the program's shared RuvoDeleteController. Each entry point
 * refuses while any delete runs. start then asks, holds a change marker, resets the run's lists,
 * opens a session log and hands the folder and file sets to the controller, with this object as
 * its delegate. The controller's callbacks record deleted, failed and stayed items as tree paths,
 * and they are ignored whenever mRun is empty. end is reached on finish, on a failure with no
 * further set, or on cancel. It turns the reports into index deletes and tree removals, writes the
 * status and log, clears mRun and measures the quota again later.
 */
#include "client/browser/operations/DeleteOperation.h"

#include "client/browser/host/OperationsHost.h"
#include "client/browser/operations/RemoteActivity.h"
#include "client/browser/tree/RemoteTreeController.h"
#include "client/browser/tree/RemoteTreeRules.h"
#include "client/common/logs/SessionLogReport.h"
#include "client/common/logs/SessionLogText.h"
#include "client/common/tree/TreeViewNode.h"
#include "common/account/ComputerFolder.h"
#include "common/account/User.h"
#include "common/logging/OnlineLogController.h"
#include "common/logging/SessionLogsFolder.h"
#include "common/texts/QLLocalizedString.h"
#include "common/utility/QLUtility.h"
#include "engine/controllers/RuvoDeleteController.h"

#include <QDateTime>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <utility>

DeleteOperation::DeleteOperation(RemoteActivity &activity, RemoteTreeController &tree, DeleteTimings timings,
                                 QObject *parent)
    : DeleteOperation(
          activity,
          [&tree](const QStringList &treePaths) {
              for (const QString &path : treePaths)
                  tree.deletedFromDrive(path);
          },
          timings, parent)
{
    // Set after delegation so the checked-items button can read the tree's selection; the other
    // constructor leaves it null.
    mTree = &tree;
}

DeleteOperation::DeleteOperation(RemoteActivity &activity, RemoveDeleted removeDeleted, DeleteTimings timings,
                                 QObject *parent)
    : QObject(parent)
    , mActivity(activity)
    , mRemoveDeleted(std::move(removeDeleted))
    , mTimings(timings)
    , mEndedChanges(activity.host())
{}

DeleteOperation::~DeleteOperation()
{
    // The delegate is cleared only while this object's run holds the controller, so another page's
    // delegate is left alone.
    RuvoDeleteController &controller = mActivity.host().deleteController();
    if (mRun)
        controller.setDelegate(nullptr);
}

bool DeleteOperation::refusedWhileBusy()
{
    // Busy means this run is active, or the shared controller is running another page's delete.
    if (!mRun && !mActivity.host().deleteController().isRunning())
        return false;
    mActivity.inform(kBusyText);
    return true;
}

void DeleteOperation::delteFile(const TreeViewNode *clicked)
{
    // The guide is hidden even when the delete is then refused or nothing was clicked.
    mActivity.host().setDisplayRefreshGuide(false);
    if (!clicked || refusedWhileBusy())
        return;
    // A single item whose folder flag is the node's not-a-file.
    start({{clicked->fullPath(), !clicked->isAFile()}});
}

void DeleteOperation::deleteFileFromServer()
{
    mActivity.host().setDisplayRefreshGuide(false);
    QList<RestoreRules::CheckedItem> items;
    // Without a tree, items stays empty and the "nothing selected" message is shown.
    if (mTree) {
        for (const TreeViewNode *node : mTree->getAllSelectedNode())
            items.append({node->fullPath(), !node->isAFile()});
    }
    deleteItems(items, kNothingCheckedText);
}

void DeleteOperation::deleteItems(const QList<RestoreRules::CheckedItem> &items, const QString &nothingText)
{
    // Busy is checked before emptiness, so a busy delete wins over the empty-selection message.
    if (refusedWhileBusy())
        return;
    if (items.isEmpty()) {
        mActivity.displayMessage(QLLocalizedString(nothingText));
        return;
    }
    start(items);
}

bool DeleteOperation::start(const QList<RestoreRules::CheckedItem> &items)
{
    // Declining leaves every member untouched, and no run starts.
    if (!mActivity.confirm(kQuestionText))
        return false;
    // After the question, where the delete acts: a folder's rows not yet in the index would stay
    // on the drive, out of the list, and a job's older rows would bring deleted files back.
    const bool folderAmongItems =
        std::any_of(items.begin(), items.end(), [](const RestoreRules::CheckedItem &item) { return item.isFolder; });
    // No marker means the change may not go ahead now; holdForChange handles telling the user.
    std::optional<PageHost::Change> change = mActivity.holdForChange(folderAmongItems);
    if (!change)
        return false;
    const QString dataRoot = mActivity.dataRoot();
    if (dataRoot.isEmpty()) {
        mActivity.inform(RemoteActivity::kNoDriveText);
        return false;
    }
    OperationsHost &host = mActivity.host();
    // From here on the run owns the marker until end hands it on.
    mChange = std::move(change->marker);
    mRun = DeleteRules::runOf(items);
    mComputerFolder = ComputerFolder::inIndex(change->computerFolder, host.isAppInBackupMode());
    // Lists from a previous run are cleared so its reports cannot mix into this one.
    mDeleted.clear();
    mFailed.clear();
    mErrors.clear();
    mStayed.clear();
    // Counts the selection's contents, and it is reported in the session summary at the end.
    mTotalDeleteFileCount = int(mRun->selection.contents.size());

    // The log and the start time come first: the controller may report at once.
    const QString startTime = QLUtility::getSessionLogTime();
    OnlineLogController &online = OnlineLogController::SharedOnlineLogController();
    online.setOperationStartTime(startTime);
    online.setOperationStatus(QStringLiteral("Success"));
    online.SetOperationSessionFile(QString());
    online.SetSessionPath(OnlineLogController::userSessionUploadPath());
    mDeleteSessionFilePath = SessionLogsFolder::fromApplicationFiles().newSessionLogPath(QStringLiteral("Delete"),
                                                                                         QDateTime::currentDateTime());
    toLog(QStringLiteral("Delete Operation"));
    toLog(QStringLiteral("Username: %1").arg(host.userObject().UserName()), false);
    toLog(QStringLiteral("Start Time: %1").arg(startTime), false);
    toLog(QStringLiteral("Delete Content:\n%1\n").arg(SessionLogText::arrayDescription(mRun->selection.contents)));
    mActivity.startAnimation(this, QLLocalizedString(kOperationName));
    mActivity.displayMessage(QString());

    // The controller is shared: everything it runs with is set again for this run.
    RuvoDeleteController &controller = host.deleteController();
    host.setUserAndProxyToObject(controller);
    controller.setDelegate(this);
    // Each set is rebuilt from this run, since the search page may have left its own sets on the
    // controller.
    controller.setMFolderSetFordelete(mRun->folderSet());
    controller.setMFileSetForDelete(mRun->fileSet());
    controller.setExecutorPath(mActivity.executorPath());
    controller.setDestinationPath(dataRoot);
    controller.setComputerFolder(mActivity.computerFolderOnDrive(change->computerFolder));
    controller.startDelete();
    return true;
}

void DeleteOperation::toLog(const QString &text, bool flush)
{
    mDeleteLogger.writeSessionLog(text, mDeleteSessionFilePath, flush);
}

void DeleteOperation::toLogs(const QString &text, bool flush)
{
    toLog(text, flush);
    // Also writes to the shared interactive progress log, unlike toLog.
    QLBackupProgressLogger::progressLogger().logSyncInteractiveSession(text, flush);
}

void DeleteOperation::deleteDidReceiveData(const QString &path)
{
    if (!mRun)
        return;
    // mid(1) drops the reported path's first character in the log line.
    toLogs(QStringLiteral("Deleted file: %1").arg(path.mid(1)), false);
    const QString item = DeleteRules::treePathOfReported(path, mComputerFolder, *mRun);
    // Reports that map to no tree path are logged but not counted.
    if (!item.isEmpty())
        mDeleted.append(item);
    // Redraws on every multiple of kItemsPerProgress (50, 100, ...). The size also stays a
    // multiple when an unmapped report leaves it unchanged, and 0 counts as a multiple too.
    if (mDeleted.size() % kItemsPerProgress == 0)
        showProgress();
}

void DeleteOperation::showProgress()
{
    const RuvoDeleteController &controller = mActivity.host().deleteController();
    // The count found never shows below the count deleted. For example, 40 found and 50 deleted
    // shows "50 of 50".
    const int found = std::max(controller.itemsFound(), int(mDeleted.size()));
    mActivity.startAnimation(
        this, QLLocalizedString(kProgressText).arg(QLocale().toString(mDeleted.size()), QLocale().toString(found)));
}

void DeleteOperation::deleteDidLeaveItems(const QString &folder, int count)
{
    if (!mRun)
        return;
    toLogs(QStringLiteral("Stayed on the drive: %1 in %2").arg(RuvoDeleteController::stayedText(count), folder), false);
    const QString item = DeleteRules::treePathOfReported(folder, mComputerFolder, *mRun);
    // Falls back to the reported folder when it maps to no tree path.
    const QString treePath = item.isEmpty() ? folder : item;
    // The folder is not gone from the drive: it stays in the tree and the index too.
    mFailed.append(treePath);
    mStayed.insert(treePath, count);
}

int DeleteOperation::itemsStayed() const
{
    int stayed = 0;
    for (const int count : mStayed)
        stayed += count;
    // A failed path at or below a stayed folder adds nothing, because that folder's count already
    // covers it. For example, folder counts of 3 and 2 plus one failed file elsewhere give 6.
    for (const QString &path : mFailed) {
        const bool inStayedFolder = std::any_of(mStayed.keyBegin(), mStayed.keyEnd(), [&path](const QString &folder) {
            return RemoteTreeRules::isAtOrBelow(path, folder);
        });
        if (!inStayedFolder)
            ++stayed;
    }
    return stayed;
}

void DeleteOperation::deleteDidReceiveErrors(const QString &error, const QString &path)
{
    if (!mRun)
        return;
    toLogs(QStringLiteral("Delete failed for :%1 Error: %2").arg(path, error), false);
    const QString item = DeleteRules::treePathOfReported(path, mComputerFolder, *mRun);
    // As with stayed folders, an unmapped path is kept as reported.
    mFailed.append(item.isEmpty() ? path : item);
}

void DeleteOperation::deleteDidFinishSuccessfully(RuvoDeleteController *)
{
    // Errors gathered in mErrors can still make this end a failure.
    if (mRun)
        end(false);
}

void DeleteOperation::deleteDidFailWithError(const QString &error, RuvoDeleteController *controller)
{
    if (!mRun)
        return;
    // A set that failed; the delete goes on with the next one unless this was its last.
    mErrors.append(error);
    if (!error.isEmpty())
        toLogs(QStringLiteral("Delete operation failed with error: %1").arg(error), true);
    // Ends only when no controller is passed or it has stopped; a running controller goes on with
    // its next set.
    if (!controller || !controller->isRunning())
        end(false);
}

void DeleteOperation::deleteDidCancel(RuvoDeleteController *)
{
    if (mRun)
        end(true);
}

void DeleteOperation::end(bool cancelled)
{
    OperationsHost &host = mActivity.host();
    // The delegate is cleared first so no further reports reach this run while it is being closed.
    host.deleteController().setDelegate(nullptr);
    const bool setFailed = cancelled || !mErrors.isEmpty();
    // The outcome uses every report and whether the whole set failed. It yields the paths for the
    // index and those to take out of the tree.
    const DeleteRules::Outcome outcome = DeleteRules::outcome(*mRun, mDeleted, mFailed, setFailed);
    host.addFilesToDelete(outcome.indexDeletes);
    // Requires mChange, set in start. std::exchange leaves mChange empty while the marker passes
    // to mEndedChanges until the index catches up.
    mEndedChanges.keepUntilIndexed(std::move(*std::exchange(mChange, std::nullopt)));
    mRemoveDeleted(outcome.removedFromTree);
    // The page's end line names what went of what the user chose; a failure below says more.
    if (const QString line = DeleteRules::deletedLine(*mRun, outcome, mDeleted); !line.isEmpty())
        mActivity.displayMessage(line);

    // Success needs no whole-set failure and no single failed or stayed item.
    const bool succeeded = !setFailed && mFailed.isEmpty();
    const QString endTime = QLUtility::getSessionLogTime();
    OnlineLogController &online = OnlineLogController::SharedOnlineLogController();
    if (cancelled) {
        toLog(QStringLiteral("Delete operation cancelled"));
        online.setOperationStatus(QStringLiteral("Cancelled"));
    } else if (succeeded) {
        online.setOperationStatus(QStringLiteral("Success"));
    } else {
        online.setOperationStatus(QStringLiteral("Failure"));
        // Stayed items take precedence over the generic failure text. Otherwise the text depends
        // on whether anything at all left the tree.
        if (!mStayed.isEmpty())
            mActivity.displayMessage(
                QLLocalizedString(kStayedText).arg(RuvoDeleteController::stayedText(itemsStayed())));
        else
            mActivity.displayMessage(
                QLLocalizedString(outcome.removedFromTree.isEmpty() ? kFailedText : kPartlyFailedText));
    }
    toLog(QStringLiteral("End Time: %1").arg(endTime));
    if (succeeded) {
        toLog(QStringLiteral("Deleted successfully"));
        QLBackupProgressLogger::progressLogger().logInteractiveTrace(QStringLiteral("Deleted successfully"), true);
    }
    toLog(QString(50, QLatin1Char('-')) + QLatin1Char('\n'));
    mActivity.stopAnimation(this);
    host.sendSessionLogInformation(
        SessionLogReport::of(QStringLiteral("Delete"), mTotalDeleteFileCount, 0, mDeleteSessionFilePath, endTime));
    // The run is cleared only after its last use above. From here isRunning is false and late
    // callbacks are ignored.
    mRun.reset();
    // The timer uses this object as its context, so it does not fire after the operation is
    // destroyed. It waits mTimings.quotaDelay, 5000 ms by default.
    QTimer::singleShot(mTimings.quotaDelay, this, [this] { mActivity.host().calQuota(); });
}
