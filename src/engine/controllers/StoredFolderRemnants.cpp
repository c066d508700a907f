#include "engine/controllers/StoredFolderRemnants.h"

#include "platform/StoredItemNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace StoredFolderRemnants {

int remove(const QString &storedFolder)
{
    // QDir("") is the working folder: a path that came out empty or relative names nothing stored.
    const QFileInfo folder(storedFolder);
    if (storedFolder.isEmpty() || folder.isRelative() || folder.isSymLink() || !folder.isDir())
        return 0;
    const QDir dir(storedFolder);
    int staying = 0;
    QStringList bookkeeping;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            staying += remove(entry.filePath());
        else if (StoredItemNames::isBookkeeping(entry.fileName()))
            bookkeeping << entry.filePath();
        else
            ++staying;
    }
    // The markers serve the items beside them: they go only with the last item.
    if (staying > 0)
        return staying;
    for (const QString &file : std::as_const(bookkeeping))
        if (!QFile::remove(file))
            return 1;
    return dir.rmdir(storedFolder) ? 0 : 1;
}

}  // namespace StoredFolderRemnants
