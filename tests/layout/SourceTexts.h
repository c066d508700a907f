#pragma once

#include <QMap>
#include <QString>

// Every source text under src/ by its path there, and under tools/ by "tools/" and its path there.
QMap<QString, QString> sourceTexts();
