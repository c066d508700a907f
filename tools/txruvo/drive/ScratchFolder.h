#pragma once

#include "platform/UniqueFd.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QMutex>
#include <QString>

#include <optional>

// A folder where a restore keeps its temporary copies, beside the files it restores. Each run
// holds a lock file there while it has files there (".txruvo-<run>.lock", RunLock) and names its copies
// ".txruvo-<run>-<n>.part"; a run that starts using the folder removes what runs that died left
// there. Where a copy is written into the file at its name (Drive::replacesInPlace), a kill
// could leave that file torn, so the write is guarded: the user's file it writes over is first
// copied aside (".txruvo-<run>-<n>.aside"), and each guarded write is noted in the lock file
// with the path it writes (a new file as well), then noted done once its copy is whole. A run
// that finds a dead run's write not done puts the user's file back from its aside, or removes
// the new file the dead run left unfinished.
class ScratchFolder
{
public:
    // The folder open as `folderFd` (an O_PATH descriptor will do); `run` names this run's files.
    ScratchFolder(int folderFd, const QString &run);
    // Removes the lock file: this run leaves nothing for another to settle.
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    // Settles what dead runs left; errno is set when the folder cannot be opened.
    bool open();
    // A fresh temporary path in the folder, once this run holds its lock there (taken at the first
    // name it needs, so that a run that names nothing there leaves nothing, even killed).
    QString newPath();

    // A guarded write into the file at a path below the folder.
    struct Guard
    {
        int number = 0;
        QString target;
        bool exists = false;
    };
    // Before a copy is written into the file at `target`: the user's file there copied aside
    // (`exists`), or a new file (the run's claim) noted. None, with errno, when it cannot be.
    std::optional<Guard> guard(const QString &target, bool exists);
    // The copy is whole in its file: the guard goes.
    void done(const Guard &guard);
    // The copy could not be written whole: the user's file is put back (a new file removed), and the guard goes.
    void abandon(const Guard &guard);

    // The run names of the folder's files: ".txruvo-<run>-<n>.part" and the like, and ".txruvo-<run>.lock".
    static QString runOf(const QString &name);

private:
    bool takeLock();
    void settleDeadRuns();
    // Puts back what the dead run's lock file notes as written but not done.
    void undo(const QString &run, const QByteArray &notes);
    // Puts back the user's file at `target` from `aside`, or removes the new file there.
    void undoWrite(const QByteArray &aside, bool newFile, const QString &target);
    QByteArray fileName(int number, const char *suffix) const;
    bool note(const QByteArray &line);

    UniqueFd mFolder;
    const QString mRun;
    UniqueFd mLock;
    QMutex mNotesLock;
    QAtomicInt mCounter;
};
