// The media information probe: running the encoder on one file and the probe worker thread.
#pragma once

#include <chrono>
#include <mutex>
#include <wx/string.h>

// The marker after which the encoder's probe report is complete.
inline constexpr const char* kProbeDoneMarker = "Must supply at least one output file";

class CChildProcess;

// Lets another thread end the probes that one owner runs (Stop Convert ends the run's probe).
class CProbeStop {
  public:
    // Ends the probe running now and makes later ones return an empty text at once.
    void Stop();
    // Lets probes run again.
    void Reset();
    bool Stopped() const;
    // The probe running now (null when none); false when already stopped.
    bool Attach(CChildProcess* process);

  private:
    mutable std::mutex m_lock;
    CChildProcess* m_pProcess = nullptr;
    bool m_bStopped = false;
};

// Runs "zarvocore.exe OPTION PATH" (the program found in the application folder first) and
// returns its whole console output; an empty text when the process cannot be started (after
// "Create   STDOUT   pipe   failed" when no pipe could be made). The encoder is ended once it
// has printed kProbeDoneMarker. Blocks until the output ends. Safe on any thread. With `stop`,
// its Stop ends the probe (an empty or partial text then comes back). An encoder that neither
// prints nor uses processor time for ProbeStallBound() waits on a file that never answers (a FIFO,
// a terminal, a stalled mount): it is ended and the text is empty, as for an unreadable file.
wxString RunInfoProbe(const wxString& path, const wxString& option, CProbeStop* stop = nullptr);

// How long a probe may sit without a sign of life. A slow probe that works uses processor time
// or prints, so this bounds only a probe that waits; its processor time the encoder bounds itself.
std::chrono::milliseconds ProbeStallBound();
// Tests shorten the bound; zero gives back the normal one.
void SetProbeStallBoundForTesting(std::chrono::milliseconds bound);

// How many probes run side by side: one per processor core.
unsigned MaxProbeThreads();

// The probe worker: takes ids from the front of g_ProbeQueue one at a time (under g_TaskLock)
// until the queue is empty, probes each task and stores its result and duration in it. Threads
// running side by side share the queue, so each id is probed once; results are stored in the
// order the probes end. A task whose row was deleted is logged ("no find Error!") and skipped,
// or its result dropped when it went while its probe ran. `param` is not used. Returns 0.
unsigned ProbeThreadProc(void* param);

// Starts probe workers for what stands queued, each on a thread of its own, until
// MaxProbeThreads run or there is one per queued id (at least one runs); the caller keeps none.
void StartProbeThread();

// Waits until every thread started by StartProbeThread has ended.
void WaitForProbeThreads();

// For closing the program: ends the encoders of running probes, makes the probe threads skip
// what they have left and waits for them to end, dispatching the window's events meanwhile on the
// user-interface thread. Later probes run normally again.
void ShutdownProbeThreads();
