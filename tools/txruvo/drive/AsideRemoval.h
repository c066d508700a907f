#pragma once

#include "txruvo/run/Posix.h"

#include <QString>

#include <functional>

#include <sys/stat.h>

// Removes a name that runs storing to the same drive may name afresh at any
// moment: a look by name and a removal by name in a second step could remove
// what another run named there in between. So the name is first moved aside,
// in one rename, to a fresh name of the run's own on the same drive; what was
// moved is judged on a descriptor and removed, or put back, never replacing
// what another run named there meanwhile.
namespace AsideRemoval {

// What decides, from what was moved aside (opened as `fd`, a link not followed,
// never waiting on a FIFO) and its status, whether it goes.
using Judge = std::function<bool(int fd, const struct stat &moved)>;

// Moves `entry` to `asidePath` and removes it there when `removable` says so;
// whether it was removed. What is kept goes back to its name.
bool removeIf(const Posix::FolderEntry &entry, const QString &asidePath, const Judge &removable);

}  // namespace AsideRemoval
