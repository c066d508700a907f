/*
 * Asks the engine's folder-size controller for the size of a clicked folder and shows the answer
 * through the remote activity. `getFolderSize` makes a new controller, replacing the previous one,
 * and starts the activity's spinner for this operation. Success and failure both go through
 * `ended`, which moves to the main thread. There it ignores answers from a controller no longer
 * current, releases the current one, stops the spinner and only then shows the text.
 */
#include "client/browser/operations/FolderSizeOperation.h"

#include "client/browser/host/OperationsHost.h"
#include "client/browser/operations/FolderSizeRules.h"
#include "client/browser/operations/RemoteActivity.h"
#include "client/common/tree/TreeViewNode.h"
#include "common/account/User.h"
#include "common/texts/QLLocalizedString.h"
#include "engine/controllers/RuvoFolderSizeController.h"
#include "platform/MainThread.h"

FolderSizeOperation::FolderSizeOperation(RemoteActivity &activity)
    : mActivity(activity)
{}

FolderSizeOperation::~FolderSizeOperation() = default;

void FolderSizeOperation::getFolderSize(const TreeViewNode *clicked)
{
    // Nothing starts for a null node, a file, an account whose `isRuvoUser` is false, or when the
    // index gate refuses a read with a folder among the items.
    if (!clicked || clicked->isAFile() || !mActivity.host().userObject().isRuvoUser() ||
        !mActivity.passesIndexGate(IndexGate::Use::Read, true))
        return;
    mActivity.startAnimation(this, QLLocalizedString(kOperationName));
    // Kept for the message, which names the latest folder asked.
    mFolderPath = clicked->fullPath();
    mController = std::make_unique<RuvoFolderSizeController>();
    mActivity.host().setUserAndProxyToObject(*mController);
    // The controller takes the path with a leading slash: "Office/docs" becomes "/Office/docs".
    mController->setFilePath(QLatin1Char('/') + mFolderPath);
    mController->setDelegate(this);
    mController->startFolderSizeCalculation();
}

void FolderSizeOperation::ended(RuvoFolderSizeController *controller, const std::function<void()> &show)
{
    MainThread::runInThreadOf(&mMainThreadContext, [this, controller, show] {
        // The answer of a request that a newer one replaced is dropped.
        if (controller != mController.get())
            return;
        mController.reset();
        mActivity.stopAnimation(this);
        show();
    });
}

void FolderSizeOperation::FolderSizeCalculationDidFinishSuccessfully(RuvoFolderSizeController *controller,
                                                                     const QVariantMap &output)
{
    // `output` is captured by value, as the message is built later on the main thread.
    ended(controller, [this, output] { mActivity.inform(FolderSizeRules::message(mFolderPath, output)); });
}

void FolderSizeOperation::FolderSizeCalculationDidFailWithError(const QString &, RuvoFolderSizeController *controller)
{
    ended(controller, [this] { mActivity.displayMessage(QLLocalizedString(FolderSizeRules::kFailedText)); });
}
