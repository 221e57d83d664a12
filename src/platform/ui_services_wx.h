// The wx implementation of the message box and of running work on the user-interface thread.
#pragma once

#include <functional>

class wxWindow;

// Installs both services; call once the wx application object exists.
void InstallWxUiServices();

// On the user-interface thread: dispatches events until `done` returns true, so that a worker
// this thread waits for can still run its calls on it.
void DispatchUntil(const std::function<bool()>& done);

// The X11 window id of a realised window (0 before it is realised or off X11), for libraries
// that draw into it.
unsigned long GetX11WindowId(wxWindow* window);
