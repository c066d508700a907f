#pragma once

#include <QString>

// Why a drive cannot hold an item under its path: a name on it holds a
// character the drive refuses, or, on a drive that folds letter case, a name
// on it folds onto another spelling that stands there. The reason the item's
// list line fails with, for the item as the user knows it.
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
