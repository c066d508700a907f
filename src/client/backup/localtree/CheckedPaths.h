#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <set>

// The checked paths that are not in the tree yet, in a set and in path order:
// the paths below a folder lie side by side in path order, so a listing or a
// click finds the ones below its folder without looking at all the others.
class CheckedPaths
{
public:
    const QSet<QString> &set() const { return mSet; }
    void clear();
    bool isEmpty() const { return mSet.isEmpty(); }
    bool contains(const QString &path) const { return mSet.contains(path); }
    void insert(const QString &path);
    // True when the path was there.
    bool remove(const QString &path);

    bool hasAnyBelow(const QString &folder) const;
    // Removes the paths below the folder and returns them.
    QStringList takeBelow(const QString &folder);

private:
    QSet<QString> mSet;  // copied cheaply into each save
    std::set<QString> mOrdered;
};
