#pragma once

#include <QString>

#include <sys/stat.h>

// How a refusal tells the user what stands in the way and whose it is, from the status read on
// the thing itself: one wording for every program and the engine.
namespace Whose {

// What the status describes: "a file", "a link", "a FIFO", "a folder", "a special file".
QString kindOf(const struct stat &status);

// Whose it is: "yours", "root's", or "another user's (ann, user id 1000)".
QString ownerOf(const struct stat &status);

// Who can remove it from the folder it lies in: "you" where it is this user's or that folder is
// (`ownsFolder`: the owner of a folder may remove any entry in it, sticky or not), "an
// administrator" for root's, else "that user or an administrator".
QString removerOf(const struct stat &status, bool ownsFolder);

}  // namespace Whose
