/*
 * Drives one thumbnail run per start. A work thread has the generator make the thumbnails in this
 * controller's own folder, writes the upload list and a progress marker there, then has the backup
 * manager upload the list for the destination folder. Afterwards the folder goes if the backup
 * succeeded, and stale sibling folders holding a success marker go too. Then mRunning is released
 * and the delegate is told on the main thread. The destructor stops the generator and cancels the
 * upload before joining, so a run under way ends early instead of being waited out.
 */
#include "session/thumbnails/ThumbnailController.h"

#include "common/files/TXSupportFileManager.h"
#include "common/files/TextFile.h"
#include "platform/LinkFreeRemoval.h"
#include "platform/MainThread.h"
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace {

const QString kFolderPrefix = QStringLiteral("Thumbs_");
const QString kUploadList = QStringLiteral("source.txt");

QString newThumbnailFolder(const QString &userFolder)
{
    // Each controller gets a new name, "Thumbs_" then the current milliseconds since the epoch;
    // removeStaleThumbnailFolders finds siblings by this prefix.
    return userFolder + u'/' + kFolderPrefix + QString::number(QDateTime::currentMSecsSinceEpoch());
}

}  // namespace

const QString ThumbnailController::kProgressMarker = QStringLiteral("thumbnail_progress");
const QString ThumbnailController::kSuccessMarker = QStringLiteral("thumbnail_success");

// mUserFolder is declared before mGenerator, so it is already set when newThumbnailFolder reads it
// here; reordering those members would break that.
ThumbnailController::ThumbnailController(QString destinationFolder, Backup::Account account, ThumbnailTimings timings)
    : mDestinationFolder(std::move(destinationFolder))
    , mTimings(timings)
    , mUserFolder(TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::UserFolder))
    , mGenerator(newThumbnailFolder(mUserFolder), timings)
    , mBackupManager(std::move(account), timings)
{}

ThumbnailController::~ThumbnailController()
{
    mGenerator.stop();
    mBackupManager.cancelThumbnailBackup();
    if (mWorkThread.joinable())
        mWorkThread.join();
}

bool ThumbnailController::start()
{
    // Only one run at a time: a call while mRunning is true returns false and starts nothing.
    if (mRunning.exchange(true))
        return false;
    if (mWorkThread.joinable())
        mWorkThread.join();  // the last run has ended: its thread is done
    mWorkThread = std::thread([this] { run(); });
    return true;
}

void ThumbnailController::run()
{
    const QString folder = thumbnailFolder();
    // The upload runs only when generation ended without a stop and the list was written; the
    // progress marker is written before the upload begins.
    if (mGenerator.start() && writeUploadList()) {
        TextFile::write(folder + u'/' + kProgressMarker, QString(), PropertyList::kOwnerReadWrite);
        mBackupManager.backupImageList({folder + u'/' + kUploadList, mDestinationFolder, folder});
    }
    // The own folder goes only after a successful upload; otherwise its thumbnails and any
    // unprocessed source lists stay for the next start.
    if (mBackupManager.backupSuccessStatus())
        LinkFreeRemoval::remove(mUserFolder, folder);
    removeStaleThumbnailFolders();
    // Cleared before the delegate is told, so the delegate may call start from its callback; start
    // then joins this thread, which has nothing left to do.
    mRunning = false;
    MainThread::runInThreadOf(&mMainThreadContext, [this] {
        if (mDelegate)
            mDelegate->didThumbnailOperationFinished(this);
    });
}

bool ThumbnailController::writeUploadList() const
{
    const QString folder = thumbnailFolder();
    QStringList thumbnails;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        for (const ThumbnailKind &kind : ThumbnailGenerator::kinds()) {
            // Worked: folder "/u/Thumbs_1" and image "/P/a.jpg" give the thumbnail
            // "/u/Thumbs_1/P/a.jpg" plus the kind's suffix, listed as "/P/a.jpg" plus the suffix.
            if (path.endsWith(kind.suffix))
                thumbnails << path.mid(folder.size());
        }
    }
    thumbnails.sort();
    return TextFile::write(folder + u'/' + kUploadList, thumbnails.join(u'\n'), PropertyList::kOwnerReadWrite);
}

void ThumbnailController::removeStaleThumbnailFolders() const
{
    const QDir parent(mUserFolder);
    // Folders last modified at least staleFolderAge ago are stale; only those holding
    // kSuccessMarker are removed, and symlinked entries are never listed.
    const QDateTime staleBefore = QDateTime::currentDateTime().addSecs(-mTimings.staleFolderAge.count());
    for (const QFileInfo &sibling : parent.entryInfoList({kFolderPrefix + u'*'}, QDir::Dirs | QDir::NoSymLinks)) {
        if (sibling.lastModified() <= staleBefore && QFileInfo::exists(sibling.filePath() + u'/' + kSuccessMarker))
            LinkFreeRemoval::remove(mUserFolder, sibling.filePath());
    }
}
