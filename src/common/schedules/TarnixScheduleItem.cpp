/*
 * Converts a scheduled job's record to and from its keyed-archive form, and derives its identity,
 * validity and display texts. toArchivedObject starts from the fields kept from the last read and
 * then writes every known key over them. fromArchivedObject reads each known key, with zero, empty
 * or false when it is absent, and keeps the remaining keys in mUnknownFields, so other writers'
 * keys survive a read followed by a write. Identity comes from the stored identifier, or for a
 * record without one, from a joined key of the job's content. The display helpers read the same
 * fields, and scheduledDays can also consult the archive's other records.
 */
#include "common/schedules/TarnixScheduleItem.h"

#include "common/utility/QLUtility.h"

#include <QLocale>
#include <QUuid>

namespace {

// One format both writes and parses the chosen time, so a time with whole seconds round-trips to
// an equal QTime.
const QString kTimeOfDayForm = QStringLiteral("HH:mm:ss");

// Without braces this gives the bare 36-character UUID text, which is what gets archived and
// compared.
QString newIdentifier() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// A stored time (a calendar date or a plain date) as a local date of whole seconds.
QDateTime decodedTime(const QVariant &value)
{
    const QDateTime time = value.toDateTime();
    // Going through whole seconds since the epoch drops milliseconds and the stored zone, so an
    // archived UTC time comes back as the same instant in local time. A missing or unparsable
    // value gives a null QDateTime, which validationError rejects.
    return time.isValid() ? QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch()).toLocalTime() : QDateTime();
}

}  // namespace

const QStringList &TarnixScheduleItem::archivedKeys()
{
    // Built once on first use. fromArchivedObject strips these keys, plus the four optional ones,
    // from the unknown fields after reading them.
    static const QStringList keys{kScheduleType,
                                  kScheduleTime,
                                  kFrequency,
                                  kStatus,
                                  kDestination,
                                  kUsername,
                                  kTarnixUserName,
                                  kEmailids,
                                  kDisplayDesktopNotification,
                                  kShouldStartMissedScheduleBackup,
                                  kSendEmailNotification,
                                  kUserAtServer,
                                  kServerName,
                                  kQuotaServerName,
                                  kPassword,
                                  kProcessReferenceFile,
                                  kIsUseSSL,
                                  kScheduleTimeSettings,
                                  kSelectedDaysForSchedule,
                                  kSendLogExtract,
                                  kNotifyOnFailure,
                                  kIsAutoSyncEnabled};
    return keys;
}

// Every default-built record gets the current time and a fresh identifier. fromArchivedObject
// starts from one of these but overwrites both, and the identifier becomes empty when the archive
// holds none.
TarnixScheduleItem::TarnixScheduleItem()
    : mScheduleTime(QDateTime::currentDateTime())
    , mScheduleIdentifier(newIdentifier())
{}

TarnixScheduleItem TarnixScheduleItem::copy() const
{
    // Starts from a full copy, then resets the per-run and per-record state so the result is a new
    // job rather than the same record.
    TarnixScheduleItem item = *this;
    item.mScheduleTimeSettings = 0;
    item.mSelectedDaysForSchedule.clear();
    item.mIsBackupNow = false;
    item.mLastRunFailed = false;
    // Other writers' keys stay with the original record only.
    item.mUnknownFields.clear();
    // A new identifier keeps isSameRecord from matching the copy with the original.
    item.mScheduleIdentifier = newIdentifier();
    return item;
}

KeyedArchive::ArchivedObject TarnixScheduleItem::toArchivedObject() const
{
    // Unknown fields go in first so that each known key inserted below replaces any same-named
    // stale value.
    QVariantMap fields = mUnknownFields;
    fields.insert(kScheduleType, mScheduleType);
    if (mScheduleTime.isValid())
        fields.insert(kScheduleTime, QDateTime::fromSecsSinceEpoch(mScheduleTime.toSecsSinceEpoch(), Qt::UTC));
    fields.insert(kFrequency, mFrequency);
    fields.insert(kStatus, mStatus);
    fields.insert(kDestination, mDestination);
    fields.insert(kUsername, mUsername);
    fields.insert(kTarnixUserName, mTarnixUserName);
    fields.insert(kEmailids, mEmailids);
    fields.insert(kDisplayDesktopNotification, mDisplayDesktopNotification);
    fields.insert(kShouldStartMissedScheduleBackup, mShouldStartMissedScheduleBackup);
    fields.insert(kSendEmailNotification, mSendEmailNotification);
    fields.insert(kUserAtServer, mUserAtServer);
    fields.insert(kServerName, mServerName);
    fields.insert(kQuotaServerName, mQuotaServerName);
    fields.insert(kPassword, mPassword);
    fields.insert(kProcessReferenceFile, mProcessReferenceFile);
    fields.insert(kIsUseSSL, mIsUseSSL);
    fields.insert(kScheduleTimeSettings, mScheduleTimeSettings);
    fields.insert(kSelectedDaysForSchedule, mSelectedDaysForSchedule);
    fields.insert(kSendLogExtract, mSendLogExtract);
    fields.insert(kNotifyOnFailure, mNotifyOnFailure);
    fields.insert(kIsAutoSyncEnabled, mIsAutoSyncEnabled);
    // The four optional keys are written only when set, so a record without them yields no entry
    // for them.
    if (!mScheduleIdentifier.isEmpty())
        fields.insert(kScheduleIdentifier, mScheduleIdentifier);
    if (mChosenTimeOfDay)
        fields.insert(kChosenTimeOfDay, mChosenTimeOfDay->toString(kTimeOfDayForm));
    if (mChosenDayOfMonth > 0)
        fields.insert(kChosenDayOfMonth, mChosenDayOfMonth);
    if (mLastRunFailed)
        fields.insert(kLastRunFailed, true);
    // The class name lets fromArchivedObject reject objects of any other class.
    return {kClassName, fields};
}

std::optional<TarnixScheduleItem> TarnixScheduleItem::fromArchivedObject(const KeyedArchive::ArchivedObject &object)
{
    // An object of another class yields no record at all, not an empty one.
    if (object.className != kClassName)
        return std::nullopt;
    const QVariantMap &f = object.fields;
    TarnixScheduleItem item;
    // A key missing from an older archive reads as 0, NO or nothing.
    item.mScheduleType = f.value(kScheduleType).toInt();
    item.mScheduleTime = decodedTime(f.value(kScheduleTime));
    item.mFrequency = f.value(kFrequency).toInt();
    item.mStatus = f.value(kStatus).toInt();
    item.mDestination = f.value(kDestination).toString();
    item.mUsername = f.value(kUsername).toString();
    item.mTarnixUserName = f.value(kTarnixUserName).toString();
    item.mEmailids = f.value(kEmailids).toString();
    item.mDisplayDesktopNotification = f.value(kDisplayDesktopNotification).toBool();
    item.mShouldStartMissedScheduleBackup = f.value(kShouldStartMissedScheduleBackup).toBool();
    item.mSendEmailNotification = f.value(kSendEmailNotification).toBool();
    item.mUserAtServer = f.value(kUserAtServer).toString();
    item.mServerName = f.value(kServerName).toString();
    item.mQuotaServerName = f.value(kQuotaServerName).toString();
    item.mPassword = f.value(kPassword).toString();
    item.mProcessReferenceFile = f.value(kProcessReferenceFile).toString();
    // Routed through setSSL's text form: a stored true maps to the one text it accepts, and
    // anything else, a missing key included, turns the flag off.
    item.setSSL(f.value(kIsUseSSL).toBool() ? QStringLiteral("YES") : QStringLiteral("NO"));
    item.mScheduleTimeSettings = f.value(kScheduleTimeSettings).toInt();
    item.mSelectedDaysForSchedule = f.value(kSelectedDaysForSchedule).toList();
    item.mSendLogExtract = f.value(kSendLogExtract).toBool();
    item.mNotifyOnFailure = f.value(kNotifyOnFailure).toBool();
    item.mIsAutoSyncEnabled = f.value(kIsAutoSyncEnabled).toBool();
    item.mScheduleIdentifier = f.value(kScheduleIdentifier).toString();
    // A missing or malformed time parses as an invalid QTime, which setChosenRun stores as no
    // choice; a missing day reads as 0, meaning none.
    const QTime chosen = QTime::fromString(f.value(kChosenTimeOfDay).toString(), kTimeOfDayForm);
    item.setChosenRun(chosen, f.value(kChosenDayOfMonth).toInt());
    item.mLastRunFailed = f.value(kLastRunFailed).toBool();
    // Every key this code reads is then removed from the copied map, so mUnknownFields holds only
    // keys it does not know.
    item.mUnknownFields = f;
    for (const QString &key :
         archivedKeys() + QStringList{kScheduleIdentifier, kChosenTimeOfDay, kChosenDayOfMonth, kLastRunFailed})
        item.mUnknownFields.remove(key);
    return item;
}

void TarnixScheduleItem::setChosenRun(const QTime &timeOfDay, int dayOfMonth)
{
    // Rebuilding from hour, minute and second drops milliseconds, so the value matches what the
    // HH:mm:ss form can archive.
    mChosenTimeOfDay = timeOfDay.isValid()
                           ? std::optional(QTime(timeOfDay.hour(), timeOfDay.minute(), timeOfDay.second()))
                           : std::nullopt;
    // Days outside 1-31 become 0, e.g. 32 or -1 are stored as no chosen day; month length is not
    // checked here.
    mChosenDayOfMonth = dayOfMonth >= 1 && dayOfMonth <= 31 ? dayOfMonth : 0;
}

void TarnixScheduleItem::ensureIdentifier()
{
    // An existing identifier is kept, so repeated calls leave it unchanged.
    if (mScheduleIdentifier.isEmpty())
        mScheduleIdentifier = newIdentifier();
}

QString TarnixScheduleItem::identityKey() const
{
    // A stored identifier wins outright; the content key below is built only for records without
    // one.
    if (!mScheduleIdentifier.isEmpty())
        return mScheduleIdentifier;
    QStringList days;
    for (int day : dayIndexes(mSelectedDaysForSchedule))
        days << QString::number(day);
    // The fields are joined with character 0x1f, so a comma inside a name cannot blur field
    // boundaries. Days go through dayIndexes, so [1,"3"] and ["1",3] give the same "1,3" part.
    return QStringList{mUsername,
                       mTarnixUserName,
                       QString::number(mScheduleType),
                       QString::number(mFrequency),
                       QString::number(mScheduleTime.toSecsSinceEpoch()),
                       mProcessReferenceFile,
                       days.join(',')}
        .join(QChar(0x1f));
}

std::optional<QString> TarnixScheduleItem::validationError() const
{
    // The checks run in this order and return the first failure, so a record with several problems
    // reports only the earliest one.
    if (mScheduleType != Backup && mScheduleType != Restore)
        return QStringLiteral("The job's type %1 is unknown.").arg(mScheduleType);
    if (mFrequency < Immediate || mFrequency > SelectedDays)
        return QStringLiteral("The job's frequency %1 is unknown.").arg(mFrequency);
    if (mStatus < NoStatus || mStatus > Completed)
        return QStringLiteral("The job's status %1 is unknown.").arg(mStatus);
    if (!mScheduleTime.isValid())
        return QStringLiteral("The job has no time.");
    // Only blank names fail here; the default "None" passes.
    if (mUsername.trimmed().isEmpty() || mTarnixUserName.trimmed().isEmpty())
        return QStringLiteral("The job names no account.");
    for (const QVariant &day : mSelectedDaysForSchedule) {
        bool isNumber = false;
        // The check goes through the text form, so 3 and "3" pass while 3.5 or "Mon" fail. This is
        // stricter than dayIndexes, which would read those as 3 and 0.
        const int index = day.toString().toInt(&isNumber);
        if (!isNumber || index < 0 || index > 6)
            return QStringLiteral("\"%1\" is not a day of the week.").arg(day.toString());
    }
    // Empty pieces are skipped, so an empty field or a trailing comma passes, and each address is
    // trimmed before the check.
    for (const QString &address : mEmailids.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!QLUtility::isEmailID(address.trimmed()))
            return QStringLiteral("\"%1\" is not an e-mail address.").arg(address.trimmed());
    return std::nullopt;
}

bool TarnixScheduleItem::isEqualToScheduleItem(const TarnixScheduleItem &other) const
{
    // Positive when this record is later than the other. For an other time of 09:00:00, this
    // record at 09:00:45 gives 45000 and matches, while 08:59:59 gives -1000 and does not, so
    // swapping the two records can change the result.
    const qint64 laterBy = other.mScheduleTime.msecsTo(mScheduleTime);
    // Frequency, login name, server fields, days and identifier are not compared.
    return mScheduleType == other.mScheduleType && laterBy >= 0 && laterBy <= 60 * 1000 && mStatus == other.mStatus &&
           mDestination == other.mDestination && mUsername == other.mUsername && mEmailids == other.mEmailids &&
           mDisplayDesktopNotification == other.mDisplayDesktopNotification &&
           mShouldStartMissedScheduleBackup == other.mShouldStartMissedScheduleBackup &&
           mSendEmailNotification == other.mSendEmailNotification && mSendLogExtract == other.mSendLogExtract &&
           mNotifyOnFailure == other.mNotifyOnFailure;
}

QString TarnixScheduleItem::scheduleTypeString() const
{
    switch (mScheduleType) {
    case Backup:
        return QStringLiteral("Backup");
    case Restore:
        return QStringLiteral("Restore");
    default:
        return {};
    }
}

QString TarnixScheduleItem::scheduleTimeString() const
{
    // The C locale keeps day names, month names and AM/PM in English whatever the system locale;
    // hh together with AP gives a 12-hour clock.
    return QLocale::c().toString(mScheduleTime, QStringLiteral("ddd MMM dd yyyy hh:mm:ss AP"));
}

QString TarnixScheduleItem::frequencyString(const QList<TarnixScheduleItem> &archive) const
{
    switch (mFrequency) {
    case Immediate:
        return QStringLiteral("Immediate");
    case Hourly:
        return QStringLiteral("Hourly ");
    case Daily:
        return QStringLiteral("Daily");
    case Weekdays:
        return QStringLiteral("Weekdays");
    case Monthly:
        return QStringLiteral("Monthly");
    case SelectedDays:
        // scheduledDays calls back here only for other frequencies, so the two functions never
        // recurse into each other.
        return scheduledDays(archive);
    default:
        // Any value outside the enum reads "None".
        return QStringLiteral("None");
    }
}

QString TarnixScheduleItem::statusString() const
{
    switch (mStatus) {
    case NoStatus:
        return QString(QLatin1String(""));
    case InProgress:
        return QStringLiteral("In progress");
    case Canceled:
        return QStringLiteral("Canceled");
    case Completed:
        return QStringLiteral("Completed");
    default:
        return QStringLiteral("InvalidStatus");
    }
}

QString TarnixScheduleItem::scheduledDays(const QList<TarnixScheduleItem> &archive) const
{
    if (mFrequency != SelectedDays)
        return frequencyString(archive);
    // Indexes outside 0-6 have no name and are dropped rather than shown blank.
    const auto namesOf = [](const QVariantList &days) {
        QStringList names;
        for (int day : dayIndexes(days))
            if (!dayName(day).isEmpty())
                names << dayName(day);
        return names;
    };
    if (!mSelectedDaysForSchedule.isEmpty())
        return namesOf(mSelectedDaysForSchedule).join(',');
    // No days of its own: the days of the user's archived jobs, a job without days counting as the weekdays.
    QStringList names;
    // The archive's order is kept and repeated days are not merged, e.g. one record with [1,3] and
    // one with none give "Monday,Wednesday,Monday,Tuesday,Wednesday,Thursday,Friday".
    for (const TarnixScheduleItem &item : archive) {
        if (item.mUsername != mUsername)
            continue;
        names += item.mSelectedDaysForSchedule.isEmpty()
                     ? QStringList{dayName(1), dayName(2), dayName(3), dayName(4), dayName(5)}
                     : namesOf(item.mSelectedDaysForSchedule);
    }
    // "None" when the archive holds no record of this user, as with the default empty archive.
    return names.isEmpty() ? QStringLiteral("None") : names.join(',');
}

QList<bool> TarnixScheduleItem::daysArray() const
{
    // Out-of-range indexes are skipped so they cannot index past the seven flags, e.g. [0,"6",9]
    // sets only Sunday and Saturday.
    QList<bool> flags(7, false);
    for (int day : dayIndexes(mSelectedDaysForSchedule))
        if (day >= 0 && day <= 6)
            flags[day] = true;
    return flags;
}

QList<int> TarnixScheduleItem::dayIndexes(const QVariantList &days)
{
    QList<int> indexes;
    for (const QVariant &day : days)
        indexes << day.toInt();
    return indexes;
}

QString TarnixScheduleItem::dayName(int index)
{
    static const QStringList names{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    return index >= 0 && index < names.size() ? names.at(index) : QString();
}

QString TarnixScheduleItem::accountName() const
{
    // "None" is what a record written before any login holds.
    return mTarnixUserName.isEmpty() || mTarnixUserName == QLatin1String("None") ? mUsername : mTarnixUserName;
}
