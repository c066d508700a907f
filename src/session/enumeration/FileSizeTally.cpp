#include "session/enumeration/FileSizeTally.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Measures files by their name in their folder: the walk hands them over folder
// by folder, so each folder is looked up once, not once for every file in it.
class FolderByFolderMeasure
{
public:
    FolderByFolderMeasure() = default;
    ~FolderByFolderMeasure() { closeFolder(); }
    FolderByFolderMeasure(const FolderByFolderMeasure &) = delete;
    FolderByFolderMeasure &operator=(const FolderByFolderMeasure &) = delete;

    // A regular file's bytes, or a link's (the length of its text, as the engine
    // stores it); 0 for anything else, or for a file gone since it was listed.
    quint64 sizeOfFile(const QString &path)
    {
        const QByteArray encoded = QFile::encodeName(path);
        const qsizetype slash = encoded.lastIndexOf('/');
        struct stat status
        {};
        const int found = slash < 0 ? ::lstat(encoded.constData(), &status)
                                    : ::fstatat(folderOf(encoded.first(slash == 0 ? 1 : slash)),
                                                encoded.constData() + slash + 1, &status, AT_SYMLINK_NOFOLLOW);
        if (found != 0 || !(S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)))
            return 0;
        return quint64(status.st_size);
    }

private:
    // A handle on the folder; -1 when it cannot be opened (gone), so that its files count 0.
    int folderOf(QByteArrayView folder)
    {
        if (mFolderFd >= 0 && folder == mFolder)
            return mFolderFd;
        closeFolder();
        mFolder = folder.toByteArray();
        mFolderFd = ::open(mFolder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        return mFolderFd;
    }
    void closeFolder()
    {
        if (mFolderFd >= 0)
            ::close(mFolderFd);
        mFolderFd = -1;
    }

    QByteArray mFolder;
    int mFolderFd = -1;
};

}  // namespace

FileSizeTally::FileSizeTally(std::atomic<quint64> &total)
    : mTotal(total)
    , mThread([this] { measureWhatWaits(); })
{}

FileSizeTally::~FileSizeTally()
{
    {
        std::lock_guard lock(mLock);
        mStopping = true;
    }
    mChanged.notify_all();
    mThread.join();
}

void FileSizeTally::add(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    std::unique_lock lock(mLock);
    // A list larger than the bound on its own is taken once nothing else waits.
    mChanged.wait(lock,
                  [&] { return mWaitingPaths == 0 || mWaitingPaths + paths.size() <= kMaxWaitingPaths || mStopping; });
    mWaiting.push_back(paths);
    mWaitingPaths += paths.size();
    mChanged.notify_all();
}

void FileSizeTally::waitUntilCounted()
{
    std::unique_lock lock(mLock);
    mChanged.wait(lock, [this] { return mWaitingPaths == 0 || mStopping; });
}

void FileSizeTally::measureWhatWaits()
{
    std::unique_lock lock(mLock);
    for (;;) {
        mChanged.wait(lock, [this] { return !mWaiting.empty() || mStopping; });
        if (mStopping)
            return;
        const QStringList paths = mWaiting.front();
        lock.unlock();
        quint64 bytes = 0;
        FolderByFolderMeasure measure;
        for (const QString &path : paths) {
            if (mStopping)
                return;
            bytes += measure.sizeOfFile(path);
        }
        mTotal += bytes;
        lock.lock();
        mWaiting.pop_front();
        mWaitingPaths -= paths.size();
        mChanged.notify_all();
    }
}
