#pragma once

#include "platform/UniqueFd.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QMutex>
#include <QSet>
#include <QString>

#include <functional>

#include <sys/stat.h>

// A folder where a restore keeps its temporary copies, beside the files it restores. Each run
// holds a lock file there while it has files there (".txruvo-<run>.lock", RunLock) and names its
// copies ".txruvo-<run>-<n>.part", noting each number in its lock file before the name is given
// out. A run that starts using the folder removes what runs that died left there, and only what it
// can prove such a run made: a dead run's lock must be the user's own regular file, judged on its
// descriptor, and a file goes only when that lock notes its number and it is the user's own
// regular file, judged on its descriptor once moved aside. Anything else of the engine's names is
// left as it is and told once, with what it is and whose (the first few by name, the others by
// their number): a folder others may write in may hold names this user never made.
class ScratchFolder
{
public:
    // How a file left as it is gets told (a notice of the run's, which fails nothing).
    using Tell = std::function<void(const QString &notice)>;

    // The folder open as `folderFd` (an O_PATH descriptor will do), shown to the user as
    // `shownFolder`; `run` names this run's files.
    ScratchFolder(int folderFd, const QString &run, const QString &shownFolder, Tell tell);
    // Removes the lock file: this run leaves nothing for another to settle.
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    // Settles what dead runs left; errno is set when the folder cannot be opened.
    bool open();
    // A fresh temporary path in the folder, once this run holds its lock there (taken at the first
    // name it needs, so that a run that names nothing there leaves nothing, even killed) and
    // noted there.
    QString newPath();

    // The run names of the folder's files: ".txruvo-<run>-<n>.part" (a probe's with one character
    // more before the suffix) and ".txruvo-<run>.lock".
    static QString runOf(const QString &name);

private:
    bool takeLock();
    void settleDeadRuns();
    // Settles the dead run's files (`names`, its lock's but) as its lock file allows.
    void settleRun(const QString &run, const QList<QByteArray> &names);
    // The numbers of the files the run whose lock is open as lockFd noted.
    static QSet<int> notedNumbers(int lockFd);
    // Removes the entry when, moved aside, it is the user's own regular file (and, with `lock`,
    // that very file); otherwise leaves it and tells it.
    void removeOwn(const QByteArray &name, const struct stat *lock = nullptr);
    // Tells once that the entry was left as it is, with what it is and whose; past the first
    // kLeftToldByName, only counts it, and settleDeadRuns tells how many more.
    void leave(const QByteArray &name);
    QByteArray lockName(const QString &run) const;
    QByteArray fileName(int number) const;

    UniqueFd mFolder;
    const QString mRun;
    const QString mShownFolder;
    const Tell mTell;
    UniqueFd mLock;
    QMutex mNotesLock;
    QAtomicInt mCounter;
    static constexpr int kLeftToldByName = 5;
    int mLeftCount = 0;  // the entries left as they are by settleDeadRuns
};
