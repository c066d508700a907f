#pragma once

#include <QtGlobal>

// The longest a step may take where a test asserts that it ends promptly. The sanitizer
// build's programs run about three times slower, so its bounds are three times as long
// (as its CTest time-outs are).
constexpr qint64 timeBound(qint64 milliseconds) { return milliseconds * TX_TIME_BOUND_SCALE; }
