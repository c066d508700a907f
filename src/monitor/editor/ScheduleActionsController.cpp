/*
 * Carries out the schedule window's actions against the TarnixSchedulerController store. Each
 * action that reads records first reloads the store with tarnixInitializeSchedulerSettings and
 * finds records by identity key. It then checks its refusals, saves through the store and returns
 * the store's SaveOutcome or message. runNow and saveEdit save a one-off Immediate record first
 * and only then ask the daemon, through the scheduler state, to run it. The last-login details
 * supply the user, server and quota server for new records and fill in a missing quota server on
 * edits.
 */
#include "monitor/editor/ScheduleActionsController.h"

#include <algorithm>

#include "common/backupset/BackupSetFiles.h"
#include "common/backupset/LeftOutList.h"
#include "common/login/StoredLoginDetails.h"
#include "common/schedules/ScheduleDateRules.h"
#include "monitor/editor/ScheduleEditorState.h"

namespace {

// Returns an empty map when no last-user details are stored, so each lookup made on it gives an
// empty string rather than failing.
QVariantMap lastLogin() { return StoredLoginDetails::lastUserDetails().value_or(QVariantMap()); }

// Keeps the records' order; the store's delete takes identity keys, not records.
QStringList identitiesOf(const QList<TarnixScheduleItem> &records)
{
    QStringList identities;
    for (const TarnixScheduleItem &record : records)
        identities << record.identityKey();
    return identities;
}

}  // namespace

ScheduleActionsController::Paths ScheduleActionsController::Paths::fromTexts()
{
    return {SchedulerPreferences::path()};
}

ScheduleActionsController::ScheduleActionsController(TarnixSchedulerController &store, Paths paths)
    : mStore(store)
    , mPaths(std::move(paths))
{}

// Searches configuredSchedules as last read, without reloading; callers that need the daemon's
// latest list reload first. Returns a copy of the first match, or none when no record has this
// identity.
std::optional<TarnixScheduleItem> ScheduleActionsController::record(const QString &identity) const
{
    for (const TarnixScheduleItem &record : mStore.configuredSchedules())
        if (record.identityKey() == identity)
            return record;
    return std::nullopt;
}

QString ScheduleActionsController::loginUsername() const
{
    return lastLogin().value(StoredLoginDetails::kUsername).toString();
}

// Writes the immediate request only when the state could be read and holds no request, so an
// unreadable state or a request already pending is left as it is.
void ScheduleActionsController::requestImmediateRun() const
{
    const auto word = mStore.schedulerState();
    if (word && SchedulerStateFile::requestOf(word) == SchedulerStateFile::Request::None)
        mStore.writeSchedulerState(TarnixSchedulerController::kStateImmediate);
}

ScheduleActionsController::Answer ScheduleActionsController::runNow(const QString &identity, const QDateTime &now)
{
    // Reloads before the lookup, so the identity is matched against the list the daemon last
    // wrote.
    mStore.tarnixInitializeSchedulerSettings();
    const auto selected = record(identity);
    if (!selected)
        return {};
    const QList<TarnixScheduleItem> &all = mStore.configuredSchedules();
    // A one-off job that has ended stays in the archive with its end status; only one still to run blocks.
    const bool oneOffWaits = std::any_of(all.cbegin(), all.cend(), [](const TarnixScheduleItem &r) {
        return r.frequency() == TarnixScheduleItem::Immediate &&
               (r.status() == TarnixScheduleItem::NoStatus || r.status() == TarnixScheduleItem::InProgress);
    });
    // A one-off job blocks while it has no status yet (not begun) or is in progress; any one-off
    // job of any user counts, not only this job's user.
    if (mStore.isRunning(*selected) || oneOffWaits)
        return {false, kAlreadyImmediate};
    // The selection of the job's user, as the daemon reads it; one that cannot be read is not "no set".
    QString unreadable;
    // An unreadable selection answers with the reader's reason, not kNoBackupSet; only a selection
    // that was read and has no paths counts as no backup set.
    const auto selection = BackupSetFiles::readSelectionOf(selected->tarnixUserName(), true, &unreadable);
    if (!selection)
        return {false, unreadable};
    if (selection->paths.isEmpty())
        return {false, kNoBackupSet};

    // The copy is due at `now` with no status, so the daemon treats it as not yet run. Its
    // settings row is the immediate row and its one day is the weekday of `now`. The selected job
    // itself is not changed.
    TarnixScheduleItem oneOff = selected->copy();
    oneOff.setFrequency(TarnixScheduleItem::Immediate);
    oneOff.setStatus(TarnixScheduleItem::NoStatus);
    oneOff.setScheduleTime(now);
    oneOff.setScheduleTimeSettings(ScheduleEditorState::ImmediateRow);
    oneOff.setSelectedDaysForSchedule({ScheduleDateRules::weekdayIndex(oneOff.scheduleTime())});
    const Outcome outcome = mStore.tarnixaddSchedulerDetails(oneOff);
    if (!outcome.saved())
        return {false, outcome.message};
    // The run is requested only after the record was stored, so the daemon is never asked for a
    // record that failed to save. The answer appends what the selection left out to the store's
    // scheduled text.
    requestImmediateRun();
    return {true, LeftOutList::withLeftOut(mStore.immediateScheduledText(), selection->leftOut)};
}

// A job in progress wins over the selection, so stop acts on the running job even when another row
// is selected; with none running, the selected one, or none when it is gone.
std::optional<TarnixScheduleItem> ScheduleActionsController::stopTarget(const QString &selectedIdentity) const
{
    for (const TarnixScheduleItem &record : mStore.configuredSchedules())
        if (mStore.isRunning(record))
            return record;
    return record(selectedIdentity);
}

ScheduleActionsController::Outcome ScheduleActionsController::removeJobsOfUser(const QString &username)
{
    mStore.tarnixInitializeSchedulerSettings();
    // Deletes every record of the user in one store call; a user with no records hands the store
    // an empty identity list.
    return mStore.deleteSchedules(identitiesOf(mStore.tarnixSchedulerDetailsForUser(username)));
}

ScheduleActionsController::Outcome ScheduleActionsController::savePanel(const QString &username,
                                                                        const QString &selectedIdentity,
                                                                        const SchedulePanel &panel,
                                                                        const QDateTime &now, QString *made)
{
    mStore.tarnixInitializeSchedulerSettings();
    const QList<TarnixScheduleItem> jobs = mStore.tarnixSchedulerDetailsForUser(username);
    // With no job for the user, a new one is made only when the daily or immediate box is on;
    // otherwise a default Outcome is returned and nothing is stored.
    if (jobs.isEmpty()) {
        if (!panel.dailyOn && !panel.immediateOn)
            return {};
        return mStore.tarnixaddSchedulerDetails(newRecordFromLogin(panel, now));
    }
    // An empty selected identity never matches, so a user with jobs but no selection gets
    // kNoJobSelected instead of an edit of some other job.
    const auto selected = std::find_if(jobs.cbegin(), jobs.cend(), [&](const TarnixScheduleItem &job) {
        return !selectedIdentity.isEmpty() && job.identityKey() == selectedIdentity;
    });
    if (selected == jobs.cend())
        return {TarnixSchedulerController::Saved::Failed, kNoJobSelected};
    const TarnixScheduleItem saved = SchedulePanelRules::applyPanel(*selected, panel, now);
    if (const auto error = saved.validationError())
        return {TarnixSchedulerController::Saved::Failed, *error};
    // For a finished one-off job, chosen days add a new timed job beside it and report its
    // identity through `made`. A different valid time is refused. Anything else falls through to
    // the ordinary edit.
    if (SchedulePanelRules::isFinishedOneOff(*selected)) {
        if (const auto timed = SchedulePanelRules::timedJobFrom(*selected, panel, now)) {
            const Outcome added = mStore.tarnixaddSchedulerDetails(*timed);
            if (added.saved() && made)
                *made = timed->identityKey();
            return added;
        }
        if (panel.time.isValid() && panel.time != ScheduleDateRules::chosenTime(*selected))
            return {TarnixSchedulerController::Saved::Failed, kFinishedOneOffKeepsItsTime};
    }
    return mStore.tarnixApplyEdits({ScheduleEdit(*selected, saved)}, now);
}

// Builds an unsaved Daily record from the last login. Its set file path comes from that login's
// user name. The panel is then applied with kindChosen and desktop notification forced on.
TarnixScheduleItem ScheduleActionsController::newRecordFromLogin(const SchedulePanel &panel, const QDateTime &now) const
{
    namespace Login = StoredLoginDetails;
    const QVariantMap login = lastLogin();
    TarnixScheduleItem record;
    record.setTarnixUserName(Login::userNameOf(login));
    record.setUsername(login.value(Login::kUsername).toString());
    record.setPassword(login.value(Login::kPassword).toString());
    record.setUserAtServer(login.value(Login::kUserAtServer).toString());
    record.setServerName(login.value(Login::kServerName).toString());
    record.setQuotaServerName(login.value(Login::kQuotaServerName).toString());
    record.setProcessReferenceFile(BackupSetFiles::setFilePath(record.tarnixUserName(), true));
    record.setSSL(QStringLiteral("YES"));
    record.setFrequency(TarnixScheduleItem::Daily);
    SchedulePanel chosen = panel;
    chosen.kindChosen = true;
    chosen.desktopNotification = true;  // a new job tells of its end; the panel then shows it so
    return SchedulePanelRules::applyPanel(record, chosen, now);
}

ScheduleActionsController::Outcome ScheduleActionsController::saveEdit(const TarnixScheduleItem &original,
                                                                       TarnixScheduleItem edited,
                                                                       bool replacesRepeatingJobs)
{
    // Validation and the held-back check come before the store is reloaded, so a refused save
    // touches nothing.
    if (const auto error = edited.validationError())
        return {TarnixSchedulerController::Saved::Failed, *error};
    if (mStore.isScheduleBackupInProgress())
        return {TarnixSchedulerController::Saved::HeldBack, TarnixSchedulerController::kHeldBackMessage};
    if (edited.quotaServername().isEmpty())
        edited.setQuotaServerName(lastLogin().value(StoredLoginDetails::kQuotaServerName).toString());
    mStore.tarnixInitializeSchedulerSettings();
    // The original is looked up again after reloading; the daemon can have removed it while the
    // editor was open.
    if (!record(original.identityKey()))
        return {TarnixSchedulerController::Saved::Failed,
                QStringLiteral("The scheduled job was removed meanwhile; the changes were not saved.")};
    if (replacesRepeatingJobs && edited.frequency() != TarnixScheduleItem::Immediate) {
        // Collects every non-Immediate record of the original's user; a failed delete returns at
        // once and the edit is not applied.
        QStringList repeating;
        for (const TarnixScheduleItem &record : mStore.configuredSchedules())
            if (record.tarnixUserName() == original.tarnixUserName() &&
                record.frequency() != TarnixScheduleItem::Immediate)
                repeating << record.identityKey();
        if (!repeating.isEmpty())
            if (const Outcome removed = mStore.tarnixDeleteSchedulerDeatils(repeating); !removed.saved())
                return removed;
    }
    // Applies the edit at the current clock rather than a passed-in time.
    const Outcome outcome = mStore.tarnixApplyEdits({ScheduleEdit(original, edited)}, QDateTime::currentDateTime());
    // Only a stored Immediate edit goes on to request the run; the merge with the user's other
    // one-off jobs then gives the answer.
    if (!outcome.saved() || edited.frequency() != TarnixScheduleItem::Immediate)
        return outcome;
    requestImmediateRun();
    return mStore.checkExistanceOfOnceForSameUser(edited);
}
