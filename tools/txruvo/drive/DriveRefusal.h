#pragma once

#include <QString>

#include <sys/types.h>

// Why a drive cannot hold an item under its path: a name on it holds a
// character the drive refuses, or, on a drive that folds letter case, a name
// on it folds onto another spelling that stands there; or a folder on the
// path is one another user could change (theirs, open to others, or a link,
// never followed, or anything else where a folder belongs); or what stands at
// the item's own name is not the user's own file or link. Each is told with
// what it is, whose it is and what clears it. The reason the item's list line
// fails with, for the item as the user knows it.
class DriveRefusal
{
public:
    // `verb`: what the item cannot be ("stored", "restored").
    // why: as DriveTraits::nameRefusalOn tells a name the drive cannot hold.
    static DriveRefusal ofCharacter(const QString &verb, const QString &why)
    {
        return {verb, QStringLiteral("on this drive: ") + why};
    }
    // name: the item's name on the drive, which the drive refused to take (FAT through FUSE
    // answers "Operation not permitted" for a name too long for it, or one it cannot place).
    static DriveRefusal ofName(const QString &verb, const QString &name)
    {
        return {verb,
                QStringLiteral("on this drive: it refused the name %1 (%2 bytes)").arg(name).arg(name.toUtf8().size())};
    }
    // standingPath: the other spelling standing there, as the user knows it.
    static DriveRefusal ofCase(const QString &verb, const QString &standingPath)
    {
        return {verb,
                QStringLiteral("beside %1 on this drive: names that differ only by letter case are one name there")
                    .arg(standingPath)};
    }

    // folderPath: the folder on the item's path, as the user knows it; owner: OwnFile::ownerText.
    static DriveRefusal ofForeignFolder(const QString &verb, const QString &folderPath, const QString &owner)
    {
        return {verb, QStringLiteral("in %1, a folder of another user (%2), who could read or change what is put "
                                     "there: that user or an administrator may remove it, or choose another folder")
                          .arg(folderPath, owner)};
    }
    // mode: the folder's permission bits.
    static DriveRefusal ofOpenFolder(const QString &verb, const QString &folderPath, const QString &owner, mode_t mode)
    {
        return {verb, QStringLiteral("in %1, a folder of %2, that other users may change (mode %3, not sticky): "
                                     "close it to them (chmod go-w %1) or make it sticky (chmod +t %1), or choose "
                                     "another folder")
                          .arg(folderPath, owner, QString::number(mode, 8).rightJustified(4, u'0'))};
    }
    // linkPath: the link standing where a folder of the path would, as the user knows it.
    static DriveRefusal ofLink(const QString &verb, const QString &linkPath, const QString &owner)
    {
        return {verb, QStringLiteral("through %1, a link of %2, which is never followed: its owner or an "
                                     "administrator may remove it, or choose another folder")
                          .arg(linkPath, owner)};
    }

    // folderPath: the first folder met on a drive whose driver does not keep what is written to its
    // files (FileSystemKind::keepsFilesWritten), as the user knows it: nothing is written there.
    static DriveRefusal ofUnkeptFiles(const QString &verb, const QString &folderPath)
    {
        return {verb, QStringLiteral("in %1, on a drive mounted through fusefat, which does not keep what is written "
                                     "to its files: nothing is written there; choose a folder on another drive, or "
                                     "have the drive mounted by the system's own FAT driver (mount -t vfat)")
                          .arg(folderPath)};
    }

    // What stands where a folder of the path belongs, not a link: kind, whose and who may remove it as
    // OwnFile tells them.
    static DriveRefusal ofNonFolder(const QString &verb, const QString &path, const QString &kind, const QString &whose,
                                    const QString &remover)
    {
        return {verb, QStringLiteral("through %1, %2, %3, where a folder belongs: %4 can remove it (rm %1), or "
                                     "choose another folder")
                          .arg(path, kind, whose, remover)};
    }
    // What stands at the item's own name and is not the user's own file or link: never counted as
    // the item, never written through. path: that name, as the user knows it.
    static DriveRefusal ofStanding(const QString &verb, const QString &path, const QString &kind, const QString &whose,
                                   const QString &remover, bool isFolder)
    {
        const QString clears = isFolder ? QStringLiteral("%1 can move it aside (mv %2 %2.aside)")
                                        : QStringLiteral("%1 can remove it (rm %2)");
        return {verb, QStringLiteral("over %1, %2, which stands at its name: %3, or choose another folder")
                          .arg(kind, whose, clears.arg(remover, path))};
    }

    QString reasonFor(const QString &itemPath) const
    {
        return QStringLiteral("Operation not permitted (%1 cannot be %2 %3)").arg(itemPath, mVerb, mWhy);
    }

private:
    DriveRefusal(const QString &verb, const QString &why)
        : mVerb(verb)
        , mWhy(why)
    {}

    QString mVerb;
    QString mWhy;
};
