/*
 * Builds a Scenario from the property-list file the environment names, and lets the engine call
 * into it at set points to exit, crash, hang or wait. fromEnvironment returns an inactive default
 * when the variable is unset. It fails when the file cannot be read or is not a dictionary.
 * Otherwise it fills the fields from their keys, and a missing key gives the empty value's default
 * conversion. The hook methods act only when their setting is on, and every wait goes through
 * hold(), which leaves a marker file and polls until the hold file is gone.
 */
#include "txruvo/run/Scenario.h"

#include "platform/PropertyList.h"

#include <QFile>
#include <QFileInfo>

#include <cstdlib>

#include <unistd.h>

namespace {

// Ten milliseconds pass between checks that the hold file still exists.
constexpr useconds_t kHoldPollMicroseconds = 10000;

Scenario::StopMode stopModeNamed(const QString &name)
{
    if (name == QLatin1String("exit"))
        return Scenario::StopMode::Exit;
    if (name == QLatin1String("crash"))
        return Scenario::StopMode::Crash;
    if (name == QLatin1String("hang"))
        return Scenario::StopMode::Hang;
    if (name == QLatin1String("hold"))
        return Scenario::StopMode::Hold;
    // Any other name, a missing key included, means no early stop.
    return Scenario::StopMode::None;
}

std::optional<QString> optionalText(const QVariantMap &map, const QString &key)
{
    // An absent key gives nullopt, so "given as empty" and "not given" stay distinct.
    if (!map.contains(key))
        return std::nullopt;
    return map.value(key).toString();
}

}  // namespace

std::optional<Scenario> Scenario::fromEnvironment(QString *error)
{
    Scenario scenario;
    const QString path = qEnvironmentVariable(kEnvironmentVariable);
    if (path.isEmpty())
        return scenario;
    const std::optional<QVariant> content = PropertyList::read(path, error);
    if (!content || content->typeId() != QMetaType::QVariantMap) {
        // A failed read leaves PropertyList's own reason in *error; only the wrong-shape case
        // writes its reason here.
        if (error && content)
            *error = QStringLiteral("not a dictionary");
        return std::nullopt;
    }
    const QVariantMap map = content->toMap();
    scenario.active = true;
    scenario.errorText = map.value(QStringLiteral("errorText")).toString();
    // exitCode stays unset when the key is absent, so stopAfter can fall back to 1.
    if (map.contains(QStringLiteral("exitCode")))
        scenario.exitCode = map.value(QStringLiteral("exitCode")).toInt();
    scenario.stopMode = stopModeNamed(map.value(QStringLiteral("stopMode")).toString());
    scenario.stopAfterFiles = map.value(QStringLiteral("stopAfterFiles")).toInt();
    scenario.holdFile = map.value(QStringLiteral("holdFile")).toString();
    // A missing or non-dictionary failFiles gives an empty map, and each value is turned into
    // text.
    const QVariantMap failures = map.value(QStringLiteral("failFiles")).toMap();
    for (auto it = failures.cbegin(); it != failures.cend(); ++it)
        scenario.failFiles.insert(it.key(), it.value().toString());
    // Any lineForm other than "bracket" keeps Element.
    if (map.value(QStringLiteral("lineForm")).toString() == QLatin1String("bracket"))
        scenario.lineForm = LineForm::Bracket;
    scenario.lineDelayMs = map.value(QStringLiteral("lineDelayMs")).toInt();
    scenario.progressLinesPerFile = map.value(QStringLiteral("progressLinesPerFile")).toInt();
    scenario.splitWrites = map.value(QStringLiteral("splitWrites")).toBool();
    scenario.splitDelayMs = map.value(QStringLiteral("splitDelayMs")).toInt();
    scenario.macRomanNames = map.value(QStringLiteral("macRomanNames")).toBool();
    scenario.omitFinalNewline = map.value(QStringLiteral("omitFinalNewline")).toBool();
    if (map.contains(QStringLiteral("driveCapacity")))
        scenario.driveCapacity = map.value(QStringLiteral("driveCapacity")).toULongLong();
    scenario.password = optionalText(map, QStringLiteral("password"));
    scenario.privateKey = optionalText(map, QStringLiteral("privateKey"));
    scenario.proxy = optionalText(map, QStringLiteral("proxy"));
    if (map.contains(QStringLiteral("accountSize")))
        scenario.accountSize = map.value(QStringLiteral("accountSize")).toULongLong();
    scenario.breakElementLines = map.value(QStringLiteral("breakElementLines")).toBool();
    if (map.contains(QStringLiteral("transferRate")))
        scenario.transferRate = map.value(QStringLiteral("transferRate")).toDouble();
    scenario.crashAfterRemovals = map.value(QStringLiteral("crashAfterRemovals")).toInt();
    scenario.holdBeforeSync = map.value(QStringLiteral("holdBeforeSync")).toBool();
    scenario.holdAtClaim = map.value(QStringLiteral("holdAtClaim")).toBool();
    return scenario;
}

void Scenario::removedFiles(int removed) const
{
    // This fires only on the exact count: with crashAfterRemovals 3, the abort comes when the
    // third removal is reported. A setting of 0 never fires because of the first test.
    if (crashAfterRemovals > 0 && crashAfterRemovals == removed)
        std::abort();
}

void Scenario::copiesWritten() const
{
    if (holdBeforeSync)
        hold();
}

void Scenario::claimedName() const
{
    if (holdAtClaim)
        hold();
}

void Scenario::hold() const
{
    // A test holds the run at a known point ("<holdFile>.reached" says it is
    // there) and lets it go on by removing the file.
    if (holdFile.isEmpty())
        return;
    // Opening the temporary QFile for writing creates the empty ".reached" marker, which is closed
    // when the temporary is destroyed.
    QFile(holdFile + QStringLiteral(".reached")).open(QIODevice::WriteOnly);
    // The loop has no timeout and ends only when the hold file is removed.
    while (QFileInfo::exists(holdFile))
        ::usleep(kHoldPollMicroseconds);
}

std::optional<int> Scenario::stopAfter(int handled) const
{
    // This acts only when handled equals stopAfterFiles exactly, so a count that jumps past it
    // never triggers.
    if (stopMode == StopMode::None || handled != stopAfterFiles)
        return std::nullopt;
    switch (stopMode) {
    case StopMode::Crash:
        std::abort();
    case StopMode::Hang:
        for (;;)
            ::pause();
    // After the wait, Hold answers nullopt and the run carries on.
    case StopMode::Hold:
        hold();
        return std::nullopt;
    case StopMode::Exit:
    case StopMode::None:
        break;
    }
    // Exit answers the scenario's exitCode, or 1 when none was given.
    return exitCode.value_or(1);
}
