// Running the encoder's probe and the probe worker thread.
#include "probe.h"

#include "command_line.h"
#include "file_info.h"
#include "msgbox.h"
#include "output_text.h"
#include "process.h"
#include "run_log.h"
#include "task_item.h"
#include "uithread.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace {

// Running probes and probe threads, so closing the program can end them before the tasks and
// the globals they use go away.
struct ProbeRegistry {
    std::mutex lock;
    std::condition_variable idle;
    std::set<CChildProcess*> running;
    int threads = 0;
    bool shuttingDown = false;
};

ProbeRegistry& Registry() {
    // Never destroyed: a probe thread may still be unwinding while statics are torn down.
    static ProbeRegistry* registry = new ProbeRegistry;
    return *registry;
}

// Registers a running probe for the time it runs, and attaches it to `stop` (when given) for
// that time. A probe started while closing, or after `stop` was stopped, is ended at once.
// The two locks are taken one after the other, never one inside the other.
class ScopedRunningProbe {
  public:
    ScopedRunningProbe(CChildProcess* process, CProbeStop* stop) : m_process(process), m_stop(stop) {
        {
            ProbeRegistry& r = Registry();
            std::lock_guard<std::mutex> lock(r.lock);
            r.running.insert(m_process);
            if (r.shuttingDown) m_process->Terminate();
        }
        if (m_stop && !m_stop->Attach(m_process)) m_process->Terminate();
    }
    ~ScopedRunningProbe() {
        if (m_stop) m_stop->Attach(nullptr);
        ProbeRegistry& r = Registry();
        std::lock_guard<std::mutex> lock(r.lock);
        r.running.erase(m_process);
    }
    ScopedRunningProbe(const ScopedRunningProbe&) = delete;
    ScopedRunningProbe& operator=(const ScopedRunningProbe&) = delete;

  private:
    CChildProcess* m_process;
    CProbeStop* m_stop;
};

bool IsShuttingDown() {
    ProbeRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.lock);
    return r.shuttingDown;
}

constexpr size_t kProbeChunkBytes = 3000;

// Long enough for a disk that spins up or a busy machine, far below a user's patience.
constexpr std::chrono::milliseconds kProbeStallBound{10000};
std::atomic<long long> g_stallBoundForTesting{0};

} // namespace

void CProbeStop::Stop() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bStopped = true;
    if (m_pProcess) m_pProcess->Terminate();
}

void CProbeStop::Reset() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bStopped = false;
}

bool CProbeStop::Stopped() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bStopped;
}

bool CProbeStop::Attach(CChildProcess* process) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_pProcess = process;
    return !m_bStopped;
}

wxString RunInfoProbe(const wxString& path, const wxString& option, CProbeStop* stop) {
    if (stop && stop->Stopped()) return wxString();
    CEncoderCommand cmd = BuildProbeCommand(path, option);
    CChildProcess process;
    if (!process.Start(cmd.m_Args, ProcessPriority::Normal)) {
        if (process.LastFailure() == StartFailure::OutputPipe)
            AppMessageBox("Create   STDOUT   pipe   failed", MB_OK);
        else if (process.LastFailure() == StartFailure::InputPipe)
            AppMessageBox("Create   STDIN   pipe   failed", MB_OK);
        return wxString();
    }
    // Stopped between the check above and the start: the encoder is ended at once.
    ScopedRunningProbe registered(&process, stop);

    const std::chrono::milliseconds bound = ProbeStallBound();
    const std::chrono::milliseconds poll = std::min<std::chrono::milliseconds>(
        bound / 4 + std::chrono::milliseconds(1), std::chrono::milliseconds(250));
    auto lastSign = std::chrono::steady_clock::now();
    long long ticks = process.ProcessorTicks();
    bool stalled = false;

    wxString report;
    COutputDecoder decoder;
    std::vector<char> buffer(kProbeChunkBytes);
    for (;;) {
        bool waitedOut = false;
        size_t n = process.ReadWithin(buffer.data(), buffer.size(), poll, &waitedOut);
        if (waitedOut) {
            const long long now = process.ProcessorTicks();
            if (now != ticks) {
                ticks = now;
                lastSign = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - lastSign >= bound) {
                // Its output is dropped, so the pipe's end is not waited for: something the
                // encoder started may still hold it.
                stalled = true;
                process.Terminate();
                break;
            }
            continue;
        }
        if (n == 0) break; // the output has ended (the read fails once every writer is gone)
        lastSign = std::chrono::steady_clock::now();
        wxString chunk = decoder.Decode(buffer.data(), n);
        report += chunk;
        // The report is complete: end the encoder, and read on until its pipe breaks.
        if (chunk.find(kProbeDoneMarker) != wxString::npos) process.Terminate();
    }
    report += decoder.Flush();
    process.Wait();
    // What a probe that never answered printed is no report of the file.
    return stalled ? wxString() : report;
}

std::chrono::milliseconds ProbeStallBound() {
    const long long forTesting = g_stallBoundForTesting.load();
    return forTesting > 0 ? std::chrono::milliseconds(forTesting) : kProbeStallBound;
}

void SetProbeStallBoundForTesting(std::chrono::milliseconds bound) {
    g_stallBoundForTesting = bound.count();
}

unsigned MaxProbeThreads() {
    return std::max(1u, std::thread::hardware_concurrency());
}

namespace {

// Takes the next queued id. When none is left and the caller runs in a thread of the registry
// (`slot`), its slot is given back in the same step under g_TaskLock: an id queued a moment later
// then finds the slot free and StartProbeThread starts a thread for it.
bool TakeNextId(unsigned* id, bool slot) {
    std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
    if (!IsShuttingDown() && !g_ProbeQueue.empty()) {
        *id = g_ProbeQueue.front();
        g_ProbeQueue.erase(g_ProbeQueue.begin());
        return true;
    }
    if (slot) {
        ProbeRegistry& r = Registry();
        std::lock_guard<std::mutex> registryLock(r.lock);
        --r.threads;
        r.idle.notify_all();
    }
    return false;
}

void ProbeTask(unsigned id) {
    std::optional<CTaskSnapshot> snap = SnapshotTask(id);
    if (!snap) {
        WriteRunLog("no find Error!", 0);
        return;
    }
    const wxString path = snap->m_strSrcPath;
    wxString report = RunInfoProbe(path, "-i ");
    auto info = std::make_unique<CFileInfo>();
    ParseFileInfo(path, report, info.get()); // a failed parse still gives the task a record
    int duration = DurationSecondsOf(*info);
    // Dropped when the row was deleted while the probe ran; the snapshot keeps the record alive
    // until here either way.
    StoreFileInfo(snap->m_pTask, std::move(info), duration);
}

} // namespace

unsigned ProbeThreadProc(void* /*param*/) {
    unsigned id = 0;
    while (TakeNextId(&id, false))
        ProbeTask(id);
    return 0;
}

void StartProbeThread() {
    // g_TaskLock first, as TakeNextId takes them: the count and the queue are judged together.
    std::lock_guard<std::recursive_mutex> taskLock(g_TaskLock);
    const size_t wanted = std::clamp<size_t>(g_ProbeQueue.size(), 1, MaxProbeThreads());
    ProbeRegistry& r = Registry();
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(r.lock);
            if (static_cast<size_t>(r.threads) >= wanted) return;
            ++r.threads;
        }
        try {
            std::thread([] {
                unsigned id = 0;
                while (TakeNextId(&id, true))
                    ProbeTask(id);
            }).detach();
        } catch (const std::system_error&) {
            // No thread could be made: the queued ids wait for the next probe thread.
            std::lock_guard<std::mutex> lock(r.lock);
            --r.threads;
            r.idle.notify_all();
            return;
        }
    }
}

void WaitForProbeThreads() {
    ProbeRegistry& r = Registry();
    std::unique_lock<std::mutex> lock(r.lock);
    r.idle.wait(lock, [&r] { return r.threads == 0; });
}

void ShutdownProbeThreads() {
    ProbeRegistry& r = Registry();
    {
        std::lock_guard<std::mutex> lock(r.lock);
        r.shuttingDown = true;
        for (CChildProcess* process : r.running)
            process->Terminate();
    }
    // A probe thread may be showing a message box on the window: keep the window's events going.
    WaitUntil([&r] {
        std::lock_guard<std::mutex> lock(r.lock);
        return r.threads == 0;
    });
    std::lock_guard<std::mutex> lock(r.lock);
    r.shuttingDown = false;
}
