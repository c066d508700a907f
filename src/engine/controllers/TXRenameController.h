#pragma once

#include "engine/controllers/EngineControllerFields.h"
#include "index/IndexTimings.h"
#include "index/RenameIntent.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <list>

class TXRenameControllerDelegateProtocol;

// Renames files and folders of the backup data in place on the destination
// drive, by the names the engine stores them under (StoredItemNames), with the
// companions a backup keeps beside a file (its marker, its stored
// versions and their markers, its thumbnails with their markers), then renames
// each item's record in the account's main index on a worker thread. The
// rename is recorded beside the index before the drive moves (RenameIntent),
// so that the index follows even when the program ends between the two; a
// retry of a rename the drive has made already completes the index. A
// destination that exists is never replaced. It does not start the engine.
class TXRenameController : public EngineControllerFields
{
public:
    explicit TXRenameController(IndexTimings timings = {});
    ~TXRenameController() override;

    void setDelegate(TXRenameControllerDelegateProtocol *delegate) { mDelegateObj = delegate; }
    // The drive's mount point, ending in "/".
    void setDestinationDrive(const QString &drive) { mDestinationDrive = drive; }
    // Where item paths lie on the drive, by the one computer-folder rule: the index puts
    // the chosen folder ("/Office", "" for none) in front of every path, and the drive
    // keeps them below its computer folder ("/Office", or "/" and the machine's name when
    // none is chosen). Both empty (sync mode, the default): item paths are the drive's.
    void setComputerFolder(const QString &onDrive, const QString &inIndex)
    {
        mComputerFolder = onDrive;
        mIndexComputerFolder = inIndex;
    }
    bool isRunning() const { return mIsRunning; }
    void setRunningState(bool running) { mIsRunning = running; }

    // Renames the items in order; each is a map of "OriginalPath" to
    // "RenamedPath", paths below the user's data root whose first component
    // is the computer folder. The first item that cannot be moved ends the batch.
    void startRenameWithPaths(const QList<QVariantMap> &items);

private:
    class IndexUpdate;

    QString dataRoot(const QString &indexUser) const;
    // An index path below the drive's computer folder, as it was backed up ("/Users/ann/a.txt").
    QString localPath(const QString &indexPath) const;
    // The item's paths as the drive stores them, below the data root of indexUser.
    QVariantMap onDrive(const QVariantMap &item, const QString &indexUser) const;
    // The stored versions of the file oldName in their folder, and their markers, each to the same slot of newName.
    static QList<RenameIntent::Move> versionsOfFile(const QString &oldName, const QString &newName,
                                                    const QString &folder);
    // The files a backup keeps beside a stored file, with their places after the rename.
    QList<RenameIntent::Move> companionsOf(const QVariantMap &item, const QString &indexUser, const QString &root,
                                           const QString &source, const QString &destination) const;
    // The record of the rename (intent) goes once the index has followed.
    void updateIndex(const QString &indexUser, const QVariantMap &item, bool isFolder, const QString &intent);
    void notifyDelegate(const QVariantMap &answer);

    TXRenameControllerDelegateProtocol *mDelegateObj = nullptr;
    const IndexTimings mTimings;
    QString mDestinationDrive;
    QString mComputerFolder;
    QString mIndexComputerFolder;
    bool mIsRunning = false;
    bool mBackupMode = true;
    QObject mMainThreadContext;
    std::list<IndexUpdate> mUpdates;  // last: their queries go first
};
