#pragma once

#include <QString>

// The brand's monitor program as the client sees it: whether it runs.
namespace MonitorProgram {

// A process of this user runs under the brand's monitor name.
bool isRunning();

}  // namespace MonitorProgram
