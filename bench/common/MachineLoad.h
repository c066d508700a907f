#pragma once

// The machine's load, printed with every benchmark's figures: they are only as
// quiet as the machine they were taken on.

#include <cstdio>
#include <string>
#include <thread>

namespace MachineLoad {

// "1.02 0.98 0.75" (one, five and fifteen minutes), or "?".
inline std::string averages()
{
    double load[3] = {};
    char text[64] = "?";
    if (std::FILE *file = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(file, "%lf %lf %lf", &load[0], &load[1], &load[2]) == 3)
            std::snprintf(text, sizeof text, "%.2f %.2f %.2f", load[0], load[1], load[2]);
        std::fclose(file);
    }
    return text;
}

inline void print(const char *when)
{
    std::printf("load average %s (1, 5, 15 min): %s on %u cores\n", when, averages().c_str(),
                std::thread::hardware_concurrency());
    std::fflush(stdout);
}

}  // namespace MachineLoad
