#include "support/DriveRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Loop devices and mounts last until the machine stops, as /run does.
const QString kFolder = QStringLiteral("/run/tx-test-drives");
const QString kImageFolderKey = QStringLiteral("imageFolder");
const QString kMountPointKey = QStringLiteral("mountPoint");

bool writeAll(int descriptor, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(descriptor, bytes.constData() + written, size_t(bytes.size() - written));
        if (step < 0)
            return false;
        written += step;
    }
    return true;
}

std::optional<DriveRecord::Drive> readDrive(int descriptor)
{
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return std::nullopt;
    const QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
    const DriveRecord::Drive drive{record.value(kImageFolderKey).toString(), record.value(kMountPointKey).toString()};
    // The image folder is removed once released: only a temporary folder made in this program's own
    // temporary folder is taken. A test that gives a program a folder of its own keeps its drives
    // from the sweeps of every other program.
    if (QFileInfo(drive.imageFolder).path() != QDir::tempPath() || drive.imageFolder.contains(QLatin1String("/..")) ||
        drive.mountPoint.isEmpty())
        return std::nullopt;
    return drive;
}

}  // namespace

DriveRecord::DriveRecord(const Drive &drive)
{
    if (!QDir().mkpath(kFolder) || ::chmod(QFile::encodeName(kFolder).constData(), 0700) != 0) {
        m_reason = QStringLiteral("the folder %1 for the records of drives could not be made").arg(kFolder);
        return;
    }
    // Written and locked under a name no sweep reads, then put in place: a record in place is
    // whole and locked from its first moment.
    QByteArray pending = QFile::encodeName(kFolder + QStringLiteral("/drive-XXXXXX.pending"));
    const int descriptor = ::mkostemps(pending.data(), int(qstrlen(".pending")), O_CLOEXEC);
    if (descriptor < 0) {
        m_reason = QStringLiteral("no record of the drive could be made in %1").arg(kFolder);
        return;
    }
    const QByteArray content =
        QJsonDocument(QJsonObject{{kImageFolderKey, drive.imageFolder}, {kMountPointKey, drive.mountPoint}}).toJson();
    QString path = QFile::decodeName(pending);
    path.chop(qstrlen(".pending"));
    path += QStringLiteral(".json");
    if (::flock(descriptor, LOCK_EX) != 0 || !writeAll(descriptor, content) ||
        ::rename(pending.constData(), QFile::encodeName(path).constData()) != 0) {
        m_reason = QStringLiteral("the record %1 of the drive could not be written").arg(path);
        ::unlink(pending.constData());
        ::close(descriptor);
        return;
    }
    m_path = path;
    m_descriptor = descriptor;
}

DriveRecord::~DriveRecord()
{
    if (m_descriptor < 0)
        return;
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_descriptor);
}

void DriveRecord::forEachLeftover(const std::function<bool(const Drive &)> &release)
{
    const QStringList records = QDir(kFolder).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &name : records) {
        const QByteArray path = QFile::encodeName(kFolder + QLatin1Char('/') + name);
        const int descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (descriptor < 0)
            continue;
        struct stat status = {};
        // Held: its program runs, or another one releases it now. Unlinked: released already.
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0 && ::fstat(descriptor, &status) == 0 && status.st_nlink > 0) {
            const std::optional<Drive> drive = readDrive(descriptor);
            if (!drive)
                qWarning().noquote() << "The drive record" << QFile::decodeName(path)
                                     << "names no image and mount point; it is left as it is";
            else if (release(*drive))
                ::unlink(path.constData());
        }
        ::close(descriptor);
    }
}
