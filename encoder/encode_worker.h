// A thread that encodes one stream's frames, so the streams' encoders run beside each other and
// beside decoding and filtering.
#pragma once

#include "av_handles.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace zarvo {

// Why encoding failed: the message to print and the libraries' error code (0 when none), so that a
// failed allocation can be told from other failures.
struct CEncodeFailure {
    std::string message;
    int code = 0;
};

class CEncodeWorker {
  public:
    // encode(frame, failure) encodes one frame (null: drain the encoder) and writes its packets;
    // it returns false with the failure filled in. A std::bad_alloc it throws is a failure for
    // want of memory.
    using EncodeFn = std::function<bool(AVFrame*, CEncodeFailure&)>;

    explicit CEncodeWorker(EncodeFn encode, size_t capacity = 8);
    ~CEncodeWorker();
    CEncodeWorker(const CEncodeWorker&) = delete;
    CEncodeWorker& operator=(const CEncodeWorker&) = delete;

    // Queues a frame, waiting while the queue is full. False once the worker has failed.
    bool Submit(FramePtr frame);
    // Drains the encoder and ends the thread; false with the worker's failure when it failed.
    bool Finish(CEncodeFailure& failure);
    // Ends the thread without draining (after a failure elsewhere).
    void Abort();

  private:
    void Run();

    EncodeFn m_encode;
    size_t m_capacity;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<FramePtr> m_queue;
    bool m_ending = false; // no more frames will come
    bool m_abort = false;
    bool m_failed = false;
    CEncodeFailure m_failure;
    std::thread m_thread;
};

} // namespace zarvo
