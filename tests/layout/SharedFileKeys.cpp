#include "SharedFileKeys.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace SharedFileKeys {

namespace {

bool isOwnerFile(const QString &path, const QString &owner)
{
    const QFileInfo file(path);
    return file.path() + u'/' + file.completeBaseName() == owner;
}

// A literal of the key's text, or a use of its named constant.
QRegularExpression spellingOf(const OwnedKey &owned)
{
    QString pattern = QStringLiteral("\"") + QRegularExpression::escape(owned.key) + QStringLiteral("\"");
    if (!owned.constant.isEmpty())
        pattern += QStringLiteral(R"(|\b)") + QRegularExpression::escape(owned.constant) + QStringLiteral(R"(\b)");
    return QRegularExpression(pattern);
}

}  // namespace

QMap<QString, QStringList> spelledOutsideOwners(const QMap<QString, QString> &sources, const QList<OwnedKey> &owned,
                                                const QString &constantsFile)
{
    QMap<QString, QStringList> outside;
    for (const OwnedKey &key : owned) {
        const QRegularExpression spelling = spellingOf(key);
        for (auto source = sources.cbegin(); source != sources.cend(); ++source) {
            if (isOwnerFile(source.key(), key.owner) || source.key() == constantsFile)
                continue;
            if (spelling.match(source.value()).hasMatch())
                outside[key.key].append(source.key());
        }
    }
    return outside;
}

}  // namespace SharedFileKeys
