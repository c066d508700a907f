#include "index/IndexHealth.h"

#include "common/context/ProgramContext.h"
#include "common/logging/QLBackupProgressLogger.h"
#include "index/IndexFiles.h"
#include "index/IndexRows.h"
#include "index/IndexSchema.h"
#include "index/UnlistedNoteAside.h"
#include "index/UnlistedNoteClearing.h"
#include "index/UnlistedNoteHeld.h"
#include "index/sqlite/FMDatabase.h"
#include "platform/NoReplaceRename.h"
#include "platform/OwnFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

// The note of a damage, and the same note once the user was told.
const QString kNoteSuffix = QStringLiteral(".damaged");
const QString kToldSuffix = QStringLiteral(".damaged-told");
// The note of a writer that died.
const QString kUnlistedSuffix = QStringLiteral(".unlisted");

// More than any note the programs write: a death adds a line of a few hundred bytes.
constexpr qint64 kNoteLimit = 64 * 1024;

// A note of this user beside the index: its text; none when there is none. One that cannot be
// read as this user's own (a link, a FIFO, another user's file, one too long) says so, so
// that it is told and never taken for no note.
std::optional<QString> noteText(const OwnFile::Content &note, const QString &path)
{
    switch (note.state) {
    case OwnFile::Content::State::Absent:
        return std::nullopt;
    case OwnFile::Content::State::Read:
        // A kill between its making and its first line left it empty: it says nothing.
        if (note.bytes.isEmpty())
            return std::nullopt;
        return QString::fromUtf8(note.bytes);
    case OwnFile::Content::State::Refused:
    case OwnFile::Content::State::Unreadable:
        break;
    }
    return QStringLiteral("the note %1 cannot be read: %2").arg(path, note.reason);
}

std::optional<QString> readOwnNote(const QString &path) { return noteText(OwnFile::read(path, kNoteLimit), path); }

// Adds the line to the note beside the index, else to the one in the user's own folder (UnlistedNoteAside).
// False with why each place refused it.
bool keepOnDisk(const QString &indexPath, const QByteArray &line, QString *besideRefusal, QString *asideRefusal)
{
    const QString notePath = indexPath + kUnlistedSuffix;
    // The index's folder that refused the rows may refuse the note too: it is kept in the user's own
    // folder instead, where the next listing of the index finds it all the same.
    return (IndexFiles::claimPrivateFile(notePath, besideRefusal) && OwnFile::append(notePath, line, besideRefusal)) ||
           UnlistedNoteAside::add(indexPath, line, asideRefusal);
}

// The notes on disk, beside the index and in the user's own folder, one after the other; none when neither
// says anything.
std::optional<QString> notesOnDisk(const QString &indexPath)
{
    const std::optional<QString> beside = readOwnNote(indexPath + kUnlistedSuffix);
    const std::optional<QString> aside =
        noteText(UnlistedNoteAside::read(indexPath, kNoteLimit), QStringLiteral("kept aside for ") + indexPath);
    if (!beside && !aside)
        return std::nullopt;
    return beside.value_or(QString()) + aside.value_or(QString());
}

// A note this program holds goes to disk once a folder takes it, for the programs started later.
void writeOutHeldNote(const QString &indexPath)
{
    if (UnlistedNoteHeld::writeOut(indexPath, [&indexPath](const QByteArray &note) {
            QString refusal;
            return keepOnDisk(indexPath, note, &refusal, &refusal);
        }))
        IndexTraceLog::write(
            QStringLiteral("The note that the index %1 may lack files, held by this program, is kept on disk now.")
                .arg(indexPath));
}

// Whether the checks open the index: only this user's own.
bool checksOpen(const QString &indexPath) { return QFile::exists(indexPath) && IndexFiles::isOwnOrAbsent(indexPath); }

}  // namespace

void IndexHealth::damageFound(const QString &indexPath, const QString &reason)
{
    const QString notePath = indexPath + kNoteSuffix;
    const QString toldPath = indexPath + kToldSuffix;
    // A note of another user's says nothing of this index and must not silence it.
    QString refusal;
    if (IndexFiles::claimPrivateFile(toldPath, &refusal) && IndexFiles::claimPrivateFile(notePath, &refusal)) {
        // Told since the last rebuild: traced then.
        if (OwnFile::read(toldPath, kNoteLimit).state == OwnFile::Content::State::Read)
            return;
        // Made only where none stands, private to the user: the first note wins, and was traced then.
        if (OwnFile::makeNew(notePath, reason.toUtf8(), &refusal) == OwnFile::Made::Exists)
            return;
    }
    QString line = QStringLiteral("The index %1 is damaged (%2): nothing is merged into it, and its journals "
                                  "wait, until a re-index rebuilds it from the drive.")
                       .arg(indexPath, reason);
    if (!refusal.isEmpty())
        line += QStringLiteral(" The note that tells the user could not be made: %1.").arg(refusal);
    IndexTraceLog::write(line);
}

std::optional<QString> IndexHealth::untoldDamage(const QString &indexPath)
{
    return readOwnNote(indexPath + kNoteSuffix);
}

void IndexHealth::markDamageTold(const QString &indexPath)
{
    if (IndexFiles::claimPrivateFile(indexPath + kToldSuffix, nullptr) &&
        IndexFiles::isOwnOrAbsent(indexPath + kNoteSuffix))
        NoReplaceRename::renameNoReplace(indexPath + kNoteSuffix, indexPath + kToldSuffix);
}

void IndexHealth::clearDamage(const QString &indexPath)
{
    QFile::remove(indexPath + kNoteSuffix);
    QFile::remove(indexPath + kToldSuffix);
}

bool IndexHealth::unlistedFilesFound(const QString &indexPath, const QString &reason)
{
    QString besideRefusal;
    QString asideRefusal;
    // Each death adds a line: a rebuild that began before it then leaves the note in place.
    const QByteArray line = reason.toUtf8() + '\n';
    const bool kept = keepOnDisk(indexPath, line, &besideRefusal, &asideRefusal);
    // Kept nowhere, it is held by this program: while it runs, its gates hold and its Restore page rebuilds.
    if (!kept)
        UnlistedNoteHeld::add(indexPath, line);
    QString text = QStringLiteral("The index %1 may lack files stored on the drive (%2): it is rebuilt from the "
                                  "drive before stored folders are acted on.")
                       .arg(indexPath, reason);
    if (!besideRefusal.isEmpty())
        text += kept ? QStringLiteral(" The note that keeps this could not be made beside it (%1), and is kept in "
                                      "the user's own folder.")
                           .arg(besideRefusal)
                     : QStringLiteral(" The note that keeps this could not be made: %1; nor in the user's own "
                                      "folder: %2; only this program knows it, and writes it out once a "
                                      "folder takes it.")
                           .arg(besideRefusal, asideRefusal);
    IndexTraceLog::write(text);
    return kept;
}

void IndexHealth::writeOutHeldNotes()
{
    for (const QString &indexPath : UnlistedNoteHeld::indexPaths())
        writeOutHeldNote(indexPath);
}

std::optional<QString> IndexHealth::unlistedFilesReason(const QString &indexPath)
{
    writeOutHeldNote(indexPath);
    std::optional<QString> onDisk = notesOnDisk(indexPath);
    // Notes a rebuild read and could not clear say nothing the rebuilt index lacks.
    if (onDisk && UnlistedNoteHeld::isCovered(indexPath, *onDisk))
        onDisk.reset();
    const std::optional<QString> held = UnlistedNoteHeld::read(indexPath);
    if (!onDisk && !held)
        return std::nullopt;
    return onDisk.value_or(QString()) + held.value_or(QString());
}

void IndexHealth::clearUnlistedFiles(const QString &indexPath, const QString &reason)
{
    if (unlistedFilesReason(indexPath) != reason)
        return;
    UnlistedNoteHeld::remove(indexPath);
    QStringList stays;
    for (const std::optional<QString> &left :
         {UnlistedNoteClearing::clear(indexPath + kUnlistedSuffix), UnlistedNoteAside::remove(indexPath)})
        if (left)
            stays.append(*left);
    if (stays.isEmpty())
        return;
    // What stays was read before the rebuild listed the drive: it starts no other rebuild in this program,
    // and the user hears once where it is and how to remove it.
    if (const std::optional<QString> onDisk = notesOnDisk(indexPath))
        UnlistedNoteHeld::cover(indexPath, *onDisk, stays.join(u' '));
    IndexTraceLog::write(stays.join(u' '));
}

std::optional<QString> IndexHealth::takeUnclearedNotes(const QString &indexPath)
{
    return UnlistedNoteHeld::takeUntold(indexPath);
}

bool IndexHealth::foldsLetterCase(const QString &indexPath)
{
    if (!checksOpen(indexPath))
        return false;
    FMDatabase index(indexPath);
    if (!index.openWithFlags(FMDatabase::kOpenExistingFlags) || !index.tableExists(kMainFolderTable))
        return false;
    return IndexSchema::foldsLetterCase(index).value_or(false);
}

bool IndexHealth::listsPhantomComputerFolder(const QString &indexPath, const QString &computerFolderOnDrive)
{
    const QString name = QFileInfo(computerFolderOnDrive).fileName();
    if (name.isEmpty() || QFileInfo::exists(computerFolderOnDrive + QLatin1Char('/') + name) || !checksOpen(indexPath))
        return false;
    FMDatabase index(indexPath);
    if (!index.openWithFlags(FMDatabase::kOpenExistingFlags) || !index.tableExists(kMainFolderTable))
        return false;
    return IndexRows::folderKey(index, QLatin1Char('/') + name).has_value();
}

bool IndexHealth::checksWouldDeriveKey(const QString &indexPath)
{
    return checksOpen(indexPath) && FMDatabase::openWouldDeriveKey(indexPath);
}

void IndexHealth::deriveKey(const QString &indexPath)
{
    if (!checksOpen(indexPath))
        return;
    FMDatabase index(indexPath);
    index.openWithFlags(FMDatabase::kOpenExistingFlags);
}

std::optional<QString> IndexHealth::notedDamage(const QString &indexPath)
{
    if (indexPath.isEmpty())
        return std::nullopt;
    for (const QString &suffix : {kNoteSuffix, kToldSuffix})
        if (std::optional<QString> noted = readOwnNote(indexPath + suffix))
            return noted;
    return std::nullopt;
}

std::optional<QString> IndexHealth::damageOf(const QString &indexPath)
{
    if (std::optional<QString> noted = notedDamage(indexPath))
        return noted;
    if (!checksOpen(indexPath))
        return std::nullopt;
    FMDatabase index(indexPath);
    if (index.openWithFlags(FMDatabase::kOpenExistingFlags) && index.tableExists(kMainFolderTable))
        return std::nullopt;
    if (!index.lastErrorWasDamage())
        return std::nullopt;
    const QString reason = index.lastErrorMessage();
    damageFound(indexPath, reason);
    return reason;
}

std::optional<QString> IndexHealth::openRefusal(const QString &indexPath)
{
    if (!QFile::exists(indexPath))
        return std::nullopt;
    // The index keeps the shared memory of its write-ahead log beside it, even to be read.
    const QString folder = QFileInfo(indexPath).path();
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        return QStringLiteral("its folder %1 cannot be written (%2), and the index needs to keep its side files there")
            .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    // Another user's index is refused by every query, with its reason.
    if (!checksOpen(indexPath))
        return std::nullopt;
    FMDatabase index(indexPath);
    // An index whose tables are not made yet (another program is making it, or a kill left it so) refuses
    // nothing: the listing waits for its maker, or makes them.
    if ((index.openWithFlags(FMDatabase::kOpenExistingFlags) &&
         (index.tableExists(kMainFolderTable) || !index.hadError())) ||
        index.lastErrorWasDamage())
        return std::nullopt;
    return index.lastErrorMessage();
}

QString IndexHealth::unopenedText(const QString &reason, bool mayLackFiles)
{
    QString text = QStringLiteral("The index of your backup drive cannot be opened: %1. Make the folder of the index "
                                  "writable for you (or connect the drive so that you can write to it), then choose "
                                  "Refresh from the Restore page's menu.")
                       .arg(reason);
    if (mayLackFiles)
        text += QStringLiteral(" The index may also lack files your backups stored on the drive: it is rebuilt from "
                               "the drive as soon as it can be opened.");
    return text;
}

QString IndexHealth::damageText(const QString &reason)
{
    return QStringLiteral("The index of your backup drive is damaged (%1), so what your backups store is no longer "
                          "recorded in it. Choose Re-index from the Restore page's menu to rebuild it from the drive.")
        .arg(reason);
}

void IndexTraceLog::write(const QString &line)
{
    if (IndexTraceLog *log = ProgramContext::current().service<IndexTraceLog>())
        log->trace(line);
    else
        QLBackupProgressLogger::progressLogger().logInteractiveTrace(line, true);
}
