#pragma once

#include "support/DriveImage.h"

#include <QTemporaryDir>

#include <map>
#include <memory>
#include <span>

// One drive image of each kind given, mounted in a temporary folder for a whole test suite, as a
// desktop mounts a stick for its user (exFAT with "uid=0,umask=022", as the tests run as root).
class DriveImageSet
{
public:
    using FileSystem = DriveImage::FileSystem;

    explicit DriveImageSet(std::span<const FileSystem> fileSystems)
    {
        for (const FileSystem fileSystem : fileSystems)
            mDrives[fileSystem] =
                std::make_unique<DriveImage>(fileSystem, mFolder.filePath(DriveImage::name(fileSystem)),
                                             fileSystem == FileSystem::Exfat ? "uid=0,umask=022" : "");
    }

    const DriveImage &operator[](FileSystem fileSystem) const { return *mDrives.at(fileSystem); }

private:
    QTemporaryDir mFolder;  // outlives the drives mounted in it
    std::map<FileSystem, std::unique_ptr<DriveImage>> mDrives;
};
