/*
 * Finds and handles the files that hold a user's backup or sync selection. Per-user paths come
 * from a localized path template filled with the user name, which must be a single folder name.
 * List files are read once through OwnFile; while the file is still open they are checked for
 * being this user's own and not writable by others, then parsed from the bytes already read.
 * readSelection joins the set file and the Time Machine list. Writes go through LockedPlistFile,
 * or through KeyedArchive for the history.
 */
#include "common/backupset/BackupSetFiles.h"

#include "common/files/DirectiryCreation.h"
#include "common/files/LockedPlistFile.h"
#include "common/files/TXSupportFileManager.h"
#include "common/texts/QLLocalizedString.h"
#include "platform/ErrorSlot.h"
#include "platform/KeyedArchive.h"
#include "platform/OwnFile.h"
#include "platform/PathStandardizer.h"
#include "platform/PathTemplate.h"
#include "platform/PropertyList.h"
#include "platform/UniqueFd.h"

#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// The history archive keeps its list of paths under this key.
const QString kArchiveRootKey = QStringLiteral("root");

// Entries that are not strings are dropped without notice; for example ["/a", 3, "/b"] gives
// ["/a", "/b"].
QStringList stringsOf(const QVariantList &items)
{
    QStringList strings;
    for (const QVariant &item : items) {
        if (item.typeId() == QMetaType::QString)
            strings.append(item.toString());
    }
    return strings;
}

// Fails, with a trace, when the path is relative, when its folder cannot be created, or when the
// write fails. In the first two cases the traced error is empty.
bool writeInFolder(const QString &path, const std::function<bool(QString *)> &write)
{
    QString error;
    if (!QFileInfo(path).isAbsolute() ||
        !Directiry_Creation::createPrivateDirectoryHierarchyAtPath(QFileInfo(path).path()) || !write(&error)) {
        qWarning().noquote() << "could not write" << path << error;
        return false;
    }
    return true;
}

// The most a list file holds: far more paths than anyone selects.
constexpr qint64 kMostListBytes = 64 * 1024 * 1024;

// Why a list file that is not this user's own file is not read. A link is told as one, as the other
// shared files tell it: it may point anywhere, and nowhere. The caller says what follows: a backup set
// so refused is refused, a Time Machine list left out.
QString refusedListReason(const QString &path, const OwnFile::Content &file)
{
    return file.link ? LockedPlistFile::linkInPlaceText(path) : file.reason;
}

// Why a list file, read as this user's own, may still hold another user's paths; none when it cannot.
std::optional<QString> openListReason(const QString &path, const OwnFile::Content &file)
{
    // The folder is opened with O_PATH only so that it can be fstat'ed and checked for who may
    // change it.
    const UniqueFd folderFd(
        ::open(QFile::encodeName(QFileInfo(path).path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat folder
    {};
    // A folder that cannot be opened or examined is counted as open to others, so the list is
    // refused.
    const bool folderOpen = !folderFd.isValid() || ::fstat(folderFd.get(), &folder) != 0 ||
                            OwnFile::othersMayChange(folderFd.get(), folder);
    // A file that others may write is refused, even when this user owns it.
    if ((file.mode & S_IWOTH) || folderOpen)
        return QStringLiteral("%1 can be changed by other users").arg(path);
    return std::nullopt;
}

// A damaged file is named to the user with how to get going again: nothing here writes over it.
void refuseDamaged(const QString &damage, QString *refusal)
{
    // The same reason is both traced and handed back to the caller.
    const QString reason =
        damage + QStringLiteral(". It is kept as it is and nothing is written over it: move it away to make a new "
                                "selection.");
    qWarning().noquote() << reason;
    ErrorSlot::fill(refusal, reason);
}

}  // namespace

BackupSetFiles::BackupSetFiles(const QString &userName, bool backupMode)
    : mUserName(userName)
    , mBackupMode(backupMode)
{}

QString BackupSetFiles::userPath(const QString &key) const
{
    // A name that is no single folder name would name another user's files, or none.
    if (mUserName.isEmpty() || mUserName.contains(u'/') || mUserName == QLatin1String(".") ||
        mUserName == QLatin1String("..")) {
        qWarning().noquote() << "no usable user name for the per-user file" << key;
        return {};
    }
    // The key is looked up as a localized path template, filled with the user name, then
    // standardized.
    return PathStandardizer::standardizePath(PathTemplate::fillTemplate(QLLocalizedString(key), {mUserName}));
}

QString BackupSetFiles::setFilePath(const QString &userName, bool backupMode)
{
    return BackupSetFiles(userName, backupMode).pathForDataFile();
}

QString BackupSetFiles::timeMachineListPath(const QString &userName, bool backupMode)
{
    return BackupSetFiles(userName, backupMode).timeMachineListPath();
}

QString BackupSetFiles::pathForDataFile() const
{
    return userPath(mBackupMode ? QStringLiteral("BackupsetPath") : QStringLiteral("SyncsetPath"));
}

QString BackupSetFiles::pathForHistoryFile() const
{
    const QString name =
        mBackupMode ? QStringLiteral("BackupSetHistory.plist") : QStringLiteral("SyncSetHistory.plist");
    // The history sits in a subfolder named after the user, beside the set file; for a set file at
    // /d/set.plist and user bob it is /d/bob/BackupSetHistory.plist.
    return QFileInfo(pathForDataFile()).path() + '/' + mUserName + '/' + name;
}

QString BackupSetFiles::sizeFilePath() const
{
    // In backup mode the size files are application files found through the support-file manager;
    // in sync mode they are per-user paths.
    return mBackupMode
               ? TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::BackupsetSizePath)
               : userPath(QStringLiteral("SyncsetSizePath"));
}

QString BackupSetFiles::sizeFlagFilePath() const
{
    return mBackupMode
               ? TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::BackupsetSizeFlagPath)
               : userPath(QStringLiteral("SyncsetSizeFlagPath"));
}

QString BackupSetFiles::timeMachineListPath() const
{
    return userPath(mBackupMode ? QStringLiteral("TimeMachineBackupReferencePath")
                                : QStringLiteral("TimeMachineSyncReferencePath"));
}

namespace {

enum class ListFault
{
    None,
    Foreign,
    Damaged
};

// The paths of a list file, or why it is not read: another user's, or damaged. The file is opened
// once, judged on its descriptor and read from it, so what was judged is what is read.
ListFault readListFile(const QString &path, QStringList &paths, QString *refusal)
{
    // Cleared first, so every fault leaves the caller with no paths.
    paths.clear();
    // The file is read only up to kMostListBytes.
    const OwnFile::Content file = OwnFile::read(path, kMostListBytes);
    switch (file.state) {
    // A missing file is no fault: it reads as an empty list.
    case OwnFile::Content::State::Absent:
        return ListFault::None;
    case OwnFile::Content::State::Unreadable:
        refuseDamaged(file.reason, refusal);
        return ListFault::Damaged;
    // A refused file and a read one go on to the ownership check; only a refused one takes its
    // reason from OwnFile.
    case OwnFile::Content::State::Refused:
    case OwnFile::Content::State::Read:
        break;
    }
    const std::optional<QString> foreign =
        file.state == OwnFile::Content::State::Refused ? refusedListReason(path, file) : openListReason(path, file);
    if (foreign) {
        qWarning().noquote() << *foreign;
        ErrorSlot::fill(refusal, *foreign);
        return ListFault::Foreign;
    }
    QString error;
    // Parsed from the bytes already read, not by opening the path again.
    const std::optional<QVariantList> list = LockedPlistFile::listIn(file.bytes, path, &error);
    if (!list) {
        refuseDamaged(QStringLiteral("%1 is not a list of paths (%2)").arg(path, error), refusal);
        return ListFault::Damaged;
    }
    paths = stringsOf(*list);
    return ListFault::None;
}

}  // namespace

std::optional<QStringList> BackupSetFiles::readList(const QString &path, QString *refusal)
{
    QStringList paths;
    // Both a foreign file and a damaged file give none.
    if (readListFile(path, paths, refusal) != ListFault::None)
        return std::nullopt;
    return paths;
}

std::optional<BackupSetFiles::Selection> BackupSetFiles::readSelection(const QString &setFile,
                                                                       const QString &timeMachineList, QString *refusal)
{
    QString reason;
    QStringList set;
    // Any fault in the set file refuses the whole selection.
    if (readListFile(setFile, set, &reason) != ListFault::None) {
        ErrorSlot::fill(refusal, QStringLiteral("The backup set cannot be read: %1").arg(reason));
        return std::nullopt;
    }
    Selection selection;
    QStringList timeMachine;
    switch (readListFile(timeMachineList, timeMachine, &reason)) {
    case ListFault::Damaged:
        ErrorSlot::fill(refusal, QStringLiteral("The Time Machine list cannot be read: %1").arg(reason));
        return std::nullopt;
    case ListFault::Foreign:
        // The left-out list adds nothing, since readListFile cleared its paths.
        selection.leftOut = reason + QStringLiteral(" and is left out");
        break;
    case ListFault::None:
        break;
    }
    // Set paths come first, and removeDuplicates keeps the first copy of each. For example, a set
    // of ["/a", ""] and a list of ["/a", "/b"] give ["/a", "/b"].
    selection.paths = set + timeMachine;
    selection.paths.removeAll(QString());
    selection.paths.removeDuplicates();
    return selection;
}

std::optional<BackupSetFiles::Selection> BackupSetFiles::readSelectionOf(const QString &userName, bool backupMode,
                                                                         QString *refusal)
{
    return readSelection(setFilePath(userName, backupMode), timeMachineListPath(userName, backupMode), refusal);
}

bool BackupSetFiles::writeList(const QString &path, const QStringList &paths, QString *error)
{
    return updateList(
        path,
        [&paths](QStringList &entries) {
            entries = paths;
            return true;
        },
        error);
}

bool BackupSetFiles::updateList(const QString &path, const ListChange &change, QString *error)
{
    return LockedPlistFile::updateList(
        path,
        [&change](QVariantList &entries, QString &reason) {
            // Entries that are not strings are gone before the change runs, so a write back drops
            // them.
            QStringList paths = stringsOf(entries);
            // A change that returns false makes the update fail with this reason.
            if (!change(paths)) {
                reason = QStringLiteral("nothing to change");
                return false;
            }
            // The QStringList goes back as a QVariantList of strings.
            entries = QVariant(paths).toList();
            return true;
        },
        PropertyList::kDefaultMode, error);
}

std::optional<QStringList> BackupSetFiles::readHistory(const QString &path, QString *refusal)
{
    // A missing history is an empty list, not a fault.
    if (!QFileInfo::exists(path))
        return QStringList();
    QString error;
    const auto archive = KeyedArchive::read(path, &error);
    if (!archive) {
        refuseDamaged(QStringLiteral("%1 is not a history of the selection (%2)").arg(path, error), refusal);
        return std::nullopt;
    }
    // A root that is not a list reads as an empty history.
    return stringsOf(archive->value(kArchiveRootKey).toList());
}

bool BackupSetFiles::writeHistory(const QString &path, const QStringList &paths)
{
    // The folder is created before the archive is written.
    return writeInFolder(path, [&](QString *error) {
        return KeyedArchive::write(path, {{kArchiveRootKey, QVariant(paths)}}, PropertyList::kDefaultMode, error);
    });
}
