// Early ends of a conversion through the real encoder program: signals, a console that can no
// longer be written and a parent that dies leave no partial output behind; an output that lacks
// the video it asked for is a failure, also when the input's length is unknown.
#include "encoder_harness.h"
#include "test_media.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A named pipe in place of the output file, read by the test: the first bytes at once, the rest
// when released, so the encoder waits mid-run in a write for as long as the test likes (an input
// must be a regular file, so the waiting is done on the output side).
class COutputHolder {
  public:
    explicit COutputHolder(const std::string& fifo) : m_fifo(fifo) {
        ::unlink(fifo.c_str());
        if (::mkfifo(fifo.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
        // Open at once, so the encoder's open for writing does not wait; the smallest pipe fills
        // with the output's first bytes.
        m_fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) ADD_FAILURE() << "open: " << std::strerror(errno);
        ::fcntl(m_fd, F_SETPIPE_SZ, 4096);
        m_thread = std::thread([this] { Hold(); });
    }
    ~COutputHolder() {
        Release();
        m_thread.join();
        ::close(m_fd);
        ::unlink(m_fifo.c_str());
    }
    void Release() {
        {
            std::lock_guard lock(m_lock);
            m_released = true;
        }
        m_changed.notify_all();
    }
    // Whether the encoder has written to it.
    bool Written() {
        std::lock_guard lock(m_lock);
        return m_bytes > 0;
    }

  private:
    void Hold() {
        char buffer[4096];
        while (true) {
            pollfd ready{m_fd, POLLIN, 0};
            ::poll(&ready, 1, 10);
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            // No writer yet, or none any more: a pipe without writers is always ready.
            if (got == 0) std::this_thread::sleep_for(5ms);
            std::unique_lock lock(m_lock);
            if (got > 0) m_bytes += got;
            // Nothing more is read until the release; the writer then fills the pipe and waits.
            if (m_bytes > 0 && !m_released) m_changed.wait(lock, [this] { return m_released; });
            if (m_released && got == 0) return; // every writer has gone
        }
    }

    std::string m_fifo;
    int m_fd = -1;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_released = false;
    int64_t m_bytes = 0;
    std::thread m_thread;
};

// The started encoder (or its shell), killed and reaped when the test leaves it running.
class CStartedEncoder {
  public:
    CStartedEncoder(const std::vector<std::string>& args, const EncoderStart& how = {})
        : m_process(StartEncoder(args, how)) {}
    ~CStartedEncoder() {
        if (m_process.pid > 0 && !m_reaped) {
            ::kill(m_process.pid, SIGKILL);
            Wait();
        }
        CloseOutput();
        if (m_process.input >= 0) ::close(m_process.input);
    }
    pid_t Pid() const { return m_process.pid; }

    // Reads its output until the encoder has begun to write the held output.
    bool WaitUntilWriting(COutputHolder& output) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (m_log.find("Output #0") != std::string::npos && output.Written()) return true;
            if (!ReadSome(100)) return false;
        }
        return false;
    }
    // Reads its output until it ends (every writer has closed it); false after `timeout`.
    bool WaitForOutputEnd(std::chrono::seconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline)
            if (!ReadSome(100)) return true;
        return false;
    }
    void CloseOutput() {
        if (m_process.output >= 0) ::close(m_process.output);
        m_process.output = -1;
    }
    int Wait() {
        int status = 0;
        ::waitpid(m_process.pid, &status, 0);
        m_reaped = true;
        return status;
    }
    const std::string& Log() const { return m_log; }

  private:
    // False once the output has ended.
    bool ReadSome(int timeoutMs) {
        pollfd ready{m_process.output, POLLIN, 0};
        if (::poll(&ready, 1, timeoutMs) <= 0) return true;
        char buffer[4096];
        ssize_t got = ::read(m_process.output, buffer, sizeof buffer);
        if (got <= 0) return false;
        m_log.append(buffer, static_cast<size_t>(got));
        return true;
    }

    EncoderProcess m_process;
    bool m_reaped = false;
    std::string m_log;
};

class EarlyEndTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<TempDir>();
        ClipOptions clipOptions;
        clipOptions.seconds = 6;
        std::string error;
        ASSERT_TRUE(MakeTestClip(s_dir->Path("clip.mkv"), clipOptions, &error)) << error;
        clipOptions.seconds = 3;
        ASSERT_TRUE(MakeTestClip(s_dir->Path("clip.ts"), clipOptions, &error)) << error;
        clipOptions.audio = false;
        ASSERT_TRUE(MakeTestClip(s_dir->Path("clip.h264"), clipOptions, &error)) << error;
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    std::string Out() const { return m_dir.Path("out.mkv"); }
    static std::string Clip(const char* name) { return s_dir->Path(name); }

    static std::unique_ptr<TempDir> s_dir;
    TempDir m_dir;
};
std::unique_ptr<TempDir> EarlyEndTest::s_dir;

} // namespace

TEST_F(EarlyEndTest, EndingSignalsRemoveThePartialOutput) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        COutputHolder output(Out());
        CStartedEncoder encoder({"-y", "-i", Clip("clip.mkv"), Out()});
        ASSERT_TRUE(encoder.WaitUntilWriting(output)) << encoder.Log();
        ::kill(encoder.Pid(), sig);
        const int status = encoder.Wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_FALSE(FileExists(Out())) << "a partial output was left behind";
    }
}

TEST_F(EarlyEndTest, AnEndingSignalLeavesAFileAnotherProgramPutInTheOutputsPlace) {
    COutputHolder output(Out());
    CStartedEncoder encoder({"-y", "-i", Clip("clip.mkv"), Out()});
    ASSERT_TRUE(encoder.WaitUntilWriting(output)) << encoder.Log();
    // Another program renames a file of its own onto the output's name while the run writes.
    const std::string theirs = m_dir.Path("theirs.mkv");
    WriteFile(theirs, "their file");
    ASSERT_EQ(::rename(theirs.c_str(), Out().c_str()), 0) << std::strerror(errno);
    ::kill(encoder.Pid(), SIGTERM);
    encoder.Wait();
    EXPECT_EQ(ReadFile(Out()), "their file") << "the file in the output's place was removed";
}

TEST_F(EarlyEndTest, AConsoleThatCannotBeWrittenEndsTheRunWithoutItsOutput) {
    // A closed pipe raises SIGPIPE; with the signal blocked, the write fails instead.
    for (bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "write error" : "SIGPIPE");
        COutputHolder output(Out());
        EncoderStart how;
        how.blockBrokenPipe = blocked;
        CStartedEncoder encoder({"-y", "-i", Clip("clip.mkv"), Out()}, how);
        ASSERT_TRUE(encoder.WaitUntilWriting(output)) << encoder.Log();
        encoder.CloseOutput();
        output.Release();
        const int status = encoder.Wait();
        if (blocked)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        else
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
        EXPECT_FALSE(FileExists(Out())) << "a partial output was left behind";
    }
}

TEST_F(EarlyEndTest, TheEncoderEndsWithItsParentAndRemovesItsOutput) {
    COutputHolder output(Out());
    EncoderStart how;
    how.underShell = true;
    CStartedEncoder shell({"-y", "-i", Clip("clip.mkv"), Out()}, how);
    ASSERT_TRUE(shell.WaitUntilWriting(output)) << shell.Log();
    ::kill(shell.Pid(), SIGKILL);
    shell.Wait();
    // The orphan would wait for its output's reader for ever; it must end by itself.
    const bool ended = shell.WaitForOutputEnd(120s);
    if (!ended) output.Release(); // let an orphan finish rather than linger
    EXPECT_TRUE(ended) << "the encoder outlived its parent";
    EXPECT_FALSE(FileExists(Out())) << "a partial output was left behind";
}

TEST_F(EarlyEndTest, AnOutputWithoutTheVideoItAskedForFails) {
    // 3 s at 0.1 fps: the nearest frame step lies beyond the end, so no frame falls within it.
    // Read from a file, the input's length is known: the rate is refused before anything is written.
    const std::string out = m_dir.Path("out.mp4");
    EncoderRun run = RunEncoder({"-y", "-i", Clip("clip.ts"), "-r", "0.1", out});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("choose a higher frame rate"), std::string::npos) << run.output;
    EXPECT_FALSE(FileExists(out));

    // A raw H.264 stream tells no length: only the end of the run can tell.
    run = RunEncoder({"-y", "-i", Clip("clip.h264"), "-r", "0.1", out});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(run.output.find("global headers:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("was converted"), std::string::npos) << run.output;
    EXPECT_FALSE(FileExists(out)) << "a partial output was left behind";

    // Without video asked for, the same rate is no fault.
    run = RunEncoder({"-y", "-i", Clip("clip.ts"), "-vn", "-r", "0.1", out});
    EXPECT_TRUE(run.Succeeded()) << run.output;
}
