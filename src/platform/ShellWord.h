#pragma once

#include <QString>

// A path as a command the user is offered takes it, for a POSIX shell: as it stands where it holds
// only letters, digits and "_@%+=:,./-", else in single quotes, each "'" written as "'\''", so that a
// command pasted into a shell acts on that path alone, whatever it holds.
namespace ShellWord {

QString quoted(const QString &path);

}  // namespace ShellWord
