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

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace std::chrono_literals;

// The started encoder (or its shell), killed and reaped when the test leaves it running.
class CStartedEncoder {
  public:
    CStartedEncoder(const std::vector<std::string>& args, EncoderStart how = {})
        : m_process(StartEncoder(args, Held(how))), m_underShell(how.underShell) {}
    ~CStartedEncoder() {
        if (m_process.pid > 0 && !m_reaped) {
            ::kill(m_process.pid, SIGKILL);
            Wait();
        }
        CloseOutput();
        if (m_process.input >= 0) ::close(m_process.input);
    }
    pid_t Pid() const { return m_process.pid; }

    // Lets the encoder run until it has begun to write its output (it has printed its first
    // progress line) and then holds it, waiting mid-run in a write to its console. It was started with its console full (heldConsole), so it waits in
    // its first write; each turn lets it write exactly the line it waits with (the pipe gets room
    // for that many bytes while the encoder is stopped), after which it waits in its next write.
    bool HoldOnceWriting() {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            const pid_t encoder = EncoderPid();
            const long pending = encoder > 0 ? ConsoleWriteWaiting(encoder) : -1;
            if (pending < 0) {
                int status = 0;
                if (::waitpid(m_process.pid, &status, WNOHANG) == m_process.pid) {
                    m_reaped = true;
                    return false; // it ended
                }
                std::this_thread::sleep_for(2ms);
                continue;
            }
            if (m_log.find("frame=") != std::string::npos) return true;
            if (!LetWrite(encoder, pending)) return false;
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
    // The encoder itself: the process started, or the shell's child.
    pid_t EncoderPid() const {
        std::ifstream children("/proc/" + std::to_string(m_process.pid) + "/task/" + std::to_string(m_process.pid) +
                               "/children");
        pid_t child = 0;
        if (children >> child) return child;
        return m_underShell ? 0 : m_process.pid;
    }
    // The bytes a thread of `pid` waits to write to its console (standard error), or -1 when none does.
    static long ConsoleWriteWaiting(pid_t pid) {
        std::error_code ec;
        for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
            std::ifstream in(task.path() / "syscall");
            std::string number, fd, buffer, count;
            if (in >> number >> fd >> buffer >> count && number == "1" && fd == "0x2")
                return std::stol(count, nullptr, 16);
        }
        return -1;
    }
    // With the encoder stopped, reads what the console holds and leaves room for `bytes` alone.
    bool LetWrite(pid_t encoder, long bytes) {
        if (::kill(encoder, SIGSTOP) != 0) return false;
        while (!IsStopped(encoder))
            std::this_thread::sleep_for(1ms);
        while (ReadSome(0)) {
            pollfd ready{m_process.output, POLLIN, 0};
            if (::poll(&ready, 1, 0) <= 0) break;
        }
        const int fill = ::open(("/proc/self/fd/" + std::to_string(m_process.output)).c_str(),
                                O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        bool ok = fill >= 0;
        const std::string junk(static_cast<size_t>(std::max(0L, 4096 - bytes)), '\n');
        if (ok && !junk.empty()) ok = ::write(fill, junk.data(), junk.size()) == static_cast<ssize_t>(junk.size());
        if (fill >= 0) ::close(fill);
        ::kill(encoder, SIGCONT);
        return ok;
    }
    static bool IsStopped(pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(in, line);
        const size_t end = line.rfind(')');
        return end != std::string::npos && line.size() > end + 2 && (line[end + 2] == 'T' || line[end + 2] == 't');
    }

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

    static EncoderStart Held(EncoderStart how) {
        how.heldConsole = true;
        return how;
    }

    EncoderProcess m_process;
    bool m_underShell = false;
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
        CStartedEncoder encoder({"-y", "-i", Clip("clip.mkv"), Out()});
        ASSERT_TRUE(encoder.HoldOnceWriting()) << encoder.Log();
        ::kill(encoder.Pid(), sig);
        const int status = encoder.Wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_FALSE(FileExists(Out())) << "a partial output was left behind";
    }
}

TEST_F(EarlyEndTest, AnEndingSignalLeavesAFileAnotherProgramPutInTheOutputsPlace) {
    CStartedEncoder encoder({"-y", "-i", Clip("clip.mkv"), Out()});
    ASSERT_TRUE(encoder.HoldOnceWriting()) << encoder.Log();
    // Another program renames a file of its own onto the output's name while the run writes.
    const std::string theirs = m_dir.Path("theirs.mkv");
    WriteFile(theirs, "their file");
    ASSERT_EQ(::rename(theirs.c_str(), Out().c_str()), 0) << std::strerror(errno);
    ::kill(encoder.Pid(), SIGTERM);
    encoder.Wait();
    EXPECT_EQ(ReadFile(Out()), "their file") << "the file in the output's place was removed";
}

// The window claims the output as an empty file before it starts the encoder: the file is not
// the encoder's to remove, so an early end leaves it as it was found, empty.
TEST_F(EarlyEndTest, AnEndingSignalEmptiesTheClaimedFileAgain) {
    WriteFile(Out(), "");
    CStartedEncoder encoder({"-y", "-i", Clip("clip.mkv"), Out()});
    ASSERT_TRUE(encoder.HoldOnceWriting()) << encoder.Log();
    ::kill(encoder.Pid(), SIGTERM);
    encoder.Wait();
    ASSERT_TRUE(FileExists(Out()));
    EXPECT_EQ(ReadFile(Out()), "") << "the claimed file kept a partial output";
}

TEST_F(EarlyEndTest, AConsoleThatCannotBeWrittenEndsTheRunWithoutItsOutput) {
    // A closed pipe raises SIGPIPE; with the signal blocked, the write fails instead.
    for (bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "write error" : "SIGPIPE");
        EncoderStart how;
        how.blockBrokenPipe = blocked;
        CStartedEncoder encoder({"-y", "-i", Clip("clip.mkv"), Out()}, how);
        ASSERT_TRUE(encoder.HoldOnceWriting()) << encoder.Log();
        encoder.CloseOutput();
        const int status = encoder.Wait();
        if (blocked)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        else
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
        EXPECT_FALSE(FileExists(Out())) << "a partial output was left behind";
    }
}

TEST_F(EarlyEndTest, TheEncoderEndsWithItsParentAndRemovesItsOutput) {
    EncoderStart how;
    how.underShell = true;
    CStartedEncoder shell({"-y", "-i", Clip("clip.mkv"), Out()}, how);
    ASSERT_TRUE(shell.HoldOnceWriting()) << shell.Log();
    ::kill(shell.Pid(), SIGKILL);
    shell.Wait();
    // The orphan would wait for its console's reader for ever; it must end by itself. (Reading
    // the console lets an orphan that did not end finish rather than linger.)
    const bool ended = shell.WaitForOutputEnd(120s);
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
