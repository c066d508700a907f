#pragma once

#include <QString>

#include <chrono>

// While it lives, the stand-in engine the client starts writes each of its lines `lineDelay` after
// the one before: slowly enough for a picture of an operation at work. Its scenario file is named
// "<name>.plist" in the temporary folder.
class SlowedEngine
{
public:
    explicit SlowedEngine(const QString &name, std::chrono::milliseconds lineDelay = std::chrono::milliseconds(1500));
    ~SlowedEngine();
    SlowedEngine(const SlowedEngine &) = delete;
    SlowedEngine &operator=(const SlowedEngine &) = delete;
};
