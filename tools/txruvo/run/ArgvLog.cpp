#include "txruvo/run/ArgvLog.h"

#include "txruvo/run/HookLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

void ArgvLog::append(const QStringList &argv)
{
    // Every run passes here: the line is made only for a log that is kept.
    if (qEnvironmentVariableIsEmpty(kEnvironmentVariable))
        return;
    const QJsonObject entry{{QStringLiteral("argv"), QJsonArray::fromStringList(argv)}};
    HookLog::append(kEnvironmentVariable, QJsonDocument(entry).toJson(QJsonDocument::Compact) + '\n');
}
