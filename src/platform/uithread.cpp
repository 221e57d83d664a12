// The switch point between core code and the GUI's event loop.
#include "uithread.h"

#include <mutex>

namespace {
std::mutex g_invokerLock;
UiInvoker g_invoker;
} // namespace

void RunOnUiThread(const std::function<void()>& fn) {
    UiInvoker invoker;
    {
        std::lock_guard<std::mutex> lock(g_invokerLock);
        invoker = g_invoker;
    }
    if (invoker) invoker(fn);
    else fn();
}

UiInvoker SetUiInvoker(UiInvoker invoker) {
    std::lock_guard<std::mutex> lock(g_invokerLock);
    UiInvoker old = std::move(g_invoker);
    g_invoker = std::move(invoker);
    return old;
}
