/*
 * Renames stored items on the drive and in the index, one TXRenameController per rename, and
 * renames the tree node when a controller reports success. renameItem checks the name against the
 * siblings, takes a change marker through the index gate, opens the session log and spinner on the
 * first rename of a batch, and starts the controller, which then calls back as the delegate.
 * mRenameItems holds the old paths in flight and mControllers owns each controller with its
 * marker. A finish or a failure releases the entry and hands the marker to mEndedChanges, and the
 * session ends once mRenameItems is empty.
 */
#include "client/browser/operations/RenameOperation.h"

#include "client/browser/host/OperationsHost.h"
#include "client/browser/operations/RemoteActivity.h"
#include "client/browser/operations/RenameRules.h"
#include "client/browser/tree/RemoteTreeController.h"
#include "client/common/logs/SessionLogReport.h"
#include "client/common/tree/TreeViewNode.h"
#include "common/account/ComputerFolder.h"
#include "common/logging/OnlineLogController.h"
#include "common/logging/SessionLogsFolder.h"
#include "common/texts/QLLocalizedString.h"
#include "common/utility/QLUtility.h"
#include "engine/controllers/TXRenameController.h"
#include "index/IndexQueryKeys.h"

#include <QDateTime>
#include <QTimer>

RenameOperation::RenameOperation(RemoteActivity &activity, RemoteTreeController &tree, QObject *parent)
    : QObject(parent)
    , mActivity(activity)
    , mTree(tree)
    , mEndedChanges(activity.host())
{}

RenameOperation::~RenameOperation()
{
    // Detaching every delegate means no controller calls back into this object while its members
    // are being destroyed.
    for (auto &[key, entry] : mControllers)
        entry.controller->setDelegate(nullptr);
}

void RenameOperation::beginEdit()
{
    // This only prepares the page for editing; no gate, log or controller is touched until
    // renameItem.
    mActivity.host().setDisplayRefreshGuide(false);
    mActivity.displayMessage(QString());
}

bool RenameOperation::mayExpand(const TreeViewNode &folder) const
{
    return RenameRules::mayExpand(folder.fullPath(), mRenameItems);
}

bool RenameOperation::renameItem(const TreeViewNode &node, const QString &newName)
{
    // The siblings are the other non-placeholder children of the folder the node is shown under; a
    // node shown under no folder is checked against none.
    QStringList siblings;
    if (const TreeViewNode *folder = node.shownUnder()) {
        for (const TreeViewNode *sibling : folder->children()) {
            if (sibling != &node && !sibling->isPlaceholder())
                siblings.append(sibling->relativePath());
        }
    }
    switch (RenameRules::checkNewName(newName, node.relativePath(), siblings)) {
    case RenameRules::NameCheck::Unchanged:
        return false;
    case RenameRules::NameCheck::Refused:
        mActivity.inform(RenameRules::refusalText(newName, siblings));
        return false;
    case RenameRules::NameCheck::Rename:
        break;
    }
    // Where the rename acts, once the name is typed: a journal older than the rename, merged after
    // it, would list the old name again.
    std::optional<PageHost::Change> change = mActivity.holdForChange(!node.isAFile());
    // No change marker means the gate refused and has already shown its alert.
    if (!change)
        return false;
    const QString volume = mActivity.volumePath();
    // A missing volume or data root stops the rename after the gate, with the drive alert.
    if (volume.isEmpty() || mActivity.dataRoot().isEmpty()) {
        mActivity.inform(RemoteActivity::kNoDriveText);
        return false;
    }
    // Paths are kept with a leading '/': tree path "Docs/a.txt" becomes "/Docs/a.txt", and renamed
    // to "b.txt" it gives "/Docs/b.txt".
    const QString oldPath = QLatin1Char('/') + node.fullPath();
    const QString newPath = RenameRules::renamedPath(oldPath, newName);
    // A second rename of an item whose rename is still running is dropped without an alert.
    if (mRenameItems.contains(oldPath))
        return false;

    // The session begins with the first rename of a batch; its log is ready before anything runs.
    if (mRenameItems.isEmpty()) {
        mRenameSessionFilePath = SessionLogsFolder::fromApplicationFiles().newSessionLogPath(
            QStringLiteral("Rename"), QDateTime::currentDateTime());
        OnlineLogController &online = OnlineLogController::SharedOnlineLogController();
        online.setOperationStartTime(QLUtility::getSessionLogTime());
        online.setOperationStatus(QStringLiteral("Success"));
        online.SetSessionPath(OnlineLogController::userSessionUploadPath());
        // This object is the spinner's token; endSession stops the spinner with the same token.
        mActivity.startAnimation(this, QLLocalizedString(kOperationName));
    }
    // The path is inserted before the controller starts, so mayExpand already keeps the folder
    // closed and isRunning is true.
    mRenameItems.insert(oldPath);

    auto controller = std::make_unique<TXRenameController>();
    // The raw pointer is the map key and the identity that the delegate callbacks pass back.
    TXRenameController *started = controller.get();
    mActivity.host().setUserAndProxyToObject(*controller);
    controller->setDelegate(this);
    controller->setDestinationDrive(volume + QLatin1Char('/'));
    // The chosen folder is given twice: as its folder on the drive and as the index names it in
    // the current mode.
    controller->setComputerFolder(
        mActivity.computerFolderOnDrive(change->computerFolder),
        ComputerFolder::inIndex(change->computerFolder, mActivity.host().isAppInBackupMode()));
    // The entry is stored before the start, so a callback that arrives during startRenameWithPaths
    // finds its controller, path and marker.
    mControllers.emplace(started, Running{std::move(controller), oldPath, std::move(change->marker)});
    // One map for the item holds its new and original '/'-prefixed paths under the index's query
    // keys.
    started->startRenameWithPaths(
        {QVariantMap{{IndexQueryKeys::kRenamedPath, newPath}, {IndexQueryKeys::kOriginalPath, oldPath}}});
    return true;
}

void RenameOperation::toLog(const QString &text, bool flush)
{
    mRenameLogger.writeSessionLog(text, mRenameSessionFilePath, flush);
}

void RenameOperation::renameDidReceiveData(const QString &oldPath, const QString &newPath)
{
    // mid(1) drops the leading '/' to turn the controller's paths back into tree paths.
    mTree.renameNode(oldPath.mid(1), newPath.mid(1));
    // Removing the path lets the folder open again; the session's end still waits for
    // renameDiDFinish.
    mRenameItems.remove(oldPath);
    const QString line = QStringLiteral("Renamed file %1 to %2").arg(oldPath, newPath);
    QLBackupProgressLogger::progressLogger().logInteractiveTrace(line, true);
    toLog(line);
    QLBackupProgressLogger::progressLogger().logSyncInteractiveSession(line, false);
}

void RenameOperation::renameDiDFinish(TXRenameController *controller)
{
    // The entry is released first, so the check below judges the session's end on the renames
    // still running.
    release(controller);
    if (mRenameItems.isEmpty())
        endSession(QStringLiteral("Success"));
}

void RenameOperation::renameDidFailWithError(const QString &error, TXRenameController *controller, const QString &)
{
    // The old path comes from the controller's entry; the path argument of the call is not used.
    const auto found = mControllers.find(controller);
    if (found != mControllers.end())
        mRenameItems.remove(found->second.oldPath);
    release(controller);
    const QString line = QStringLiteral("Rename operation failed with error: %1").arg(error);
    QLBackupProgressLogger::progressLogger().logInteractiveTrace(line, true);
    toLog(line);
    // The tree keeps the old name; the row shows it again.
    mActivity.displayMessage(QLLocalizedString(kFailedText));
    // The last rename ending in failure ends the session as a failure; while others still run,
    // only the online status is marked as failed.
    if (mRenameItems.isEmpty())
        endSession(QStringLiteral("Failure"));
    else
        OnlineLogController::SharedOnlineLogController().setOperationStatus(QStringLiteral("Failure"));
}

void RenameOperation::release(TXRenameController *controller)
{
    const auto found = mControllers.find(controller);
    if (found == mControllers.end())
        return;
    // Ownership moves to a shared_ptr so that the queued lambda below can keep the controller
    // alive.
    std::shared_ptr<TXRenameController> ended(std::move(found->second.controller));
    // The marker goes to mEndedChanges through keepUntilIndexed instead of being destroyed with
    // the entry.
    mEndedChanges.keepUntilIndexed(std::move(found->second.change));
    mControllers.erase(found);
    ended->setDelegate(nullptr);
    // The controller is still inside its own call.
    QTimer::singleShot(0, this, [ended] {});
}

void RenameOperation::endSession(const QString &status)
{
    // The spinner stops under the token that renameItem started it with.
    mActivity.stopAnimation(this);
    OnlineLogController::SharedOnlineLogController().setOperationStatus(status);
    const QString endTime = QLUtility::getSessionLogTime();
    toLog(QStringLiteral("End time: %1").arg(endTime));
    // The report names the Rename session with the fixed counts 1 and 0 and the path of the
    // session log.
    mActivity.host().sendSessionLogInformation(
        SessionLogReport::of(QStringLiteral("Rename"), 1, 0, mRenameSessionFilePath, endTime));
}
