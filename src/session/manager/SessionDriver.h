#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class BackedUpFileQueue;
class RuvoBackupRestoreHandlerProtocol;
class User;

// One backup or restore session as a page of the client drives it: set up,
// started, paused, cancelled and read after its end. Implemented by the
// session layer's RuvoBackupManager; the pages' tests pass a fake. What the
// session tells its page goes to a RuvoBackupRestoreHandlerProtocol, on the
// main thread, ending with exactly one of the four end states.
class SessionDriver
{
public:
    // What a fresh driver is made with.
    struct Setup
    {
        bool backupMode = true;
        QString applicationSupportFolder;
        QString destinationPath;  // the data root of a restore; Backup Now sets its own when it starts
    };
    // What one backup stores: the selected paths, into the data root on the drive (a first backup to a
    // drive makes the account's folder on it), keeping earlier versions or not. Every file it stores is
    // handed to `index` (none: the main controller's index manager) under the computer folder the
    // operation read at its start (ComputerFolder::chosen), so that the index names it where it was stored.
    struct BackupRequest
    {
        QStringList paths;
        QString destinationPath;
        QString chosenComputerFolder = {};
        bool keepVersions = false;
        BackedUpFileQueue *index = nullptr;
    };
    // What one restore brings back: the picked folders (relative to the data root,
    // no leading "/"), the picked files (their index paths), and the local folder
    // they go into.
    struct RestoreRequest
    {
        QStringList folders;
        QStringList files;
        QString localTarget;
    };
    using Factory =
        std::function<std::unique_ptr<SessionDriver>(const Setup &, RuvoBackupRestoreHandlerProtocol &events)>;

    virtual ~SessionDriver() = default;

    // The engine's fields of the account (name, passwords, keys, server, port).
    virtual void setuserInfo(const User &user) = 0;
    virtual QString DestinationPath() const = 0;
    virtual void setExecutorPath(const QString &path) = 0;

    // A backup; a request made while a session runs is not taken.
    virtual void startBackup(const BackupRequest &request) = 0;

    // A restore of the picks into their local folder; a request made while a session runs is not taken.
    virtual void startRestore(const RestoreRequest &request) = 0;

    virtual bool isRunning() const = 0;
    virtual void setRunningState(bool running) = 0;
    virtual void pause(bool paused) = 0;
    virtual void CancelBackupProcess() = 0;
    virtual void removeTempFilePaths() = 0;

    // The files the session was given to back up or restore, all of them once its listing is over.
    virtual quint64 filesConsideredforOp() const = 0;
    virtual long succesFileCount() const = 0;
    virtual long incSuccessFileCount() const = 0;
    virtual long failureFileCount() const = 0;
    // The session failed on the engine's verdict that the account's key is not its own.
    virtual bool isKeyRefused() const = 0;
    virtual bool isExcludedFromBackupSet() const = 0;
    virtual unsigned excludedFilesCount() const = 0;
    // The engines' notices of the session about the user's backups (a drive others can read, a drive that
    // keeps coarse times), each once, in the words the session log holds.
    virtual QStringList notices() const = 0;
};
