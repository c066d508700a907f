#include "monitor/app/ImmediateBackupRecord.h"

#include "common/account/MultipleComputerFile.h"
#include "common/backupset/BackupSetFiles.h"
#include "common/login/StoredLoginDetails.h"
#include "common/texts/Brand.h"
#include "platform/ErrorSlot.h"

namespace {

constexpr int kSecondsAhead = 45;

// The computer folder of Backup now: the user's own folder name while several
// computers back up into one account, the brand's default label when asked for.
QString destinationFor(const QString &userName, const QString &current)
{
    const QString label = Brand::pick(QStringLiteral("MyTarnix"), QStringLiteral("MyQuellon"));
    // An unreadable file leaves the record's own: the daemon refuses the job and says why.
    const auto entry = MultipleComputerFile::entryOf(userName);
    return entry ? MultipleComputerFile::backupNowDestination(*entry, label).value_or(current) : current;
}

}  // namespace

namespace ImmediateBackupRecord {

std::optional<TarnixScheduleItem> backupNow(const QList<TarnixScheduleItem> &working, const QDateTime &now,
                                            QString *refusal, QString *leftOut)
{
    const auto login = StoredLoginDetails::lastUserDetails();
    if (!login)
        return std::nullopt;
    // The login name names the account's files in both brands (an ordinary account's mapped name does not).
    const QString tarnixUserName = StoredLoginDetails::userNameOf(*login);
    const QString userName = login->value(StoredLoginDetails::kUsername).toString();
    if (tarnixUserName.isEmpty())
        return std::nullopt;

    // A selection that cannot be read is refused with its owner's reason.
    const std::optional<BackupSetFiles::Selection> selection =
        BackupSetFiles::readSelectionOf(tarnixUserName, true, refusal);
    if (!selection || selection->paths.isEmpty())
        return std::nullopt;
    ErrorSlot::fill(leftOut, selection->leftOut);

    TarnixScheduleItem record;
    record.setFrequency(0);
    record.setScheduleTime(now.addSecs(kSecondsAhead));
    record.setScheduleType(0);
    record.setStatus(0);
    record.setDisplayDesktopNotification(true);
    record.setUserAtServer(login->value(StoredLoginDetails::kUserAtServer).toString());
    record.setUsername(userName);
    record.setServerName(login->value(StoredLoginDetails::kServerName).toString());
    record.setPassword(login->value(StoredLoginDetails::kPassword).toString());
    record.setTarnixUserName(tarnixUserName);
    record.setSSL(login->value(StoredLoginDetails::kSSL).toString());
    record.setDestination(destinationFor(tarnixUserName, record.destination()));
    if (record.quotaServername().isEmpty())
        record.setQuotaServerName(login->value(StoredLoginDetails::kQuotaServerName).toString());
    for (const TarnixScheduleItem &existing : working) {
        if (existing.tarnixUserName() != tarnixUserName)
            continue;
        record.setSendEmailNotification(existing.sendEmailNotification());
        record.setEmailids(existing.emailids());
        record.setNotifyOnFailure(existing.notifyOnFailure());
        record.setSendLogExtract(existing.sendLogExtract());
        break;
    }
    record.setProcessReferenceFile(BackupSetFiles::setFilePath(tarnixUserName, true));
    return record;
}

}  // namespace ImmediateBackupRecord
