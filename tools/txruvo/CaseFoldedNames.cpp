#include "txruvo/CaseFoldedNames.h"

#include "txruvo/CommandLine.h"
#include "txruvo/Posix.h"

#include <algorithm>

CaseFoldedNames::CaseFoldedNames(const QString &base)
    : mBase(base)
{}

std::optional<QString> CaseFoldedNames::clashOf(const QString &relativePath)
{
    QMutexLocker locker(&mLock);
    QString folder;
    for (const QString &name : relativePath.split(u'/', Qt::SkipEmptyParts)) {
        if (const std::optional<QString> standing = claim(folder, name))
            return folder + u'/' + *standing;
        folder += u'/' + name;
    }
    return std::nullopt;
}

std::optional<QString> CaseFoldedNames::claim(const QString &folder, const QString &name)
{
    auto names = mFolders.find(folder);
    if (names == mFolders.end()) {
        // A folder this run has not met yet: what an earlier run left there holds its names.
        names = mFolders.insert(folder, {});
        QSet<QString> &listed = mListed[folder];
        for (const QString &standing : Posix::namesIn(joinPath(mBase, folder))) {
            names->insert(standing.toCaseFolded(), standing);
            listed.insert(standing);
        }
    }
    const QString folded = name.toCaseFolded();
    const auto standing = names->constFind(folded);
    if (standing == names->cend()) {
        names->insert(folded, name);
        return std::nullopt;
    }
    if (standing.value() == name)
        return std::nullopt;
    return standing.value();
}

std::optional<QString> CaseFoldedNames::otherNameIn(const QString &folder, const QString &name)
{
    const QString folded = name.toCaseFolded();
    const QStringList names = Posix::namesIn(folder);
    if (names.contains(name))
        return std::nullopt;
    const auto other =
        std::find_if(names.cbegin(), names.cend(), [&](const QString &standing) { return standing.toCaseFolded() == folded; });
    return other == names.cend() ? std::nullopt : std::optional(*other);
}

bool CaseFoldedNames::wasListed(const QString &relativePath)
{
    const qsizetype slash = relativePath.lastIndexOf(u'/');
    QMutexLocker locker(&mLock);
    return mListed.value(relativePath.left(std::max<qsizetype>(slash, 0))).contains(relativePath.mid(slash + 1));
}
