/*
 * Collects the UTF-8 text of every .h and .cpp file under the source tree, and under the tools
 * tree behind a "tools/" prefix, keyed by path relative to each root, subfolders included.
 */
#include "SourceTexts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {

// Every source text under one root, by its path there behind prefix.
void addSourceTexts(const QString &rootPath, const QString &prefix, QMap<QString, QString> &texts)
{
    const QDir root(rootPath);
    QDirIterator it(root.path(), {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // A file that cannot be opened is skipped and so is absent from the map.
        if (file.open(QIODevice::ReadOnly))
            texts.insert(prefix + root.relativeFilePath(file.fileName()), QString::fromUtf8(file.readAll()));
    }
}

}  // namespace

QMap<QString, QString> sourceTexts()
{
    QMap<QString, QString> texts;
    addSourceTexts(QString(TX_SOURCE_TREE), QString(), texts);
    addSourceTexts(QString(TX_TOOLS_TREE), QStringLiteral("tools/"), texts);
    return texts;
}
