#include "client/browser/operations/ReIndexOperation.h"

#include "client/browser/host/OperationsHost.h"
#include "client/browser/operations/RemoteActivity.h"
#include "client/browser/tree/RemoteTreeController.h"
#include "common/account/User.h"
#include "common/files/TXSupportFileManager.h"
#include "common/logging/InterruptedRunLog.h"
#include "common/logging/QLBackupProgressLogger.h"
#include "common/texts/QLLocalizedString.h"
#include "engine/controllers/IndexUserName.h"
#include "engine/rebuild/DatabaseInitializerController.h"
#include "index/IndexHealth.h"
#include "index/IndexSchema.h"
#include "index/manager/IndexWriters.h"
#include "index/rebuild/ReindexBuilder.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {

// The file an earlier version wrote while it rebuilt; nothing reads it, and a client killed midway left it.
QString formerStatusFilePath()
{
    return TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::DatabaseReIndexingStatusPath);
}

}  // namespace

ReIndexOperation::ReIndexOperation(RemoteActivity &activity, RemoteTreeController &tree, Factory factory,
                                   QObject *parent)
    : QObject(parent)
    , mActivity(activity)
    , mTree(tree)
    , mFactory(factory ? std::move(factory) : [] { return std::make_unique<DatabaseInitializerController>(); })
{}

ReIndexOperation::~ReIndexOperation()
{
    if (!mController)
        return;
    // The program ends: the rebuild is dropped with its controller, and the main index kept.
    mController->setDelegate(nullptr);
}

void ReIndexOperation::reIndexDatabase()
{
    OperationsHost &host = mActivity.host();
    if (mController || host.isReIndexInProgress() || host.isOperationActive())
        return;
    if (!mActivity.confirm(kQuestionText))
        return;
    start();
}

void ReIndexOperation::checkIndex(std::function<void()> whenNoRebuild)
{
    check(std::move(whenNoRebuild), std::nullopt);
}

void ReIndexOperation::check(std::function<void()> whenNoRebuild, std::optional<QString> unlistedFiles)
{
    const QString indexPath = mainIndexPath();
    auto checkNow = [this, indexPath, whenNoRebuild = std::move(whenNoRebuild),
                     unlistedFiles = std::move(unlistedFiles)] {
        // Another account's or drive's index is checked by the change that named it.
        if (mainIndexPath() != indexPath)
            return;
        // A rebuild under way lists the tree when it ends: nothing is listed from the index it replaces.
        if (!checkIndexNow(unlistedFiles) && !mController && !mActivity.host().isReIndexInProgress() && whenNoRebuild)
            whenNoRebuild();
    };
    if (!mController && !indexPath.isEmpty() && IndexHealth::checksWouldDeriveKey(indexPath)) {
        mKeyDerivation.start([indexPath] { IndexHealth::deriveKey(indexPath); }, std::move(checkNow));
        return;
    }
    mKeyDerivation.cancel();
    checkNow();
}

bool ReIndexOperation::checkIndexNow(const std::optional<QString> &unlistedFiles)
{
    OperationsHost &host = mActivity.host();
    const QString indexPath = mainIndexPath();
    if (mController || host.isReIndexInProgress() || indexPath.isEmpty())
        return false;
    // What a rebuild killed midway left goes before anything is read.
    QFile::remove(formerStatusFilePath());
    ReindexBuilder::clearLeftovers(QFileInfo(indexPath).path(), QFileInfo(indexPath).completeBaseName());
    if (const std::optional<QString> damage = IndexHealth::untoldDamage(indexPath)) {
        // Told before the alert: a listing started meanwhile must not tell it again.
        IndexHealth::markDamageTold(indexPath);
        const QString text = IndexHealth::damageText(*damage);
        QLBackupProgressLogger::progressLogger().logInteractiveTrace(QStringLiteral("Re-index needed: %1").arg(text),
                                                                     true);
        mActivity.inform(text);
    }
    if (host.isOperationActive())
        return false;
    // The ledger of the index's writers is asked once, here or by the caller: a window killed during its
    // Backup Now is found here too, when no gate has asked since.
    const std::optional<QString> unlisted =
        unlistedFiles ? unlistedFiles : IndexWriters::unlistedFilesReason(indexPath);
    // The backups found dead since a window last told them (by this look, or by the daemon): told once.
    if (const QStringList interrupted = InterruptedRunLog::takeUntold(host.userObject().filesUserName());
        !interrupted.isEmpty())
        mActivity.inform(interrupted.join(QStringLiteral("\n\n")));
    // An index that cannot be opened can neither be listed nor replaced by a rebuild: the user hears why.
    const std::optional<QString> refusal = IndexHealth::openRefusal(indexPath);
    tellUnopened(refusal, unlisted.has_value());
    if (refusal)
        return false;
    const std::optional<RebuildReason> reason = reasonToRebuild(indexPath, unlisted);
    if (!reason)
        return false;
    QLBackupProgressLogger::progressLogger().logInteractiveTrace(
        QStringLiteral("Re-index: %1 %2; rebuilt from the drive").arg(indexPath, reason->trace), true);
    if (!start())
        return false;
    mActivity.displayMessage(reason->message);
    return true;
}

void ReIndexOperation::checkUnlistedFiles()
{
    if (std::optional<QString> death = IndexWriters::unlistedFilesReason(mainIndexPath()))
        check({}, std::move(death));
}

std::optional<ReIndexOperation::RebuildReason>
ReIndexOperation::reasonToRebuild(const QString &indexPath, const std::optional<QString> &unlistedFiles) const
{
    if (IndexHealth::foldsLetterCase(indexPath))
        return RebuildReason{QStringLiteral("folds the letter case of names"), kExactNamesText};
    if (unlistedFiles)
        return RebuildReason{QStringLiteral("may lack stored files (%1)").arg(unlistedFiles->trimmed()),
                             kUnlistedFilesText};
    // An unreadable computer folder tells nothing of which folder is this computer's.
    const std::optional<QString> chosenFolder = mActivity.host().chosenComputerFolder();
    if (!chosenFolder)
        return std::nullopt;
    const QString computerFolder = mActivity.computerFolderOnDrive(*chosenFolder);
    const QString dataRoot = mActivity.dataRoot();
    if (chosenFolder->isEmpty() && !computerFolder.isEmpty() && !dataRoot.isEmpty() &&
        IndexHealth::listsPhantomComputerFolder(indexPath, dataRoot + computerFolder))
        return RebuildReason{QStringLiteral("lists the backup a second time under %1").arg(computerFolder),
                             kOneCopyText};
    return std::nullopt;
}

void ReIndexOperation::tellUnopened(const std::optional<QString> &refusal, bool mayLackFiles)
{
    if (!refusal) {
        mToldUnopened.clear();
        return;
    }
    // Told again once the index may also lack files, which the user is to know.
    const QString text = IndexHealth::unopenedText(*refusal, mayLackFiles);
    if (text == mToldUnopened)
        return;
    mToldUnopened = text;
    QLBackupProgressLogger::progressLogger().logInteractiveTrace(QStringLiteral("Index not opened: %1").arg(text),
                                                                 true);
    mActivity.inform(text);
}

QString ReIndexOperation::mainIndexPath() const
{
    const TXSupportFileManager &files = TXSupportFileManager::txFileManager();
    User account = mActivity.host().userObject();
    const QString user = IndexUserName::forAccount(account);
    if (files.destinationDrive().isEmpty() || user.isEmpty())
        return QString();
    return IndexSchema::mainIndexPath(files.pathForApplicationFile(ApplicationFile::LDBFolder), user);
}

bool ReIndexOperation::start()
{
    OperationsHost &host = mActivity.host();
    // The data root of this brand, account and mode; a rebuild of a missing one would swap in an empty index.
    const QString dataRoot = mActivity.dataRoot();
    if (dataRoot.isEmpty()) {
        mActivity.inform(RemoteActivity::kNoDriveText);
        return false;
    }
    // Read once for the rebuild, which names this computer's rows by it.
    const std::optional<QString> chosenFolder = mActivity.computerFolderForOperation();
    if (!chosenFolder)
        return false;
    mErrors.clear();
    mStarted = false;
    mController = mFactory();
    mController->setUser(host.userObject());
    mController->setDestinationDrive(dataRoot);
    mController->setMpcName(*chosenFolder);
    mController->setMBackupMode(host.isAppInBackupMode());
    mController->setMExecutorPath(mActivity.executorPath());
    mController->setDelegate(this);
    mController->startIndexing();
    // A rebuild that could not even start tells its reason, and nothing more.
    if (mController && !mStarted) {
        mController->setDelegate(nullptr);
        std::shared_ptr<DatabaseInitializerController> unused(std::move(mController));
        QTimer::singleShot(0, this, [unused] {});
        mActivity.inform(failedText());
        return false;
    }
    return true;
}

void ReIndexOperation::databaseInitialisationDidStart(DatabaseInitializerController *)
{
    mStarted = true;
    OperationsHost &host = mActivity.host();
    host.setReIndexInProgress(true);
    // Nothing is listed from an index about to be replaced.
    mTree.clearWithMessage(QString());
    mActivity.startAnimation(this, QLLocalizedString(kOperationName));
}

void ReIndexOperation::databaseInitialisationDidFailWitherror(const QString &error)
{
    mErrors.append(error.trimmed());
    QLBackupProgressLogger::progressLogger().logInteractiveTrace(QStringLiteral("Re-index: %1").arg(error), true);
}

void ReIndexOperation::databaseInitialisationDidFinish(DatabaseInitializerController *controller)
{
    if (controller != mController.get())
        return;
    const bool replaced = controller->indexWasReplaced();
    controller->setDelegate(nullptr);
    // Released once its own call has returned.
    std::shared_ptr<DatabaseInitializerController> finished(std::move(mController));
    QTimer::singleShot(0, this, [finished] {});
    end(replaced);
}

void ReIndexOperation::end(bool indexReplaced)
{
    mActivity.host().setReIndexInProgress(false);
    mActivity.stopAnimation(this);
    // Why the index was being rebuilt is said no longer once it has been.
    if (indexReplaced)
        mActivity.displayMessage(QString());
    mTree.refresh();
    // A note the rebuild read and could not clear starts no other rebuild: the user hears where it stays.
    if (const std::optional<QString> stays = IndexHealth::takeUnclearedNotes(mainIndexPath()))
        mActivity.inform(*stays);
    if (!indexReplaced) {
        mActivity.displayMessage(QLLocalizedString(kFailedText));
        mActivity.inform(failedText());
    }
}

QString ReIndexOperation::failedText() const
{
    QString text = QLLocalizedString(kFailedText);
    if (!mErrors.isEmpty())
        text += QStringLiteral(" Reason: %1.").arg(mErrors.join(QStringLiteral("; ")).trimmed());
    return text + QStringLiteral(" Check that the backup drive is attached and can be written, then choose Re-index "
                                 "again; if it still fails, back up to another drive.");
}
