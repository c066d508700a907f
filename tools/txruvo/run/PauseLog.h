#pragma once

// Test hook: when $TXRUVO_PAUSE_LOG names a file, a run appends "<pid> paused"
// as it starts to wait out a pause (and handles nothing more from then on) and
// "<pid> goes on" when the wait ends, the pause lifted or a cancel come. A test
// waits for these lines instead of guessing how soon a run sees a pause.
namespace PauseLog {

inline constexpr const char *kEnvironmentVariable = "TXRUVO_PAUSE_LOG";

void waitStarts();
void waitEnds();

}  // namespace PauseLog
