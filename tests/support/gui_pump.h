// Event dispatch for GUI tests: let the window system and the worker calls run.
#pragma once

#include <functional>

// Dispatches events (CallAfter included) and idle processing for `ms` milliseconds.
void PumpFor(int ms);
// Dispatches events until `done` holds or `timeoutMs` passed; the result is `done()`.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 3000);
