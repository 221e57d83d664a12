// Early ends of a conversion through the real encoder program: signals, a console that can no
// longer be written and a parent that dies leave no partial output behind; an output that lacks
// the video it asked for is a failure, also when the input's length is unknown.
#include "encoder_harness.h"
#include "pipe_feeder.h"
#include "test_media.h"
#include "textfile.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

using namespace std::chrono_literals;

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

    // Reads its output until the output file has its header and the run is under way.
    bool WaitUntilWriting(const std::string& output) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        struct stat st {};
        while (std::chrono::steady_clock::now() < deadline) {
            if (m_log.find("Output #0") != std::string::npos && ::stat(output.c_str(), &st) == 0 &&
                st.st_size > 0) {
                std::this_thread::sleep_for(200ms);
                return true;
            }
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
    }
    static void TearDownTestSuite() { s_dir.reset(); }

    std::string Fifo() const { return m_dir.Path("input.mkv"); }
    std::string Out() const { return m_dir.Path("out.mp4"); }
    static std::string Clip(const char* name) { return ReadFile(s_dir->Path(name)); }

    static std::unique_ptr<TempDir> s_dir;
    TempDir m_dir;
};
std::unique_ptr<TempDir> EarlyEndTest::s_dir;

} // namespace

TEST_F(EarlyEndTest, EndingSignalsRemoveThePartialOutput) {
    const std::string clip = Clip("clip.mkv");
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        CPipeFeeder feeder(Fifo(), clip, clip.size() * 4 / 10);
        CStartedEncoder encoder({"-y", "-i", Fifo(), Out()});
        ASSERT_TRUE(encoder.WaitUntilWriting(Out())) << encoder.Log();
        ::kill(encoder.Pid(), sig);
        const int status = encoder.Wait();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_FALSE(FileExists(Out())) << "a partial output was left behind";
    }
}

TEST_F(EarlyEndTest, AConsoleThatCannotBeWrittenEndsTheRunWithoutItsOutput) {
    const std::string clip = Clip("clip.mkv");
    // A closed pipe raises SIGPIPE; with the signal blocked, the write fails instead.
    for (bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "write error" : "SIGPIPE");
        CPipeFeeder feeder(Fifo(), clip, clip.size() * 4 / 10);
        EncoderStart how;
        how.blockBrokenPipe = blocked;
        CStartedEncoder encoder({"-y", "-i", Fifo(), Out()}, how);
        ASSERT_TRUE(encoder.WaitUntilWriting(Out())) << encoder.Log();
        encoder.CloseOutput();
        feeder.Release();
        const int status = encoder.Wait();
        if (blocked)
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        else
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
        EXPECT_FALSE(FileExists(Out())) << "a partial output was left behind";
    }
}

TEST_F(EarlyEndTest, TheEncoderEndsWithItsParentAndRemovesItsOutput) {
    const std::string clip = Clip("clip.mkv");
    CPipeFeeder feeder(Fifo(), clip, clip.size() * 4 / 10);
    EncoderStart how;
    how.underShell = true;
    CStartedEncoder shell({"-y", "-i", Fifo(), Out()}, how);
    ASSERT_TRUE(shell.WaitUntilWriting(Out())) << shell.Log();
    ::kill(shell.Pid(), SIGKILL);
    shell.Wait();
    // The orphan would wait for its input for ever; it must end by itself.
    const bool ended = shell.WaitForOutputEnd(20s);
    if (!ended) feeder.Release(); // let an orphan finish rather than linger
    EXPECT_TRUE(ended) << "the encoder outlived its parent";
    EXPECT_FALSE(FileExists(Out())) << "a partial output was left behind";
}

TEST_F(EarlyEndTest, AnOutputWithoutTheVideoItAskedForFails) {
    // 3 s at 0.1 fps: the nearest frame step lies beyond the end, so no frame falls within it.
    // Read from a file, the input's length is known: the rate is refused before anything is written.
    EncoderRun run = RunEncoder({"-y", "-i", s_dir->Path("clip.ts"), "-r", "0.1", Out()});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("choose a higher frame rate"), std::string::npos) << run.output;
    EXPECT_FALSE(FileExists(Out()));

    // Through a pipe a transport stream has no known length: only the end of the run can tell.
    const std::string clip = Clip("clip.ts");
    {
        CPipeFeeder feeder(m_dir.Path("input.ts"), clip, clip.size());
        run = RunEncoder({"-y", "-i", m_dir.Path("input.ts"), "-r", "0.1", Out()});
    }
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(run.output.find("global headers:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("No video frame was converted"), std::string::npos) << run.output;
    EXPECT_FALSE(FileExists(Out())) << "a partial output was left behind";

    // Without video asked for, the same rate is no fault.
    run = RunEncoder({"-y", "-i", s_dir->Path("clip.ts"), "-vn", "-r", "0.1", Out()});
    EXPECT_TRUE(run.Succeeded()) << run.output;
}
