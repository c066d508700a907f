/*
 * Reads and writes the user's backup-mode file, turning its text into a mode: read and
 * isAppInBackupMode both parse through isBackupMode, and write stores one of the same two words,
 * so what is written always reads back as written.
 */
#include "common/account/BackupModeFile.h"

#include "common/files/TextFile.h"
#include "common/login/UserFiles.h"
#include "common/texts/FileKeys.h"
#include "platform/ErrorSlot.h"

#include <QtDebug>

namespace BackupModeFile {

namespace {

const QString kBackup = QStringLiteral("1");
const QString kSync = QStringLiteral("0");

}  // namespace

QString path(const QString &userName) { return UserFiles::path(FileKeys::kBackupModePath, userName); }

bool isBackupMode(const QString &text)
{
    // Trimming lets " 0\n" read as sync mode; an empty file trims to "" and reads as backup mode.
    const QString word = text.trimmed();
    // Text that is neither word still reads as backup mode, but it is traced here so the odd
    // content shows in the log.
    if (word != kBackup && word != kSync)
        qWarning().noquote() << "the backup-mode file holds" << text << "and reads as backup mode";
    return word != kSync;
}

std::optional<bool> read(const QString &userName)
{
    const std::optional<QString> text = TextFile::read(path(userName));
    if (!text)
        return std::nullopt;
    return isBackupMode(*text);
}

// A missing or unreadable file counts as backup mode, the same default that garbled text gets.
bool isAppInBackupMode(const QString &userName) { return read(userName).value_or(true); }

bool write(const QString &userName, bool backupMode, QString *error)
{
    const QString file = path(userName);
    // The file is replaced with the single word; on failure the reason goes to the error slot and
    // false is returned.
    if (TextFile::write(file, backupMode ? kBackup : kSync))
        return true;
    return ErrorSlot::refuse(error, QStringLiteral("the backup mode could not be written to %1").arg(file));
}

}  // namespace BackupModeFile
