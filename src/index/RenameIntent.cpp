#include "index/RenameIntent.h"

#include "index/IndexFiles.h"
#include "index/IndexQueryKeys.h"
#include "index/TXDatabaseWrapper.h"
#include "index/TXDatabaseWrapperDelegate.h"
#include "platform/LinkFreeRemoval.h"
#include "platform/NoReplaceRename.h"
#include "platform/PathRoots.h"
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

namespace {

const QString kExtension = QStringLiteral(".qlrename");
const QString kDriveSource = QStringLiteral("DriveSource");
const QString kDriveDestination = QStringLiteral("DriveDestination");
const QString kCompanions = QStringLiteral("Companions");

// A stored link is a link: it is there whatever it points to.
bool isThere(const QString &path)
{
    const QFileInfo item(path);
    return item.exists() || item.isSymLink();
}

// The drive that holds the index folder: its folder just below the volumes root; "" when it lies on none.
QString driveOf(const QString &indexFolder)
{
    const QString volumes = QDir::cleanPath(PathRoots::volumesRoot());
    const QString below = LinkFreeRemoval::relativeBelow(volumes, QDir::cleanPath(indexFolder));
    return below.isEmpty() ? QString() : volumes + QLatin1Char('/') + below.section(QLatin1Char('/'), 0, 0);
}

// Why a recorded path may not be acted on: it lies off the drive, or a link on its way could lead
// elsewhere (the item itself may be a link: a stored link is one); "" when it may.
QString strayPathProblem(const QString &drive, const QString &path)
{
    const QStringList parts = LinkFreeRemoval::relativeBelow(drive, path).split(QLatin1Char('/'));
    if (drive.isEmpty() || parts == QStringList{QString()} || parts.contains(QStringLiteral(".")) ||
        parts.contains(QStringLiteral("..")))
        return QStringLiteral("%1 does not lie on the drive %2").arg(path, drive);
    if (parts.size() == 1)
        return {};
    if (const QString link = LinkFreeRemoval::linkOnTheWay(drive, QFileInfo(path).path()); !link.isEmpty())
        return QStringLiteral("%1: %2").arg(path, link);
    return {};
}

// The first path of the rename that may not be acted on, with its reason; "" when none.
QString strayPathOf(const RenameIntent::Rename &rename, const QString &drive)
{
    QStringList paths{rename.driveSource, rename.driveDestination};
    for (const RenameIntent::Move &move : rename.companions)
        paths << move.from << move.to;
    for (const QString &path : paths) {
        if (const QString problem = strayPathProblem(drive, path); !problem.isEmpty())
            return problem;
    }
    return {};
}

// The status of one rename in the main index.
class RenameResult : public TXDatabaseWrapperDelegate
{
public:
    void queryFinishedWithOutput(const QVariant &output) override
    {
        succeeded = output.toMap().value(IndexQueryKeys::kStatus).toString() == IndexQueryKeys::kSuccess;
    }
    void queryFailedWithError(const QString &) override { succeeded = false; }

    bool succeeded = false;
};

bool updateIndex(const QString &indexFolder, const QString &user, const IndexTimings &timings,
                 const RenameIntent::Rename &rename)
{
    RenameResult result;
    TXDatabaseWrapper index(timings);
    index.setDelegate(&result);
    if (!index.initializeDatabaseAtPath(indexFolder, user, TXDatabaseWrapper::kListingMode))
        return false;
    const QVariantMap paths{{IndexQueryKeys::kOriginalPath, rename.originalPath},
                            {IndexQueryKeys::kRenamedPath, rename.renamedPath}};
    if (QFileInfo(rename.driveDestination).isDir())
        index.renameFolder(paths);
    else
        index.renameFile(paths);
    return result.succeeded;
}

}  // namespace

namespace RenameIntent {

QString write(const QString &indexFolder, const QString &user, const Rename &rename)
{
    // Without its folder there is no index to follow the drive.
    if (indexFolder.isEmpty() || user.isEmpty() || !QFileInfo(indexFolder).isDir())
        return {};
    // Named so that name order is the order they were written in.
    const QString path = QDir(indexFolder)
                             .filePath(QStringLiteral("%1.%2-%3%4")
                                           .arg(user)
                                           .arg(QDateTime::currentMSecsSinceEpoch(), 16, 10, QLatin1Char('0'))
                                           .arg(QUuid::createUuid().toString(QUuid::Id128), kExtension));
    QVariantList companions;
    for (const Move &move : rename.companions)
        companions.append(QVariant(QStringList{move.from, move.to}));  // one entry per move
    const QVariantMap record{{IndexQueryKeys::kOriginalPath, rename.originalPath},
                             {IndexQueryKeys::kRenamedPath, rename.renamedPath},
                             {kDriveSource, rename.driveSource},
                             {kDriveDestination, rename.driveDestination},
                             {kCompanions, companions}};
    return PropertyList::write(path, record, PropertyList::kOwnerReadWrite) ? path : QString();
}

void remove(const QString &recordPath)
{
    if (!recordPath.isEmpty())
        QFile::remove(recordPath);
}

bool driveMoved(const Rename &rename) { return !isThere(rename.driveSource) && isThere(rename.driveDestination); }

void moveCompanions(const Rename &rename)
{
    for (const Move &move : rename.companions) {
        if (isThere(move.from))
            NoReplaceRename::renameNoReplace(move.from, move.to);
    }
}

void completePending(const QString &indexFolder, const QString &user, const IndexTimings &timings)
{
    if (indexFolder.isEmpty() || user.isEmpty())
        return;
    static const QRegularExpression form(QStringLiteral(R"(^\.\d{16}-[0-9a-f]{32}\.qlrename$)"));
    const QDir folder(indexFolder);
    for (const QString &name : folder.entryList({QStringLiteral("*") + kExtension}, QDir::Files, QDir::Name)) {
        const QString path = folder.filePath(name);
        // The folder may be shared: only this user's own records count.
        if (!name.startsWith(user) || !form.match(name.mid(user.size())).hasMatch() || !IndexFiles::isOwnOrAbsent(path))
            continue;
        const QVariantMap record = PropertyList::readDictionary(path);
        Rename rename{record.value(IndexQueryKeys::kOriginalPath).toString(),
                      record.value(IndexQueryKeys::kRenamedPath).toString(),
                      record.value(kDriveSource).toString(),
                      record.value(kDriveDestination).toString(),
                      {}};
        for (const QVariant &move : record.value(kCompanions).toList())
            rename.companions.append({move.toList().value(0).toString(), move.toList().value(1).toString()});
        // A record names only stored items and their companions on the index's own drive: one that
        // names anything else (another user's files, through a link, say) is not acted on and stays.
        if (const QString stray = strayPathOf(rename, driveOf(indexFolder));
            !rename.originalPath.isEmpty() && !stray.isEmpty()) {
            qWarning().noquote() << "a rename record names a path that is not a stored item's; left as it is:" << path
                                 << "(" << stray << ")";
            continue;
        }
        const bool moved = !rename.originalPath.isEmpty() && driveMoved(rename);
        if (moved)
            moveCompanions(rename);
        if (moved && !updateIndex(indexFolder, user, timings, rename)) {
            qWarning().noquote() << "a rename the drive made is not yet in the index; kept for the next start:" << path;
            continue;
        }
        remove(path);
    }
}

}  // namespace RenameIntent
