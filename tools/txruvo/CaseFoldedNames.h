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
// Another run may store into the same folders meanwhile: what it placed is
// looked for afresh where this run finds something it did not expect, and
// just before a new copy is named. Safe from several threads.
class CaseFoldedNames
{
public:
    enum class Look
    {
        // Before an item is stored: its names are held for it when free.
        BeforeStoring,
        // Something stands at the item's path: its own, or a name another run placed there.
        Found,
        // A new copy is about to be named there: the name is claimed by an
        // exclusive create, which the drive refuses while a name that folds
        // onto it stands there, so that two runs never both take it.
        BeforeNaming
    };

    explicit CaseFoldedNames(const QString &base);

    // The path below the base ("/a/b/c") of the name that stands in the way
    // of `relativePath`, one that folds onto one of its names and differs
    // ("/a/B"); none when its place is free.
    std::optional<QString> clashOf(const QString &relativePath, Look look);
    // Gives up the claim of a copy that could not be named after all.
    void release(const QString &relativePath) const;

private:
    std::optional<QString> clashBeforeStoring(const QString &relativePath);
    std::optional<QString> clashBeforeNaming(const QString &relativePath) const;
    // The name `name` folds onto in the folder; holds `name` when the place is free.
    std::optional<QString> claim(const QString &folder, const QString &name);
    // The name in the item's folder now (listed afresh) that folds onto its own and differs.
    std::optional<QString> clashStanding(const QString &relativePath) const;
    // Whether the path's own name stood in its folder when this run first read the folder.
    bool wasListed(const QString &relativePath);

    const QString mBase;
    QMutex mLock;
    QHash<QString, QHash<QString, QString>> mFolders;  // folder below the base -> folded name -> name
    QHash<QString, QSet<QString>> mListed;             // folder below the base -> the names read from it
};
