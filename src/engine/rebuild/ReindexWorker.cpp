/*
 * Does the rebuild's database work on the worker thread. start opens a ReindexBuilder and a
 * listing reader over it, and read passes each block on and emits blockRead for the controller's
 * count. finish either has the builder replace the main index or abandons it, then emits the
 * outcome. A failed start leaves no builder, so finish reports why it did not start.
 */
#include "engine/rebuild/ReindexWorker.h"

#include "engine/rebuild/ReindexListingReader.h"
#include "index/rebuild/ReindexBuilder.h"

ReindexWorker::ReindexWorker(IndexTimings timings, bool backupMode, QString ownComputerFolder,
                             const std::atomic<bool> &stop)
    : mTimings(timings)
    , mBackupMode(backupMode)
    , mOwnComputerFolder(std::move(ownComputerFolder))
    , mStop(stop)
{}

// The reader goes before the builder it reads into; the builder abandons an unfinished rebuild.
ReindexWorker::~ReindexWorker() { mReader.reset(); }

void ReindexWorker::start(const QString &indexFolder, const QString &user)
{
    if (user.isEmpty() || indexFolder.isEmpty()) {
        mNotStartedReason = QStringLiteral("no user or index folder is known for this account");
        emit startFailed();
        return;
    }
    mBuilder = std::make_unique<ReindexBuilder>(indexFolder, user, mTimings);
    // The controller's shared stop flag lets the builder's waits give up when the controller is
    // destroyed.
    mBuilder->stopWaitingWhen(&mStop);
    if (!mBuilder->start(&mNotStartedReason)) {
        mBuilder.reset();
        emit startFailed();
        return;
    }
    mReader = std::make_unique<ReindexListingReader>(*mBuilder, mBackupMode, mOwnComputerFolder);
}

void ReindexWorker::read(const QString &lines)
{
    // Once stopping, blocks are skipped, but blockRead is still emitted so the queued count stays
    // right.
    if (mReader && !mStop)
        mReader->read(lines);
    emit blockRead();
}

QString ReindexWorker::reasonToKeepTheIndex(const QString &distrust) const
{
    if (!mBuilder)
        return mNotStartedReason;
    if (!distrust.isEmpty())
        return distrust;
    // Reached only with a builder, and a started builder always has a reader.
    if (mReader->unreadableLines() > 0)
        return QStringLiteral("%1 lines of the engine's listing could not be read").arg(mReader->unreadableLines());
    return {};
}

void ReindexWorker::finish(const QString &distrust)
{
    QString reason = reasonToKeepTheIndex(distrust);
    // The builder finishes only when no reason to keep the index came first; a failed finish fills
    // in reason.
    const bool replaced = reason.isEmpty() && mBuilder->finish(&reason);
    // A builder that did not replace the index is abandoned, whether it was refused or failed to
    // finish.
    if (!replaced && mBuilder)
        mBuilder->abandon();
    // The reader goes first, as in the destructor, since it reads into the builder.
    mReader.reset();
    mBuilder.reset();
    emit finished(replaced, reason);
}
