/*
 * Writes a scenario property list holding `lineDelayMs` to the temporary folder and points
 * TXRUVO_SCENARIO at it for as long as the object lives.
 */
#include "SlowedEngine.h"

#include "platform/PathRoots.h"
#include "platform/PropertyList.h"

#include <QFile>
#include <QVariantMap>

namespace {
const char *const kScenarioVariable = "TXRUVO_SCENARIO";
}

SlowedEngine::SlowedEngine(const QString &name, std::chrono::milliseconds lineDelay)
{
    const QString scenario = PathRoots::temporaryRoot() + u'/' + name + QStringLiteral(".plist");
    // The delay is stored in whole milliseconds, so the default of 1500 ms gives lineDelayMs 1500.
    PropertyList::write(scenario, QVariantMap{{QStringLiteral("lineDelayMs"), int(lineDelay.count())}});
    qputenv(kScenarioVariable, QFile::encodeName(scenario));
}

// Only the variable is unset; the scenario file is left in the temporary folder.
SlowedEngine::~SlowedEngine() { qunsetenv(kScenarioVariable); }
