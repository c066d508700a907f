#pragma once

#include "platform/FileSystemKind.h"

#include <QString>

#include <optional>

// What a run tells once of a drive where other users of this computer reach what it writes there,
// whatever modes it gives it: a FUSE drive mounted for every user with no checks of modes, or a
// drive without modes mounted so that every file shows one that lets others write, or read. None
// for any other drive. `folder`: where the run writes; `what`: what it writes ("the backups").
namespace OpenDriveNotice {

std::optional<QString> of(const FileSystemKind &kind, const QString &folder, const QString &what);

}  // namespace OpenDriveNotice
