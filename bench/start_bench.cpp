// Start-up time of a program's window: from starting the process until the X server maps its
// first top-level window, measured for the program and for a bare GTK window in turn.
//
//   corvane_start_bench RUNS PROGRAM -- BARE_PROGRAM
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// Starts `argv` and returns the seconds until a top-level window maps; -1 when none maps in 20 s.
double TimeToMap(Display* display, const std::vector<char*>& argv) {
    XSync(display, True); // drops events of earlier runs
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    double seconds = -1;
    const int fd = ConnectionNumber(display);
    while (Clock::now() - start < std::chrono::seconds(20)) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect && seconds < 0)
                seconds = std::chrono::duration<double>(Clock::now() - start).count();
        }
        if (seconds >= 0) break;
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 10);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return seconds;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s RUNS PROGRAM [ARGS] -- BARE_PROGRAM [ARGS]\n", argv[0]);
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    std::vector<char*> program, bare;
    bool second = false;
    for (int i = 2; i < argc; ++i) {
        if (!second && std::strcmp(argv[i], "--") == 0) {
            second = true;
            continue;
        }
        (second ? bare : program).push_back(argv[i]);
    }
    program.push_back(nullptr);
    bare.push_back(nullptr);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    std::vector<double> programTimes, bareTimes;
    // Paired runs: the two take turns, so load on the machine falls on both alike.
    for (int run = 0; run < runs; ++run) {
        programTimes.push_back(TimeToMap(display, program));
        bareTimes.push_back(TimeToMap(display, bare));
    }
    const double p = Median(programTimes), b = Median(bareTimes);
    std::printf("start-up (median of %d): window %.3f s, bare GTK window %.3f s, ratio %.2f\n", runs, p, b,
                b > 0 ? p / b : 0.0);
    XCloseDisplay(display);
    return 0;
}
