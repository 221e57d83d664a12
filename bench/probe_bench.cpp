// The cost of one probe: runs "zarvocore.exe -i CLIP" one after another and prints the median
// processor time (user + system, as the kernel counts it for the reaped child) and wall time,
// then runs them with one per core and prints the probes done per second and the processor time
// per probe under that load.
//
//   corvane_probe_bench ENCODER CLIP [COUNT]
//   corvane_probe_bench ENCODER FILE --bounds
//   corvane_probe_bench ENCODER FILE --large
//
// With --bounds it probes FILE, a file the probe cannot read (a large file of zeros named .mp3),
// once, and prints its wall and processor time and peak resident memory beside the bounds a probe
// must stay within; the exit status is 1 when it went beyond them or did not fail as an unreadable
// file does. With --large it probes FILE, a legitimate file whose opening could read much (a
// Matroska file carrying hundreds of megabytes of fonts), once, the same way; the exit status is 1
// when the probe failed or took more than what such a file may take.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6;
}

struct ProbeCost {
    bool ok = false;
    double cpu = 0;  // seconds, user + system
    double wall = 0; // seconds
    double peakMiB = 0;
    int exitCode = -1; // -1 when it ended by a signal
};

// What a probe may cost at most, whatever the file.
constexpr double kBoundSeconds = 15;
constexpr double kBoundMiB = 512;
// What a legitimate file whose opening could read much may cost: its probe does not read what it
// has no use for.
constexpr double kLargeFileSeconds = 5;
constexpr double kLargeFileMiB = 256;

// One probe with its output discarded, as the window would run it (argument vector, no shell).
ProbeCost RunProbe(const std::string& encoder, const std::string& clip) {
    ProbeCost cost;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = {const_cast<char*>(encoder.c_str()), const_cast<char*>("-i"),
                               const_cast<char*>(clip.c_str()), nullptr};
    const auto start = Clock::now();
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, encoder.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return cost;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return cost;
    cost.wall = std::chrono::duration<double>(Clock::now() - start).count();
    cost.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    cost.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024;
    cost.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    cost.ok = cost.exitCode == 0;
    return cost;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ENCODER CLIP [COUNT]\n", argv[0]);
        return 2;
    }
    const std::string encoder = argv[1], clip = argv[2];
    if (argc > 3 && std::string(argv[3]) == "--large") {
        const ProbeCost cost = RunProbe(encoder, clip);
        const bool within = cost.cpu < kLargeFileSeconds && cost.peakMiB < kLargeFileMiB;
        std::printf("large file: %.1f s wall, %.1f s processor, peak %.0f MiB, exit %d (at most %.0f s of "
                    "processor time, %.0f MiB): %s\n",
                    cost.wall, cost.cpu, cost.peakMiB, cost.exitCode, kLargeFileSeconds, kLargeFileMiB,
                    !cost.ok ? "NOT READ" : !within ? "BEYOND THE BOUNDS" : "ok");
        return cost.ok && within ? 0 : 1;
    }
    if (argc > 3 && std::string(argv[3]) == "--bounds") {
        const ProbeCost cost = RunProbe(encoder, clip);
        const bool within = cost.wall < kBoundSeconds && cost.peakMiB < kBoundMiB;
        std::printf("unreadable file: %.1f s wall, %.1f s processor, peak %.0f MiB, exit %d (bounds %.0f s, "
                    "%.0f MiB): %s\n",
                    cost.wall, cost.cpu, cost.peakMiB, cost.exitCode, kBoundSeconds, kBoundMiB,
                    !within              ? "BEYOND THE BOUNDS"
                    : cost.exitCode != 1 ? "NOT REPORTED AS UNREADABLE"
                                         : "ok");
        return within && cost.exitCode == 1 ? 0 : 1;
    }
    const int count = argc > 3 ? std::max(1, std::atoi(argv[3])) : 40;

    std::vector<double> cpu, wall;
    for (int i = 0; i < count; ++i) {
        const ProbeCost cost = RunProbe(encoder, clip);
        if (!cost.ok) {
            std::fprintf(stderr, "the probe failed\n");
            return 1;
        }
        cpu.push_back(cost.cpu);
        wall.push_back(cost.wall);
    }
    std::printf("one at a time: %d probes, median %.0f ms processor, %.0f ms wall\n", count,
                Median(cpu) * 1000, Median(wall) * 1000);

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int total = count * static_cast<int>(cores);
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::vector<double>> cpuPerThread(cores);
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < cores; ++t)
        threads.emplace_back([&, t] {
            while (next.fetch_add(1) < total) {
                const ProbeCost cost = RunProbe(encoder, clip);
                if (!cost.ok) failed = true;
                cpuPerThread[t].push_back(cost.cpu);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (const auto& values : cpuPerThread)
        all.insert(all.end(), values.begin(), values.end());
    std::printf("%u side by side: %d probes in %.1f s (%.1f per second), median %.0f ms processor%s\n", cores,
                total, elapsed, total / elapsed, Median(all) * 1000, failed ? ", SOME FAILED" : "");
    std::printf("load average: ");
    if (FILE* load = std::fopen("/proc/loadavg", "r")) {
        char text[64] = {};
        if (std::fgets(text, sizeof text, load)) std::printf("%s", text);
        std::fclose(load);
    }
    return failed ? 1 : 0;
}
