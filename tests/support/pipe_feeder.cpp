/*
 * Feeds a named pipe from a thread of its own, so a test has a slow or stalling source. The
 * constructor makes the pipe and starts Feed, which waits for a reader, writes the first part in
 * timed pieces, then waits for Release before writing the rest. m_lock and m_changed guard
 * m_released and m_closing. The destructor sets m_closing, which ends every wait in Feed, then
 * joins the thread and removes the pipe.
 */
#include "pipe_feeder.h"

#include "textfile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

CPipeFeeder::CPipeFeeder(const std::string& fifo, const std::string& data, size_t firstPart,
                         std::chrono::milliseconds firstPartOver)
    : m_fifo(fifo) {
    ::unlink(fifo.c_str());
    if (::mkfifo(fifo.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
    // With no bytes beyond the first part there is nothing to hold back, so the feeder starts
    // released.
    m_released = firstPart >= data.size();
    m_thread = std::thread([this, data, firstPart, firstPartOver] { Feed(data, firstPart, firstPartOver); });
}

CPipeFeeder::~CPipeFeeder() {
    {
        std::lock_guard lock(m_lock);
        m_closing = true;
    }
    m_changed.notify_all();
    m_thread.join();
    ::unlink(m_fifo.c_str());
}

void CPipeFeeder::Release() {
    {
        std::lock_guard lock(m_lock);
        m_released = true;
    }
    m_changed.notify_all();
}

bool CPipeFeeder::WaitUntil(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(m_lock);
    return !m_changed.wait_until(lock, until, [this] { return m_closing; });
}

void CPipeFeeder::Feed(const std::string& data, size_t firstPart, std::chrono::milliseconds firstPartOver) {
    using namespace std::chrono_literals;
    // A reader that has gone makes a write fail here instead of ending the test program.
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
    int fd = -1;
    // Opening a pipe for writing without blocking fails while no reader has it open, so this
    // retries every 10 ms until a reader comes or the feeder closes. O_NONBLOCK is cleared
    // afterwards so that writes block.
    while ((fd = ::open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
        if (!WaitUntil(std::chrono::steady_clock::now() + 10ms)) return;
    }
    ::fcntl(fd, F_SETFL, 0);
    const std::string_view bytes(data);
    bool ok = true;
    // A slow source: a piece every 100 ms.
    const size_t pieces = std::max<size_t>(1, firstPartOver / 100ms);
    const auto begun = std::chrono::steady_clock::now();
    for (size_t piece = 0; ok && piece < pieces; ++piece) {
        const size_t from = firstPart * piece / pieces, to = firstPart * (piece + 1) / pieces;
        ok = WriteAllToFd(fd, bytes.substr(from, to - from));
        if (pieces > 1 && !WaitUntil(begun + firstPartOver * (piece + 1) / pieces)) ok = false;
    }
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_released || m_closing; });
    }
    if (ok && firstPart < data.size()) WriteAllToFd(fd, bytes.substr(firstPart));
    ::close(fd);
}
