/*
 * Keeps a size file for the saved backup set's paths. A save goes to the serial worker, which
 * writes the set file when one is named, refreshes the per-path figures, and writes the size file
 * followed by a flag file. Folders still marked "--" are then sized on a QThread, started after a
 * delay, and their results go back through the worker into the size file. The SizeFile is shared
 * by pointer and used only by work posted to the worker. At most one sizing thread runs: a newer
 * request cancels it and waits for it to end.
 */
#include "client/backup/localtree/BackupSetSizeKeeper.h"

#include "client/backup/localtree/FolderSizeCalculator.h"
#include "client/backup/localtree/SerialWorker.h"
#include "common/backupset/BackupSetFiles.h"
#include "common/files/DirectiryCreation.h"
#include "common/files/SettingsFileWriter.h"
#include "platform/PropertyList.h"
#include "platform/VolumeFacts.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QThread>
#include <QtDebug>

#include <thread>

// The figure of a path whose size is not yet known.
const QString BackupSetSizeKeeper::kNotSized = QStringLiteral("--");

namespace {

// Names of the work on the worker: the newest save of a file replaces a waiting one.
const QString kSizeFileWork = QStringLiteral("size file ");
const QString kSetFileWork = QStringLiteral("set file ");

QString sizeNow(const LocalVolumeLayout &layout, const QString &storedPath)
{
    const QString diskPath = layout.diskPath(layout.treePath(storedPath));
    // A whole drive is measured from its file system, not walked.
    const bool isWholeDrive = storedPath == QLatin1String("/") || (layout.isUnderVolumesRoot(storedPath) &&
                                                                   QFileInfo(storedPath).path() == layout.volumesRoot);
    if (isWholeDrive)
        return QString::number(VolumeFacts::usedBytes(diskPath));
    const QFileInfo item(diskPath);
    // A file is measured at once. A folder or a missing item gives "", which the caller marks "--"
    // and leaves to the sizing thread.
    if (item.exists() && !item.isDir())
        return QString::number(item.size());
    return {};
}

void writeFlagFile(const QString &path, const QString &userName)
{
    QSaveFile flag(path);
    // The steps stop at the first failure, and a failure only logs a warning; the size file write
    // still counts as done.
    if (!Directiry_Creation::createPrivateDirectoryHierarchyAtPath(QFileInfo(path).path()) ||
        !flag.open(QIODevice::WriteOnly) || !flag.setPermissions(PropertyList::kOwnerReadWrite) ||
        flag.write(userName.toUtf8()) < 0 || !flag.commit())
        qWarning().noquote() << "could not write the size flag file" << path;
}

}  // namespace

// The figures as the size file holds them; only the worker reads and changes them.
struct BackupSetSizeKeeper::SizeFile
{
    QString path;
    QVariantMap sizes;

    void use(const QString &sizeFilePath)
    {
        // The file is reread only when its path changes, so repeated work on one file keeps the
        // figures in memory.
        if (sizeFilePath == path)
            return;
        path = sizeFilePath;
        sizes = PropertyList::readDictionary(path);
    }

    // Keeps the known figures of the saved paths, sizes files and drives that are new, and
    // answers the folders left to size.
    QStringList update(const LocalVolumeLayout &layout, const QStringList &savedPaths)
    {
        // The figures are rebuilt from the saved paths alone. A path that left the set loses its
        // entry, and a known figure is kept. A "--" or missing figure is measured again: a path
        // that is now a file gets its byte count, while a folder stays "--" and is listed.
        QVariantMap updated;
        QStringList folders;
        for (const QString &path : savedPaths) {
            QString size = sizes.value(path).toString();
            if (size.isEmpty() || size == kNotSized)
                size = sizeNow(layout, path);
            if (size.isEmpty()) {
                size = kNotSized;
                folders.append(path);
            }
            updated.insert(path, size);
        }
        sizes = updated;
        return folders;
    }

    bool write(const Files &files, const LocalTreeTimings &timings) const
    {
        // The write is tried up to kSizeFileWriteAttempts times, sleeping on the worker between
        // tries. The flag file is written only after a successful write.
        for (int attempt = 1;; ++attempt) {
            QString error;
            if (SettingsFileWriter::writeSettingsFile(path, sizes, PropertyList::kDefaultMode, &error)) {
                writeFlagFile(files.flagFile, files.userName);
                return true;
            }
            qWarning().noquote() << "could not write the size file" << path << error;
            if (attempt >= kSizeFileWriteAttempts)
                return false;
            std::this_thread::sleep_for(timings.sizeWriteRetryPause);
        }
    }
};

BackupSetSizeKeeper::BackupSetSizeKeeper(std::unique_ptr<FolderSizeCalculator> calculator,
                                         const LocalVolumeLayout &layout, const LocalTreeTimings &timings,
                                         SerialWorker &worker, QObject *parent)
    : QObject(parent)
    , mCalculator(std::move(calculator))
    , mLayout(layout)
    , mTimings(timings)
    , mWorker(worker)
    , mSizeFile(std::make_shared<SizeFile>())
{
    // A single-shot timer that each save restarts, so several quick saves lead to one start,
    // sizeRunDelay after the last save.
    mStartTimer.setSingleShot(true);
    mStartTimer.setInterval(timings.sizeRunDelay);
    connect(&mStartTimer, &QTimer::timeout, this, &BackupSetSizeKeeper::startSizeCalculation);
}

BackupSetSizeKeeper::~BackupSetSizeKeeper()
{
    // The thread is told to stop and is waited for, so its finished signal cannot reach a
    // destroyed keeper.
    if (mSizeThread) {
        mCancelRun->store(true);
        mSizeThread->wait();
    }
    // The worker's work for this keeper reports back to it.
    mWorker.finish();
}

void BackupSetSizeKeeper::setFiles(const QString &sizeFilePath, const QString &flagFilePath, const QString &userName)
{
    mFiles = {sizeFilePath, flagFilePath, userName};
}

void BackupSetSizeKeeper::saveBackupSetForSizeCalculation(const QStringList &savedPaths, const QString &setFilePath,
                                                          const std::function<void()> &saved)
{
    saveBackupSetForSizeCalculation([savedPaths] { return savedPaths; }, setFilePath, saved);
}

void BackupSetSizeKeeper::saveBackupSetForSizeCalculation(const std::function<QStringList()> &pathsToSave,
                                                          const QString &setFilePath,
                                                          const std::function<void()> &saved)
{
    // A save with a set file is named by the set path, and one without by the size file path. For
    // example, two saves of set file "/s" that are both still waiting run only the second.
    const QString work = setFilePath.isEmpty() ? kSizeFileWork + mFiles.sizeFile : kSetFileWork + setFilePath;
    // The files, layout and timings are copied when the save is posted, so a later setFiles does
    // not change work already waiting.
    mWorker.post(work, [this, sizeFile = mSizeFile, files = mFiles, layout = mLayout, timings = mTimings, pathsToSave,
                        setFilePath, saved] {
        const QStringList savedPaths = pathsToSave();
        QString refusal;
        // When the set file is refused, the refusal is reported and the size file is left
        // untouched.
        if (!setFilePath.isEmpty() && !BackupSetFiles::writeList(setFilePath, savedPaths, &refusal)) {
            QMetaObject::invokeMethod(this, [this, refusal] { emit setNotSaved(refusal); });
            return;
        }
        sizeFile->use(files.sizeFile);
        const QStringList folders = sizeFile->update(layout, savedPaths);
        const bool written = sizeFile->write(files, timings);
        // The results go back to the keeper's own thread, where mFoldersToSize and the sizing
        // thread are handled.
        QMetaObject::invokeMethod(this, [this, folders, written, saved] {
            sizesSaved(folders);
            if (written)
                emit sizesWritten();
            if (saved)
                saved();
        });
    });
}

void BackupSetSizeKeeper::sizesSaved(const QStringList &foldersToSize)
{
    // Each save replaces the list, even with an empty one, and an empty list starts no run.
    mFoldersToSize = foldersToSize;
    if (foldersToSize.isEmpty())
        return;
    // Saves in quick succession start one sizing, a while after the last one.
    if (mCancelRun)
        mCancelRun->store(true);
    mStartTimer.start();
}

void BackupSetSizeKeeper::startSizeCalculation()
{
    if (mSizeThread) {
        // The old run stops before its next folder; the new one starts when it has ended.
        mCancelRun->store(true);
        mStartWhenDone = true;
        return;
    }
    if (mFoldersToSize.isEmpty())
        return;
    // Each run gets its own cancel flag and result map, so stopping an old run cannot stop its
    // successor.
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    auto results = std::make_shared<QVariantMap>();
    mCancelRun = cancelled;
    mSizeThread.reset(
        QThread::create([calculator = mCalculator, layout = mLayout, folders = mFoldersToSize, cancelled, results] {
            for (const QString &folder : folders) {
                if (cancelled->load())
                    return;
                results->insert(folder, calculator->sizeOfFolder(layout.diskPath(layout.treePath(folder))));
            }
        }));
    // The finished signal is queued to the keeper's thread, and the cancel flag is read when it is
    // handled there.
    connect(
        mSizeThread.get(), &QThread::finished, this,
        [this, cancelled, results] { sizeThreadFinished(*results, cancelled->load()); }, Qt::QueuedConnection);
    mSizeThread->start();
}

void BackupSetSizeKeeper::sizeThreadFinished(const QVariantMap &results, bool cancelled)
{
    // Waiting ensures the thread has fully ended before the QThread is deleted.
    mSizeThread->wait();
    mSizeThread.reset();
    // A cancelled run's partial results are dropped, and its folders stay in the pending list.
    if (!cancelled) {
        const QSet<QString> sized(results.keyBegin(), results.keyEnd());
        mFoldersToSize.removeIf([&sized](const QString &folder) { return sized.contains(folder); });
        mWorker.post([this, sizeFile = mSizeFile, files = mFiles, timings = mTimings, results] {
            sizeFile->use(files.sizeFile);
            for (auto it = results.cbegin(); it != results.cend(); ++it) {
                // Only figures still marked "--" are replaced. A path dropped from the set since
                // the run has no entry, so its result is not added.
                if (sizeFile->sizes.value(it.key()).toString() == kNotSized)
                    sizeFile->sizes.insert(it.key(), it.value());
            }
            if (sizeFile->write(files, timings))
                QMetaObject::invokeMethod(this, [this] { emit sizesWritten(); });
        });
    }
    // A start that was asked for while this run was ending runs now.
    if (std::exchange(mStartWhenDone, false))
        startSizeCalculation();
}
