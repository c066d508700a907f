#pragma once

// An index as a program that has just started finds it: written under a salt whose key this
// program has not derived yet. The file is rewritten whole under a new salt, with its rows, its
// format and its permissions; nothing may have it open meanwhile. Needs the index library.

#include "index/sqlite/FMDatabase.h"
#include "index/sqlite/FMResultSet.h"

#include <QFile>
#include <QString>

#include <cstdio>

inline bool rewriteUnderANewSalt(const QString &indexPath)
{
    const QString rewritten = indexPath + QStringLiteral(".new-salt");
    QFile::remove(rewritten);
    {
        FMDatabase index(indexPath);
        if (!index.open())
            return false;
        auto version = index.executeQuery(QStringLiteral("PRAGMA user_version"));
        if (!version || !version->next())
            return false;
        const int userVersion = version->intForColumnIndex(0);
        version.reset();
        // The attached file is keyed with the passphrase: the library derives its key itself, under a salt of its own.
        if (!index.executeUpdate(QStringLiteral("ATTACH DATABASE ? AS rewritten KEY ?"),
                                 {rewritten, QString::fromLatin1(FMDatabase::kDatabaseKey)}))
            return false;
        auto exported = index.executeQuery(QStringLiteral("SELECT sqlcipher_export('rewritten')"));
        if (!exported || !exported->next())
            return false;
        exported.reset();
        if (!index.executeUpdate(QStringLiteral("PRAGMA rewritten.user_version = %1").arg(userVersion)) ||
            !index.executeUpdate(QStringLiteral("DETACH DATABASE rewritten")))
            return false;
    }
    return QFile::setPermissions(rewritten, QFile::permissions(indexPath)) &&
           std::rename(QFile::encodeName(rewritten).constData(), QFile::encodeName(indexPath).constData()) == 0;
}
