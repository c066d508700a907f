/*
 * Collects image paths, then on a worker thread writes them to a time-stamped work folder. It
 * turns each listed image's capture details into directive lines of a source list and uploads that
 * list through RetriedUpload, using a Backup set up for image metadata. mIPLock guards the pending
 * paths, the work folder path and the rename pairs that the delegate reports when listed images
 * have moved. An atomic flag allows one run at a time. Each run ends in finishRun, which clears
 * the renames, removes the work folder unless the list could not be completed, and tells the
 * delegate on the main thread.
 */
#include "session/imagemetadata/ImageMDUploadController.h"

#include "common/files/TXSupportFileManager.h"
#include "common/files/TextFile.h"
#include "platform/LinkFreeRemoval.h"
#include "platform/MainThread.h"
#include "platform/PathStandardizer.h"
#include "platform/PrivateFolder.h"
#include "platform/PropertyList.h"
#include "session/imagemetadata/ImageProperties.h"
#include "session/upload/RetriedUpload.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

const QString kImageList = QStringLiteral("ImageList.txt");
const QString kSourceList = QStringLiteral("source.txt");
const QString kInProgressMarker = QStringLiteral("MDUpdateInProgress.txt");
const QString kErrorFile = QStringLiteral("error.rtf");

// Texts read from an image file go on one directive line, whatever they hold.
QString oneLine(QString text)
{
    // A line break inside a date or model would start a new directive line, so each one is
    // replaced by a space in place.
    for (QChar &c : text) {
        if (c == u'\n' || c == u'\r')
            c = u' ';
    }
    return text;
}

bool writePrivate(const QString &path, const QString &text)
{
    return TextFile::write(path, text, PropertyList::kOwnerReadWrite);
}

}  // namespace

ImageMDUploadController::ImageMDUploadController(ImageMDUserDetails details, ImageMDTimings timings)
    : mUserDetails(std::move(details))
    , mTimings(timings)
    , mUpload(std::make_unique<RetriedUpload>(kUploadAttempts, timings.uploadRetryPause))
{}

ImageMDUploadController::~ImageMDUploadController()
{
    // The upload is stopped before the join, since a run thread may be inside it or pausing
    // between its attempts.
    mUpload->stop();
    if (mRunThread.joinable())
        mRunThread.join();
}

void ImageMDUploadController::addImages(const QStringList &paths)
{
    QMutexLocker lock(&mIPLock);
    // The image list has one path a line: a name with a line break cannot be
    // listed without turning into other paths, so it is left out.
    for (const QString &path : paths) {
        if (!path.contains(u'\n') && !path.contains(u'\r'))
            mImageFiles.append(path);
    }
}

bool ImageMDUploadController::startToUpdateImageInfo()
{
    // One run at a time: a run owns the work folder and the renames.
    if (isIMDUpdationInProgressFlag.exchange(true))
        return false;
    // Taking the whole pending list under the lock leaves mImageFiles empty; paths added during
    // the run wait for the next start.
    QStringList paths;
    {
        QMutexLocker lock(&mIPLock);
        paths.swap(mImageFiles);
    }
    if (mRunThread.joinable())
        mRunThread.join();  // the last run has ended: its thread is done
    // The thread captures this, which is why the destructor joins it; paths is copied into the
    // lambda.
    mRunThread = std::thread([this, paths] { updateImageMDInfo(paths); });
    return true;
}

QString ImageMDUploadController::workFolder() const
{
    QMutexLocker lock(&mIPLock);
    return destString;
}

QString ImageMDUploadController::filePath(const QString &name) const { return workFolder() + u'/' + name; }

void ImageMDUploadController::updateImageMDInfo(const QStringList &paths)
{
    isIMDUpdationInProgressFlag = true;
    const QString userFolder =
        TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::RootUserFolder);
    // The name ends in the start time to the second, after "ImageMD_ " with its space, so two runs
    // in the same second share a name.
    const QString folder = userFolder + QStringLiteral("/ImageMD_ ") +
                           QDateTime::currentDateTime().toString(QStringLiteral("MM-dd-yyyy-HH-mm-ss"));
    {
        QMutexLocker lock(&mIPLock);
        // Set under the lock because workFolder and filePath read it from other threads as well.
        destString = folder;
        mUserFolder = userFolder;
    }
    // A folder or image list that cannot be written ends the run at once and removes what was
    // made.
    if (!PrivateFolder::ensure(folder) || !writePrivate(filePath(kImageList), paths.join(u'\n'))) {
        finishRun(true);
        return;
    }

    // When a listed image is missing, renames are sought up to kRenameSearches times with a pause
    // between tries. A pause that returns false ends the search early, and the source list is then
    // built once more from the image list on disk.
    bool listed = generateSouceFile();
    if (!listed) {
        for (int search = 0; search < kRenameSearches && !reconstructImageList(); ++search) {
            if (!mUpload->pause(mTimings.renameRetryPause))
                break;
        }
        listed = generateSouceFile();
    }
    // A list that still names a missing image is not uploaded; its work folder stays for a look.
    if (!listed) {
        finishRun(false);
        return;
    }

    writePrivate(filePath(kInProgressMarker), QString());
    const QString sourceRoot = mUserDetails.syncFolderPath + u'/';
    const QString serverPath = mUserDetails.destination + u'/';
    // Each attempt builds a fresh Backup that writes its errors to the file it is given, with log
    // and thumbnail uploads off and the metadata update on. The work folder is removed afterwards
    // whatever the outcome.
    mUpload->run(filePath(kSourceList), filePath(kErrorFile), [&](const QString &errorFile) {
        auto uploader = std::make_unique<Backup>(mUserDetails.account, errorFile, sourceRoot, serverPath, false);
        uploader->setUploadLogFlag(false);
        uploader->setThumbnailUploadFlag(false);
        uploader->setshouldUpdateIMD(true);
        return uploader;
    });
    finishRun(true);
}

void ImageMDUploadController::finishRun(bool removeWorkFolder)
{
    // Values are copied under the lock, while removal and the delegate call happen outside it. The
    // flag is cleared first, so a start made from the delegate's callback is accepted and joins
    // this thread.
    QString folder;
    QString userFolder;
    {
        QMutexLocker lock(&mIPLock);
        renameDict.clear();
        folder = destString;
        userFolder = mUserFolder;
    }
    if (removeWorkFolder)
        LinkFreeRemoval::remove(userFolder, folder);
    isIMDUpdationInProgressFlag = false;
    // Dropped when the controller is gone before the main thread gets to it.
    MainThread::runInThreadOf(&mMainThreadContext, [this] {
        if (mDelegate)
            mDelegate->didMetaDataUpdateFinished(this);
    });
}

// Read back from disk, so a list rewritten by reconstructImageList is what generateSouceFile sees;
// a missing file gives no images.
QStringList ImageMDUploadController::listedImages() const
{
    const std::optional<QString> list = TextFile::read(filePath(kImageList));
    return list ? list->split(u'\n', Qt::SkipEmptyParts) : QStringList();
}

// Gives two lines for an image with capture details: "--f=" with the path made relative to the
// sync folder when it lies under it, then "--a=" with time|latitude,longitude|model. An image with
// no details gives no lines.
QStringList ImageMDUploadController::directiveLines(const QString &imagePath, const QString &syncFolderPath)
{
    const ImageCaptureInfo info = ImageProperties::captureInfo(imagePath);
    if (info.isEmpty())
        return {};
    const QString listed = imagePath.startsWith(syncFolderPath)
                               ? PathStandardizer::standardizePath(imagePath.mid(syncFolderPath.size()))
                               : imagePath;
    return {QStringLiteral("--f=") + listed,
            QStringLiteral("--a=%1|%2,%3|%4")
                .arg(oneLine(info.digitizedTime), info.latitude, info.longitude, oneLine(info.model))};
}

bool ImageMDUploadController::generateSouceFile()
{
    QStringList lines;
    // One missing image fails the whole list, and then no source list is written.
    bool everyFileThere = true;
    for (const QString &image : listedImages()) {
        if (!QFileInfo::exists(image)) {
            everyFileThere = false;
            continue;
        }
        lines += directiveLines(image, mUserDetails.syncFolderPath);
    }
    return everyFileThere && writePrivate(filePath(kSourceList), lines.join(u'\n'));
}

// Pairs accumulate until finishRun clears them, so renames reported during one search remain for
// the next.
void ImageMDUploadController::resolveForRenameFrom(const QString &oldPath, const QString &newPath)
{
    QMutexLocker lock(&mIPLock);
    renameDict.append({oldPath, newPath});
}

// checkforRenameInfo runs on this worker thread and reports renames through resolveForRenameFrom.
// The result is false, with no rewrite, when no renames are known or when any image still cannot
// be found after applying them.
bool ImageMDUploadController::reconstructImageList()
{
    const QStringList images = listedImages();
    if (mDelegate)
        mDelegate->checkforRenameInfo(this);
    QList<QPair<QString, QString>> renames;
    {
        QMutexLocker lock(&mIPLock);
        renames = renameDict;
    }
    if (renames.isEmpty())
        return false;

    QStringList kept;
    for (const QString &image : images) {
        QString candidate = PathStandardizer::standardizePath(image);
        // Each rename applies once at most, so renames into their own old folder cannot loop.
        for (const auto &[oldPath, newPath] : std::as_const(renames)) {
            if (QFileInfo::exists(candidate))
                break;
            const QString oldPrefix = PathStandardizer::standardizePath(oldPath);
            // Example: the rename /a -> /b turns /a/x.jpg into /b/x.jpg.
            if (candidate.startsWith(oldPrefix))
                candidate = newPath + candidate.mid(oldPrefix.size());
        }
        if (!QFileInfo::exists(candidate))
            return false;
        kept << candidate;
    }
    // An empty list counts as resolved without being written.
    return kept.isEmpty() || writePrivate(filePath(kImageList), kept.join(u'\n'));
}
