#include "OwnedCalls.h"

#include "SourceNormalizer.h"

#include <QRegularExpression>

namespace OwnedCalls {

const QList<Owned> &ofTheTree()
{
    static const QList<Owned> owned{
        {QStringLiteral("the kind of file system"),
         QStringLiteral(R"(\b(?:f?statv?fs(?:64)?\s*\(|f_type\b))"),
         {QStringLiteral("platform/FileSystemKind.cpp")}},
        {QStringLiteral("a file placed without replacing another"),
         QStringLiteral(R"(\brenameat2\b|\bRENAME_(?:NOREPLACE|EXCHANGE)\b)"),
         {QStringLiteral("platform/NoReplaceRename.cpp"), QStringLiteral("index/EarlierIndexMove.cpp"),
          QStringLiteral("index/journals/JournalFiles.cpp"), QStringLiteral("tools/txruvo/drive/PrivateFile.cpp"),
          QStringLiteral("tools/txruvo/operations/MoveToOriginalOperation.cpp")}},
        {QStringLiteral("whose a file is"),
         QStringLiteral(R"(\bst_uid\b)"),
         {QStringLiteral("platform/OwnFile.cpp"), QStringLiteral("platform/PrivateFolder.cpp"),
          QStringLiteral("platform/PathTrust.cpp"), QStringLiteral("platform/LinkFreeRemoval.cpp"),
          QStringLiteral("platform/ProcessTable.cpp"), QStringLiteral("common/files/DirectiryCreation.cpp"),
          QStringLiteral("common/volumes/DriveFolders.cpp"), QStringLiteral("index/IndexFileOwner.cpp"),
          QStringLiteral("tools/txruvo/drive/UserFolderFiles.cpp")}},
    };
    return owned;
}

namespace {

// The code of a source: no comments, every string literal empty.
QString codeOf(const QString &source)
{
    static const QRegularExpression literal(QStringLiteral(R"("(?:[^"\\]|\\.)*")"));
    return normalizedSource(source).replace(literal, QStringLiteral("\"\""));
}

}  // namespace

QMap<QString, QStringList> spelledOutsideOwners(const QMap<QString, QString> &sources, const QList<Owned> &owned)
{
    QMap<QString, QStringList> outside;
    for (const Owned &fact : owned) {
        const QRegularExpression call(fact.pattern);
        for (auto source = sources.cbegin(); source != sources.cend(); ++source) {
            if (!fact.ownerFiles.contains(source.key()) && call.match(codeOf(source.value())).hasMatch())
                outside[fact.fact].append(source.key());
        }
    }
    return outside;
}

}  // namespace OwnedCalls
