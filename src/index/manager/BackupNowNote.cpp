#include "index/manager/BackupNowNote.h"

#include "common/logging/InterruptedRunLog.h"
#include "common/schedules/ScheduledBackupStatus.h"
#include "index/IndexFiles.h"
#include "index/IndexHealth.h"
#include "platform/OwnFile.h"
#include "platform/UniqueFd.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace BackupNowNote {

namespace {

const QString kSuffix = QStringLiteral(".backupnow");
constexpr qint64 kNoteLimit = 4096;

QString notePath(const QString &indexPath) { return indexPath + kSuffix; }

// The account the note names (its first line), with the whole note; a note that cannot be read as this
// user's own is told as such, with no account.
struct Note
{
    bool there = false;
    QString account;
    QString text;
    bool leftEmpty = false;  // an empty file, left by a client killed as it noted its run: no note
};

Note readNote(const QString &indexPath)
{
    const OwnFile::Content content = OwnFile::read(notePath(indexPath), kNoteLimit);
    switch (content.state) {
    case OwnFile::Content::State::Absent:
        return {};
    case OwnFile::Content::State::Read: {
        // Its client had stored nothing yet: its engine starts once the note is whole.
        if (content.bytes.trimmed().isEmpty())
            return {false, QString(), QString(), true};
        const QString text = QString::fromUtf8(content.bytes);
        return {true, text.section(u'\n', 0, 0), text.section(u'\n', 1).trimmed()};
    }
    case OwnFile::Content::State::Refused:
    case OwnFile::Content::State::Unreadable:
        break;
    }
    return {true, QString(),
            QStringLiteral("the note of a window's Backup Now cannot be read: %1").arg(content.reason)};
}

// What a dead client's note leaves: the index may lack what it stored, and its run told no end on the Log page.
// Told before the note goes.
void fold(const QString &indexPath, const Note &note)
{
    if (!note.account.isEmpty()) {
        const QDateTime began = QDateTime::fromString(note.text.section(u' ', 1), Qt::ISODate);
        QString error;
        if (!InterruptedRunLog::write(note.account, InterruptedRunLog::Run::BackupNow, began, QString(), &error))
            qWarning().noquote() << "the interrupted Backup Now of" << note.account
                                 << "is not on the Log page:" << error;
    }
    IndexHealth::unlistedFilesFound(
        indexPath, note.account.isEmpty()
                       ? note.text
                       : QStringLiteral("the Backup Now of %1 in a window ended before its rows reached the drive's "
                                        "journals (%2)")
                             .arg(note.account, note.text));
    QFile::remove(notePath(indexPath));
}

}  // namespace

bool started(const SidecarLock &statusLock, const QString &indexPath, const QString &account, QString *error)
{
    const QString path = notePath(indexPath);
    if (!IndexFiles::claimPrivateFile(path, error))
        return false;
    // The note of this account is a dead client's (this one holds the account's lock); another account's is
    // taken only once its client is found dead, holding that account's lock: a live one stays, and this run,
    // which could not note itself beside it, does not start.
    if (const Note left = readNote(indexPath); left.there && left.account != account && !left.account.isEmpty()) {
        if (!noteIfLeft(statusLock, indexPath) && readNote(indexPath).there) {
            if (error)
                *error =
                    QStringLiteral("the Backup Now of %1 to the same index runs in another window").arg(left.account);
            return false;
        }
    } else if (left.there) {
        fold(indexPath, left);
    } else if (left.leftEmpty) {
        QFile::remove(path);
    }
    const QByteArray text =
        (account + u'\n' + QStringLiteral("begun %1").arg(QDateTime::currentDateTime().toString(Qt::ISODate))).toUtf8();
    QString reason;
    if (OwnFile::makeNew(path, text, &reason) == OwnFile::Made::Made)
        return true;
    if (error)
        *error = reason.isEmpty() ? QStringLiteral("%1 stands in the way").arg(path) : reason;
    return false;
}

void ended(const QString &indexPath)
{
    const QString path = notePath(indexPath);
    if (QFile::remove(path) || !QFileInfo(path).isFile())
        return;
    // The folder no longer takes the removal (made read-only during the run): the note is emptied, and an
    // empty note is none to whoever reads it, so the run that ended is never taken for one that died.
    const UniqueFd note(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!note.isValid() || !OwnFile::isOwn(note.get()) || ::ftruncate(note.get(), 0) != 0)
        qWarning().noquote() << "the note of the Backup Now that ended stays:" << path << std::strerror(errno);
}

bool noteIfLeft(const SidecarLock &statusLock, const QString &indexPath)
{
    if (indexPath.isEmpty())
        return false;
    const Note first = readNote(indexPath);
    if (!first.there)
        return false;
    if (first.account.isEmpty()) {
        // No account names the lock that would prove it: it may be anyone's, so the index may lack files.
        fold(indexPath, first);
        return true;
    }
    bool busy = false;
    const std::optional<SidecarLock> lock = ScheduledBackupStatus::takeLeftBackupNow(statusLock, first.account, busy);
    if (!lock)
        return false;  // its client lives, or whether it does cannot be told: its note stays
    // Read again holding the lock: the client may have ended (and taken its note) since.
    const Note left = readNote(indexPath);
    if (!left.there)
        return false;
    fold(indexPath, left);
    return true;
}

}  // namespace BackupNowNote
