#include "support/TimeBound.h"

#include <QThread>

#include <algorithm>
#include <cstdlib>

namespace {

// How many times longer than on a quiet machine a step may take now (at least 1).
double machineLoadFactor()
{
    double lastMinute = 0;
    if (::getloadavg(&lastMinute, 1) != 1)
        return 1.0;
    return std::max(1.0, lastMinute / std::max(1, QThread::idealThreadCount()));
}

}  // namespace

qint64 timeBound(qint64 milliseconds)
{
    return qint64(double(milliseconds) * TX_TIME_BOUND_SCALE * machineLoadFactor());
}
