// Running work on the user-interface thread from a worker, synchronously.
#pragma once

#include <functional>

using UiInvoker = std::function<void(const std::function<void()>&)>;

// Runs `fn` on the user-interface thread and returns when it has run. On the user-interface
// thread itself it runs at once. Without a GUI (core tests) it runs on the calling thread.
void RunOnUiThread(const std::function<void()>& fn);

// Installs the GUI's invoker; returns the one it replaces.
UiInvoker SetUiInvoker(UiInvoker invoker);
