/*
 * Builds and runs one engine command at a time per object. BackupData names the out and error
 * files by the current time, picks the storage engine's arguments or the rsync-style ones by the
 * account's kind, thins them by the flags and runs them. RunTXRUVOCommand runs the arguments it is
 * given unchanged. Both claim mRunning first and return -1 while a command runs. runClaimed
 * exposes the live executer through mCommand under a lock, so stopProcess, called from another
 * thread, reaches it only while it exists.
 */
#include "session/upload/Backup.h"

#include "common/logging/QLBackupProgressLogger.h"
#include "common/proxy/ProxyController.h"
#include "common/proxy/ProxySettingFile.h"
#include "common/texts/QLLocalizedString.h"
#include "engine/command/EngineArgumentsBuilder.h"
#include "engine/command/TXCommandExcecuter.h"
#include "platform/JournalTime.h"
#include "session/vectors/SessionEngineVectors.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

const QString kBackupLog = QStringLiteral("--backup-log");
const QString kThumbnail = QStringLiteral("--thumbnail");
const QString kImageMetadata = QStringLiteral("--attrib-ornt2");

QString folderOf(const QString &path) { return QFileInfo(path).path(); }

}  // namespace

Backup::Backup(Account account, QString errorFile, QString backupSetPath, QString serverPath, bool useSSL)
    : mAccount(std::move(account))
    , mErrorFiles(std::move(errorFile))
    , mBackupSetPath(std::move(backupSetPath))
    , mServerPath(std::move(serverPath))
    , mUseSSL(useSSL)
{}

Backup::~Backup() = default;

// The second argument is ignored; the result is 0 when the executer leaves no status text, else
// -1.
int Backup::BackupData(const QString &listFile, const QString &)
{
    // Claimed before the vector is built: it names the files the running engine writes.
    if (mRunning.exchange(true))
        return -1;
    return runClaimed(uploadVector(listFile));
}

EngineArguments Backup::uploadVector(const QString &listFile)
{
    // The date's default text form, in UTC.
    const QString date = JournalTime::of(QDateTime::currentSecsSinceEpoch());
    // Both files go in the folder of mErrorFiles, named by the time of this call, and are set
    // before the vector is built because the storage vector passes them as --o= and --e=.
    mOutFilePath = folderOf(mErrorFiles) + QStringLiteral("/outFile_") + date;
    mErrorFilePath = folderOf(mErrorFiles) + QStringLiteral("/errorFile_") + date;
    EngineArguments vector = mAccount.isRuvoUser ? storageEngineVector(listFile) : rsyncStyleVector(listFile);
    thin(vector.arguments);
    return vector;
}

EngineArguments Backup::storageEngineVector(const QString &listFile) const
{
    const ProxyController proxy(ProxySettingFile::path());
    EngineArgumentsBuilder args;
    args.add("--encode").add("--no-versions").add("--portable-dest=", mServerPath).add("--portable").add("--enc-opt");
    // kBackupLog, kThumbnail and kImageMetadata are added only to this vector, so thin can take
    // out the ones the flags turn off.
    args.add(kImageMetadata).add(kBackupLog).add("--relative").add("--add-progress");
    args.timeLimit(EngineArgumentsBuilder::TimeLimit::Uploader).port(mAccount.portArgument);
    // The private key argument is passed only for an account whose key is not the default.
    if (!mAccount.isDefaultKey)
        args.privateKey(mAccount.privateKey);
    args.passwordFile(mAccount.password).add("--o=", mOutFilePath).add("--e=", mErrorFilePath).add(kThumbnail);
    // Kept even as the bare "--proxy=".
    args.proxy(proxy.proxyArgument()).add("--temp=", folderOf(listFile)).add("--files-from=", listFile);
    args.add(mBackupSetPath).remote(mAccount.userName.toLower(), remoteServer(), mServerPath);
    return args.build();
}

EngineArguments Backup::rsyncStyleVector(const QString &listFile) const
{
    EngineArgumentsBuilder args;
    args.add("--relative").add("-z").add("--compress").add("-v").add("-t").add("--inplace").add("--bwlimit=32765");
    // This vector carries none of the three optional flags, so thin can take out only the backup
    // set path and --relative from it.
    args.timeLimit(EngineArgumentsBuilder::TimeLimit::Engine).add("--port=", QLLocalizedString("NonSSLPort"));
    args.add("--errlog-from=", mErrorFiles).add("--progress").add("--block-size=30720");
    args.add("--files-from=", listFile).add(mBackupSetPath);
    args.remote(mAccount.userName.toLower(), remoteServer(), mServerPath);
    return args.build();
}

QString Backup::remoteServer() const
{
    // Worked: SSL on for an account without isRuvoUser gives "localhost"; an isRuvoUser account
    // gets serverIP whether SSL is on or not.
    return mUseSSL && !mAccount.isRuvoUser ? QStringLiteral("localhost") : mAccount.serverIP;
}

// Takes out what the flags do not ask for, in this order.
void Backup::thin(QStringList &arguments) const
{
    if (!mUploadLog)
        arguments.removeAll(kBackupLog);
    if (!mThumbnail)
        arguments.removeAll(kThumbnail);
    if (!mImageMetadata)
        arguments.removeAll(kImageMetadata);
    // Worked on the storage vector: mUploadLog off, mThumbnail and mImageMetadata on and
    // mTimeMachine off keep --thumbnail and --attrib-ornt2 but drop --backup-log, the backup set
    // path, --relative and --add-progress.
    if (mImageMetadata) {
        arguments.removeAll(mBackupSetPath);
        arguments.removeAll(QStringLiteral("--relative"));
        arguments.removeAll(QStringLiteral("--add-progress"));
    }
    // mTimeMachine drops all three optional flags whatever the other flags say.
    if (mTimeMachine) {
        arguments.removeAll(kBackupLog);
        arguments.removeAll(kThumbnail);
        arguments.removeAll(kImageMetadata);
    }
}

int Backup::RunTXRUVOCommand(EngineArguments arguments)
{
    // Unlike BackupData, no output files are named here and thin is not applied.
    if (mRunning.exchange(true))
        return -1;
    return runClaimed(std::move(arguments));
}

int Backup::runClaimed(EngineArguments arguments)
{
    QLBackupProgressLogger::progressLogger().logInteractiveTrace(
        QStringLiteral("In BackupData ") + SessionEngineVectors::loggedCopy(arguments.arguments).join(u' '), true);
    TXCommandExcecuter executer;
    executer.setCommandString(mAccount.executorPath);
    executer.setCommandArguments(std::move(arguments));
    executer.setDelegate(this);
    {
        std::lock_guard lock(mCommandLock);
        // The executer lives in this stack frame; mCommand points at it only between these two
        // locked blocks, so stopProcess never reaches it once it is gone.
        mCommand = &executer;
    }
    QString status;
    // Blocks until the engine ends; a non-empty status marks failure.
    executer.executeThumbnailBackup(&status);
    {
        std::lock_guard lock(mCommandLock);
        mCommand = nullptr;
    }
    // Released only after mCommand is cleared, so a new run cannot register its executer while
    // this one is still registered.
    mRunning = false;
    QLBackupProgressLogger::progressLogger().logInteractiveTrace(QStringLiteral("Exit of BackupData"), true);
    return status.isEmpty() ? 0 : -1;
}

void Backup::stopProcess()
{
    std::lock_guard lock(mCommandLock);
    // With no command running this does nothing.
    if (mCommand)
        mCommand->stopProcess();
}
