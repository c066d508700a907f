/*
 * Cuts the multiple-computer state file for as long as the object lives: the constructor keeps its
 * old bytes, then writes the cut dictionary over it. The destructor writes those bytes back, or
 * removes the file when none were kept; a file that could not be opened counts as none.
 */
#include "DamagedComputerFolderFile.h"

#include "common/account/MultipleComputerFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A choice of the demo user's folder, cut off in the middle of its dictionary.
const QByteArray kCutChoice = "<?xml version=\"1.0\"?><plist><dict><key>demo</key><dict><key>Multiple";

void writeBytes(const QString &path, const QByteArray &bytes)
{
    // The parent folder is made first, so the write also works where the file never existed.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

}  // namespace

DamagedComputerFolderFile::DamagedComputerFolderFile()
{
    QFile file(MultipleComputerFile::path());
    if (file.open(QIODevice::ReadOnly))
        mBefore = file.readAll();
    writeBytes(MultipleComputerFile::path(), kCutChoice);
}

DamagedComputerFolderFile::~DamagedComputerFolderFile()
{
    if (mBefore)
        writeBytes(MultipleComputerFile::path(), *mBefore);
    else
        QFile::remove(MultipleComputerFile::path());
}
