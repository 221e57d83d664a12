// Signal handling and the removal of an unfinished output on every early end.
#include "shutdown.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <deque>

namespace zarvo {

namespace {

// The unfinished output: its path and the file this run created there. Another program may
// since have put a file of its own in its place; only ours is removed.
struct ArmedOutput {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
};

// Read by the signal handlers. Outputs once armed stay in g_armedOutputs (a deque never moves its
// elements), so a handler that has loaded the pointer can always use it.
std::atomic<const ArmedOutput*> g_unfinishedOutput{nullptr};
std::deque<ArmedOutput> g_armedOutputs;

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
    struct stat st {};
    // A file we cannot tell is never removed: whatever sits at the path may be another's.
    if (::stat(path.c_str(), &st) != 0) return;
    g_unfinishedOutput.store(&g_armedOutputs.emplace_back(ArmedOutput{path, st.st_dev, st.st_ino}));
}

void DisarmOutputRemoval() {
    g_unfinishedOutput.store(nullptr);
}

void RemoveUnfinishedOutput() {
    // stat and unlink are safe in a signal handler.
    const ArmedOutput* armed = g_unfinishedOutput.exchange(nullptr);
    struct stat st {};
    if (armed && ::stat(armed->path.c_str(), &st) == 0 && st.st_dev == armed->device && st.st_ino == armed->inode)
        ::unlink(armed->path.c_str());
}

void AbandonRun(int status) {
    RemoveUnfinishedOutput();
    ::_exit(status);
}

} // namespace zarvo
