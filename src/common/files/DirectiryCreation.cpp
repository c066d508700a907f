#include "common/files/DirectiryCreation.h"

#include "common/files/TXSupportFileManager.h"
#include "common/texts/QLLocalizedString.h"
#include "platform/PathRoots.h"
#include "platform/PathStandardizer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace Directiry_Creation {
namespace {

constexpr mode_t kPrivateFolderMode = 0700;

void narrowToPrivate(const QString &folder)
{
    const QByteArray native = QFile::encodeName(folder);
    struct stat info
    {};
    if (::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
        (info.st_mode & 077) != 0)
        ::chmod(native.constData(), kPrivateFolderMode);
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
        narrowToPrivate(folder);
        for (const QString &name :
             QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks | QDir::System))
            narrowToPrivate(folder + u'/' + name);
    }
    return made;
}

}  // namespace Directiry_Creation
