#include "OwnedCalls.h"

#include "SourceNormalizer.h"

#include <QRegularExpression>

#include <algorithm>

namespace OwnedCalls {

namespace {

using In = Owned::In;

const QString kFileSystemKind = QStringLiteral("platform/FileSystemKind.cpp");
const QString kStoredItemNames = QStringLiteral("platform/StoredItemNames.h");
const QString kEngineDriveNames = QStringLiteral("platform/EngineDriveNames.cpp");
const QString kEngineDriveLayout = QStringLiteral("tools/txruvo/drive/DriveLayout.h");
const QStringList kEngineReading{QStringLiteral("engine/parsing/EngineErrorReading.h"),
                                 QStringLiteral("engine/parsing/EngineErrorReading.cpp")};
// The engine writes its words and its own names: its stand-in is the other side of each form.
// The screenshot tool plays the engine's part in its pictures.
const QStringList kEngineSide{QStringLiteral("tools/txruvo/"), QStringLiteral("tools/screenshots/")};

}  // namespace

const QList<Owned> &ofTheTree()
{
    static const QList<Owned> owned{
        {QStringLiteral("the kind of file system"),
         QStringLiteral(R"(\b(?:f?statv?fs(?:64)?\s*\(|f_type\b|SYS_f?statv?fs(?:64)?\b|fileSystemType\s*\()|)"
                        R"(\b[gs]etmntent\s*\()"),
         {kFileSystemKind}},
        // The mount table tells the kind of a drive statfs cannot (a FUSE drive).
        {QStringLiteral("the mount table"),
         QStringLiteral(R"(^/proc/(?:self/|\d+/)?mount(?:s|info)$|^/etc/mtab$)"),
         {kFileSystemKind},
         In::Literals},
        {QStringLiteral("a file placed without replacing another"),
         QStringLiteral(R"(\brenameat2\b|\bRENAME_(?:NOREPLACE|EXCHANGE)\b|\bSYS_renameat2\b|)"
                        // A link made, then its source unlinked, with no rename between: a move that replaces nothing.
                        R"(\blink(?:at)?\s*\([^;]*;(?:(?!\brename)[\s\S]){0,240}?\bunlink(?:at)?\s*\(|)"
                        // A look whether the destination exists, then a rename onto that same destination.
                        R"(\bexists\s*\(\s*([^()]+?)\s*\)[\s\S]{0,160}?\brename(?:at)?\s*\([^;]*?,\s*\1\s*\))"),
         {QStringLiteral("platform/NoReplaceRename.cpp")}},
        {QStringLiteral("whose a file is"),
         QStringLiteral(R"(\bstx?_uid\b|\bownerId\s*\()"),
         // The rule of this user's own file and folder; whose a process is; whether a sticky folder lets
         // an entry be removed; the owner a drive without owners was mounted for; and the owner's id in
         // the name another user's index folder is moved aside under.
         {QStringLiteral("platform/OwnFile.cpp"), QStringLiteral("platform/ProcessTable.cpp"),
          QStringLiteral("platform/LinkFreeRemoval.cpp"), QStringLiteral("platform/VolumeFacts.cpp"),
          QStringLiteral("index/IndexFiles.cpp")}},
        {QStringLiteral("the marker's suffix"),
         QStringLiteral(R"(_\.chk)"),
         {kStoredItemNames, kEngineDriveLayout},
         In::Literals},
        {QStringLiteral("the version slot's suffix"), QStringLiteral(R"(\.qlvn)"), {kStoredItemNames}, In::Literals},
        {QStringLiteral("the version folder's suffix"),
         QStringLiteral(R"(\.ver(?:/|$))"),
         {QStringLiteral("platform/StoredItemNames.cpp")},
         In::Literals},
        {QStringLiteral("the engine's own names"),
         QStringLiteral(R"(\.txruvo-)"),
         {kStoredItemNames, kEngineDriveNames, kEngineDriveLayout, QStringLiteral("tools/txruvo/drive/StagingArea.h"),
          QStringLiteral("tools/txruvo/operations/TransferRateOperation.cpp")},
         In::Literals},
        {QStringLiteral("the brand folders"),
         QStringLiteral(R"(^(?:Tarnix|Quellon)Videzud$|(?:Tarnix|Quellon)Videzud/)"),
         {QStringLiteral("platform/EngineDriveNames.h")},
         In::Literals},
        // Another time form for a file's name (the journals') is the journal files' own.
        {QStringLiteral("the journal time"),
         QStringLiteral(R"( \+0000|yyyy-MM-dd HH:mm:ss|%Y-%m-%d %H:%M:%S)"),
         {QStringLiteral("platform/JournalTime.cpp"), QStringLiteral("index/journals/JournalFiles.cpp")},
         In::Literals},
        {QStringLiteral("the engine's words"),
         QStringLiteral(R"(^(?:@ERROR|IOERROR|SFERROR|txruvo (?:error|notice)|account is under maintenance)|)"
                        R"(encryption verification failed|password mismatch|account has been (?:cancelled|expired)|)"
                        R"(protocol version mismatch|No space left on device|could not be transferred|)"
                        R"(failed verification)"),
         kEngineReading, In::Literals, kEngineSide},
    };
    return owned;
}

namespace {

// The code of a source: no comments, every string literal empty.
QString codeOf(const QString &normalized)
{
    static const QRegularExpression literal(QStringLiteral(R"("(?:[^"\\]|\\.)*")"));
    return QString(normalized).replace(literal, QStringLiteral("\"\""));
}

// The texts of a source's string literals.
QStringList literalsOf(const QString &normalized)
{
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
    QStringList texts;
    for (auto match = literal.globalMatch(normalized); match.hasNext();)
        texts.append(match.next().captured(1));
    return texts;
}

bool spells(const Owned &fact, const QRegularExpression &pattern, const QString &source)
{
    const QString normalized = normalizedSource(source);
    if (fact.in == In::Code)
        return pattern.match(codeOf(normalized)).hasMatch();
    const QStringList texts = literalsOf(normalized);
    return std::any_of(texts.cbegin(), texts.cend(),
                       [&pattern](const QString &text) { return pattern.match(text).hasMatch(); });
}

bool looksAt(const Owned &fact, const QString &path)
{
    return std::none_of(fact.pathsNotLookedAt.cbegin(), fact.pathsNotLookedAt.cend(),
                        [&path](const QString &start) { return path.startsWith(start); });
}

}  // namespace

QMap<QString, QStringList> spelledOutsideOwners(const QMap<QString, QString> &sources, const QList<Owned> &owned)
{
    QMap<QString, QStringList> outside;
    for (const Owned &fact : owned) {
        const QRegularExpression pattern(fact.pattern);
        for (auto source = sources.cbegin(); source != sources.cend(); ++source) {
            if (!fact.ownerFiles.contains(source.key()) && looksAt(fact, source.key()) &&
                spells(fact, pattern, source.value()))
                outside[fact.fact].append(source.key());
        }
    }
    return outside;
}

QMap<QString, QStringList> ownersNotSpelling(const QMap<QString, QString> &sources, const QList<Owned> &owned)
{
    QMap<QString, QStringList> stale;
    for (const Owned &fact : owned) {
        const QRegularExpression pattern(fact.pattern);
        for (const QString &owner : fact.ownerFiles) {
            if (!sources.contains(owner) || !spells(fact, pattern, sources.value(owner)))
                stale[fact.fact].append(owner);
        }
    }
    return stale;
}

}  // namespace OwnedCalls
