#pragma once

#include "platform/UniqueFd.h"

#include <QByteArray>

#include <sys/stat.h>

// A run's lock file in a folder, held (flock) for the run's whole life: the kernel drops it when
// the run dies, so a later run tells a dead run's leftovers there by it, never by a process id.
namespace RunLock {

// Makes and locks the file `name` in the folder open as folderFd, the user's alone (0600; locked
// before it has a name where the drive has unnamed files, so that no other run ever finds it
// unlocked); invalid, with errno, when it cannot. Opened for writing, so that the run may note in
// it what it leaves.
UniqueFd take(int folderFd, const QByteArray &name);

// What stands at a lock's name, as a later run finds it.
struct Found
{
    enum class State
    {
        Alive,  // held by a live run, or it cannot be tested: its run's files stay
        Ended,  // the user's own lock file, held by no process: `lock` holds it, locked
        Gone,   // nothing stands at the name
        NotOwn  // something that is not the user's own regular file: never the engine's
    };
    State state = State::Alive;
    UniqueFd lock;  // Ended: the lock file, open for reading
    struct stat status
    {};  // Ended, NotOwn: what stands there, read on its descriptor
};

// Opened without following a link and without waiting on a FIFO, and judged on that descriptor
// (OwnFile's rule) before it is locked or read.
Found find(int folderFd, const QByteArray &name);

}  // namespace RunLock
