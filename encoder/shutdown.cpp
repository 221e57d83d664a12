// Signal handling and the removal of an unfinished output on every early end.
#include "shutdown.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <deque>

namespace zarvo {

namespace {

// The path of the unfinished output, read by the signal handlers. Paths once armed stay in
// g_armedPaths (a deque never moves its elements), so a handler that has loaded the pointer can
// always use it.
std::atomic<const char*> g_unfinishedOutput{nullptr};
std::deque<std::string> g_armedPaths;

void OnEndingSignal(int sig) {
    RemoveUnfinishedOutput();
    // Ended by the signal itself, so the parent sees why.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGPIPE};

} // namespace

void InstallShutdownHandlers() {
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    // While one handler removes the output, the others wait.
    for (int sig : kEndingSignals)
        sigaddset(&action.sa_mask, sig);
    for (int sig : kEndingSignals)
        ::sigaction(sig, &action, nullptr);

    // The window that started us may be killed without a chance to stop us: its end is ours.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::raise(SIGTERM);
}

void ArmOutputRemoval(const std::string& path) {
    g_unfinishedOutput.store(g_armedPaths.emplace_back(path).c_str());
}

void DisarmOutputRemoval() {
    g_unfinishedOutput.store(nullptr);
}

void RemoveUnfinishedOutput() {
    if (const char* path = g_unfinishedOutput.exchange(nullptr)) ::unlink(path);
}

void AbandonRun(int status) {
    RemoveUnfinishedOutput();
    ::_exit(status);
}

} // namespace zarvo
