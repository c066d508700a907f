#pragma once

#include "platform/ShellWord.h"

#include <QString>

#include <sys/types.h>
#include <unistd.h>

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
    // mode: the folder's permission bits; ownFolder: it is the user's, not root's, so the user may change it;
    // keepsModes: its drive keeps modes of its own, where one that keeps none (FAT, exFAT) shows the mode its
    // mount gives every folder, which no chmod changes.
    static DriveRefusal ofOpenFolder(const QString &verb, const QString &folderPath, const QString &owner, mode_t mode,
                                     bool ownFolder, bool keepsModes)
    {
        const QString shownMode = QString::number(mode, 8).rightJustified(4, u'0');
        if (!keepsModes)
            return {verb, QStringLiteral("in %1, a folder of %2, that other users may change (mode %3, which the "
                                         "drive's mount gives every folder: the drive keeps no modes, so chmod "
                                         "changes nothing there): an administrator may mount the drive for you "
                                         "alone (with the options uid=%4,umask=077), or choose another folder")
                              .arg(folderPath, owner, shownMode)
                              .arg(::geteuid())};
        const QString path = ShellWord::quoted(folderPath);
        return {verb, QStringLiteral("in %1, a folder of %2, that other users may change (mode %3, not sticky): "
                                     "%4close it to them (chmod go-w %5) or make it sticky (chmod +t %5), or choose "
                                     "another folder")
                          .arg(folderPath, owner, shownMode,
                               ownFolder ? QString() : QStringLiteral("an administrator may "), path)};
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
        return {verb, QStringLiteral("through %1, %2, %3, where a folder belongs: %4 can remove it (rm %5), or "
                                     "choose another folder")
                          .arg(path, kind, whose, remover, ShellWord::quoted(path))};
    }
    // What stands at the item's own name and is not the user's own file or link: never counted as
    // the item, never written through. path: that name, as the user knows it.
    static DriveRefusal ofStanding(const QString &verb, const QString &path, const QString &kind, const QString &whose,
                                   const QString &remover, bool isFolder)
    {
        const QString clears =
            isFolder ? QStringLiteral("%1 can move it aside (mv %2 %3)")
                           .arg(remover, ShellWord::quoted(path), ShellWord::quoted(path + QStringLiteral(".aside")))
                     : QStringLiteral("%1 can remove it (rm %2)").arg(remover, ShellWord::quoted(path));
        return {verb, QStringLiteral("over %1, %2, which stands at its name: %3, or choose another folder")
                          .arg(kind, whose, clears)};
    }

    // What stands where the marker of the item's folder belongs and is not one (a marker holding no
    // folder identifier, a folder, a link): never taken for one, nor replaced, as it may be the user's.
    // markerPath: its path on the drive; standing: OwnFile::standingAt; remover: OwnFile::removerOf.
    static DriveRefusal ofDamagedMarker(const QString &verb, const QString &markerPath, const QString &standing,
                                        const QString &remover)
    {
        return {verb, QStringLiteral("beside %1, which stands where its folder's marker belongs and is not one "
                                     "(%2): %3 can move it aside (mv %4 %5), and the next backup makes the marker "
                                     "anew")
                          .arg(markerPath, standing, remover, ShellWord::quoted(markerPath),
                               ShellWord::quoted(markerPath + QStringLiteral(".damaged")))};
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
