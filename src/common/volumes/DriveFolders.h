#pragma once

#include "platform/UniqueFd.h"

#include <QString>

#include <optional>

#include <sys/types.h>

// The folders the programs make on a backup drive. What they write there lies
// below the brand's folder of a volume ("<volume>/TarnixVidezud/…"); the volume's
// folder (a mount point) is never made: a drive that went away must not come
// back as a folder on the system disk, where the next backup would land.
namespace DriveFolders {

// The brand's folder on every drive (EngineDriveNames): "TarnixVidezud" or "QuellonVidezud".
QString brandFolderName();

// "<volume>" of a path "<volume>/<brand folder>/…"; empty when the path holds no brand folder.
QString volumeFolderOf(const QString &path);

// Set to 1, a volume's folder counts as its drive wherever it lies: the sandbox's drives are plain folders.
inline constexpr char kPlainFolderVolumesVariable[] = "TX_PLAIN_FOLDER_VOLUMES";

// Whether a drive is mounted at the volume's folder: the folder lies on another file system or mount
// than the folder above it. A mount folder left in place after its drive went (fstab, systemd) is not
// a drive; what would be written there lands on the system disk. Any folder, with the variable above.
bool isConnected(const QString &volume);

// Makes what is missing of `path` below `existing`, which must be a folder
// already and is never made itself, nor anything above it. Each level is
// found or made without following a link; `existing` and each level must lie
// on the device of the path's volume folder (or of `existing` off a drive),
// and that drive must be connected. Every level from the volume's folder down
// is checked, those above `existing` too. The brand's folder is shared by the
// machine's users: made 01777 (one this user made otherwise is never widened,
// only made sticky when others may write in it, as is this user's own volume
// folder); root's, at both levels, must be sticky or closed to others ("… can
// be changed by another user", with what clears it); another user's is
// refused, as is a volume's folder of another user's, since its owner may move
// what lies in it ("… belongs to another user (…)", with what clears it: the user
// may move it aside where the folder it lies in is the user's own). Below
// it each level must belong to this user or root; the user's
// folder, the first of them, must let no one else write in it, a deeper level
// only when it is sticky (the user's own are narrowed). False with the reason
// otherwise ("… belongs to another user (…)"); a level that is a link or a file
// is told with whose it is and who can remove it. Each reason names the level.
bool makeBelow(const QString &existing, const QString &path, QString *error = nullptr);
// The same, holding the folder made or found at `path` open (O_PATH), as it was
// checked, for what is done in it next; none, with the reason, where makeBelow is false.
UniqueFd openBelow(const QString &existing, const QString &path, QString *error = nullptr);

// Makes a data root from its brand folder down, below the volume's folder it names.
bool makeDataRoot(const QString &dataRoot, QString *error = nullptr);

// A folder as the file system knows it: its device and inode.
struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity &) const = default;
};

// The folder at the path now; none when there is no folder.
std::optional<Identity> identityOf(const QString &folder);

// Whether the path still leads to the folder noted earlier and, for a path on
// a drive, its volume's folder is still on that folder's device, connected.
bool isStillFolder(const QString &folder, const Identity &noted);

// Whether a folder noted earlier on a drive that is still connected was put away by another user:
// "<level> was moved by another user", naming the highest level from the brand's folder down that is
// another user's (or not a folder) now. Empty when the drive itself is gone, the folder lies on no
// drive, or no level is another's (the drive is taken as lost).
QString movedByAnotherUser(const QString &folder, const Identity &noted);

// For a folder found gone (isStillFolder false) whose drive is still connected: "<folder> was removed or
// replaced while its drive stayed connected". Empty when the drive itself is gone, or the folder lies on no drive.
QString goneFromConnectedDrive(const QString &folder);

}  // namespace DriveFolders
