#pragma once

#include <QString>

// The engines' pause log ($TXRUVO_PAUSE_LOG) for the engines this process
// starts, while the object lives: tells when every engine it runs waits out a
// pause, a state a test waits for instead of guessing how soon engines see one.
class EnginePauses
{
public:
    explicit EnginePauses(QString logPath);
    ~EnginePauses();
    EnginePauses(const EnginePauses &) = delete;
    EnginePauses &operator=(const EnginePauses &) = delete;

    // True when this process runs an engine and every engine it runs said it
    // waits out a pause (and has not gone on since).
    bool everyEngineWaits() const;

private:
    QString mLogPath;
};
