#include "index/RenameIntent.h"

#include "index/IndexFileOwner.h"
#include "index/IndexQueryKeys.h"
#include "index/TXDatabaseWrapper.h"
#include "index/TXDatabaseWrapperDelegate.h"
#include "platform/NoReplaceRename.h"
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
        if (!name.startsWith(user) || !form.match(name.mid(user.size())).hasMatch() ||
            !IndexFileOwner::isOwnOrAbsent(path))
            continue;
        const QVariantMap record = PropertyList::readDictionary(path);
        Rename rename{record.value(IndexQueryKeys::kOriginalPath).toString(),
                      record.value(IndexQueryKeys::kRenamedPath).toString(),
                      record.value(kDriveSource).toString(),
                      record.value(kDriveDestination).toString(),
                      {}};
        for (const QVariant &move : record.value(kCompanions).toList())
            rename.companions.append({move.toList().value(0).toString(), move.toList().value(1).toString()});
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
