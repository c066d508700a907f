#pragma once

#include <QFile>
#include <QString>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

// Another process that holds a journal's writer lock, as a writer does while it writes; killed, it
// lets go as a writer that dies does.
class LockHolderProcess
{
public:
    explicit LockHolderProcess(const QString &path)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        const QByteArray native = QFile::encodeName(path);
        mPid = ::fork();
        if (mPid == 0) {
            // Only what is safe after a fork of a threaded process.
            const int fd = ::open(native.constData(), O_RDWR);
            const char locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
            (void)!::write(ready[1], &locked, 1);
            for (;;)
                ::pause();
        }
        char locked = 0;
        ::close(ready[1]);
        mLocked = mPid > 0 && ::read(ready[0], &locked, 1) == 1 && locked == 1;
        ::close(ready[0]);
    }
    ~LockHolderProcess() { kill(); }
    bool locked() const { return mLocked; }
    void kill()
    {
        if (mPid <= 0)
            return;
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, nullptr, 0);
        mPid = -1;
    }

private:
    pid_t mPid = -1;
    bool mLocked = false;
};
