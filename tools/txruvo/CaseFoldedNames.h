#pragma once

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>

#include <optional>

// On a drive that folds letter case, "Report.txt" and "report.txt" are one
// name: storing the second would replace the first. This keeps, for each
// folder below a base, the names that stand there (read from the folder once)
// and those this run has placed since, by their case-folded form, so that the
// first name keeps its place and each later one that folds onto it is told.
// Safe from several threads.
class CaseFoldedNames
{
public:
    explicit CaseFoldedNames(const QString &base);

    // The path below the base (`relativePath`, "/a/b") is free for this run
    // when none of its names folds onto another name standing in the same
    // folder; its names are then held for it. Otherwise answers the path
    // below the base of the name in its way, "/a/B" for "/a/b/c".
    std::optional<QString> clashOf(const QString &relativePath);
    // The name in the folder now (listed afresh) that folds onto `name` but differs from it:
    // what another run may have placed since this run looked.
    static std::optional<QString> otherNameIn(const QString &folder, const QString &name);
    // Whether the path's own name stood in its folder when this run first read the folder.
    bool wasListed(const QString &relativePath);

private:
    // The name `name` folds onto in the folder; holds `name` when the place is free.
    std::optional<QString> claim(const QString &folder, const QString &name);

    const QString mBase;
    QMutex mLock;
    QHash<QString, QHash<QString, QString>> mFolders;  // folder below the base -> folded name -> name
    QHash<QString, QSet<QString>> mListed;              // folder below the base -> the names read from it
};
