#pragma once

#include <QString>

// Gives a file or folder the access list of the text, in the form setfacl takes
// ("u::rwx,u:65534:rwx,g::---,m::rwx,o::---"): how a user shares a folder with another.
namespace AccessList {

// "" when set, else why not.
QString set(const QString &path, const QString &text);

}  // namespace AccessList
