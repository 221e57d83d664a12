// Child processes started from an argument vector, with their output read through one pipe.
#pragma once

#include <chrono>
#include <mutex>
#include <sys/types.h>
#include <vector>
#include <wx/string.h>

enum class ProcessPriority { Normal, High, Realtime, Idle };

// Why a start failed. The output pipe is made before the input pipe.
enum class StartFailure { None, NoProgram, OutputPipe, InputPipe, Spawn };

// Nice value for a priority class: NORMAL 0, HIGH -5, REALTIME -10, IDLE 19. Raising the
// priority is best effort: without the right to do so the child runs at 0.
int NiceValueFor(ProcessPriority priority);

// Finds a program: a name with a "/" is taken as it is; a bare name is looked for in the
// application folder first, then along PATH. Empty when not found.
wxString FindProgram(const wxString& name);

// Starts argv[0] with the other entries as its arguments, in a session of its own, with its
// standard streams on /dev/null, and does not wait for it (it is reaped when it ends). For
// programs that outlive the request, such as a browser or a player. False, with the reason in
// `error`, when the program is not found or cannot be started.
bool LaunchDetached(const std::vector<wxString>& argv, wxString* error = nullptr);

// How a child process ended.
struct ChildEnd {
    bool reaped = false;  // it has ended and was waited for
    int exitStatus = -1;  // its exit status when it ended by itself, else -1
    int signal = 0;       // the signal that ended it, else 0
    bool killedHere = false; // Terminate killed it while it still ran
};

class CChildProcess {
public:
    CChildProcess() = default;
    ~CChildProcess();
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Starts argv[0] with the other entries as its arguments; no shell sees them. Its standard
    // input is a pipe that is never written; standard output and error share one pipe.
    bool Start(const std::vector<wxString>& argv, ProcessPriority priority, wxString* error = nullptr);

    // Blocks until output arrives; returns the number of bytes read, 0 when the output has
    // ended (the child and everything it started closed the pipe) or reading failed.
    size_t Read(char* buffer, size_t size);

    // As Read, but waits at most `wait` for output: 0 with `*waitedOut` set when none came in
    // that time, 0 with it cleared when the output has ended.
    size_t ReadWithin(char* buffer, size_t size, std::chrono::milliseconds wait, bool* waitedOut);

    // The processor time the child has used so far (its own, in clock ticks of /proc), or -1 when
    // it cannot be read (not started, or already reaped).
    long long ProcessorTicks();

    // Kills the child. Safe from any thread, also while another thread blocks in Read.
    void Terminate();

    // Waits for the child to end and returns its exit status (-1 when killed or not started).
    int Wait();

    // How the child ended, once Wait has reaped it.
    ChildEnd End() const;

    pid_t Pid() const { return m_pid; }

    // What the last Start failed at (None after a successful start).
    StartFailure LastFailure() const { return m_failure; }

private:
    void CloseFds();

    mutable std::mutex m_lock; // guards m_reaped against a concurrent Terminate
    pid_t m_pid = -1;
    bool m_reaped = true;
    StartFailure m_failure = StartFailure::None;
    int m_exitStatus = -1;
    int m_endSignal = 0;
    bool m_killedHere = false;
    int m_outRead = -1;
    int m_inWrite = -1;
};
