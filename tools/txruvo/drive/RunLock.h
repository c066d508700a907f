#pragma once

#include "platform/UniqueFd.h"

#include <QByteArray>

// A run's lock file in a folder, held (flock) for the run's whole life: the kernel drops it when
// the run dies, so a later run tells a dead run's leftovers there by it, never by a process id.
namespace RunLock {

// Makes and locks the file `name` in the folder open as folderFd (locked before it has a name
// where the drive has unnamed files, so that no other run ever finds it unlocked); invalid, with
// errno, when it cannot. Opened for writing, so that the run may note in it what it leaves.
UniqueFd take(int folderFd, const QByteArray &name);

// Whether the run of the lock file `name` has ended: the file is gone, or held by no process
// (then `lock` holds it, locked). A lock another process holds, or one that cannot be tested,
// keeps its run alive.
bool hasEnded(int folderFd, const QByteArray &name, UniqueFd *lock);

}  // namespace RunLock
