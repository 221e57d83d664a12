// The probe against a stand-in encoder script (failure paths, arguments, concurrency) and
// against the real encoder program on generated clips, and a conversion command run end to end.
#include "command_line.h"
#include "conversion_env.h"
#include "output_text.h"
#include "progress.h"
#include "run_log.h"
#include "test_media.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Tests the encoder probe and the threads that run it. RunInfoProbe is driven through shell
// scripts installed by ScopedConversionEnv, which check how arguments are passed, where reading
// stops, chunk and character boundaries, pipe failures and stalled probes. The ProbeThread tests
// fill the shared queue with AddQueuedTask, start threads and wait for them, checking
// g_ProbeQueue, g_TaskMap and each task's m_pFileInfo and m_nDuration, including while tasks are
// deleted or threads are shut down. The RealEncoder fixture makes clips with MakeTestClip and
// parses the real encoder's report. It then runs a command from BuildConvertCommand through
// CChildProcess, feeds the decoded output to CTaskProgress and inspects the file it writes.
std::string Utf8(const wxString& s) {
    return std::string(s.utf8_str());
}

// Builds a ClipOptions from positional values so a case table can make one inline; the defaults
// give a two-second clip with stereo sound at 44100 Hz.
ClipOptions Clip(int width, int height, double seconds = 2, bool audio = true, int sampleRate = 44100,
              int channels = 2) {
    ClipOptions clipOptions;
    clipOptions.width = width;
    clipOptions.height = height;
    clipOptions.seconds = seconds;
    clipOptions.audio = audio;
    clipOptions.sampleRate = sampleRate;
    clipOptions.channels = channels;
    return clipOptions;
}

// Polls every 5 ms and returns false once the steady clock passes the limit (20 s by default), so
// a probe that never starts fails its assertion instead of hanging the test.
bool WaitForFile(const wxString& path, std::chrono::seconds limit = 20s) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (!PathExists(path)) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Shell text that prints a probe report with CRLF line ends: a 2 s container duration, a 160x120
// video stream and an audio stream, then the line that ends the probe. The ProbeThread tests
// expect m_nDuration 2 and m_szDurationSec "2.0" from it.
const char* const kFakeReport =
    "printf 'Input #0, avi\\r\\n  Duration: 00:00:02.00, start: 0.000000, bitrate: 500 kb/s\\r\\n"
    "    Stream #0:0: Video: mpeg4, yuv420p, 160x120 [PAR 1:1 DAR 4:3], 400 kb/s, 25 tbr, 25 tbn, 25 "
    "tbc\\r\\n"
    "    Stream #0:1: Audio: mp3, 44100 Hz, stereo, 96 kb/s\\r\\n"
    "Must supply at least one output file\\r\\n'";

// The text mixes a two-byte and a four-byte UTF-8 character; fed one byte per call, the decoder
// must hold back each unfinished sequence and emit it whole once its last byte arrives.
TEST(OutputDecoder, CharacterSplitBetweenChunksIsDecodedWhole) {
    COutputDecoder decoder;
    const std::string text = "a\xC3\xA9z\xF0\x9F\x98\x80!";
    wxString out;
    for (char c : text)
        out += decoder.Decode(&c, 1); // the worst case: one byte per read
    out += decoder.Flush();
    EXPECT_EQ(out, wxString::FromUTF8(text.c_str()));

    COutputDecoder broken;
    // 0xFF can never begin a UTF-8 sequence, so it becomes U+FFFD at once, while the lone 0xC3 is
    // held until Flush turns it into a second U+FFFD.
    wxString bad = broken.Decode("x\xFF", 2);
    bad += broken.Decode("\xC3", 1); // held back: it may start a character
    EXPECT_EQ(bad, wxString(L"x\uFFFD"));
    bad += broken.Flush();
    EXPECT_EQ(bad, wxString(L"x\uFFFD\uFFFD"));
}

TEST(RunInfoProbe, StartsTheEncoderWithThePathAsOneArgument) {
    ScopedConversionEnv env;
    // The script echoes each argument in angle brackets, so the output shows exactly how the probe
    // split its command. The path with quotes, apostrophes, "$HOME" and ";" must come through as a
    // single argument without being expanded, and the option text "-i " arrives without its
    // trailing blank.
    env.InstallFakeEncoder("for a in \"$@\"; do printf '<%s>\\r\\n' \"$a\"; done");
    const wxString odd = env / "my \"odd\" 'clip' $HOME;x.avi";
    EXPECT_EQ(RunInfoProbe(odd, "-i "), "<-i>\r\n<" + odd + ">\r\n");
    // A name that begins with "-" is passed as "./-y.avi", so the encoder cannot read it as an
    // option.
    EXPECT_EQ(RunInfoProbe("-y.avi", "-i"), "<-i>\r\n<./-y.avi>\r\n");
}

TEST(RunInfoProbe, EndsTheEncoderAtTheMarkerAndKeepsEverythingRead) {
    ScopedConversionEnv env;
    // Without being ended the stand-in would wait far longer than the test's time limit.
    env.InstallFakeEncoder(std::string(kFakeReport) + "\nexec sleep 600");
    // The script would sleep 600 s after the report, so finishing within 60 s shows the probe
    // ended it at the marker line rather than waiting for it to exit.
    auto start = std::chrono::steady_clock::now();
    wxString report = RunInfoProbe(env / "a.avi", "-i ");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 60s);
    EXPECT_TRUE(report.StartsWith("Input #0, avi\r\n")) << report;
    EXPECT_TRUE(report.EndsWith("Must supply at least one output file\r\n")) << report;
}

TEST(RunInfoProbe, FullChunkAndSplitCharacterAreKeptWhole) {
    ScopedConversionEnv env;
    // 2999 bytes, then a two-byte character that a 3000-byte read splits.
    env.InstallFakeEncoder("printf '%2999s' '' | tr ' ' a; printf '\\303\\251\\r\\n'");
    // 2999 'a' bytes followed by the two bytes of é: a 3000-byte read ends between those two
    // bytes, and the report must still hold é whole.
    wxString report = RunInfoProbe(env / "a.avi", "-i ");
    EXPECT_EQ(report, wxString('a', 2999) + wxString::FromUTF8("\xC3\xA9") + "\r\n");
}

TEST(RunInfoProbe, FailuresGiveAnEmptyReport) {
    ScopedConversionEnv env;
    // Collects any message box the probe raises, so the check at the end can show that neither
    // failure below displays one.
    ScopedMessageBoxAnswerer answerer;
    // No encoder program: no message.
    EXPECT_EQ(RunInfoProbe(env / "a.avi", "-i "), "");
    // An encoder that prints nothing.
    env.InstallFakeEncoder("exit 3");
    EXPECT_EQ(RunInfoProbe(env / "a.avi", "-i "), "");
    EXPECT_TRUE(answerer.Texts().empty());
}

TEST(RunInfoProbe, PipeFailureShowsItsMessage) {
    ScopedConversionEnv env;
    env.InstallFakeEncoder(kFakeReport);
    // Once through the whole path first, so nothing it sets up on first use needs a descriptor
    // while the limit holds.
    ASSERT_NE(RunInfoProbe(env / "a.avi", "-i "), "");
    // The output pipe is made first: with no descriptor to spare it fails; with room for one
    // pipe only, the input pipe fails.
    const struct {
        int spare;
        const char* message;
    } cases[] = {{0, "Create   STDOUT   pipe   failed"}, {2, "Create   STDIN   pipe   failed"}};
    for (const auto& c : cases) {
        ScopedMessageBoxAnswerer answerer;
        // The lowest free descriptor is found by duplicating stdin and closing the copy. Setting
        // the soft limit to that number plus `spare` leaves exactly `spare` new descriptors. If
        // the lowest is 5, spare 2 gives a limit of 7, allowing descriptors 5 and 6: one pipe.
        rlimit saved{};
        ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
        int lowest = ::dup(0);
        ASSERT_GE(lowest, 0);
        ::close(lowest);
        rlimit tight = saved;
        tight.rlim_cur = static_cast<rlim_t>(lowest + c.spare);
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        wxString report = RunInfoProbe(env / "a.avi", "-i ");
        ::setrlimit(RLIMIT_NOFILE, &saved);
        EXPECT_EQ(report, "");
        ASSERT_EQ(answerer.Texts().size(), 1u) << c.message;
        EXPECT_EQ(answerer.Texts()[0], c.message);
    }
}

// Shortens the bound on a probe that shows no sign of life for one test.
struct ScopedStallBound {
    // Sets the probe's stall bound on construction and passes 0 ms on destruction, so the change
    // is undone even when an assertion leaves the test early.
    explicit ScopedStallBound(std::chrono::milliseconds bound) { SetProbeStallBoundForTesting(bound); }
    ~ScopedStallBound() { SetProbeStallBoundForTesting(0ms); }
};

TEST(RunInfoProbe, AProbeWithoutASignOfLifeIsEndedAndOnlyThen) {
    ScopedConversionEnv env;
    ScopedStallBound bound(1s);
    const std::string report(kFakeReport);
    const struct {
        const char* what;
        std::string body;
        bool answers;
    } cases[] = {
        {"blocked in opening a FIFO", "exec cat \"$2\"", false},
        {"silent after a first line", "printf 'Input #0, avi\\r\\n'\nexec sleep 600", false},
        // Three times the bound of work before a word, and words further apart than nothing.
        {"working without a word", "i=0; while [ $i -lt 3000000 ]; do i=$((i+1)); done\n" + report, true},
        {"printing slowly", "for i in 1 2 3 4 5 6; do printf 'x\\r\\n'; sleep 0.4; done\n" + report, true},
    };
    // Opening a FIFO that has no writer blocks, so "exec cat" on it never prints anything; the
    // same FIFO serves as the file named in every case.
    const wxString fifo = env / "never.mp4";
    ASSERT_EQ(::mkfifo(fifo.utf8_str(), 0600), 0);
    for (const auto& c : cases) {
        env.InstallFakeEncoder(c.body);
        const auto start = std::chrono::steady_clock::now();
        const wxString text = RunInfoProbe(fifo, "-i ");
        // The two answering cases must run on to the full report. "printing slowly" leaves 0.4 s
        // between lines, below the 1 s bound, yet takes about 2.4 s in all, past the bound.
        if (c.answers) {
            EXPECT_TRUE(text.EndsWith("Must supply at least one output file\r\n")) << c.what << ": " << text;
        } else {
            EXPECT_EQ(text, "") << c.what;
            // A probe that is ended must not be ended before the 1 s bound has passed.
            EXPECT_GE(std::chrono::steady_clock::now() - start, 1s) << c.what;
        }
    }
}

TEST(ProbeThread, ProbesQueuedTasksAndLogsMissingOnes) {
    ScopedConversionEnv env(kRunModeDebugPrintCmd);
    env.InstallFakeEncoder(kFakeReport);
    auto a = AddQueuedTask(1, env / "a.avi");
    auto b = AddQueuedTask(2, env / "b.avi");
    {
        // The queue is shared with the probe threads, so it is changed only under g_TaskLock; id
        // 40 has no task in the map.
        std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
        g_ProbeQueue.push_back(40); // its row is gone
    }
    // Called directly on the test's thread, the procedure drains the whole queue before returning
    // 0, so its results can be checked right away.
    EXPECT_EQ(ProbeThreadProc(nullptr), 0u);
    EXPECT_TRUE(g_ProbeQueue.empty());
    for (const auto& task : {a, b}) {
        ASSERT_TRUE(task->m_pFileInfo);
        EXPECT_EQ(task->m_pFileInfo->m_szVideoSize, "160x120 [PAR 1:1 DAR 4:3]");
        EXPECT_EQ(task->m_pFileInfo->m_szDurationSec, "2.0");
        EXPECT_EQ(task->m_nDuration, 2);
    }
    std::string log = ReadBytes(env / "run.log");
    // The log stores text with a zero byte after each character, so the message is searched for
    // together with its embedded zeros. The explicit length of 28 (14 characters times 2) keeps
    // them, since a plain C string would stop at the first zero.
    EXPECT_NE(log.find(std::string("n\0o\0 \0f\0i\0n\0d\0 \0E\0r\0r\0o\0r\0!\0", 28)), std::string::npos);
    // An empty queue ends the thread at once.
    EXPECT_EQ(ProbeThreadProc(nullptr), 0u);
}

TEST(ProbeThread, FailedProbeStillGivesTheTaskARecord) {
    ScopedConversionEnv env;
    // A report with a duration and a video line but no audio line.
    env.InstallFakeEncoder("printf 'Duration: 00:00:09.00, start: 0, bitrate: 5 kb/s\\r\\n"
                           "Video: h264, yuv420p, 160x120\\r\\n'");
    auto videoOnly = AddQueuedTask(1, env / "v.mp4");
    ProbeThreadProc(nullptr);
    ASSERT_TRUE(videoOnly->m_pFileInfo);
    EXPECT_EQ(videoOnly->m_pFileInfo->m_szVideoCodec, "h264");
    // The parse fails without an audio description, but the duration stands.
    EXPECT_EQ(videoOnly->m_pFileInfo->m_szDurationSec, "9.0");
    EXPECT_EQ(videoOnly->m_nDuration, 9);

    // A script that prints nothing: the task still gets a record, with empty fields and a duration
    // of 0.
    env.InstallFakeEncoder("exit 0");
    auto unreadable = AddQueuedTask(2, env / "u.mp4");
    ProbeThreadProc(nullptr);
    ASSERT_TRUE(unreadable->m_pFileInfo);
    EXPECT_EQ(unreadable->m_pFileInfo->m_szBitrate, "");
    EXPECT_EQ(unreadable->m_nDuration, 0);
}

TEST(ProbeThread, EachQueuedIdGoesToExactlyOneThread) {
    ScopedConversionEnv env;
    // The stand-in records every file it is asked about.
    env.InstallFakeEncoder("printf '%s\\n' \"$2\" >> \"$(dirname \"$0\")/asked.txt\"\n" +
                           std::string(kFakeReport));
    constexpr unsigned kTasks = 12;
    std::vector<std::shared_ptr<CTaskItem>> tasks;
    for (unsigned id = 1; id <= kTasks; ++id)
        tasks.push_back(AddQueuedTask(id, env / wxString::Format("%u.avi", id)));
    for (int i = 0; i < 4; ++i)
        StartProbeThread();
    WaitForProbeThreads();

    std::string asked = ReadBytes(env / "asked.txt");
    for (unsigned id = 1; id <= kTasks; ++id) {
        std::string line = Utf8(env / wxString::Format("%u.avi\n", id));
        size_t first = asked.find(line);
        EXPECT_NE(first, std::string::npos) << id;
        EXPECT_EQ(asked.find(line, first + 1), std::string::npos) << id;
        EXPECT_EQ(tasks[id - 1]->m_nDuration, 2);
    }
    // Ids queued after the take wait for the next thread.
    auto late = AddQueuedTask(kTasks + 1, env / "late.avi");
    EXPECT_FALSE(late->m_pFileInfo);
    StartProbeThread();
    WaitForProbeThreads();
    EXPECT_TRUE(late->m_pFileInfo);
}

// The stand-in announces each probe and waits until the test lets it go on.
void InstallGatedEncoder(const ScopedConversionEnv& env) {
    env.InstallFakeEncoder("d=$(dirname \"$0\"); n=$(basename \"$2\"); touch \"$d/started-$n\"\n"
                           "while [ ! -e \"$d/go\" ]; do sleep 0.01; done\n" +
                           std::string(kFakeReport));
}

TEST(ProbeThread, TaskDeletedWhileItsProbeRunsGetsNoResult) {
    ScopedConversionEnv env;
    InstallGatedEncoder(env);
    std::shared_ptr<CTaskItem> kept = AddQueuedTask(1, env / "kept.avi");
    std::weak_ptr<CTaskItem> dropped = AddQueuedTask(2, env / "dropped.avi");
    StartProbeThread();
    ASSERT_TRUE(WaitForFile(env / "started-kept.avi"));
    // The test's shared_ptr keeps the deleted task alive, so the checks below can see that the
    // probe wrote no result into it.
    FreeTask(1); // deleted while its probe runs; the test still holds the record
    WriteBytes(env / "go", "");
    ASSERT_TRUE(WaitForFile(env / "started-dropped.avi"));
    FreeTask(2); // deleted while its probe runs; nobody but the probe thread holds it
    WaitForProbeThreads();
    EXPECT_FALSE(kept->m_pFileInfo);
    EXPECT_EQ(kept->m_nDuration, 0);
    // `dropped` is held only through a weak_ptr, so its expiry shows the probe thread let go of
    // its last reference once its probe ended.
    EXPECT_TRUE(dropped.expired());
}

TEST(ProbeThread, ConcurrentDeletionDuringProbes) {
    ScopedConversionEnv env;
    // Each probe takes at least 20 ms while one task is deleted every 10 ms from the highest id
    // down, so deletions overlap the running probes of both threads.
    env.InstallFakeEncoder("sleep 0.02\n" + std::string(kFakeReport));
    constexpr unsigned kTasks = 24;
    std::vector<std::weak_ptr<CTaskItem>> watch;
    for (unsigned id = 1; id <= kTasks; ++id)
        watch.push_back(AddQueuedTask(id, env / wxString::Format("%u.avi", id)));
    StartProbeThread();
    StartProbeThread();
    // Delete rows from the end while the threads probe, as the Delete command walks them.
    for (unsigned id = kTasks; id >= 1; --id) {
        std::this_thread::sleep_for(10ms);
        FreeTask(id);
    }
    WaitForProbeThreads();
    EXPECT_TRUE(g_TaskMap.empty());
    for (const auto& w : watch)
        EXPECT_TRUE(w.expired());
}

TEST(ProbeThread, ProbesRunSideBySide) {
    ScopedConversionEnv env;
    InstallGatedEncoder(env);
    // Both "started" files can appear before "go" is written only if two probes run at once, which
    // needs at least two probe slots.
    if (MaxProbeThreads() < 2) GTEST_SKIP() << "one core";
    auto first = AddQueuedTask(1, env / "one.avi");
    auto second = AddQueuedTask(2, env / "two.avi");
    StartProbeThread();
    // Both probes start before either may end.
    EXPECT_TRUE(WaitForFile(env / "started-one.avi"));
    EXPECT_TRUE(WaitForFile(env / "started-two.avi"));
    WriteBytes(env / "go", "");
    WaitForProbeThreads();
    EXPECT_EQ(first->m_nDuration, 2);
    EXPECT_EQ(second->m_nDuration, 2);
}

TEST(ProbeThread, ShutdownEndsRunningProbesAndSkipsTheRest) {
    ScopedConversionEnv env;
    InstallGatedEncoder(env); // never let go: only the shutdown ends it
    // One probe more than run side by side: the last waits in the queue.
    const unsigned running = MaxProbeThreads();
    std::vector<std::shared_ptr<CTaskItem>> tasks;
    for (unsigned id = 1; id <= running + 1; ++id)
        tasks.push_back(AddQueuedTask(id, env / wxString::Format("%u.avi", id)));
    StartProbeThread();
    for (unsigned id = 1; id <= running; ++id)
        ASSERT_TRUE(WaitForFile(env / wxString::Format("started-%u.avi", id))) << id;
    auto start = std::chrono::steady_clock::now();
    // The gate is never opened, so only the shutdown can end the running probes; it must do so
    // within 30 s and never start the queued one.
    ShutdownProbeThreads();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_FALSE(PathExists(env / wxString::Format("started-%u.avi", running + 1)));
    EXPECT_FALSE(tasks.back()->m_pFileInfo);

    // Probes run normally afterwards.
    WriteBytes(env / "go", "");
    EXPECT_NE(RunInfoProbe(env / "three.avi", "-i "), "");
}

TEST(ProbeThread, FilesThatNeverAnswerGiveTheirSlotsBackAndReadAsUnreadable) {
    ScopedConversionEnv env;
    ScopedStallBound bound(1s);
    // Blocks in opening a FIFO as a program reading it would; answers for every other file.
    env.InstallFakeEncoder("[ -p \"$2\" ] && exec cat \"$2\"\n" + std::string(kFakeReport));
    std::vector<std::shared_ptr<CTaskItem>> fifos;
    // One FIFO more than there are slots: good.mp4 is probed only if stalled probes give their
    // slots back once the 1 s bound ends them.
    const unsigned count = MaxProbeThreads() + 1;
    for (unsigned id = 1; id <= count; ++id) {
        const wxString fifo = env / wxString::Format("fifo%u.mp4", id);
        ASSERT_EQ(::mkfifo(fifo.utf8_str(), 0600), 0);
        fifos.push_back(AddQueuedTask(id, fifo));
    }
    auto good = AddQueuedTask(count + 1, env / "good.mp4");
    StartProbeThread();
    WaitForProbeThreads();
    ASSERT_TRUE(good->m_pFileInfo);
    EXPECT_EQ(good->m_nDuration, 2);
    for (const auto& task : fifos) {
        ASSERT_TRUE(task->m_pFileInfo);
        EXPECT_EQ(task->m_pFileInfo->m_szDurationSec, "");
        EXPECT_EQ(task->m_nDuration, 0);
    }
}

// --- The real encoder program on generated clips -------------------------------------------

class RealEncoder : public ::testing::Test {
  protected:
    // Each test installs the real encoder into its own fresh environment.
    void SetUp() override { env.InstallRealEncoder(); }

    // If the clip cannot be made, the error text is recorded as a test failure and the path is
    // still returned, so the steps that use it fail too.
    wxString MakeClip(const wxString& name, const ClipOptions& clipOptions) {
        wxString path = env / name;
        std::string error;
        EXPECT_TRUE(MakeTestClip(Utf8(path), clipOptions, &error)) << error;
        return path;
    }

    ScopedConversionEnv env;
};

TEST_F(RealEncoder, ProbeReportParsesIntoTheClipsFacts) {
    struct Case {
        const char* name;
        ClipOptions clipOptions;
        const char* videoCodec;
        const char* audioCodec;
        const char* size;
    } cases[] = {
        {"clip a.mp4", ClipOptions{}, "h264", "aac", "160x120"},
        {"-lead 'q' \"d\".avi", Clip(176, 144, 1), "mpeg4", "mp3", "176x144"},
        {"wide.mkv", Clip(320, 120, 2, true, 48000, 1), "h264", "vorbis", "320x120"},
    };
    for (const Case& c : cases) {
        wxString path = MakeClip(c.name, c.clipOptions);
        wxString report = RunInfoProbe(path, "-i ");
        CFileInfo info;
        ASSERT_TRUE(ParseFileInfo(path, report, &info)) << report;
        EXPECT_EQ(info.m_szVideoCodec, c.videoCodec) << c.name;
        EXPECT_EQ(info.m_szAudioCodec, c.audioCodec) << c.name;
        EXPECT_TRUE(info.m_szVideoSize.StartsWith(c.size)) << info.m_szVideoSize;
        EXPECT_TRUE(info.m_szFrameRate.EndsWith("tbc")) << info.m_szFrameRate;
        // The parsed sample rate keeps the text between the commas, with a leading blank and "
        // Hz".
        EXPECT_EQ(info.m_szSampleRate, wxString::Format(" %d Hz", c.clipOptions.sampleRate)) << c.name;
        EXPECT_NEAR(std::stod(Utf8(info.m_szDurationSec)), c.clipOptions.seconds, 0.15) << c.name;
        EXPECT_EQ(info.m_nHours, 0);
    }
}

TEST_F(RealEncoder, ProbeThreadFillsTasksAndLeavesUnreadableFilesWithoutDuration) {
    wxString clip = MakeClip("two seconds.mp4", ClipOptions{});
    wxString silent = MakeClip("silent.mp4", Clip(160, 120, 3, false));
    ClipOptions tone;
    tone.video = false;
    tone.seconds = 4;
    wxString sound = MakeClip("sound only.mp3", tone);
    // A file that no decoder can read: it must still get a record, with empty fields and a
    // duration of 0.
    WriteBytes(env / "not media.mp4", "this is not a video");
    auto a = AddQueuedTask(1, clip);
    auto b = AddQueuedTask(2, silent);
    auto c = AddQueuedTask(3, env / "not media.mp4");
    auto d = AddQueuedTask(4, sound);
    StartProbeThread();
    WaitForProbeThreads();

    ASSERT_TRUE(a->m_pFileInfo);
    EXPECT_EQ(a->m_nDuration, 2);
    EXPECT_EQ(a->m_pFileInfo->m_szDuration, "00:00:02.00");
    ASSERT_TRUE(b->m_pFileInfo); // no audio: the video fields and the duration
    EXPECT_EQ(b->m_pFileInfo->m_szVideoCodec, "h264");
    EXPECT_EQ(b->m_pFileInfo->m_szAudioCodec, "");
    EXPECT_EQ(b->m_pFileInfo->m_szDuration, "00:00:03.00");
    EXPECT_EQ(b->m_nDuration, 3);
    ASSERT_TRUE(d->m_pFileInfo); // no video: the duration alone
    EXPECT_EQ(d->m_pFileInfo->m_szVideoCodec, "");
    EXPECT_EQ(d->m_nDuration, 4);
    ASSERT_TRUE(c->m_pFileInfo);
    EXPECT_EQ(c->m_pFileInfo->m_szVideoCodec, "");
    EXPECT_EQ(c->m_pFileInfo->m_szDurationSec, "");
    EXPECT_EQ(c->m_nDuration, 0);
}

TEST_F(RealEncoder, ConversionCommandRunsAndItsOutputDrivesTheProgressRule) {
    wxString src = MakeClip("in put.mp4", Clip(160, 120, 2));
    CFileInfo info;
    ASSERT_TRUE(ParseFileInfo(src, RunInfoProbe(src, "-i"), &info));
    const wxString out = env / "out \"1\" - x.avi";
    COptionList options{{"-vcodec", "mpeg4", "-s", "320x180", "-title", "My - Movie"}};
    // Mode 3 fits the 160x120 (4:3) source into 320x180 as 240x180 with 40 columns of padding on
    // each side, as checked in the next line.
    CEncoderCommand cmd =
        BuildConvertCommand(env.Dir(), " " + src, out, options, 0, 1, info.m_szVideoSize, 3);
    EXPECT_NE(cmd.m_strText.find("-s 240x180 -aspect 1.778 -padleft 40 -padright 40"), wxString::npos);

    CChildProcess process;
    ASSERT_TRUE(process.Start(cmd.m_Args, PriorityForLevel(0)));
    CRunTotals run{1, 0};
    CTaskProgress progress(1, run);
    COutputDecoder decoder;
    // Each chunk that is read is decoded, given a CRLF, and passed to the progress tracker; the
    // loop ends once Read returns 0.
    char buffer[2047];
    int lastPercent = 0;
    bool sawProgress = false;
    for (size_t n; (n = process.Read(buffer, sizeof buffer)) > 0;) {
        ProgressStep step = progress.OnChunk(decoder.Decode(buffer, n) + "\r\n");
        sawProgress |= step.progressChunk;
        if (step.percentChanged) lastPercent = step.percent;
    }
    process.Wait();
    // Finish adds this task to the run totals, which is why run.done reaches 1.
    progress.Finish(&run);

    EXPECT_TRUE(progress.Succeeded()) << progress.Head();
    EXPECT_EQ(progress.Outcome(false), TaskOutcome::Completed);
    EXPECT_TRUE(sawProgress);
    EXPECT_GT(lastPercent, 0);
    EXPECT_DOUBLE_EQ(run.done, 1);
    MediaFacts facts = InspectMedia(Utf8(out));
    ASSERT_TRUE(facts.ok) << facts.error;
    EXPECT_EQ(facts.videoCodec, "mpeg4");
    EXPECT_EQ(facts.width, 320); // 240 wide, padded by 40 on each side
    EXPECT_EQ(facts.height, 180);
    // The output lasts about 1 s of the 2 s source, within 0.25 s.
    EXPECT_NEAR(facts.duration, 1.0, 0.25);
    EXPECT_EQ(facts.tag("title"), "My - Movie");
}

TEST_F(RealEncoder, FailedConversionHasNoSuccessMarker) {
    CEncoderCommand cmd =
        BuildConvertCommand(env.Dir(), env / "missing.mp4", env / "out.mp4", COptionList{}, 0, 0, "", -1);
    CChildProcess process;
    ASSERT_TRUE(process.Start(cmd.m_Args, ProcessPriority::Normal));
    CTaskProgress progress(0, CRunTotals{});
    COutputDecoder decoder;
    char buffer[2047];
    for (size_t n; (n = process.Read(buffer, sizeof buffer)) > 0;)
        progress.OnChunk(decoder.Decode(buffer, n) + "\r\n");
    process.Wait();
    EXPECT_FALSE(progress.Succeeded());
    EXPECT_EQ(progress.Outcome(false), TaskOutcome::Failed);
    // Head is expected to hold the encoder's error text after the failure.
    EXPECT_FALSE(progress.Head().empty());
}

} // namespace
