#pragma once

#include <QByteArray>

#include <optional>

// The multiple-computer state file cut mid-way while it lives, for the pictures of what a user
// is shown over a damaged file, and put back as it was when it goes. The shared-file table
// declares it as the one writer of damaged bytes into that file.
class DamagedComputerFolderFile
{
public:
    DamagedComputerFolderFile();
    ~DamagedComputerFolderFile();
    DamagedComputerFolderFile(const DamagedComputerFolderFile &) = delete;
    DamagedComputerFolderFile &operator=(const DamagedComputerFolderFile &) = delete;

private:
    std::optional<QByteArray> mBefore;  // none: there was no file
};
