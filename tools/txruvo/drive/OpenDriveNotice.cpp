/*
 * Picks the one notice a run gives about a drive where other users reach what it writes, whatever
 * modes it sets. The three traits of FileSystemKind are tested from widest reach to narrowest, and
 * the first that holds gives the whole text. Any other drive gives none.
 */
#include "txruvo/drive/OpenDriveNotice.h"

// `what` fills %1 and `folder` fills %2. For example, "the backups" and "/mnt/usb" read "…remove
// the backups on this drive (/mnt/usb: …)".
std::optional<QString> OpenDriveNotice::of(const FileSystemKind &kind, const QString &folder, const QString &what)
{
    if (kind.checksNoModes())
        return QStringLiteral("txruvo notice: other users of this computer can read, change and remove %1 on this "
                              "drive, whatever modes its files show (%2: mounted for every user, with no checks of "
                              "modes)")
            .arg(what, folder);
    if (kind.writableByOtherUsers())
        return QStringLiteral("txruvo notice: other users of this computer can read, change and remove %1 on this "
                              "drive (%2: it keeps no modes of its own, and is mounted so that every file on it shows "
                              "one that lets others write)")
            .arg(what, folder);
    if (kind.readableByOtherUsers())
        return QStringLiteral("txruvo notice: other users of this computer can read %1 on this drive (%2: it keeps no "
                              "modes of its own, and is mounted so that every file on it shows one that lets others "
                              "read)")
            .arg(what, folder);
    return std::nullopt;
}
