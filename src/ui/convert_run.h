// What the conversion run shares between the user-interface thread and its worker: the running
// worker, the running encoder process and the lock that guards the latter.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CChildProcess;

// The worker last started by Convert All or Convert Selected; cleared at the end of a run and by
// Stop Convert. Only ever tested for being set: the thread object belongs to CConvertWorkers.
extern std::atomic<std::thread*> g_pConvertThread;

// The encoder process that runs now, or null. Read and written only while holding
// g_EncoderLock, so Stop Convert never terminates a process object that the worker destroys.
extern CChildProcess* g_hEncoderProcess;
extern std::mutex g_EncoderLock;

// The conversion workers a dialog has started. Each ends by itself; the dialog joins the ended
// ones at the next start and waits for all of them before its tasks are freed.
class CConvertWorkers {
  public:
    CConvertWorkers() = default;
    ~CConvertWorkers();
    CConvertWorkers(const CConvertWorkers&) = delete;
    CConvertWorkers& operator=(const CConvertWorkers&) = delete;

    // Starts `body` on a new thread and returns that thread object.
    template <class F> std::thread* Start(F body) {
        JoinEnded();
        auto worker = std::make_unique<Worker>();
        Worker* w = worker.get();
        w->thread = std::thread([w, body = std::move(body)]() mutable {
            body();
            w->ended = true;
        });
        m_workers.push_back(std::move(worker));
        return &w->thread;
    }

    // True when every worker started so far has ended.
    bool AllEnded() const;
    // Joins the workers that have ended (immediate for each).
    void JoinEnded();

  private:
    struct Worker {
        std::thread thread;
        std::atomic<bool> ended{false};
    };
    std::vector<std::unique_ptr<Worker>> m_workers;
};
