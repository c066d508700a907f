/*
 * Builds a real test drive and takes it down again. The constructor calls mount, which checks for
 * root and a temporary folder, writes a locked DriveRecord, makes the image, formats it, attaches
 * it to a free loop device, mounts it with the file system's driver and confirms the folder in the
 * mount table. Any failing step leaves its message in m_reason, which the constructor prefixes
 * with the file system and mount point. The destructor and the sweep of leftovers share release,
 * which unmounts and detaches every loop device tied to the image.
 */
#include "support/DriveImage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <unistd.h>

namespace {

// Limits both the start and the finish of each command, and is the destructor's patience with a
// busy mount.
constexpr int kCommandMs = 60000;
const QString kImageName = QStringLiteral("drive.img");

}  // namespace

DriveImage::DriveImage(FileSystem fileSystem, const QString &mountPoint, const QString &mountOptions, int sizeMiB)
    : m_mountPoint(QDir(mountPoint).absolutePath())
{
    m_mounted = mount(fileSystem, mountOptions, sizeMiB);
    if (!m_mounted)
        m_reason = QStringLiteral("%1 drive image at %2 could not be mounted: %3")
                       .arg(QLatin1String(name(fileSystem)), m_mountPoint, m_reason);
}

DriveImage::~DriveImage()
{
    // m_record is kept only once the record was written, so a drive that failed earlier has
    // nothing to release.
    if (m_record)
        release(m_mountPoint, m_imageFolder.filePath(kImageName), QDeadlineTimer(kCommandMs));
}

void DriveImage::releaseLeftoversOfEndedPrograms()
{
    // A true answer makes forEachLeftover unlink the record; false leaves it for a later sweep.
    DriveRecord::forEachLeftover([](const DriveRecord::Drive &drive) {
        // Nothing of an ended program holds its drive any longer: no wait before a lazy unmount.
        if (!release(drive.mountPoint, drive.imageFolder + QLatin1Char('/') + kImageName, QDeadlineTimer(0)))
            return false;
        // The image lives in this folder, so the folder goes only after the image is released.
        QDir(drive.imageFolder).removeRecursively();
        return true;
    });
}

// With an expired deadline, as in the sweep, the loop makes one umount attempt before the lazy
// unmount.
bool DriveImage::release(const QString &mountPoint, const QString &image, const QDeadlineTimer &patience)
{
    // A FUSE driver may still hold the folder for a moment after the last file closed.
    while (mountTableHas(mountPoint) && !runCommand(QStringLiteral("umount"), {mountPoint}, nullptr, nullptr) &&
           !patience.hasExpired())
        QThread::msleep(50);
    if (mountTableHas(mountPoint))
        runCommand(QStringLiteral("umount"), {QStringLiteral("-l"), mountPoint}, nullptr, nullptr);
    QString loopDevices;
    // Each detach runs before the && with released, so every device gets its attempt even after an
    // earlier failure.
    bool released = !mountTableHas(mountPoint) &&
                    runCommand(QStringLiteral("losetup"),
                               {QStringLiteral("--list"), QStringLiteral("--noheadings"), QStringLiteral("--output"),
                                QStringLiteral("NAME"), QStringLiteral("--associated"), image},
                               &loopDevices, nullptr);
    // One still open (by a FUSE driver on its way out) is detached as it closes.
    for (const QString &device : loopDevices.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        released = runCommand(QStringLiteral("losetup"), {QStringLiteral("-d"), device.trimmed()}, nullptr, nullptr) &&
                   released;
    return released;
}

QString DriveImage::userDriveOptions(FileSystem fileSystem)
{
    // allow_other opens the FUSE mount to other users' programs; uid and gid make this process's
    // user the owner of every file.
    const QString owner = QStringLiteral("allow_other,uid=%1,gid=%2").arg(::getuid()).arg(::getgid());
    switch (fileSystem) {
    // ext4 keeps owners on the disk itself, so no owner options apply.
    case FileSystem::Ext4:
        return {};
    case FileSystem::Exfat:
        return owner + QStringLiteral(",umask=022");
    case FileSystem::Fat32:
        return owner;
    }
    // Reached only by a value outside the three enumerators.
    return {};
}

const char *DriveImage::name(FileSystem fileSystem)
{
    switch (fileSystem) {
    case FileSystem::Ext4:
        return "ext4";
    case FileSystem::Exfat:
        return "exFAT";
    case FileSystem::Fat32:
        return "FAT32";
    }
    return "?";
}

bool DriveImage::mount(FileSystem fileSystem, const QString &mountOptions, int sizeMiB)
{
    // Attaching a loop device and mounting both need root.
    if (::geteuid() != 0) {
        m_reason = QStringLiteral("attaching a loop device needs root");
        return false;
    }
    if (!m_imageFolder.isValid()) {
        m_reason = QStringLiteral("no temporary folder for the image");
        return false;
    }
    // The record comes before the image, so a program killed later still leaves it for
    // releaseLeftoversOfEndedPrograms.
    m_record = std::make_unique<DriveRecord>(DriveRecord::Drive{m_imageFolder.path(), m_mountPoint});
    if (!m_record->isValid()) {
        m_reason = m_record->reason();
        m_record.reset();
        return false;
    }
    const QString image = m_imageFolder.filePath(kImageName);
    QFile file(image);
    // The qint64 cast keeps sizes of 2048 MiB and up from overflowing int; 64 gives 67,108,864
    // bytes.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(sizeMiB) * 1024 * 1024)) {
        m_reason = QStringLiteral("the image %1 could not be made: %2").arg(image, file.errorString());
        return false;
    }
    file.close();
    if (!QDir().mkpath(m_mountPoint)) {
        m_reason = QStringLiteral("the folder could not be made");
        return false;
    }

    if (!format(fileSystem, image))
        return false;
    // -f takes the first free device and --show prints its name with a trailing newline, trimmed
    // next.
    if (!run(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image}, &m_loopDevice))
        return false;
    m_loopDevice = m_loopDevice.trimmed();

    QStringList options;
    if (fileSystem == FileSystem::Fat32)
        options << QStringLiteral("rw+");
    if (!mountOptions.isEmpty())
        options << mountOptions;
    QStringList arguments;
    if (!options.isEmpty())
        arguments << QStringLiteral("-o") << options.join(QLatin1Char(','));
    arguments << m_loopDevice << m_mountPoint;
    const QString driver = driverOf(fileSystem);
    if (!run(driver, arguments))
        return false;
    // A zero exit status alone is not taken as proof that the folder is mounted.
    if (!mountTableHas(m_mountPoint)) {
        m_reason = QStringLiteral("%1 answered success, but the folder is not in the mount table").arg(driver);
        return false;
    }
    return true;
}

bool DriveImage::format(FileSystem fileSystem, const QString &image)
{
    switch (fileSystem) {
    case FileSystem::Ext4:
        // -F lets mkfs.ext4 format a regular file rather than a block device.
        return run(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"), image});
    case FileSystem::Exfat:
        return run(QStringLiteral("mkfs.exfat"), {image});
    case FileSystem::Fat32:
        return run(QStringLiteral("mkfs.vfat"), {QStringLiteral("-F"), QStringLiteral("32"), image});
    }
    return false;
}

QString DriveImage::driverOf(FileSystem fileSystem)
{
    switch (fileSystem) {
    case FileSystem::Ext4:
        return QStringLiteral("mount");
    case FileSystem::Exfat:
        return QStringLiteral("mount.exfat-fuse");
    case FileSystem::Fat32:
        return QStringLiteral("fusefat");
    }
    return {};
}

bool DriveImage::run(const QString &program, const QStringList &arguments, QString *output)
{
    return runCommand(program, arguments, output, &m_reason);
}

bool DriveImage::runCommand(const QString &program, const QStringList &arguments, QString *output, QString *reason)
{
    QProcess process;
    process.start(program, arguments);
    // A null reason makes failures silent, as release uses it.
    if (!process.waitForStarted(kCommandMs)) {
        if (reason)
            *reason = QStringLiteral("%1 could not be started (%2; scripts/setup installs it)")
                          .arg(program, process.errorString());
        return false;
    }
    // A timeout, a crash or a nonzero exit code all count as failure, with the command's stderr as
    // the reason.
    if (!process.waitForFinished(kCommandMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        if (reason)
            *reason = QStringLiteral("%1 %2 failed: %3")
                          .arg(program, arguments.join(QLatin1Char(' ')),
                               QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return true;
}

bool DriveImage::mountTableHas(const QString &folder)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    // The fifth field is the mount point, with spaces and the like escaped as octal.
    QString escaped = folder;
    // Backslashes go first, so the backslashes added by later replacements are not escaped again;
    // "/mnt/my drive" becomes "/mnt/my\040drive".
    escaped.replace(QLatin1String("\\"), QLatin1String("\\134"))
        .replace(QLatin1String(" "), QLatin1String("\\040"))
        .replace(QLatin1String("\t"), QLatin1String("\\011"))
        .replace(QLatin1String("\n"), QLatin1String("\\012"));
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The size check skips the empty piece after the final newline.
        if (fields.size() > 4 && QString::fromUtf8(fields.at(4)) == escaped)
            return true;
    }
    return false;
}
