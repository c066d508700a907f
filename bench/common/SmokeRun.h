#pragma once

// A benchmark's smoke run: with TX_BENCH_SMOKE=1 (as the tests run every
// benchmark) it runs once over a tiny input, so that a benchmark that no
// longer starts or ends fails the build's tests. Its figures mean nothing.

#include <QtGlobal>

namespace SmokeRun {

inline bool active()
{
    static const bool smoke = qEnvironmentVariableIntValue("TX_BENCH_SMOKE") == 1;
    return smoke;
}

// The count to use: the measured one, or the smoke run's tiny one.
inline int count(int measured, int smoke) { return active() ? smoke : measured; }

}  // namespace SmokeRun
