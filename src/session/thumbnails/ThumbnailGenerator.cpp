/*
 * Turns queued image paths into JPEG thumbnails of three sizes under one thumbnail folder,
 * mirroring each image's absolute path there. addImages only queues under a lock. start moves the
 * queue into a new numbered source list file, then works through every source list in the folder
 * in name order, so lists left by a stopped run are taken up on the next start. mStopped is
 * checked between lists and between images; a stop ends the walk and leaves the current list file
 * in place.
 */
#include "session/thumbnails/ThumbnailGenerator.h"

#include "platform/PrivateFolder.h"
#include "platform/PropertyList.h"
#include "platform/ThumbnailSuffixes.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <thread>

namespace {

const QString kSourceListPattern = QStringLiteral("source_*.qlthmtxt");

// The image by its extension, else by its content: ".dib" and ".rle" are
// bitmaps Qt knows only by content, and TGA has no signature to be known by.
QImage readPicture(const QString &path)
{
    for (const bool byContent : {false, true}) {
        QImageReader reader(path);
        reader.setDecideFormatFromContent(byContent);
        // Applies the orientation stored in the image file, so the thumbnails come out upright.
        reader.setAutoTransform(true);
        const QImage picture = reader.read();
        if (!picture.isNull())
            return picture;
    }
    return {};
}

}  // namespace

const QList<ThumbnailKind> &ThumbnailGenerator::kinds()
{
    // Each entry is a suffix, the box the thumbnail must fit in, the JPEG quality and whether a
    // centred square is cut first; the large kind keeps the image's proportions.
    static const QList<ThumbnailKind> all = {
        {ThumbnailSuffixes::kLarge, QSize(1280, 960), 62, false},
        {ThumbnailSuffixes::kSmall, QSize(135, 135), 62, true},
        {ThumbnailSuffixes::kTiny, QSize(40, 40), 80, true},
    };
    return all;
}

ThumbnailGenerator::ThumbnailGenerator(QString thumbnailFolder, ThumbnailTimings timings)
    : mThumbnailFolder(std::move(thumbnailFolder))
    , mTimings(timings)
{}

void ThumbnailGenerator::addImages(const QStringList &paths)
{
    QMutexLocker lock(&mQueueLock);
    mQueue.append(paths);
}

bool ThumbnailGenerator::start()
{
    // Reset on every start, so a run after a stop goes ahead.
    mStopped = false;
    if (!PrivateFolder::ensure(mThumbnailFolder) || !writeQueueToSourceList())
        return false;
    const QDir folder(mThumbnailFolder);
    for (const QString &name : folder.entryList({kSourceListPattern}, QDir::Files, QDir::Name)) {
        if (mStopped || !processSourceList(folder.filePath(name)))
            return false;
    }
    return true;
}

bool ThumbnailGenerator::writeQueueToSourceList()
{
    QStringList queued;
    {
        QMutexLocker lock(&mQueueLock);
        // Swapped out under the lock so addImages can go on queueing while the list is written; an
        // empty queue writes no file and counts as success.
        queued.swap(mQueue);
    }
    if (queued.isEmpty())
        return true;
    QString listPath;
    do {
        // The counter climbs past names already taken: if source_3 exists when the counter is 3,
        // the list becomes source_4.
        listPath = QStringLiteral("%1/source_%2.qlthmtxt").arg(mThumbnailFolder).arg(fileCounter++);
    } while (QFileInfo::exists(listPath));
    return PropertyList::write(listPath, QVariant(queued), PropertyList::kOwnerReadWrite);
}

bool ThumbnailGenerator::processSourceList(const QString &listPath)
{
    const std::optional<QVariant> list = PropertyList::read(listPath);
    if (!list)
        return false;
    for (const QString &image : list->toStringList()) {
        if (mStopped)
            return false;
        // Images gone since they were queued are skipped, and a failure to make one image's
        // thumbnails does not fail the list.
        if (!QFileInfo(image).isFile())
            continue;
        makeThumbnails(image);
        // The pause follows every image handled, including one whose thumbnails failed.
        std::this_thread::sleep_for(mTimings.pauseAfterImage);
    }
    // The list's result is its own removal; a stopped run returns earlier and keeps the file.
    return QFile::remove(listPath);
}

bool ThumbnailGenerator::makeThumbnails(const QString &imagePath)
{
    const QImage picture = readPicture(imagePath);
    if (picture.isNull())
        return false;
    // Every kind's path differs only by its suffix, so the first kind's folder holds all three.
    const QString mirrorFolder = QFileInfo(thumbnailPath(imagePath, kinds().first())).path();
    if (!QDir().mkpath(mirrorFolder))
        return false;
    bool written = true;
    for (const ThumbnailKind &kind : kinds())
        written = writeThumbnail(picture, kind, thumbnailPath(imagePath, kind)) && written;
    return written;
}

QString ThumbnailGenerator::thumbnailPath(const QString &imagePath, const ThumbnailKind &kind) const
{
    // Worked: folder "/u/Thumbs_1" and image "/P/x/../a.jpg" give "/u/Thumbs_1/P/a.jpg" followed
    // by the kind's suffix.
    return mThumbnailFolder + QDir::cleanPath(QFileInfo(imagePath).absoluteFilePath()) + kind.suffix;
}

bool ThumbnailGenerator::writeThumbnail(const QImage &picture, const ThumbnailKind &kind, const QString &target)
{
    QImage thumbnail = picture;
    // A square thumbnail is cut from the middle, unless the image is square
    // already or smaller than the thumbnail.
    const int side = qMin(picture.width(), picture.height());
    // Worked: a 4000x3000 image for the 135x135 kind has side 3000, so the 3000 square starts at x
    // 500, y 0, then scales to 135x135. A 100x60 image is neither cut (135 > 60) nor scaled. For
    // the 1280x960 kind, 3000x4000 scales to 720x960.
    if (kind.squareCropFirst && picture.width() != picture.height() && kind.size.width() <= side)
        thumbnail = picture.copy((picture.width() - side) / 2, (picture.height() - side) / 2, side, side);
    // Only shrunk, never enlarged; the proportions stay.
    if (kind.size.width() < thumbnail.width() || kind.size.height() < thumbnail.height())
        thumbnail = thumbnail.scaled(kind.size, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial thumbnail; the permissions are set before any byte is written.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(PropertyList::kOwnerReadWrite))
        return false;
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(kind.quality);
    return writer.write(thumbnail) && file.commit();
}
