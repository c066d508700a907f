/*
 * Finds the Time Machine databases named by a backup set and gives each one an output folder
 * inside a new work folder for the run, under the user folder. It then has the extended-attribute
 * manager store each database's attributes there and upload them. A manager passed in is used as
 * it is; without one, the follow-up makes and owns its own manager. The run folder's name joins
 * the millisecond time with the mRun counter.
 */
#include "client/backup/followups/TimeMachineXattrFollowUp.h"

#include "client/backup/followups/SharedXattrBackupManager.h"
#include "common/files/DirectiryCreation.h"
#include "platform/LinkFreeRemoval.h"
#include "platform/PathRoots.h"
#include "platform/PrivateFolder.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

const QString kDatabaseName = QStringLiteral("Backups.backupdb");

// The database a set path names, or "" when it names none.
QString databaseOf(QString path)
{
    // A path under the volumes root that has a database folder directly inside it stands for that
    // database: "<volumesRoot>/Disk" becomes "<volumesRoot>/Disk/Backups.backupdb".
    if (path.startsWith(PathRoots::volumesRoot() + '/') && QFileInfo(path + '/' + kDatabaseName).isDir())
        path += '/' + kDatabaseName;
    if (!path.contains(kDatabaseName))
        return {};
    // Trailing components are dropped back to the last one named exactly "Backups.backupdb":
    // ".../Backups.backupdb/Mac/x" gives ".../Backups.backupdb". When the name only appears inside
    // a longer component, nothing is left, and the path names no database.
    QStringList parts = path.split('/');
    while (!parts.isEmpty() && parts.last() != kDatabaseName)
        parts.removeLast();
    return parts.isEmpty() ? QString() : parts.join('/');
}

}  // namespace

TimeMachineXattrFollowUp::TimeMachineXattrFollowUp(QString userFolder, XattrBackupManager *manager)
    : mUserFolder(std::move(userFolder))
    , mSharedManager(manager ? nullptr : std::make_unique<SharedXattrBackupManager>())
    , mManager(manager ? manager : mSharedManager.get())
{}

TimeMachineXattrFollowUp::~TimeMachineXattrFollowUp() = default;

QString TimeMachineXattrFollowUp::workRoot() const { return mUserFolder + QStringLiteral("/TimeMachine"); }

QList<TimeMachineXattrFollowUp::Database> TimeMachineXattrFollowUp::databasesOf(const QStringList &setPaths,
                                                                                const QString &runFolder)
{
    QList<Database> databases;
    QString digits;
    for (const QString &path : setPaths) {
        const QString database = databaseOf(path);
        if (database.isEmpty())
            continue;
        // The prefix grows only with databases found, not with skipped paths. For database
        // "/V/Backups.backupdb", the first output folder is "<run>/1/V/Backups.backupdb", and a
        // second database gets "<run>/12...".
        digits += QString::number(databases.size() + 1);
        databases.append({database, runFolder + '/' + digits + database});
    }
    return databases;
}

QList<TimeMachineXattrFollowUp::Database> TimeMachineXattrFollowUp::backupXattributes(const QStringList &setPaths,
                                                                                      const User &account,
                                                                                      const QString &executorPath,
                                                                                      const QString &destinationRoot)
{
    if (mUserFolder.isEmpty())
        return {};  // no user folder to work in
    const QString workRoot = this->workRoot();
    const QString runFolder =
        QStringLiteral("%1/%2-%3").arg(workRoot).arg(QDateTime::currentMSecsSinceEpoch()).arg(++mRun);
    const QList<Database> databases = databasesOf(setPaths, runFolder);
    if (databases.isEmpty())
        return {};
    // The folders of earlier runs go once no upload reads them any more.
    if (!mManager->isUploading())
        LinkFreeRemoval::remove(mUserFolder, workRoot);
    // When the work root or the private run folder cannot be made, nothing is stored and no
    // database is returned.
    if (!Directiry_Creation::createDirectoryHierarchyAtPath(workRoot) || !PrivateFolder::ensure(runFolder))
        return {};
    mManager->setAccount(account, executorPath);
    // "dest" and "/dest" give the same upload root.
    const QString root = destinationRoot.startsWith('/') ? destinationRoot : '/' + destinationRoot;
    for (const Database &database : databases) {
        Directiry_Creation::createDirectoryHierarchyAtPath(database.outputFolder);
        mManager->storeXattributesForTimeMachine(database.path, database.outputFolder);
        mManager->backupFile(database.outputFolder, root, database.path);
    }
    return databases;
}
