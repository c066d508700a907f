/*
 * Keeps where restores go and whether the user is asked each time. The saved destination is a text
 * file in the user's folder. loadDestination reads that path, trims and cleans it, and keeps it
 * only if it is absolute, is not ".", is not on a volume whose drive is missing, and exists or can
 * be created. Otherwise it creates and returns the default folder under home. saveDestination and
 * writePromptPreference hand straight on to TextFile and PreferenceFile.
 */
#include "client/browser/restore/RestoreDestinationStore.h"

#include "common/files/DirectiryCreation.h"
#include "common/files/TXSupportFileManager.h"
#include "common/files/TextFile.h"
#include "common/preferences/PreferenceFile.h"
#include "common/texts/Brand.h"
#include "platform/PathRoots.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A folder below the volumes root whose drive is not attached.
bool isOnMissingVolume(const QString &folder)
{
    // Cleaning and then adding one "/" lets startsWith match only paths below the root, not the
    // root itself or a sibling such as "<root>X/a".
    const QString volumes = QDir::cleanPath(PathRoots::volumesRoot()) + QLatin1Char('/');
    if (!folder.startsWith(volumes))
        return false;
    // The first component after the root names the volume: for "<root>/Disk/a/b" it is "Disk", and
    // the volume counts as missing when "<root>/Disk" is not an existing folder.
    const QString volume = folder.mid(volumes.size()).section(QLatin1Char('/'), 0, 0);
    return !QFileInfo(volumes + volume).isDir();
}

bool ensureFolder(const QString &folder)
{
    // An existing folder passes without creating anything; otherwise the whole chain of parents is
    // made, and that result decides.
    return QFileInfo(folder).isDir() || Directiry_Creation::createDirectoryHierarchyAtPath(folder);
}

}  // namespace

namespace RestoreDestinationStore {

QString restorePathFile()
{
    return TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::UserFolder) +
           QStringLiteral("/RestorePath");
}

QString defaultDestination()
{
    return PathRoots::homeFolder() + QLatin1Char('/') +
           Brand::pick(QStringLiteral("Tarnix Rizered Downloads"), QStringLiteral("Quellon Rizered Downloads"));
}

QString loadDestination(const QString &restorePathFile)
{
    // An unreadable file yields an empty path, which the first test rejects; a saved "." survives
    // cleanPath and is rejected separately.
    const QString saved = QDir::cleanPath(TextFile::read(restorePathFile).value_or(QString()).trimmed());
    if (!saved.isEmpty() && saved != QLatin1String(".") && QDir::isAbsolutePath(saved) && !isOnMissingVolume(saved) &&
        ensureFolder(saved))
        return saved;
    const QString fallback = defaultDestination();
    // The result of creating the default is not checked: the default is returned even if it could
    // not be made.
    ensureFolder(fallback);
    return fallback;
}

bool saveDestination(const QString &folder, const QString &restorePathFile)
{
    return TextFile::write(restorePathFile, folder);
}

bool writePromptPreference(const QString &preferenceFile, const QString &userName, bool prompt, QString *error)
{
    return PreferenceFile::updateUser(
        userName, [prompt](UserPreferences &user) { user.setPromptRestoreDestinationPanel(prompt); },
        PreferenceFile::MissingUser::Make, error, preferenceFile);
}

}  // namespace RestoreDestinationStore
