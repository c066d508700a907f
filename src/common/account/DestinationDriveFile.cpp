/*
 * Stores and reads the user's chosen backup volume as plain text, with every entry point going
 * through path so that no user means no file is touched.
 */
#include "common/account/DestinationDriveFile.h"

#include "common/files/TextFile.h"
#include "common/login/UserFiles.h"
#include "common/texts/FileKeys.h"
#include "platform/ErrorSlot.h"

#include <QFileInfo>

namespace DestinationDriveFile {

QString path(const QString &userName)
{
    // An empty path is the signal that isStored, read and write test before they touch the disk.
    return userName.isEmpty() ? QString() : UserFiles::path(FileKeys::kDestinationDrivePath, userName);
}

bool isStored(const QString &userName)
{
    const QString file = path(userName);
    return !file.isEmpty() && QFileInfo::exists(file);
}

QString read(const QString &userName)
{
    const QString file = path(userName);
    // A file that cannot be read gives an empty string, and trimming removes a trailing line end
    // left by a hand edit.
    return file.isEmpty() ? QString() : TextFile::read(file).value_or(QString()).trimmed();
}

bool write(const QString &userName, const QString &volumePath, QString *error)
{
    const QString file = path(userName);
    // Without a user the write is refused with a reason rather than falling back to a shared file.
    if (file.isEmpty())
        return ErrorSlot::refuse(error, QStringLiteral("the destination drive is not stored: no user"));
    if (!TextFile::write(file, volumePath))
        return ErrorSlot::refuse(error, QStringLiteral("the destination drive could not be stored in %1").arg(file));
    return true;
}

}  // namespace DestinationDriveFile
