#include "client/shell/account/SpaceUsedWalk.h"

#include <QDir>
#include <QMetaObject>
#include <QObject>

namespace {

// What the folder's stored items take: the user folder's own bookkeeping at its top, whose names
// begin with "." (the index folder, the engine's records), is no stored item. Links are not followed.
quint64 storedBytes(const QString &folder, std::chrono::microseconds pause, const std::atomic<bool> *stopped)
{
    quint64 total = 0;
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (stopped->load())
            break;
        if (!entry.isSymLink())
            total += QLUtility::calculateSizeOfFile(entry.filePath(), pause, stopped);
    }
    return total;
}

}  // namespace

void SpaceUsedWalk::start(const QString &folder, QObject *receiver, Result result)
{
    stop();
    mFolder = folder;
    mStopped = std::make_shared<std::atomic<bool>>(false);
    mThread = std::thread([folder, receiver, result = std::move(result), stopped = mStopped, pause = mPause] {
        const quint64 bytes = storedBytes(folder, pause, stopped.get());
        if (stopped->load())
            return;
        QMetaObject::invokeMethod(receiver, [stopped, bytes, result] {
            if (!stopped->load())
                result(bytes);
        });
    });
}

void SpaceUsedWalk::keepOnlyFor(const QString &folder)
{
    if (folder != mFolder)
        stop();
}

void SpaceUsedWalk::stop()
{
    if (mStopped)
        mStopped->store(true);
    if (mThread.joinable())
        mThread.join();
    mFolder.clear();
}
