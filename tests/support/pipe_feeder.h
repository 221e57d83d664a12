// A named pipe that a test feeds as a slow or stalling source: what reads it sees the first part
// (at once, or a little at a time over a while), then the rest only once the test releases it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class CPipeFeeder {
  public:
    // Makes the pipe `fifo` and feeds `data` into it from a thread of its own once a reader opens
    // it: `firstPart` bytes spread evenly over `firstPartOver` (at once when zero), the rest when
    // released. The pipe is closed after the last byte, or when the feeder goes.
    CPipeFeeder(const std::string& fifo, const std::string& data, size_t firstPart,
                std::chrono::milliseconds firstPartOver = std::chrono::milliseconds(0));
    ~CPipeFeeder();
    CPipeFeeder(const CPipeFeeder&) = delete;
    CPipeFeeder& operator=(const CPipeFeeder&) = delete;

    void Release();

  private:
    void Feed(const std::string& data, size_t firstPart, std::chrono::milliseconds firstPartOver);
    // Waits until `until` unless the feeder is closing first; false when it is.
    bool WaitUntil(std::chrono::steady_clock::time_point until);

    std::string m_fifo;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_released = false;
    bool m_closing = false;
    std::thread m_thread;
};
