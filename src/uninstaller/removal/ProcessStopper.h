#pragma once

#include "uninstaller/removal/UninstallerTimings.h"

#include <QString>

// Stops every process that runs a program, found by the full path of its
// executable (a program of the same name elsewhere is not this one): each is asked to end (SIGTERM) and, when it has
// not ended after the grace, made to (SIGKILL). Without administrator rights only the user's own processes are looked
// at; with them, every user's, since the programs of every user are about to be removed.
class ProcessStopper
{
public:
    struct Result
    {
        int found = 0;      // processes that ran the program
        int killed = 0;     // of those, how many had to be made to end
        int remaining = 0;  // still running at the end
    };

    ProcessStopper(bool everyUser, UninstallerTimings timings = {})
        : mEveryUser(everyUser)
        , mTimings(timings)
    {}

    Result stopProcessesRunning(const QString &executablePath) const;

private:
    bool mEveryUser;
    UninstallerTimings mTimings;
};
