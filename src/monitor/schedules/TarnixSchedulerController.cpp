/*
 * Keeps the monitor's working copy of every user's schedule records and funnels each edit through
 * change(), which applies it to a fresh read of the archive inside ScheduleArchive::update.
 * change() first refreshes the working list from what it read, then declines to edit while any
 * record is In progress and the daemon holds its lock, and after a saved edit takes the edited
 * records as the working list. Whether a job really runs is decided from the record status
 * together with the daemon's lock on the archive path, which also tells running records from
 * interrupted ones for display. The scheduler state file is read and written apart from the
 * archive, to reset it after deletes and to request a stop.
 */
#include "monitor/schedules/TarnixSchedulerController.h"

#include "common/account/MultipleComputerFile.h"
#include "common/scheduler/BackupDaemonLock.h"
#include "common/schedules/ScheduleDateRules.h"
#include "common/texts/Brand.h"
#include "common/texts/QLLocalizedString.h"
#include "monitor/logs/MonitorLogger.h"
#include "platform/SidecarLock.h"

namespace {

bool anyInProgress(const QList<TarnixScheduleItem> &records)
{
    return std::any_of(records.cbegin(), records.cend(),
                       [](const TarnixScheduleItem &r) { return r.status() == TarnixScheduleItem::InProgress; });
}

// "Start of <operation> In SchedulerController" and its "Exit of" twin.
class TraceScope
{
public:
    // Logs a start line on construction and the exit line on destruction, so every return path of
    // a traced operation is logged; copying is deleted so one scope logs exactly one pair.
    explicit TraceScope(const QString &operation)
        : mOperation(operation)
    {
        MonitorLogger::logMonitorTrace(QStringLiteral("Start of %1 In SchedulerController").arg(mOperation));
    }
    ~TraceScope()
    {
        MonitorLogger::logMonitorTrace(QStringLiteral("Exit of %1 In SchedulerController").arg(mOperation));
    }
    TraceScope(const TraceScope &) = delete;
    TraceScope &operator=(const TraceScope &) = delete;

private:
    QString mOperation;
};

}  // namespace

TarnixSchedulerController::Paths TarnixSchedulerController::Paths::fromTexts()
{
    // The default destination is one of two names chosen by Brand::pick; the other paths come from
    // their files' own modules.
    return {ScheduleArchive::path(), SchedulerStateFile::path(), MultipleComputerFile::path(),
            Brand::pick(QStringLiteral("MyTarnix"), QStringLiteral("MyQuellon"))};
}

TarnixSchedulerController::TarnixSchedulerController(Paths paths)
    : mPaths(std::move(paths))
{
    // The working list is filled from the archive at once, so an unreadable file leaves it empty
    // with archiveError set.
    tarnixInitializeSchedulerSettings();
}

void TarnixSchedulerController::tarnixInitializeSchedulerSettings()
{
    QString error;
    const auto contents = ScheduleArchive::load(mPaths.archive, &error);
    mArchiveError = error;
    // A failed load empties both the records and the archive's other entries.
    mConfiguredSchedules = contents ? contents->records : QList<TarnixScheduleItem>();
    mOtherEntries = contents ? contents->otherEntries : QVariantList();
}

QList<TarnixScheduleItem> TarnixSchedulerController::tarnixSchedulerDetailsForUser(const QString &userName) const
{
    QList<TarnixScheduleItem> records;
    // Filters the working list, not the file, so the result reflects the last load or change.
    for (const TarnixScheduleItem &record : mConfiguredSchedules)
        if (record.username() == userName)
            records << record;
    return records;
}

QString TarnixSchedulerController::archiveErrorText(const QString &archiveError) const
{
    return ScheduleArchive::unreadableText(mPaths.archive, archiveError);
}

std::optional<QList<TarnixScheduleItem>>
TarnixSchedulerController::tarnixSchedulerDetailsForAllUsers(QString *error) const
{
    // Reads the file again rather than using the working list; a failed load gives nullopt, with
    // the reason in error when one is passed.
    const auto contents = ScheduleArchive::load(mPaths.archive, error);
    if (!contents)
        return std::nullopt;
    return contents->records;
}

bool TarnixSchedulerController::isScheduleBackupInProgress() const
{
    const auto records = tarnixSchedulerDetailsForAllUsers();
    // An unreadable archive counts as no job in progress, and an In progress record with the
    // daemon's lock free does not count either.
    return records && anyInProgress(*records) && isDaemonRunning();
}

void TarnixSchedulerController::ReloadSchedules()
{
    // Order matters: destinations are compared against the freshly loaded list.
    tarnixInitializeSchedulerSettings();
    updateMultipleMacStateOfScheduledItem();
}

TarnixSchedulerController::SaveOutcome
TarnixSchedulerController::change(const QString &operation,
                                  const std::function<bool(QList<TarnixScheduleItem> &)> &edit)
{
    const TraceScope trace(operation);
    SaveOutcome outcome;
    // Set only when update got as far as calling the lambda, meaning the archive was read.
    bool read = false;
    QList<TarnixScheduleItem> edited;  // what the file holds once the change is saved
    QString error;
    const bool done = ScheduleArchive::update(
        mPaths.archive,
        [&](ScheduleArchive::Contents &contents) {
            read = true;
            // The working list takes the fresh read even when the change is then held back, so the
            // caller sees the daemon's latest state.
            mConfiguredSchedules = contents.records;
            mOtherEntries = contents.otherEntries;
            // Held back only while a record is In progress and the daemon's lock is held; records
            // left In progress by a gone daemon do not block edits.
            if (anyInProgress(contents.records) && isDaemonRunning()) {
                outcome = {Saved::HeldBack, kHeldBackMessage};
                return false;
            }
            // The edit reports whether it changed anything, and that report is what the lambda
            // hands back to update.
            const bool changed = edit(contents.records);
            edited = contents.records;
            return changed;
        },
        &error);
    // A damaged archive is left as it is: writing over it would lose every user's schedules.
    mArchiveError = read ? QString() : error;
    // A failed update is reported as Failed with its error text, whatever the lambda decided.
    if (!done)
        return {Saved::Failed, QStringLiteral("The schedules could not be saved: %1").arg(error)};
    // A saved change, including an edit that changed nothing, makes the edited records the working
    // list; a held-back one keeps the fresh read.
    if (outcome.saved())
        mConfiguredSchedules = edited;
    return outcome;
}

TarnixSchedulerController::SaveOutcome
TarnixSchedulerController::tarnixaddSchedulerDetails(const TarnixScheduleItem &record)
{
    // Validation runs before the archive is touched, so an invalid record never reaches change().
    if (const auto error = record.validationError())
        return {Saved::Failed, *error};
    return change(QStringLiteral("tarnixaddSchedulerDetails"), [&record](QList<TarnixScheduleItem> &records) {
        records << record;
        return true;
    });
}

TarnixSchedulerController::SaveOutcome
TarnixSchedulerController::tarnixDeleteSchedulerDeatils(const QStringList &identities)
{
    return change(QStringLiteral("tarnixDeleteSchedulerDeatils"), [&identities](QList<TarnixScheduleItem> &records) {
        // Only a delete that removed at least one record counts as a change.
        return records.removeIf(
                   [&identities](const TarnixScheduleItem &r) { return identities.contains(r.identityKey()); }) > 0;
    });
}

TarnixSchedulerController::SaveOutcome
TarnixSchedulerController::tarnixUpdateSchedule(const TarnixScheduleItem &editedCopy,
                                                const TarnixScheduleItem &replacement)
{
    if (const auto error = replacement.validationError())
        return {Saved::Failed, *error};
    return change(QStringLiteral("tarnixUpdateSchedule"), [&](QList<TarnixScheduleItem> &records) {
        // A one-off is recognised by its frequency string, and for it a record must also be
        // isEqualToScheduleItem with the copy, which narrows the match among a user's one-offs.
        const bool oneOff = editedCopy.frequencyString() == QLatin1String("Immediate");
        for (TarnixScheduleItem &record : records) {
            const bool candidate =
                record.username() == replacement.username() && (!oneOff || record.isEqualToScheduleItem(editedCopy));
            // Only the first record passing both tests is replaced.
            if (candidate && record.compareScheduleItems(editedCopy)) {
                record = replacement;
                break;
            }
        }
        // True even with no replacement, so the records are handed back as changed regardless.
        return true;
    });
}

TarnixSchedulerController::SaveOutcome TarnixSchedulerController::tarnixApplyEdits(const QList<ScheduleEdit> &edits,
                                                                                   const QDateTime &now)
{
    return change(QStringLiteral("tarnixApplyEdits"), [&edits, &now](QList<TarnixScheduleItem> &records) {
        bool changed = false;
        // Every matching edit applies in list order, so two edits for one identity both land, the
        // later on top of the earlier.
        for (TarnixScheduleItem &record : records)
            for (const ScheduleEdit &edit : edits)
                if (edit.identity() == record.identityKey()) {
                    record = edit.appliedTo(record, now);
                    changed = true;
                }
        return changed;
    });
}

TarnixSchedulerController::SaveOutcome TarnixSchedulerController::updateMultipleMacStateOfScheduledItem()
{
    QString damage;
    const std::optional<QVariantMap> computers = MultipleComputerFile::read(mPaths.multipleComputers, &damage);
    // An unreadable file is logged and then read as an empty map, so every record's entry is
    // missing and no destination changes.
    if (!computers)
        MonitorLogger::logMonitorTrace(QStringLiteral("The multiple-computer state reads as no entries: ") + damage);
    const auto destinationOf = [this, &computers](const TarnixScheduleItem &record) {
        // An account's damaged entry leaves its jobs' destination as it is: the daemon refuses them and says why.
        const auto entry = MultipleComputerFile::entryOf(computers.value_or(QVariantMap()), record.tarnixUserName());
        if (!entry)
            return std::optional<QString>();
        // The default destination and whether the record is In progress are passed along to
        // reloadDestination.
        return MultipleComputerFile::reloadDestination(*entry, record.status() == TarnixScheduleItem::InProgress,
                                                       mPaths.defaultDestination);
    };
    const auto needsChange = [&destinationOf](const TarnixScheduleItem &record) {
        const auto destination = destinationOf(record);
        return destination && *destination != record.destination();
    };
    // Saved once, and only when a destination really changes.
    if (std::none_of(mConfiguredSchedules.cbegin(), mConfiguredSchedules.cend(), needsChange))
        return {};
    // The test runs again on the fresh records inside change(), since the file may differ from the
    // working list checked above.
    return change(QStringLiteral("updateMultipleMacStateOfScheduledItem"), [&](QList<TarnixScheduleItem> &records) {
        bool changed = false;
        for (TarnixScheduleItem &record : records)
            if (needsChange(record)) {
                // needsChange has just returned true, which requires a destination, so the
                // optional holds a value.
                record.setDestination(*destinationOf(record));
                changed = true;
            }
        return changed;
    });
}

TarnixSchedulerController::SaveOutcome TarnixSchedulerController::saveSchedulerDetails()
{
    // The working list's edits go onto the file's records of the same identity;
    // the status stays the daemon's, and records only the file holds stay too.
    const QList<TarnixScheduleItem> working = mConfiguredSchedules;
    // Every working record is validated first; the first failure refuses the whole save.
    for (const TarnixScheduleItem &record : working)
        if (const auto error = record.validationError())
            return {Saved::Failed, *error};
    return change(QStringLiteral("saveSchedulerDetails"), [&working](QList<TarnixScheduleItem> &records) {
        for (const TarnixScheduleItem &edited : working) {
            // Records are matched by isSameRecord; a working record with no match in the file is
            // appended.
            const auto same = std::find_if(records.begin(), records.end(),
                                           [&edited](const TarnixScheduleItem &r) { return r.isSameRecord(edited); });
            if (same == records.end()) {
                records << edited;
                continue;
            }
            // The file's status is carried onto the replaced record, so a status the daemon wrote
            // is not replaced by the working copy's.
            const int status = same->status();
            *same = edited;
            same->setStatus(status);
        }
        return true;
    });
}

TarnixSchedulerController::SaveOutcome
TarnixSchedulerController::checkExistanceOfOnceForSameUser(const TarnixScheduleItem &saved)
{
    return change(QStringLiteral("checkExistanceOfOnceForSameUser"), [&saved](QList<TarnixScheduleItem> &records) {
        const auto merged = ScheduleDateRules::checkExistanceOfOnceForSameUser(records, saved);
        // No merged list means nothing changed: not a one-off save, no one-off of that user, or
        // one of them In progress.
        if (merged)
            records = *merged;
        return merged.has_value();
    });
}

TarnixSchedulerController::SaveOutcome TarnixSchedulerController::deleteSchedules(const QStringList &identities)
{
    const TraceScope trace(QStringLiteral("deleteSchedule"));
    // The running check uses the working list's statuses and the live daemon lock, before any
    // fresh read.
    for (const TarnixScheduleItem &record : mConfiguredSchedules)
        if (identities.contains(record.identityKey()) && isRunning(record))
            return {Saved::HeldBack, QStringLiteral("You cannot delete a scheduled job which is in progress.")};
    const SaveOutcome outcome = tarnixDeleteSchedulerDeatils(identities);
    // Reset only after a saved delete: while a job runs the file may hold a stop request.
    if (outcome.saved() && schedulerState() != kStateIdle)
        writeSchedulerState(kStateIdle);
    return outcome;
}

bool TarnixSchedulerController::isDaemonRunning() const { return BackupDaemonLock::isHeld(mPaths.archive); }

bool TarnixSchedulerController::isRunning(const TarnixScheduleItem &record) const
{
    return record.status() == TarnixScheduleItem::InProgress && isDaemonRunning();
}

bool TarnixSchedulerController::isInterrupted(const TarnixScheduleItem &record) const
{
    return record.status() == TarnixScheduleItem::InProgress && !isDaemonRunning();
}

QString TarnixSchedulerController::statusString(const TarnixScheduleItem &record) const
{
    // Interrupted is checked first, so it wins over any other status the record stores.
    if (isInterrupted(record))
        return QLLocalizedString(kInterruptedStatus);
    // A Canceled record whose last run failed is shown as failed rather than canceled.
    if (record.status() == TarnixScheduleItem::Canceled && record.lastRunFailed())
        return QLLocalizedString(kLastRunFailedStatus);
    return record.statusString();
}

std::optional<QString> TarnixSchedulerController::daemonStoppedText() const
{
    const auto records = tarnixSchedulerDetailsForAllUsers();
    // No notice while the archive is unreadable or empty, or while the daemon runs.
    if (!records || records->isEmpty() || isDaemonRunning())
        return std::nullopt;
    const QString sandbox = qEnvironmentVariable("TX_RUN_SANDBOX");
    if (!sandbox.isEmpty())
        return QLLocalizedString(kSandboxDaemonStoppedKey).replace(QStringLiteral("%@"), sandbox);
    return QLLocalizedString(kDaemonStoppedKey);
}

QString TarnixSchedulerController::immediateScheduledText() const
{
    // While no daemon runs, the stopped notice follows a sentence saying the job does not start
    // yet.
    if (const auto stopped = daemonStoppedText())
        return QLLocalizedString(
                   QStringLiteral("The immediate backup has been scheduled, but it does not start yet.")) +
               u' ' + *stopped;
    return QLLocalizedString(kImmediateScheduledKey);
}

std::optional<QString> TarnixSchedulerController::schedulerState() const
{
    return SchedulerStateFile::read(mPaths.schedulerState);
}

bool TarnixSchedulerController::writeSchedulerState(const QString &value) const
{
    return SchedulerStateFile::write(value, mPaths.schedulerState);
}

bool TarnixSchedulerController::requestStopOfRunningJob() const
{
    // Short-circuits: without a running job nothing is written and false is returned; with one,
    // the result is whether the write succeeded.
    return isScheduleBackupInProgress() && writeSchedulerState(kStateStop);
}
