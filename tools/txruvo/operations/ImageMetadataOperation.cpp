/*
 * Annotates stored images from a list of paired lines, a file directive followed by its attributes
 * directive. A single worker keeps the file line waiting until the next line brings its
 * attributes. annotate resolves the user path to an item below the data root, checks that it is a
 * stored item with its marker, and writes the attributes through a temporary file renamed over the
 * attributes path. Unpaired lines and missing items get per-file errors and the run goes on; only
 * a full drive stops it.
 */
#include "txruvo/operations/ImageMetadataOperation.h"

#include "txruvo/drive/DriveLayout.h"
#include "txruvo/drive/StoredTree.h"
#include "txruvo/run/Posix.h"

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace {

const QString kFileDirective = QStringLiteral("--f=");
const QString kAttributesDirective = QStringLiteral("--a=");
const QString kAttributesNotPermitted = QStringLiteral("Operation not permitted (%1)");

class ImageMetadataWorker : public SessionRun::Worker
{
public:
    explicit ImageMetadataWorker(SessionRun &run)
        : mRun(run)
        , mLayout(run.dataRoot(), false)
    {}

    std::optional<SessionRun::Stop> handle(const ListEntry &entry) override
    {
        const QString line = entry.text();
        if (line.startsWith(kFileDirective)) {
            // A second file line while one still waits means the earlier one got no attributes; it
            // is reported before being replaced.
            reportUnpaired();
            mPendingFile = line.mid(kFileDirective.size());
            return std::nullopt;
        }
        // An attributes line with no waiting file, or any other kind of line, is refused without
        // stopping the run.
        if (!line.startsWith(kAttributesDirective) || mPendingFile.isEmpty()) {
            mRun.report().fileError(
                line, kAttributesNotPermitted.arg(QStringLiteral("not a file directive and its attributes")));
            return std::nullopt;
        }
        // exchange also clears the waiting file, so a second attributes line for the same file is
        // refused.
        const QString file = std::exchange(mPendingFile, QString());
        return annotate(file, line.mid(kAttributesDirective.size()));
    }

    std::optional<SessionRun::Stop> finish() override
    {
        // A file line at the end of the list that never got attributes still gets its error here.
        reportUnpaired();
        return std::nullopt;
    }

private:
    void reportUnpaired()
    {
        if (!mPendingFile.isEmpty())
            mRun.report().fileError(mPendingFile, kAttributesNotPermitted.arg(QStringLiteral("no attributes given")));
        mPendingFile.clear();
    }

    std::optional<SessionRun::Stop> annotate(const QString &file, const QString &attributes)
    {
        // The list may leave out the leading slash, so it is added before the path is mapped to
        // its stored item.
        const QString userPath = foldSlashes(file.startsWith('/') ? file : '/' + file);
        const QString item = mLayout.itemPath(mLayout.storedPathOf(userPath));
        struct stat status
        {};
        const QStringList parts = userPath.split('/');
        // Paths with "." or ".." parts are refused, so a line cannot name anything outside the
        // stored tree; the item must also pass StoredTree::isItem under lstat and have its marker.
        if (parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral(".")) ||
            !Posix::lstatPath(item, &status) || !StoredTree::isItem(status) ||
            !Posix::exists(DriveLayout::markerPath(item))) {
            mRun.report().fileError(file, Posix::errorText(ENOENT) + QStringLiteral(" (not a stored item)"));
            return std::nullopt;
        }
        // The attributes are written to a temporary file in the item's own folder and renamed over
        // the old ones, so a failed write or rename leaves earlier attributes as they were.
        const QString draft = DriveLayout::temporaryPathIn(Posix::parentOf(item));
        if (Posix::writeSmall(draft, attributes.toUtf8()) &&
            ::rename(Posix::native(draft).constData(),
                     Posix::native(DriveLayout::imageAttributesPath(item)).constData()) == 0)
            return std::nullopt;
        // errno is saved before unlink, which may overwrite it.
        const int error = errno;
        ::unlink(Posix::native(draft).constData());
        // A full drive ends the whole run through driveFull; any other error only marks this file.
        if (error == ENOSPC)
            return mRun.driveFull();
        mRun.report().fileError(file, error);
        return std::nullopt;
    }

    SessionRun &mRun;
    DriveLayout mLayout;
    QString mPendingFile;
};

}  // namespace

int ImageMetadataOperation::run()
{
    // In list order on one thread: each attribute line belongs to the file line before it.
    return mRun.forEachEntry(1, [this] { return std::make_unique<ImageMetadataWorker>(mRun); });
}
