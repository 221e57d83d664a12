// Event dispatch for GUI tests: let the window system and the worker calls run.
#pragma once

#include <functional>

// Dispatches events (CallAfter included) and idle processing for `ms` milliseconds.
void PumpFor(int ms);
// How long PumpUntil waits at most unless told otherwise: a bound on a hang, far beyond what the
// slowest step takes on a machine busy with other work. A passing test never sits it out.
constexpr int kPumpUntilLimitMs = 60000;

// Dispatches events until `done` holds or `timeoutMs` passed; the result is `done()`.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = kPumpUntilLimitMs);
