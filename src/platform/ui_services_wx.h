// The wx implementation of the message box and of running work on the user-interface thread, and
// the GTK settings the program starts with.
#pragma once

#include <functional>

class wxWindow;

// Installs both services; call once the wx application object exists.
void InstallWxUiServices();

// On the user-interface thread: dispatches events until `done` returns true, so that a worker
// this thread waits for can still run its calls on it, also when the wait runs inside a yield.
void DispatchUntil(const std::function<bool()>& done);

// The X11 window id of a realised window (0 before it is realised or off X11), for libraries
// that draw into it.
unsigned long GetX11WindowId(wxWindow* window);

// Before GTK starts: the X11 backend (the preview draws into an X11 window, also under Wayland)
// and no OpenGL in GDK, unless the user's environment says otherwise.
void PrepareGtkStart();
// Once GTK has started: takes back what PrepareGtkStart put into the environment, so programs
// the window starts (xdg-open and what it opens: the file manager, the mail program) keep the
// desktop's own settings.
void EndGtkStart();
