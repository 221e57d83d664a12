// posix_spawn-based child processes.
#include "process.h"

#include "codepage.h"
#include "paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <poll.h>
#include <sstream>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

int NiceValueFor(ProcessPriority priority) {
    switch (priority) {
    case ProcessPriority::High: return -5;
    case ProcessPriority::Realtime: return -10;
    case ProcessPriority::Idle: return 19;
    case ProcessPriority::Normal: break;
    }
    return 0;
}

namespace {
bool IsExecutableFile(const wxString& path) {
    return IsRegularFile(path) && ::access(ToUtf8(path).c_str(), X_OK) == 0;
}

// The argument strings a spawn needs: the found program's path first, then the rest as given.
// `cargs` points into `args`, which must outlive it.
void BuildSpawnArgs(const wxString& program, const std::vector<wxString>& argv, std::vector<std::string>* args,
                    std::vector<char*>* cargs) {
    args->reserve(argv.size());
    args->push_back(ToUtf8(program));
    for (size_t i = 1; i < argv.size(); ++i) args->push_back(ToUtf8(argv[i]));
    for (std::string& a : *args) cargs->push_back(a.data());
    cargs->push_back(nullptr);
}

// Spawns `program` (found by FindProgram) with argv's other entries as its arguments. The child's
// standard streams are what `addActions` sets up; every other descriptor is closed, its signal
// mask is empty and the signals in `defaults` are at their default action; `flags` are added to
// the spawn flags. Returns posix_spawn's error number, 0 when the child started.
int SpawnProgram(const wxString& program, const std::vector<wxString>& argv,
                 const std::function<void(posix_spawn_file_actions_t*)>& addActions, short flags,
                 std::initializer_list<int> defaults, pid_t* pid) {
    std::vector<std::string> args;
    std::vector<char*> cargs;
    BuildSpawnArgs(program, argv, &args, &cargs);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    addActions(&actions);
    // Descriptors the toolkit opened without close-on-exec must not leak into the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaultSet;
    sigemptyset(&defaultSet);
    for (int sig : defaults)
        sigaddset(&defaultSet, sig);
    posix_spawnattr_setsigdefault(&attr, &defaultSet);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr,
                             static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | flags));

    const int rc = ::posix_spawn(pid, args[0].c_str(), &actions, &attr, cargs.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return rc;
}
} // namespace

wxString FindProgram(const wxString& name) {
    if (name.empty()) return wxString();
    if (name.Find('/') != wxNOT_FOUND) return IsExecutableFile(name) ? name : wxString();

    wxString local = GetExecutableFolder() + name;
    if (IsExecutableFile(local)) return local;

    const char* path = ::getenv("PATH");
    wxString dirs = path ? FromUtf8Lenient(path) : wxString("/usr/local/bin:/usr/bin:/bin");
    size_t start = 0;
    while (start <= dirs.length()) {
        size_t end = dirs.find(':', start);
        if (end == wxString::npos) end = dirs.length();
        wxString dir = dirs.Mid(start, end - start);
        if (!dir.empty()) {
            wxString candidate = dir + (dir.EndsWith("/") ? "" : "/") + name;
            if (IsExecutableFile(candidate)) return candidate;
        }
        start = end + 1;
    }
    return wxString();
}

bool LaunchDetached(const std::vector<wxString>& argv, wxString* error) {
    auto fail = [error](const wxString& text) {
        if (error) *error = text;
        return false;
    };
    if (argv.empty()) return fail("no program to start");
    const wxString program = FindProgram(argv[0]);
    if (program.empty()) return fail("program not found: " + argv[0]);

    pid_t pid = -1;
    const int rc = SpawnProgram(
        program, argv,
        [](posix_spawn_file_actions_t* actions) {
            for (int fd = 0; fd <= 2; ++fd)
                posix_spawn_file_actions_addopen(actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
        },
        // A session of its own: closing the program or its terminal does not end what it started.
        POSIX_SPAWN_SETSID, {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}, &pid);
    if (rc != 0) return fail(wxString("cannot start ") + argv[0] + ": " + std::strerror(rc));
    try {
        std::thread([pid] {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread for the reaping: the child stays a zombie until the program ends.
    }
    return true;
}

CChildProcess::~CChildProcess() {
    Terminate();
    Wait();
    CloseFds();
}

void CChildProcess::CloseFds() {
    if (m_outRead >= 0) ::close(m_outRead);
    if (m_inWrite >= 0) ::close(m_inWrite);
    m_outRead = m_inWrite = -1;
}

bool CChildProcess::Start(const std::vector<wxString>& argv, ProcessPriority priority, wxString* error) {
    auto fail = [this, error](StartFailure why, const wxString& text) {
        m_failure = why;
        if (error) *error = text;
        return false;
    };
    if (m_pid > 0 || argv.empty()) return fail(StartFailure::NoProgram, "no program to start");

    wxString program = FindProgram(argv[0]);
    if (program.empty()) return fail(StartFailure::NoProgram, "program not found: " + argv[0]);

    int out[2], in[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return fail(StartFailure::OutputPipe, wxString("cannot create the output pipe: ") + std::strerror(errno));
    if (::pipe2(in, O_CLOEXEC) != 0) {
        int e = errno;
        ::close(out[0]);
        ::close(out[1]);
        return fail(StartFailure::InputPipe, wxString("cannot create the input pipe: ") + std::strerror(e));
    }

    pid_t pid = -1;
    const int rc = SpawnProgram(
        program, argv,
        [&](posix_spawn_file_actions_t* actions) {
            posix_spawn_file_actions_adddup2(actions, in[0], 0);
            posix_spawn_file_actions_adddup2(actions, out[1], 1);
            posix_spawn_file_actions_adddup2(actions, out[1], 2);
        },
        0, {SIGPIPE, SIGINT, SIGTERM}, &pid);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return fail(StartFailure::Spawn, wxString("cannot start ") + argv[0] + ": " + std::strerror(rc));
    }

    // Best effort: without the right to raise it, the child stays at normal priority.
    if (int nice = NiceValueFor(priority); nice != 0)
        (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(pid), nice);

    std::lock_guard<std::mutex> lock(m_lock);
    m_failure = StartFailure::None;
    m_pid = pid;
    m_reaped = false;
    m_exitStatus = -1;
    m_endSignal = 0;
    m_killedHere = false;
    m_outRead = out[0];
    m_inWrite = in[1];
    return true;
}

size_t CChildProcess::Read(char* buffer, size_t size) {
    if (m_outRead < 0 || size == 0) return 0;
    for (;;) {
        ssize_t n = ::read(m_outRead, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        return n > 0 ? static_cast<size_t>(n) : 0;
    }
}

size_t CChildProcess::ReadWithin(char* buffer, size_t size, std::chrono::milliseconds wait, bool* waitedOut) {
    *waitedOut = false;
    if (m_outRead < 0 || size == 0) return 0;
    pollfd fd{m_outRead, POLLIN, 0};
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        const int rc = ::poll(&fd, 1, static_cast<int>(std::max<long long>(0, left.count())));
        if (rc < 0 && errno == EINTR) continue;
        if (rc == 0) {
            *waitedOut = true;
            return 0;
        }
        // Data, the end of the output or an error: the read tells which.
        return Read(buffer, size);
    }
}

namespace {
// Fields 3 (the state) on of /proc/PID/stat, in order; empty when it cannot be read. The command
// name in brackets may hold blanks: the fields are counted after its last ")".
std::vector<std::string> ProcStatFields(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line)) return {};
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream stream(line.substr(close + 1));
    std::vector<std::string> fields;
    for (std::string field; stream >> field;)
        fields.push_back(field);
    return fields;
}

// Whether the process has begun to end (PF_EXITING among its flags, or a zombie): its way of
// ending is settled, and a signal sent now no longer changes it.
bool IsEnding(pid_t pid) {
    constexpr unsigned long kExiting = 0x4; // PF_EXITING
    const std::vector<std::string> fields = ProcStatFields(pid);
    if (fields.size() < 7) return true; // gone from /proc: it has ended
    return fields[0] == "Z" || fields[0] == "X" || (std::strtoul(fields[6].c_str(), nullptr, 10) & kExiting) != 0;
}
} // namespace

long long CChildProcess::ProcessorTicks() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_pid <= 0 || m_reaped) return -1;
    // utime is the 14th field, stime the 15th.
    const std::vector<std::string> fields = ProcStatFields(m_pid);
    if (fields.size() < 13) return -1;
    return std::atoll(fields[11].c_str()) + std::atoll(fields[12].c_str());
}

void CChildProcess::Terminate() {
    std::lock_guard<std::mutex> lock(m_lock);
    // Until it is reaped the pid cannot be reused, so the signal reaches our child.
    if (m_pid <= 0 || m_reaped) return;
    // A child that is ending already keeps the way it ended.
    const bool ending = IsEnding(m_pid);
    ::kill(m_pid, SIGKILL);
    if (!ending) m_killedHere = true;
}

ChildEnd CChildProcess::End() const {
    std::lock_guard<std::mutex> lock(m_lock);
    ChildEnd end;
    end.reaped = m_pid > 0 && m_reaped;
    end.exitStatus = m_exitStatus;
    end.signal = m_endSignal;
    end.killedHere = m_killedHere;
    return end;
}

int CChildProcess::Wait() {
    pid_t pid;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_pid <= 0 || m_reaped) return m_exitStatus;
        pid = m_pid;
    }
    // Wait without reaping, then reap under the lock, so Terminate never signals a reused pid.
    siginfo_t info {};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    std::lock_guard<std::mutex> lock(m_lock);
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    m_reaped = true;
    m_exitStatus = (r == pid && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    m_endSignal = (r == pid && WIFSIGNALED(status)) ? WTERMSIG(status) : 0;
    return m_exitStatus;
}
