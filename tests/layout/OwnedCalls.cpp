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
         QStringLiteral(R"(^/proc/(?:(?:self|thread-self|\d+)/(?:task/\d+/)?)?mount(?:s|info|stats)$|^/etc/mtab$)"),
         {kFileSystemKind},
         In::Literals},
        {QStringLiteral("a file placed without replacing another"),
         QStringLiteral(R"(\brenameat2\b|\bRENAME_(?:NOREPLACE|EXCHANGE)\b|\bSYS_renameat2\b|)"
                        // Qt's own move that replaces nothing: it tries renameat2, then a link, then a look
                        // and a plain rename, and copies where those fail.
                        R"(\bQ(?:File|Dir)\s*(?:::\s*rename|\([^;]*?\)\s*\.\s*rename)\s*\(|)"
                        // A link made, then its source unlinked, with no rename between: a move that replaces nothing.
                        R"(\blink(?:at)?\s*\([^;]*;(?:(?!\brename)[\s\S]){0,240}?\bunlink(?:at)?\s*\(|)"
                        // A look whether the destination is there (asked of the name, of a QFile or QFileInfo of
                        // it, of access() or of stat()), or a file made at it only where none stands (O_EXCL, or
                        // Qt's NewOnly), then a rename onto that same destination.
                        R"((?|\bexists\s*\(\s*([^()]+?)\s*\)|)"
                        R"(\bQFile(?:Info)?\s*\(\s*([^()]+?)\s*\)\s*\.\s*exists\s*\(\s*\)|)"
                        R"(\baccess\s*\(\s*([^,()]+?)\s*,[^;]*?\)|)"
                        R"(\b[lf]?stat(?:at)?(?:64)?\s*\((?:[^,;()]+,\s*)?((?:[^,;()]|\(\))+?)\s*,[^;]*?\)|)"
                        R"(\bopen(?:at)?\s*\((?:[^,;()]+,\s*)?((?:[^,;()]|\(\))+?)\s*,[^;]*?\bO_EXCL\b|)"
                        R"(\bQFile\s*(?:\w+\s*)?[({]\s*([^(){};]+?)\s*[)}][\s\S]{0,160}?\bNewOnly\b))"
                        R"([\s\S]{0,240}?\brename(?:at)?\s*\([^;]*?,\s*\1\s*\))"),
         {QStringLiteral("platform/NoReplaceRename.cpp")}},
        {QStringLiteral("whose a file is"),
         QStringLiteral(R"(\bstx?_uid\b|\bownerId\s*\(|)"
                        // The owner asked by name: of a QFileInfo, or compared with a name (not with a
                        // scoped value, such as the kind of owner an engine's folder has).
                        R"(\bQFileInfo\b[^;]*?\.\s*owner\s*\(\s*\)|\.\s*owner\s*\(\s*\)\s*[!=]=(?!\s*\w+::))"),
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
         QStringLiteral(R"(\.ver(?![A-Za-z]))"),
         {QStringLiteral("platform/StoredItemNames.cpp")},
         In::Literals},
        {QStringLiteral("the engine's own names"),
         QStringLiteral(R"(\.txruvo-)"),
         {kStoredItemNames, kEngineDriveNames, kEngineDriveLayout, QStringLiteral("tools/txruvo/drive/StagingArea.h"),
          QStringLiteral("tools/txruvo/operations/TransferRateOperation.cpp")},
         In::Literals},
        // The brand's name shown to the user is no folder: the exclusion list's default entry and the
        // version check's product and download names.
        {QStringLiteral("the brand folders"),
         QStringLiteral(R"((?:Tarnix|Quellon)Videzud)"),
         {QStringLiteral("platform/EngineDriveNames.h")},
         In::Literals,
         {},
         {{QStringLiteral("monitor/prefs/ExcludePreferences.h"), QStringLiteral(R"(^/TarnixVidezud$)")},
          {QStringLiteral("monitor/web/VersionCheck.cpp"),
           QStringLiteral(R"(^(?:Tarnix|Quellon)VidezudMac$|/(?:Tarnix|Quellon)Videzud\.dmg$)")}}},
        // Another time form for a file's name (the journals') is the journal files' own.
        {QStringLiteral("the journal time"),
         QStringLiteral(R"( \+0000|yyyy-MM-dd HH:mm:ss|%Y-%m-%d %H:%M:%S)"),
         {QStringLiteral("platform/JournalTime.cpp"), QStringLiteral("index/journals/JournalFiles.cpp")},
         In::Literals},
        // The words the engine's error text is read by are those its reader spells: one list. Its bare
        // marks and the system's words it passes on are no phrase of its own; the user's alert of an
        // account under maintenance says the engine's phrase to the user.
        {QStringLiteral("the engine's words"),
         QStringLiteral(R"(.{0,6}|Reason:|Permission denied)"),
         kEngineReading,
         In::OwnersPhrases,
         kEngineSide,
         {{QString(), QStringLiteral("Your account is under maintenance")}}},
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

// How one fact is looked for in a source.
class Matcher
{
public:
    Matcher(const Owned &fact, const QMap<QString, QString> &sources)
        : mFact(fact)
        , mPattern(fact.pattern)
    {
        for (const Allowance &allowance : fact.allowed)
            mAllowed.append({allowance.pathStart, QRegularExpression(allowance.text)});
        if (fact.in == In::OwnersPhrases)
            for (const QString &owner : fact.ownerFiles)
                mPhrases += phrasesOf(sources.value(owner));
    }

    bool spells(const QString &path, const QString &source) const
    {
        const QString normalized = normalizedSource(source);
        if (mFact.in == In::Code)
            return mPattern.match(codeOf(normalized)).hasMatch();
        const QStringList texts = literalsOf(normalized);
        return std::any_of(texts.cbegin(), texts.cend(),
                           [this, &path](const QString &text) { return spellsIn(withoutAllowed(path, text)); });
    }

private:
    // A literal this short, or with no space, is too common a piece of a phrase to spell it.
    static constexpr qsizetype kShortestPiece = 12;

    // The phrases of an owner's literals, its includes left out.
    QStringList phrasesOf(const QString &source) const
    {
        static const QRegularExpression directive(QStringLiteral(R"((?m)^\s*#.*$)"));
        const QRegularExpression whole(QRegularExpression::anchoredPattern(mFact.pattern));
        QStringList phrases;
        for (const QString &text : literalsOf(normalizedSource(source).remove(directive)))
            if (!whole.match(text).hasMatch())
                phrases.append(text);
        return phrases;
    }

    QString withoutAllowed(const QString &path, QString text) const
    {
        for (const auto &[pathStart, allowed] : mAllowed)
            if (path.startsWith(pathStart))
                text.remove(allowed);
        return text;
    }

    bool spellsIn(const QString &text) const
    {
        if (mFact.in == In::Literals)
            return mPattern.match(text).hasMatch();
        const bool piece = text.size() >= kShortestPiece && text.contains(u' ');
        return std::any_of(mPhrases.cbegin(), mPhrases.cend(), [&text, piece](const QString &phrase) {
            return text.contains(phrase) || (piece && phrase.contains(text));
        });
    }

    const Owned &mFact;
    QRegularExpression mPattern;
    QList<std::pair<QString, QRegularExpression>> mAllowed;
    QStringList mPhrases;
};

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
        const Matcher matcher(fact, sources);
        for (auto source = sources.cbegin(); source != sources.cend(); ++source) {
            if (!fact.ownerFiles.contains(source.key()) && looksAt(fact, source.key()) &&
                matcher.spells(source.key(), source.value()))
                outside[fact.fact].append(source.key());
        }
    }
    return outside;
}

QMap<QString, QStringList> ownersNotSpelling(const QMap<QString, QString> &sources, const QList<Owned> &owned)
{
    QMap<QString, QStringList> stale;
    for (const Owned &fact : owned) {
        const Matcher matcher(fact, sources);
        for (const QString &owner : fact.ownerFiles) {
            if (!sources.contains(owner) || !matcher.spells(owner, sources.value(owner)))
                stale[fact.fact].append(owner);
        }
    }
    return stale;
}

}  // namespace OwnedCalls
