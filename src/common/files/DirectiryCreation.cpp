#include "common/files/DirectiryCreation.h"

#include "common/files/TXSupportFileManager.h"
#include "common/texts/QLLocalizedString.h"
#include "platform/OwnFile.h"
#include "platform/PathRoots.h"
#include "platform/PathStandardizer.h"
#include "platform/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Directiry_Creation {
namespace {

constexpr mode_t kPrivateFolderMode = 0700;

// The folder opened without following a link, in the folder held open at `at` (or by its path with
// AT_FDCWD); none when a link or anything but a folder stands at the name.
UniqueFd openFolder(int at, const QString &name)
{
    return UniqueFd(::openat(at, QFile::encodeName(name).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// This user's own folder open at fd is narrowed to 0700, judged and changed on the descriptor.
void narrowToPrivate(int fd)
{
    struct stat info
    {};
    if (OwnFile::isOwnFolder(fd, &info) && (info.st_mode & 077) != 0)
        OwnFile::setMode(fd, kPrivateFolderMode);
}

}  // namespace

bool createDirectoryHierarchyAtPath(const QString &path) { return !path.isEmpty() && QDir().mkpath(path); }

bool createPrivateDirectoryHierarchyAtPath(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(folder).isDir())
        return true;
    // Machine-wide folders are shared by the users' own folders below them.
    const QString home = QDir::cleanPath(PathRoots::homeFolder());
    if (!folder.startsWith(home + u'/'))
        return QDir().mkpath(folder);
    const QString parent = QFileInfo(folder).path();
    if (parent != home && !createPrivateDirectoryHierarchyAtPath(parent))
        return false;
    return ::mkdir(QFile::encodeName(folder).constData(), kPrivateFolderMode) == 0 ||
           (errno == EEXIST && QFileInfo(folder).isDir());
}

bool keepApplicationFoldersPrivate()
{
    const QString folders[] = {
        TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::ApplicationUserFolderPath),
        PathStandardizer::standardizePath(QLLocalizedString(QStringLiteral("ApplicationConfigFolderPath")))};
    bool made = true;
    for (const QString &folder : folders) {
        if (!createPrivateDirectoryHierarchyAtPath(folder)) {
            made = false;
            continue;
        }
        const UniqueFd fd = openFolder(AT_FDCWD, folder);
        if (!fd.isValid())
            continue;
        narrowToPrivate(fd.get());
        for (const QString &name :
             QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks | QDir::System))
            narrowToPrivate(openFolder(fd.get(), name).get());
    }
    return made;
}

}  // namespace Directiry_Creation
