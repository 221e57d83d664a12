// The wx implementation of the message box and of running work on the user-interface thread.
#pragma once

#include <functional>

// Installs both services; call once the wx application object exists.
void InstallWxUiServices();

// On the user-interface thread: dispatches events until `done` returns true, so that a worker
// this thread waits for can still run its calls on it.
void DispatchUntil(const std::function<bool()>& done);
