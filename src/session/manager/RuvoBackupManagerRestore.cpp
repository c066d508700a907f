// A restore session: its selection comes from the drive's index (see
// RestoreSelection) and is dealt into list blocks as it arrives.

#include "session/manager/RuvoBackupManager.h"

#include "session/manager/RuvoBackupRestoreHandlerProtocol.h"

using Cause = SessionEndCauses::Cause;

namespace {

QString unresolvedPicksText(qsizetype unresolved, qsizetype picks)
{
    if (picks == 1)
        return QStringLiteral("The selected item is no longer on the backup drive.");
    return QStringLiteral("%1 of the %2 selected items are no longer on the backup drive.").arg(unresolved).arg(picks);
}

}  // namespace

void RuvoBackupManager::startRestore(const RestoreRequest &request)
{
    trace(QStringLiteral("In ExecuteRestore"));
    if (!prepareSession(true))
        return;
    mBackupSourceFolder = request.localTarget;
    notify([this](RuvoBackupRestoreHandlerProtocol &d) { d.operationDidStart(this); });
    mRestoreSelection = std::make_unique<RestoreSelection>(mTimings.index, mIsBackupCancel, restoreHooks());
    mRestoreSelection->start(request.folders, request.files, mUserObject, mProxyObject, mBackupMode);
}

RestoreSelection::Hooks RuvoBackupManager::restoreHooks()
{
    RestoreSelection::Hooks hooks;
    hooks.toSession = [this](std::function<void()> work) { postToSession(std::move(work)); };
    hooks.found = [this](const QStringList &lines, quint64 bytes) {
        mTotalBytes += bytes;
        mFilesConsideredforOp += quint64(lines.size());
        mDealer.writeRestoreSetToOperationFiles(lines);
    };
    hooks.emptyPick = [this](const QString &root) {
        const QString message = QStringLiteral("Empty Folder encountered:%1").arg(root);
        notify([this, message](RuvoBackupRestoreHandlerProtocol &d) {
            d.operationDidReceiveErrors(message, QString(), this);
        });
    };
    // The index is opened after its fixed wait.
    hooks.searchStarts = [this] { countFixedWait(mTimings.index.openWait); };
    hooks.listed = [this] { restoreListingFinished(); };
    return hooks;
}

// Listing is done: the session may end when every block written has run.
void RuvoBackupManager::restoreListingFinished()
{
    if (const std::optional<QString> &failure = mRestoreSelection->failure())
        mEnd.note(Cause::SelectionFailed, *failure);
    // A pick that resolved to nothing brings nothing back: no success, whatever else comes back.
    if (const qsizetype unresolved = mRestoreSelection->unresolvedPicks(); unresolved > 0)
        mEnd.note(Cause::PicksUnresolved, unresolvedPicksText(unresolved, mRestoreSelection->pickCount()));
    if (!mIsBackupCancel) {
        const quint64 bytes = mTotalBytes;
        notify([bytes](RuvoBackupRestoreHandlerProtocol &d) { d.operationDidFinishFileListGeneration(bytes); });
    }
    listingFinished();
}

void RuvoBackupManager::noteFilesNotRestored()
{
    const long restored = mProgress.successCount() + mProgress.incSuccessCount();
    if (quint64(restored) < mFilesConsideredforOp)
        mEnd.note(Cause::RestoreIncomplete,
                  QStringLiteral("Unable to continue the operation. Reason: %1 of %2 files were "
                                 "restored.")
                      .arg(restored)
                      .arg(quint64(mFilesConsideredforOp)));
}
