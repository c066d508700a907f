#pragma once

#include <QString>

// Whether a path may be removed by the uninstaller: it must be absolute and
// name something below the roots, never a root itself or a folder above one
// (the home folder, the XDG folders, the support, volumes, program and
// temporary roots, "/").
namespace RemovalPathCheck {

// Why the path may not be removed, or "" when it may.
QString refusal(const QString &path);

// The deepest root (or the installation's folder, or the prefix's folder of
// desktop entries) the path lies below: the removal goes down from there
// without following links. "" when it lies below none.
QString anchorOf(const QString &path);

}  // namespace RemovalPathCheck
