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
          QStringLiteral("index/journals/JournalFiles.cpp")}},
        {QStringLiteral("whose a file is"),
         QStringLiteral(R"(\bst_uid\b)"),
         // The rule of this user's own file and folder; whose a process is; whether a sticky folder lets
         // an entry be removed; the owner a drive without owners was mounted for; and the owner's id in
         // the name another user's index folder is moved aside under.
         {QStringLiteral("platform/OwnFile.cpp"), QStringLiteral("platform/ProcessTable.cpp"),
          QStringLiteral("platform/LinkFreeRemoval.cpp"), QStringLiteral("platform/VolumeFacts.cpp"),
          QStringLiteral("index/IndexFiles.cpp")}},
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
