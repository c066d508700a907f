#pragma once

// Lets a profiler see only the timed part of a benchmark, not the making of its
// trees or the peers' runs:
// - under callgrind (run with --collect-atstart=no), collection is on inside a span;
// - under `perf record --control=fifo:CTL,ACK -D -1`, with TX_BENCH_PERF_CONTROL=CTL and
//   TX_BENCH_PERF_ACK=ACK, perf is enabled inside a span.
// Outside a profiler a span does nothing.

#include <valgrind/callgrind.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

class ProfiledSpan
{
public:
    // A span named other than TX_BENCH_PROFILE, when that is set, stays out of the profile.
    explicit ProfiledSpan(const char *name)
        : mActive(!std::getenv("TX_BENCH_PROFILE") || std::strcmp(std::getenv("TX_BENCH_PROFILE"), name) == 0)
    {
        if (!mActive)
            return;
        CALLGRIND_TOGGLE_COLLECT;
        tellPerf("enable\n");
    }
    ~ProfiledSpan()
    {
        if (!mActive)
            return;
        tellPerf("disable\n");
        CALLGRIND_TOGGLE_COLLECT;
    }
    ProfiledSpan(const ProfiledSpan &) = delete;
    ProfiledSpan &operator=(const ProfiledSpan &) = delete;

private:
    const bool mActive;

    // Writes the command and waits for perf's acknowledgement, so that the span's first
    // and last instructions are inside the profile. The fifos stay open for the whole run.
    static void tellPerf(const char *command)
    {
        static const int control = openFifo("TX_BENCH_PERF_CONTROL");
        static const int ack = openFifo("TX_BENCH_PERF_ACK");
        if (control < 0 || ack < 0)
            return;
        if (::write(control, command, std::strlen(command)) < 0)
            return;
        char answer[16];
        [[maybe_unused]] const ssize_t read = ::read(ack, answer, sizeof answer);
    }
    static int openFifo(const char *variable)
    {
        const char *path = std::getenv(variable);
        return path ? ::open(path, O_RDWR | O_CLOEXEC) : -1;
    }
};
