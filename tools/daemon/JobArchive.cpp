/*
 * Reads and rewrites the schedules archive as a list of ArchivedJob entries under the archive's
 * sidecar lock: read takes a shared lock, update an exclusive one, and both parse through
 * readUnlocked. Each ArchivedJob keeps its raw entry and, for an object of the record class, edits
 * a copy of its field map. So entry() gives back the edited object for records and the untouched
 * variant for anything else. update writes the whole root map back, with its other root entries
 * kept, only when the edit answers true.
 */
#include "daemon/JobArchive.h"

#include "platform/ErrorSlot.h"
#include "platform/PropertyList.h"
#include "platform/SidecarLock.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace {

const QString kRootKey = QStringLiteral("Schedules");
const QString kRecordClass = QStringLiteral("TarnixScheduleItem");
const QString kIdentity = QStringLiteral("scheduleIdentifier");
const QString kTime = QStringLiteral("scheduleTime");
const QString kChosenTimeOfDay = QStringLiteral("chosenTimeOfDay");
const QString kChosenDayOfMonth = QStringLiteral("chosenDayOfMonth");
const QString kTimeOfDayForm = QStringLiteral("HH:mm:ss");

// The jobs, and beside them the archive's other root entries, which a rewrite keeps.
std::optional<QList<ArchivedJob>> readUnlocked(const QString &path, QString *error, QVariantMap *rootEntries = nullptr)
{
    // A missing file reads as no jobs, not as a failure, so a first update creates the file.
    if (!QFileInfo::exists(path))
        return QList<ArchivedJob>();
    const auto root = KeyedArchive::read(path, error);
    if (!root)
        return std::nullopt;
    const QVariant array = root->value(kRootKey);
    // A root without the key gives an empty list, since an invalid QVariant converts to an empty
    // list; only a key holding another type is refused.
    if (root->contains(kRootKey) && array.typeId() != QMetaType::QVariantList) {
        ErrorSlot::fill(error, path + QStringLiteral(": the schedules are not a list"));
        return std::nullopt;
    }
    // Copied whole so that update can write back every root entry besides the schedules list
    // unchanged.
    if (rootEntries)
        *rootEntries = *root;
    QList<ArchivedJob> jobs;
    for (const QVariant &entry : array.toList())
        jobs << ArchivedJob(entry);
    return jobs;
}

}  // namespace

ArchivedJob::ArchivedJob(const QVariant &entry)
    : mRawEntry(entry)
{
    // Entries of another type leave mIsSchedule false and mObject empty, so their field getters
    // read empty values.
    if (entry.userType() == qMetaTypeId<KeyedArchive::ArchivedObject>()) {
        mObject = entry.value<KeyedArchive::ArchivedObject>();
        mIsSchedule = mObject.className == kRecordClass;
    }
}

QVariant ArchivedJob::entry() const { return mIsSchedule ? QVariant::fromValue(mObject) : mRawEntry; }

QString ArchivedJob::identity() const { return field("scheduleIdentifier").toString(); }

void ArchivedJob::ensureIdentity()
{
    // Only an empty identity is replaced, so a record keeps the same name across rewrites.
    if (identity().isEmpty())
        mObject.fields.insert(kIdentity, QUuid::createUuid().toString(QUuid::WithoutBraces));
}

QDateTime ArchivedJob::scheduleTime() const
{
    const QDateTime time = mObject.fields.value(kTime).toDateTime();
    // Drops the milliseconds and gives local time: a stored 10:00:00.750 reads as 10:00:00.
    return time.isValid() ? QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch()) : QDateTime();
}

void ArchivedJob::setScheduleTime(const QDateTime &time)
{
    // Stored as UTC in whole seconds, matching what scheduleTime reads back.
    mObject.fields.insert(kTime, QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch(), Qt::UTC));
}

std::optional<QTime> ArchivedJob::chosenTimeOfDay() const
{
    const QTime time = QTime::fromString(mObject.fields.value(kChosenTimeOfDay).toString(), kTimeOfDayForm);
    return time.isValid() ? std::optional(time) : std::nullopt;
}

std::optional<int> ArchivedJob::chosenDayOfMonth() const
{
    bool number = false;
    const int day = mObject.fields.value(kChosenDayOfMonth).toInt(&number);
    // A value that is not a number or lies outside 1 to 31, such as 0 or 32, reads as none.
    return number && day >= 1 && day <= 31 ? std::optional(day) : std::nullopt;
}

void ArchivedJob::setChosenTimeOfDay(const QTime &time)
{
    mObject.fields.insert(kChosenTimeOfDay, time.toString(kTimeOfDayForm));
}

void ArchivedJob::setChosenDayOfMonth(int day) { mObject.fields.insert(kChosenDayOfMonth, day); }

namespace JobArchive {

std::optional<QList<ArchivedJob>> read(const QString &path, QString *error)
{
    const auto lock = SidecarLock::acquire(path, SidecarLock::Mode::Shared, error);
    if (!lock)
        return std::nullopt;
    return readUnlocked(path, error);
}

bool update(const QString &path, const std::function<bool(QList<ArchivedJob> &)> &edit, QString *error)
{
    const auto lock = SidecarLock::acquire(path, SidecarLock::Mode::Exclusive, error);
    if (!lock)
        return false;
    QVariantMap root;
    auto jobs = readUnlocked(path, error, &root);
    if (!jobs)
        return false;
    // An edit that changes nothing leaves the file untouched and still counts as success.
    if (!edit(*jobs))
        return true;
    QVariantList entries;
    for (const ArchivedJob &job : *jobs)
        entries << job.entry();
    // The folder is made before the write, so a first update works even when the folder does not
    // exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    root.insert(kRootKey, entries);
    return KeyedArchive::write(path, root, PropertyList::kOwnerReadWrite, error);
}

}  // namespace JobArchive

QString ArchivedJob::accountName() const
{
    const QString loginName = tarnixUserName();
    // "None" is what a record written before any login holds.
    return loginName.isEmpty() || loginName == QLatin1String("None") ? username() : loginName;
}
