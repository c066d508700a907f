#include "engine/controllers/TXRenameController.h"

#include "common/account/BackupModeFile.h"
#include "common/utility/QLUtility.h"
#include "common/volumes/DriveFolders.h"
#include "engine/controllers/ControllerTexts.h"
#include "engine/controllers/IndexQuery.h"
#include "engine/controllers/IndexUserName.h"
#include "engine/controllers/TXRenameControllerDelegateProtocol.h"
#include "index/IndexQueryKeys.h"
#include "index/RenameIntent.h"
#include "index/TXDatabaseWrapper.h"
#include "index/TXDatabaseWrapperDelegate.h"
#include "index/manager/IndexPathRule.h"
#include "platform/MainThread.h"
#include "platform/NoReplaceRename.h"
#include "platform/StoredItemNames.h"
#include "platform/ThumbnailSuffixes.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kUpdateFailedText = QStringLiteral("Database update failed");
const QString kNoIntentText = QStringLiteral("The rename cannot be recorded beside the index");
const QStringList kImageExtensions = {"tif", "tiff", "bmp", "dib", "rle", "gif", "jpg", "jpeg", "jpe", "jfif", "png"};
const QStringList kVideoExtensions = {"wmv", "avi", "mov", "mpeg", "mpg", "flv", "3gp", "3gpp", "mp4", "m4v"};

// The thumbnails a backup keeps beside a file: three for an image, four for a video.
QStringList thumbnailSuffixesOf(const QString &path)
{
    QStringList suffixes;
    const bool video = QLUtility::isSupportedImageFile(path, kVideoExtensions);
    if (video || QLUtility::isSupportedImageFile(path, kImageExtensions))
        suffixes = ThumbnailSuffixes::ofImage();
    if (video)
        suffixes << ThumbnailSuffixes::kVideo;
    return suffixes;
}

QString lastComponent(const QString &path) { return path.section(u'/', -1); }

// The marker a backup keeps beside the item at a path.
QString markerPathOf(const QString &path)
{
    return path.section(u'/', 0, -2) + u'/' + StoredItemNames::markerName(lastComponent(path));
}

}  // namespace

// The index update of one item, on a worker thread of its own; its answer goes to the main thread.
class TXRenameController::IndexUpdate : public TXDatabaseWrapperDelegate
{
public:
    IndexUpdate(TXRenameController &owner, QVariantMap item, QString intent)
        : mOwner(owner)
        , mItem(std::move(item))
        , mIntent(std::move(intent))
        , mQuery(owner.mTimings)
    {}

    void start(const QString &indexUser, bool isFolder)
    {
        const QVariantMap item = mItem;
        mQuery.start(indexUser, *this, [item, isFolder](TXDatabaseWrapper &index) {
            if (isFolder)
                index.renameFolder(item);
            else
                index.renameFile(item);
        });
    }

private:
    // Once the index has followed the drive, the rename's record goes; after a failure it
    // stays, and the next start completes it.
    void queryFinishedWithOutput(const QVariant &output) override
    {
        const QVariantMap result = output.toMap();
        if (result.value(IndexQueryKeys::kStatus).toString() == IndexQueryKeys::kSuccess)
            RenameIntent::remove(mIntent);
        answer(result);
    }
    // An index that cannot be opened names no item: the answer is this item's failure.
    void queryFailedWithError(const QString &) override
    {
        QVariantMap failed = mItem;
        failed.insert(IndexQueryKeys::kStatus, IndexQueryKeys::kFailure);
        failed.insert(IndexQueryKeys::kErrorDesc, kUpdateFailedText);
        answer(failed);
    }
    void answer(const QVariantMap &answer)
    {
        TXRenameController &owner = mOwner;
        MainThread::runInThreadOf(&owner.mMainThreadContext, [&owner, answer] { owner.notifyDelegate(answer); });
    }

    TXRenameController &mOwner;
    const QVariantMap mItem;
    const QString mIntent;
    IndexQuery mQuery;
};

TXRenameController::TXRenameController(IndexTimings timings)
    : mTimings(timings)
{}

TXRenameController::~TXRenameController() = default;

QString TXRenameController::dataRoot(const QString &indexUser) const
{
    return mDestinationDrive + DriveFolders::brandFolderName() + u'/' + indexUser;
}

QString TXRenameController::localPath(const QString &indexPath) const
{
    // Only the chosen folder is taken off: with none chosen, "/vm/a" of a machine named
    // "vm" is a folder the user backed up, kept on the drive as "/vm/vm/a".
    return IndexPathRule::localPath(indexPath, mIndexComputerFolder);
}

QVariantMap TXRenameController::onDrive(const QVariantMap &item, const QString &indexUser) const
{
    // Backups keep versions in the computer folder's "<user>.ver": a user's folder of that name is escaped.
    const QString versionFolder = mBackupMode ? StoredItemNames::versionFolderName(indexUser) : QString();
    QVariantMap drive = item;
    for (const QString &key : {IndexQueryKeys::kOriginalPath, IndexQueryKeys::kRenamedPath}) {
        QString path = localPath(item.value(key).toString());
        if (IndexPathRule::isComputerFolder(mComputerFolder))
            path = mComputerFolder + path;
        // A backup-mode path begins with its computer folder, which is no user's name.
        const qsizetype below = mBackupMode ? path.indexOf(QLatin1Char('/'), 1) : 0;
        if (below >= 0)
            path = path.left(below) + StoredItemNames::storedPath(path.mid(below), versionFolder);
        drive.insert(key, path);
    }
    return drive;
}

void TXRenameController::startRenameWithPaths(const QList<QVariantMap> &items)
{
    reloadProxySettings();
    mBackupMode = BackupModeFile::isAppInBackupMode(mUserObject.filesUserName());
    // Without an index user the index could not follow: nothing is moved.
    const QString indexUser = IndexUserName::forAccount(mUserObject);
    const QString root = dataRoot(indexUser);
    const QString indexFolder = IndexQuery::indexFolder();
    const auto fail = [this](const QString &error, const QString &path) {
        if (mDelegateObj)
            mDelegateObj->renameDidFailWithError(error, this, path);
    };
    for (const QVariantMap &item : items) {
        const QVariantMap drive = onDrive(item, indexUser);
        RenameIntent::Rename rename{item.value(IndexQueryKeys::kOriginalPath).toString(),
                                    item.value(IndexQueryKeys::kRenamedPath).toString(),
                                    root + drive.value(IndexQueryKeys::kOriginalPath).toString(),
                                    root + drive.value(IndexQueryKeys::kRenamedPath).toString(),
                                    {}};
        const QString &source = rename.driveSource;
        const QString &destination = rename.driveDestination;
        if (indexUser.isEmpty())
            return fail(ControllerTexts::kNoIndexUser, source);
        // A rename that ended between its steps left the drive moved: a retry completes the rest.
        const bool movedAlready = RenameIntent::driveMoved(rename);
        const bool isFolder = QFileInfo(movedAlready ? destination : source).isDir();
        if (!isFolder)
            rename.companions = companionsOf(drive, indexUser, root, source, destination);
        // The record goes first, so that everything follows the item even if the program ends now.
        const QString intent = RenameIntent::write(indexFolder, indexUser, rename);
        if (intent.isEmpty())
            return fail(kNoIntentText, source);
        if (!movedAlready) {
            if (const QString error = NoReplaceRename::renameNoReplace(source, destination); !error.isEmpty()) {
                RenameIntent::remove(intent);
                return fail(error, source);
            }
        }
        // Companions that fail to move are left where they are; the item itself has moved.
        RenameIntent::moveCompanions(rename);
        updateIndex(indexUser, item, isFolder, intent);
    }
}

QList<RenameIntent::Move> TXRenameController::companionsOf(const QVariantMap &item, const QString &indexUser,
                                                           const QString &root, const QString &source,
                                                           const QString &destination) const
{
    const QString original = item.value(IndexQueryKeys::kOriginalPath).toString();
    const QString renamed = item.value(IndexQueryKeys::kRenamedPath).toString();
    QList<RenameIntent::Move> moves;
    if (mBackupMode) {
        // "/<computer folder>/<path>" keeps its versions in "/<computer folder>/<version folder>/<path>".
        const QString computerFolder = original.section(u'/', 1, 1);
        const QString versionsOfFolder =
            QStringList{root, computerFolder, StoredItemNames::versionFolderName(indexUser),
                        original.section(u'/', 2, -2)}
                .join(u'/');
        moves += versionsOfFile(lastComponent(original), lastComponent(renamed), versionsOfFolder);
    }
    moves.append({markerPathOf(source), markerPathOf(destination)});
    for (const QString &suffix : thumbnailSuffixesOf(original)) {
        moves.append({root + original + suffix, root + renamed + suffix});
        moves.append({markerPathOf(root + original + suffix), markerPathOf(root + renamed + suffix)});
    }
    return moves;
}

QList<RenameIntent::Move> TXRenameController::versionsOfFile(const QString &oldName, const QString &newName,
                                                             const QString &folder)
{
    const QDir versions(folder);
    QList<RenameIntent::Move> moves;
    for (const QString &name : versions.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const auto version = StoredItemNames::versionSlotOf(name);
        if (!version)
            continue;
        if (name == StoredItemNames::versionName(oldName, version->slot))
            moves.append(
                {versions.filePath(name), versions.filePath(StoredItemNames::versionName(newName, version->slot))});
        else if (name == StoredItemNames::markerVersionName(oldName, version->slot))
            moves.append({versions.filePath(name),
                          versions.filePath(StoredItemNames::markerVersionName(newName, version->slot))});
    }
    return moves;
}

void TXRenameController::updateIndex(const QString &indexUser, const QVariantMap &item, bool isFolder,
                                     const QString &intent)
{
    mUpdates.emplace_back(*this, item, intent);
    mUpdates.back().start(indexUser, isFolder);
}

void TXRenameController::notifyDelegate(const QVariantMap &answer)
{
    if (!mDelegateObj)
        return;
    if (answer.value(IndexQueryKeys::kStatus).toString() == IndexQueryKeys::kSuccess) {
        mDelegateObj->renameDidReceiveData(answer.value(IndexQueryKeys::kOriginalPath).toString(),
                                           answer.value(IndexQueryKeys::kRenamedPath).toString());
        mDelegateObj->renameDiDFinish(this);
        return;
    }
    mDelegateObj->renameDidFailWithError(answer.value(IndexQueryKeys::kErrorDesc).toString(), this,
                                         answer.value(IndexQueryKeys::kOriginalPath).toString());
}
