/*
 * Turns one line of a transfer listing into what the index stores. fileRecord gives a file's row
 * values only when every field is present, and folderKey gives the folder the row is filed under,
 * put beneath the computer folder in backup mode.
 */
#include "index/rebuild/ReindexListing.h"

#include "common/transfer/FileTransferData.h"
#include "index/IndexNames.h"
#include "index/manager/IndexPathRule.h"

namespace {

QString absolute(const QString &path) { return path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path; }

}  // namespace

std::optional<IndexRows::FileValues> ReindexListing::fileRecord(const FileTransferData &line)
{
    // One empty field, such as a missing enc_name, drops the whole line.
    for (const QStringView value :
         {line.file_ver(), line.size(), line.fname(), line.mod_time(), line.folder_id(), line.mpc(), line.enc_name()}) {
        if (value.isEmpty())
            return std::nullopt;
    }
    // Only the last component of fname is kept as the name; the folder comes from folderKey.
    return IndexRows::FileValues{IndexNames::lastComponent(line.fname().toString()),
                                 line.mod_time().toString(),
                                 line.size().toString(),
                                 line.file_ver().toString(),
                                 line.folder_id().toString(),
                                 line.mpc().toString(),
                                 line.enc_name().toString()};
}

QString ReindexListing::folderKey(const FileTransferData &line, bool backupMode, const QString &ownComputerFolder)
{
    const QString parent = IndexNames::parentPath(absolute(line.fname().toString()));
    // A client without a computer folder keys its backups without one.
    if (!backupMode || !IndexPathRule::isComputerFolder(ownComputerFolder))
        return parent;
    // The engine names the computer folder with or without its leading "/".
    QString computerFolder = line.mpc().toString();
    // Every leading "/" is removed, so "//PC" and "PC" both become "PC".
    while (computerFolder.startsWith(QLatin1Char('/')))
        computerFolder.remove(0, 1);
    if (computerFolder.isEmpty())
        return parent;
    // With "PC", a parent of "/" gives "/PC", and "/Docs" gives "/PC/Docs".
    return QLatin1Char('/') + computerFolder + (parent == QLatin1String("/") ? QString() : parent);
}
