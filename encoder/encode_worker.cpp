// The per-stream encoding thread: a bounded queue of frames in, packets written by the callback.
#include "encode_worker.h"

#include <cerrno>
#include <new>
#include <utility>

namespace zarvo {

// The thread is started last because m_thread is the class's last member, so Run only ever sees a
// queue, lock and callback that are already constructed.
CEncodeWorker::CEncodeWorker(EncodeFn encode, size_t capacity)
    : m_encode(std::move(encode)), m_capacity(capacity), m_thread([this] { Run(); }) {}

// After a successful Finish the thread has been joined, so Abort only sets the flag; otherwise
// queued frames are dropped unencoded.
CEncodeWorker::~CEncodeWorker() {
    Abort();
}

bool CEncodeWorker::Submit(FramePtr frame) {
    std::unique_lock lock(m_lock);
    // The one condition variable serves both sides: this wakes when Run pops a frame or when the
    // worker fails and empties the queue.
    m_changed.wait(lock, [this] { return m_failed || m_queue.size() < m_capacity; });
    if (m_failed) return false;
    m_queue.push_back(std::move(frame));
    m_changed.notify_all();
    return true;
}

// Frames already queued are still encoded, because Run takes a frame before it looks at m_ending;
// only an empty queue leads to the null drain call.
bool CEncodeWorker::Finish(CEncodeFailure& failure) {
    {
        std::lock_guard lock(m_lock);
        m_ending = true;
        m_changed.notify_all();
    }
    if (m_thread.joinable()) m_thread.join();
    std::lock_guard lock(m_lock);
    if (m_failed) std::swap(failure, m_failure);
    return !m_failed;
}

void CEncodeWorker::Abort() {
    {
        std::lock_guard lock(m_lock);
        // The flag is only read at the top of Run's loop, so an encode call already under way
        // finishes before the join returns.
        m_abort = true;
        m_changed.notify_all();
    }
    if (m_thread.joinable()) m_thread.join();
}

void CEncodeWorker::Run() {
    while (true) {
        FramePtr frame;
        bool drain = false;
        {
            std::unique_lock lock(m_lock);
            m_changed.wait(lock, [this] { return m_abort || m_ending || !m_queue.empty(); });
            if (m_abort) return;
            if (!m_queue.empty()) {
                frame = std::move(m_queue.front());
                m_queue.pop_front();
                m_changed.notify_all();
            } else {
                // The drain is passed to m_encode as a null frame.
                drain = true; // ending, and every frame is encoded
            }
        }
        CEncodeFailure failure;
        bool ok = false;
        try {
            ok = m_encode(drain ? nullptr : frame.get(), failure);
        } catch (const std::bad_alloc&) {
            // The message stays empty; only the code marks the failure as one for want of memory.
            failure.code = AVERROR(ENOMEM); // the message is left to the transcoder, which needs no memory for it
        }
        if (!ok) {
            std::lock_guard lock(m_lock);
            m_failed = true;
            std::swap(m_failure, failure);
            // Clearing the queue frees the waiting frames, and the notify wakes any Submit blocked
            // on a full queue so it returns false.
            m_queue.clear();
            m_changed.notify_all();
            return;
        }
        // A successful drain call is the worker's last, and Finish's join then returns.
        if (drain) return;
    }
}

} // namespace zarvo
