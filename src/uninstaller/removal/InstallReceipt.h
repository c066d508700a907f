#pragma once

#include "uninstaller/removal/RemovalItem.h"

#include <QList>
#include <QString>
#include <QStringList>

// The receipt an installation leaves beside the programs: a first line with
// the program's name and version, then one installed file a line, by its
// absolute path. Both brands install into one folder and share some files (the
// engine, the images); each lists them, so a file another receipt beside this
// one still lists stays for that installation.
//
// Only the installation's own files are taken: a line must name a path below
// the receipt's folder (or the brand's desktop entry), reached without passing
// a link, and not a link itself. A refused line is kept with its reason. A
// receipt that a user other than root and this one could change, or that lies
// in a folder such a user could change, is not used at all.
class InstallReceipt
{
public:
    static InstallReceipt read(const QString &receiptPath, const QString &desktopEntryPath = {});
    // True when another brand's receipt lies beside this one (which need not be there any more).
    static bool hasOtherReceiptsBeside(const QString &receiptPath);

    // Why the receipt could not be used, or "".
    QString problem() const { return mProblem; }
    // The files of this installation alone.
    QList<RemovalItem> installedFiles() const { return mFiles; }
    QStringList refusals() const { return mRefusals; }
    RemovalItem receiptItem() const { return {mFolder, mPath}; }
    // The folders that hold the installed files, up to the receipt's own, deepest first.
    QList<RemovalItem> foldersDeepestFirst() const;
    // Those of them that hold nothing but this installation's files and the receipt.
    QList<RemovalItem> foldersLeftEmpty() const;
    // After a partial removal: rewrites the receipt with its first line and the lines of
    // the files still there, so that a later run finds them. Why it could not, or "".
    QString keepOnlyWhatStayed() const;

private:
    QString anchorFor(const QString &path, const QString &desktopEntryPath) const;
    QString refusalOf(const QString &line, const QString &desktopEntryPath, QString &anchor) const;

    QString mPath;
    QString mFolder;
    QString mProblem;
    QList<RemovalItem> mFiles;
    QStringList mRefusals;
};
