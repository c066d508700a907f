#include "daemon/StopSignals.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The handler may touch nothing but this.
volatile std::sig_atomic_t gWriteEnd = -1;

void tellLoop(int)
{
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a stop.
    [[maybe_unused]] const ssize_t written = ::write(gWriteEnd, &byte, 1);
    errno = saved;
}

}  // namespace

bool StopSignals::install(QString *error)
{
    if (::pipe2(mPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    gWriteEnd = mPipe[1];
    mNotifier = std::make_unique<QSocketNotifier>(mPipe[0], QSocketNotifier::Read);
    connect(mNotifier.get(), &QSocketNotifier::activated, this, [this] {
        // Drained: one stop, however many signals came.
        char bytes[16];
        while (::read(mPipe[0], bytes, sizeof bytes) > 0) {}
        emit received();
    });
    struct sigaction action
    {};
    action.sa_handler = tellLoop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    return true;
}

StopSignals::~StopSignals()
{
    if (mPipe[0] < 0)
        return;
    gWriteEnd = -1;  // a later signal is dropped
    mNotifier.reset();
    ::close(mPipe[0]);
    ::close(mPipe[1]);
}
