#pragma once

#include "support/DriveRecord.h"

#include <QDeadlineTimer>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A real drive for tests of what a file system keeps: a fresh image on a loop device,
// mounted as a desktop mounts a stick (ext4 by the kernel, exFAT and FAT32 through Debian's
// FUSE drivers, since this kernel has neither module). Attaching and mounting need root, as
// CI runs; a drive that cannot be mounted says why, and the test fails with that reason.
class DriveImage
{
public:
    enum class FileSystem
    {
        Ext4,
        Exfat,
        Fat32
    };

    // A stick of real size: FAT32 gets 4 KiB clusters from this size up (smaller images get 512
    // bytes), which is what every stick a user buys is formatted with.
    static constexpr int kRealSizeMiB = 300;

    // Makes the mount folder when it is missing. The options go to the driver as given
    // (for exFAT, say "uid=1000,umask=022"; for ext4, mount's own options). FAT32 is always
    // mounted writable ("rw+", which fusefat needs for any write) before the given options.
    DriveImage(FileSystem fileSystem, const QString &mountPoint, const QString &mountOptions = {}, int sizeMiB = 64);

    // The options a desktop mounts a stick with for the user who runs the programs (this
    // process's user): FAT32 and exFAT open to that user's programs (allow_other) and owned by
    // them; ext4 keeps its own owners and takes none.
    static QString userDriveOptions(FileSystem fileSystem);
    // Unmounts, detaches the loop device and removes the image.
    ~DriveImage();

    // Unmounts, detaches and removes what the drive images of test programs that have ended left
    // (a program killed at its time limit runs no destructor). Each test program calls it as it
    // starts.
    static void releaseLeftoversOfEndedPrograms();

    DriveImage(const DriveImage &) = delete;
    DriveImage &operator=(const DriveImage &) = delete;

    bool isMounted() const { return m_mounted; }
    QString reason() const { return m_reason; }
    QString mountPoint() const { return m_mountPoint; }

    static const char *name(FileSystem fileSystem);

private:
    bool mount(FileSystem fileSystem, const QString &mountOptions, int sizeMiB);
    bool format(FileSystem fileSystem, const QString &image);
    static QString driverOf(FileSystem fileSystem);
    // Unmounts the folder (waiting until the deadline while a FUSE driver still holds it, then
    // lazily) and detaches each loop device the image is attached to; true when neither is left.
    static bool release(const QString &mountPoint, const QString &image, const QDeadlineTimer &patience);
    // Runs a command (never through a shell); on failure records why and answers false.
    bool run(const QString &program, const QStringList &arguments, QString *output = nullptr);
    static bool runCommand(const QString &program, const QStringList &arguments, QString *output, QString *reason);
    static bool mountTableHas(const QString &folder);

    std::unique_ptr<DriveRecord> m_record;  // goes after the image folder
    QTemporaryDir m_imageFolder;
    QString m_mountPoint;
    QString m_loopDevice;
    QString m_reason;
    bool m_mounted = false;
};
