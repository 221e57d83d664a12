// Event dispatch for GUI tests.
#include "gui_pump.h"

#include <chrono>
#include <thread>
#include <wx/app.h>

namespace {
void DispatchOnce() {
    wxTheApp->Yield(true);
    // Controls finish some work (a list's layout after a change) only when idle.
    wxTheApp->ProcessIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
} // namespace

void PumpFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) DispatchOnce();
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        DispatchOnce();
    }
    return true;
}
