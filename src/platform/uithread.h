// Running work on the user-interface thread from a worker, synchronously.
#pragma once

#include <functional>

using UiInvoker = std::function<void(const std::function<void()>&)>;

// Runs `fn` on the user-interface thread and returns when it has run. On the user-interface
// thread itself it runs at once. Without a GUI (core tests) it runs on the calling thread.
void RunOnUiThread(const std::function<void()>& fn);

// Installs the GUI's invoker; returns the one it replaces.
UiInvoker SetUiInvoker(UiInvoker invoker);

using UiWaiter = std::function<void(const std::function<bool()>& done)>;

// Waits until `done` holds. On the user-interface thread the installed waiter keeps dispatching
// window events meanwhile, so a worker that waits on the window (a message box, a list update)
// cannot deadlock the wait; elsewhere, and without a GUI, it checks every few milliseconds.
void WaitUntil(const std::function<bool()>& done);

// Installs the GUI's waiter; returns the one it replaces.
UiWaiter SetUiWaiter(UiWaiter waiter);
