/*
 * Writes and reads small UTF-8 text files. write refuses empty or relative paths, makes the
 * private folder chain, and writes through QSaveFile so the file appears only on commit. read
 * returns the whole file decoded, or nothing along with the open error.
 */
#include "common/files/TextFile.h"

#include "common/files/DirectiryCreation.h"
#include "platform/ErrorSlot.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace TextFile {

bool write(const QString &path, const QString &text, QFileDevice::Permissions mode)
{
    const QFileInfo info(path);
    // The path check comes first, so no folder is made for a refused path.
    if (path.isEmpty() || info.isRelative() ||
        !Directiry_Creation::createPrivateDirectoryHierarchyAtPath(info.absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(mode))
        return false;
    const QByteArray bytes = text.toUtf8();
    // A short write skips commit, so QSaveFile discards its temporary file and any old file stays
    // as it was.
    return file.write(bytes) == bytes.size() && file.commit();
}

std::optional<QString> read(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ErrorSlot::fill(error, file.errorString());
        return std::nullopt;
    }
    // The file's bytes are decoded as UTF-8 as they stand, with no other check.
    return QString::fromUtf8(file.readAll());
}

}  // namespace TextFile
