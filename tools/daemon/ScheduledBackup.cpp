#include "daemon/ScheduledBackup.h"

#include "common/account/ComputerFolder.h"
#include "common/account/DestinationDriveFile.h"
#include "common/account/StoredAccount.h"
#include "common/backupset/BackupSetFiles.h"
#include "common/files/TXSupportFileManager.h"
#include "common/logging/QLBackupProgressLogger.h"
#include "common/logging/ScheduledJobLog.h"
#include "common/logging/SessionDayFile.h"
#include "common/login/StoredLoginDetails.h"
#include "common/login/UserFiles.h"
#include "common/preferences/PreferenceFile.h"
#include "common/proxy/ProxySettingFile.h"
#include "common/texts/FileKeys.h"
#include "common/texts/QLLocalizedString.h"
#include "common/utility/QLUtility.h"
#include "common/volumes/AccountRecordPaths.h"
#include "common/volumes/DriveFolders.h"
#include "common/webservice/PrivateKeyCheck.h"
#include "engine/controllers/ControllerTexts.h"
#include "index/manager/IndexDriveReadBack.h"
#include "index/manager/IndexWriterRun.h"
#include "index/manager/IndexWriters.h"
#include "index/manager/TarnixDBManager.h"
#include "platform/MachineFacts.h"
#include "platform/PathStandardizer.h"
#include "platform/VolumeFacts.h"
#include "session/errors/BackupEndRules.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

ScheduledBackup::ScheduledBackup(Job job, IndexWriterRun &run, SessionTimings sessionTimings,
                                 IndexManagerTimings indexTimings, Finished finished)
    : mJob(std::move(job))
    , mRun(run)
    , mIndexTimings(indexTimings)
    , mFinished(std::move(finished))
    , mIndexQueue(*this)
    , mManager(std::make_unique<RuvoBackupManager>(sessionTimings))
{}

ScheduledBackup::~ScheduledBackup()
{
    mManager.reset();
    abandonEndMerge();
    if (mIndex)
        mIndex->stopDBOperation();  // the last tick writes what the run stored; the destructor waits for its merge
}

std::optional<QString> ScheduledBackup::prepare(QStringList &selection)
{
    const QString user = mJob.userName;
    if (mJob.scheduleType != 0)
        return QStringLiteral("Scheduled restores are not run by this daemon.");
    const std::optional<User> account = StoredAccount::storedAccount(user);
    if (!account)
        return QStringLiteral("No stored login for the account \"%1\": log in with the application once.").arg(user);

    // The selection of the job's user, read as every backup reads it.
    QString refusal;
    const std::optional<BackupSetFiles::Selection> selected = BackupSetFiles::readSelectionOf(user, true, &refusal);
    if (!selected)
        return refusal;
    mResult.leftOut = selected->leftOut;
    if (!selected->leftOut.isEmpty())
        log(QStringLiteral("Time Machine list left out: %1").arg(selected->leftOut), true);
    selection = selected->paths;
    if (selection.isEmpty())
        return QStringLiteral("The backup set of \"%1\" is empty (%2).")
            .arg(user, BackupSetFiles::setFilePath(user, true));

    const QString volume = DestinationDriveFile::read(user);
    if (!isAttached(volume))
        return QStringLiteral("The destination drive of \"%1\" is not attached%2.")
            .arg(user, volume.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(volume));
    if (selection.contains(volume) || (VolumeFacts::isStartupVolume(volume) && selection.contains(QStringLiteral("/"))))
        return QStringLiteral("The destination drive %1 is part of the backup set.").arg(volume);

    // Named as the client names it, so that the client's backups and these share their index rows;
    // read once for the whole job.
    QString folderRefusal;
    const std::optional<QString> chosenFolder = ComputerFolder::chosen(user, &folderRefusal);
    if (!chosenFolder)
        return folderRefusal;
    mAccount = *account;
    mComputerFolder = *chosenFolder;
    mDataRoot = PathStandardizer::standardizePath(volume + '/' + DriveFolders::brandFolderName() + '/' + user +
                                                  ComputerFolder::onDrive(mComputerFolder));
    // A drive whose driver cannot keep files is refused before anything is made on it.
    if (std::optional<QString> refused = IndexDriveReadBack::driverRefusal(mDataRoot))
        return refused;
    // Made only below the drive's own folder, never in its place on the system disk.
    QString folderError;
    if (!DriveFolders::makeBelow(volume, mDataRoot, &folderError))
        return QStringLiteral("The destination drive of \"%1\" cannot take the backup: %2.").arg(user, folderError);

    useIndexOn(user, volume);
    mIndex = std::make_unique<TarnixDBManager>(mIndexTimings);
    mIndex->setMainController(this);
    return mRun.checkDrive(mIndex.get());
}

void ScheduledBackup::useIndexOn(const QString &userName, const QString &volume)
{
    // As the client keeps it after a login.
    TXSupportFileManager &files = TXSupportFileManager::txFileManager();
    files.setTarnixUserName(userName);
    bool changed = false;
    files.setDestinationDrive(QFileInfo(volume).fileName(), &changed);
}

void ScheduledBackup::awaitEndMerge(const QString &message)
{
    mIndex->yieldToOtherMerges();
    mIndex->stopDBOperation();
    mEndMerge = std::thread([this, index = mIndex.get(), message] {
        index->waitUntilWritten();
        index->waitForWriters();
        QMetaObject::invokeMethod(
            this, [this, merge = index->mergeOutcome(), message] { endMergeAwaited(merge, message); },
            Qt::QueuedConnection);
    });
}

void ScheduledBackup::endMergeAwaited(const MergeOutcome &merge, const QString &message)
{
    if (!mEndMerge.joinable())
        return;  // abandoned before this call came
    mEndMerge.join();
    mResult.mergeTold = true;
    // The daemon's end heard during the merge stopped it: its rows wait in journals for the next start.
    if (mProgramEnds)
        return conclude(Result::End::Canceled, {}, std::nullopt);
    mResult.indexDamaged = merge.indexDamaged;
    mResult.mergeLeftToOthers = merge.leftToOtherMerge;
    conclude(Result::End::Completed, message, BackupEndRules::mergeRefusal(merge));
}

void ScheduledBackup::abandonEndMerge()
{
    if (!mEndMerge.joinable())
        return;
    mIndex->endMergesForProgramEnd();
    mEndMerge.join();
}

std::unique_ptr<TarnixDBManager> ScheduledBackup::releaseIndex()
{
    abandonEndMerge();
    if (mIndex)
        mIndex->stopDBOperation();
    return std::move(mIndex);
}

std::unique_ptr<TarnixDBManager> ScheduledBackup::resumeIndex(const QString &userName, IndexManagerTimings timings,
                                                              bool killedInJob)
{
    // All a merge asks of the account: whose index it is. No run is recorded.
    class Account : public QLApplicationDelegate
    {
    public:
        explicit Account(User account)
            : mAccount(std::move(account))
        {}
        User &userObject() override { return mAccount; }
        bool isAppInBackupMode() const override { return true; }
        QString currentBackupPath() const override { return {}; }
        void sendSessionLogInformation(const QString &, int, int, const QString &, const QString &) override {}

    private:
        User mAccount;
    };
    const std::optional<User> stored = StoredAccount::storedAccount(userName);
    const QString volume = DestinationDriveFile::read(userName);
    if (!stored || !isAttached(volume))
        return nullptr;
    useIndexOn(userName, volume);
    // A drive without the account's index folder has nothing left to merge.
    if (!QFileInfo(TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::LDBFolder)).isDir())
        return nullptr;
    Account account(*stored);
    if (killedInJob)
        IndexWriters::noteScheduledJobDied(IndexContext::of(account));
    auto index = std::make_unique<TarnixDBManager>(timings);
    index->setMainController(&account);
    index->stopDBOperation();  // from here on it needs the account no more
    return index;
}

void ScheduledBackup::start()
{
    const QString logsFolder = QLLocalizedString(FileKeys::kSessionLogsFolderPath);
    QDir().mkpath(logsFolder);
    // "<operation> <month-day-year-hour-minute-second>", the form the monitor's session-log list reads.
    mResult.sessionLogPath = ScheduledJobLog::newPath(logsFolder, QDateTime::currentDateTime());
    mStartStamp = QLUtility::getSessionLogTime();
    log(ScheduledJobLog::firstLine(mJob.userName, mStartStamp), true);  // on disk at once: a kill is told by it

    QStringList selection;
    if (const auto problem = prepare(selection)) {
        // Told from the event loop, as a session tells its ends.
        QTimer::singleShot(0, this, [this, reason = *problem] { finish(Result::End::Failed, reason); });
        return;
    }
    log(QStringLiteral("Destination: %1").arg(mDataRoot));
    for (const QString &path : selection)
        log(QStringLiteral("Selected: %1").arg(path));

    RuvoBackupManager &manager = *mManager;
    manager.setDelegate(this);
    manager.setRelativeOperation(true);
    manager.setMBackupMode(true);
    manager.setApplicationSupportFolder(UserFiles::path(QStringLiteral("UserFolder"), mJob.userName) +
                                        QStringLiteral("/Scheduled"));
    manager.setBackupSourceFolder(QStringLiteral("/"));
    manager.setForOB(true);
    manager.setRestore(false);
    manager.userInfo().copyEngineFieldsFrom(mAccount, mAccount.Port());
    if (mAccount.isRuvoUser())
        manager.setProxyObjectWithSettingsFile(ProxySettingFile::path());
    manager.setExecutorPath(QLLocalizedString(FileKeys::executorKey(true, mAccount.isRuvoUser())));
    manager.startBackup(
        {selection, mDataRoot, mComputerFolder, PreferenceFile::user(mJob.userName).enableVersion(), &mIndexQueue});
}

void ScheduledBackup::cancel(Stop stop)
{
    // Once the session has ended, only the daemon's end still has something to stop: the end merge.
    if (mEnded && (stop != Stop::ProgramEnds || !mEndMerge.joinable()))
        return;
    if (!std::exchange(mCancelAsked, true))
        log(stop == Stop::ProgramEnds ? QStringLiteral("Stop requested: the daemon is ending")
                                      : QStringLiteral("Stop requested"));
    if (stop == Stop::ProgramEnds) {
        mProgramEnds = true;
        // What the session still hands the index goes to journals at once; their merge is the next start's.
        if (mIndex)
            mIndex->endMergesForProgramEnd();
        if (!mEnded)
            mManager->cancelAtProgramEnd();
    } else
        mManager->CancelBackupProcess();
}

void ScheduledBackup::pause(bool paused)
{
    if (mEnded || paused == mPaused)
        return;
    mPaused = paused;
    log(paused ? QStringLiteral("Paused") : QStringLiteral("Resumed"));
    mManager->pause(paused);
}

void ScheduledBackup::operationDidReceiveErrors(const QString &message, const QString &file, SessionDriver *)
{
    log(QStringLiteral("Error: %1 %2").arg(message, file));
}

void ScheduledBackup::finish(Result::End end, const QString &message)
{
    if (mEnded)
        return;
    mEnded = true;
    // The daemon's end heard before the run's end: its rows are merged at the next start, which runs
    // the job again; it is cut short, never completed.
    if (mProgramEnds)
        return conclude(end == Result::End::Completed ? Result::End::Canceled : end, message, std::nullopt);
    // A run that stored all it was given has ended only once its rows are in the index: a merge
    // that failed (the index refused them) is this job's failure, told with its reason.
    if (end == Result::End::Completed && mIndex)
        return awaitEndMerge(message);
    mResult.mergeTold = end == Result::End::Completed;
    conclude(end, message, std::nullopt);
}

void ScheduledBackup::conclude(Result::End end, const QString &message,
                               const std::optional<BackupEndRules::IndexRefusal> &indexRefusal)
{
    mResult.end = indexRefusal ? Result::End::Failed : end;
    mResult.successCount = mManager->succesFileCount();
    mResult.failureCount = mManager->failureFileCount();
    mResult.syncFileCount = mManager->syncFileCount();
    mResult.totalCount = long(mManager->filesConsideredforOp());
    mResult.notices = mManager->notices();
    if (indexRefusal)
        return tellEnd(BackupEndRules::indexRefusalText(*indexRefusal));
    // An account without a key of its own has none to type: its login is left as it is.
    if (!mManager->isKeyRefused() || !mManager->userInfo().isRuvoUser() ||
        StoredLoginDetails::encryptionType(mJob.userName) != StoredLoginDetails::kPrivateEncryption)
        return tellEnd(message);
    // The engine judged the key by the drive's account record, which on a drive that keeps no
    // owners any user may rewrite: the account service, which holds the account, has the last word.
    // Its answer comes on the event loop, and the end is told from there, after the check's own call.
    mKeyCheck = std::make_unique<PrivateKeyCheck>();
    mKeyCheck->check(mAccount.UserName(), mAccount.Password(), mAccount.PrivateKey(),
                     [this, message](PrivateKeyCheck::Outcome answer, const QString &) {
                         const bool confirmed = answer == PrivateKeyCheck::Outcome::Confirmed;
                         QMetaObject::invokeMethod(
                             this, [this, message, confirmed] { tellEnd(judgedRefusedKey(message, confirmed)); },
                             Qt::QueuedConnection);
                     });
}

QString ScheduledBackup::judgedRefusedKey(const QString &message, bool confirmed)
{
    if (confirmed) {
        const QString indexFolder =
            TXSupportFileManager::txFileManager().pathForApplicationFile(ApplicationFile::LDBFolder);
        return ControllerTexts::driveRecordText(AccountRecordPaths::of(mAccount.UserName(), indexFolder));
    }
    // The key the account's login stored is not the account's: the client asks for it, with this
    // reason, at its next start.
    StoredLoginDetails::setAsideStoredKey(mJob.userName, message);
    return message;
}

void ScheduledBackup::tellEnd(const QString &message)
{
    mResult.message = message;
    const QString endStamp = QLUtility::getSessionLogTime();
    static const char *const endWords[] = {"completed", "was cancelled", "failed"};
    log(QStringLiteral("Scheduled backup %1 at %2").arg(QLatin1String(endWords[int(mResult.end)]), endStamp));
    if (!mResult.message.isEmpty())
        log(QStringLiteral("Reason: %1").arg(mResult.message));
    log(QStringLiteral("Files: %1 backed up, %2 already in sync, %3 failed, %4 in all")
            .arg(mResult.successCount)
            .arg(mResult.syncFileCount)
            .arg(mResult.failureCount)
            .arg(mResult.totalCount),
        true);
    sendSessionLogInformation(QStringLiteral("Backup"), int(mResult.totalCount), int(mResult.syncFileCount),
                              mResult.sessionLogPath,
                              QLUtility::getSessionDurationWithStartDate(mStartStamp, endStamp));
    mFinished(mResult);
}

void ScheduledBackup::log(const QString &line, bool flush)
{
    QLBackupProgressLogger::progressLogger().writeSessionLog(line, mResult.sessionLogPath, flush);
}

void ScheduledBackup::sendSessionLogInformation(const QString &, int totalFileCount, int syncFileCount,
                                                const QString &sessionLogFilePath, const QString &duration)
{
    static const char *const statuses[] = {"Success", "Cancelled", "Failure"};
    SessionDayFile::Record record;
    record.end = QDateTime::currentDateTime();
    record.userName = mJob.userName;
    record.computerName = MachineFacts::computerName();
    record.status = QLatin1String(statuses[int(mResult.end)]);
    record.operation = QStringLiteral("Scheduled Backup");
    record.startTime = mStartStamp;
    record.duration = duration;
    record.files = QString::number(totalFileCount);
    record.filesInSync = QString::number(syncFileCount);
    record.logFile = sessionLogFilePath;
    QString error;
    if (!SessionDayFile::append(SessionLogsFolder::fromApplicationFiles(), record.end.date(),
                                SessionDayFile::recordXml(record), &error))
        log(QStringLiteral("The session-log record could not be added: ") + error, true);
}
