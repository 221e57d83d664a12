// The switch point between core code and the GUI's event loop.
#include "uithread.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace {
// One mutex guards both the installed invoker and the installed waiter. Each setter swaps under
// it, and each user copies its callable out under it, so the call itself runs without the lock
// held.
std::mutex g_invokerLock;
UiInvoker g_invoker;
UiWaiter g_waiter;
} // namespace

void RunOnUiThread(const std::function<void()>& fn) {
    UiInvoker invoker;
    {
        std::lock_guard<std::mutex> lock(g_invokerLock);
        // The copy is taken inside the lock and called outside it. A call that reaches
        // SetUiInvoker or RunOnUiThread again therefore does not block on the non-recursive mutex.
        invoker = g_invoker;
    }
    if (invoker)
        invoker(fn);
    else
        fn();
}

UiInvoker SetUiInvoker(UiInvoker invoker) {
    std::lock_guard<std::mutex> lock(g_invokerLock);
    UiInvoker old = std::move(g_invoker);
    g_invoker = std::move(invoker);
    return old;
}

void WaitUntil(const std::function<bool()>& done) {
    UiWaiter waiter;
    {
        std::lock_guard<std::mutex> lock(g_invokerLock);
        waiter = g_waiter;
    }
    if (waiter) {
        waiter(done);
        return;
    }
    // With no waiter installed, `done` is polled every 5 ms and no events are dispatched
    // meanwhile.
    while (!done())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

UiWaiter SetUiWaiter(UiWaiter waiter) {
    std::lock_guard<std::mutex> lock(g_invokerLock);
    UiWaiter old = std::move(g_waiter);
    g_waiter = std::move(waiter);
    return old;
}
