// Signal handling and the removal of an unfinished output on every early end.
#include "shutdown.h"

#include "console.h"
#include "zarvocore/exit_status.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>

namespace zarvo {

namespace {

// The unfinished output: its path and the file this run writes there. Another program may since
// have put a file of its own in its place; only ours is removed.
struct ArmedOutput {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    bool created = false;
    int fd = -1; // a descriptor of its own, open to the end of the process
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

void ArmOutputRemoval(const std::string& path, int fd, bool created) {
    struct stat st {};
    // A file we cannot tell is never touched: whatever sits at the path may be another's.
    if (::fstat(fd, &st) != 0) return;
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return;
    g_unfinishedOutput.store(
        &g_armedOutputs.emplace_back(ArmedOutput{path, st.st_dev, st.st_ino, created, own}));
}

void DisarmOutputRemoval() {
    g_unfinishedOutput.store(nullptr);
}

void RemoveUnfinishedOutput() {
    // stat, unlink and ftruncate are safe in a signal handler.
    const ArmedOutput* armed = g_unfinishedOutput.exchange(nullptr);
    if (!armed) return;
    if (!armed->created) {
        // Ours only to write in: put back as it was found. Through our own descriptor, so it is
        // that file whatever the name now holds.
        ::ftruncate(armed->fd, 0);
        return;
    }
    struct stat st {};
    if (::stat(armed->path.c_str(), &st) == 0 && st.st_dev == armed->device && st.st_ino == armed->inode)
        ::unlink(armed->path.c_str());
}

void AbandonRun(int status) {
    RemoveUnfinishedOutput();
    ::_exit(status);
}

void AbandonRunWithoutLibrary(const char* what, const char* name, const char* reason) {
    if (!reason) reason = "unknown error";
    // The loader says "failed to map segment from shared object" when the address space has no
    // room for the library, and gives no error number with it.
    const bool noMemory = std::strstr(reason, "failed to map segment") || std::strstr(reason, "annot allocate memory");
    char line[1024];
    const int length = std::snprintf(line, sizeof line, "Cannot %s %s: %s%s", what, name, reason,
                                     noMemory && !std::strstr(reason, "memory") ? ": Cannot allocate memory" : "");
    DefuseInPlace(line, std::min<size_t>(std::max(length, 0), sizeof line - 1));
    PrintLine(line);
    // The process ends without running destructors: the libraries' threads go on until then.
    AbandonRun(noMemory ? kEncoderExitOutOfMemory : 1);
}

} // namespace zarvo
