// Bad input, bad options and awkward paths: a clear message and exit status, never a crash, a hang,
// a changed input, or a success marker for an incomplete output.
#include "encoder_harness.h"
#include "test_media.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A failure as the converter must see it.
void ExpectCleanFailure(const EncoderRun& run, const std::string& output) {
    EXPECT_FALSE(run.timedOut);
    EXPECT_GT(run.exitCode, 0) << run.output; // an exit status, not a signal
    EXPECT_EQ(run.output.find("global headers:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find_first_not_of("\r\n "), std::string::npos) << "no message";
    EXPECT_FALSE(FileExists(output)) << "a partial output was left behind";
}

// Moves the presentation time of the `which`-th audio packet (MPEG audio, stream 0xC0) of an
// MPEG program stream by `delta` ticks of 90 kHz. False when there is no such packet.
bool DamageAudioTimestamp(std::string& ps, int which, int64_t delta) {
    int seen = 0;
    for (size_t i = ps.find(std::string("\0\0\1\xC0", 4)); i != std::string::npos;
         i = ps.find(std::string("\0\0\1\xC0", 4), i + 4)) {
        size_t p = i + 6;
        auto byte = [&](size_t at) { return static_cast<uint8_t>(ps[at]); };
        if ((byte(p) & 0xC0) == 0x80) { // MPEG-2 header: flags, header length, then the fields
            p += 3;
        } else { // MPEG-1: stuffing, an optional buffer size, then the fields
            while (byte(p) == 0xFF)
                ++p;
            if ((byte(p) & 0xC0) == 0x40) p += 2;
        }
        if ((byte(p) & 0xE0) != 0x20 || seen++ != which) continue;
        int64_t pts = (int64_t(byte(p) >> 1 & 7) << 30) | (int64_t(byte(p + 1)) << 22) |
                      (int64_t(byte(p + 2) >> 1) << 15) | (int64_t(byte(p + 3)) << 7) | (byte(p + 4) >> 1);
        pts += delta;
        ps[p] = static_cast<char>((byte(p) & 0xF0) | ((pts >> 30 & 7) << 1) | 1);
        ps[p + 1] = static_cast<char>(pts >> 22 & 0xFF);
        ps[p + 2] = static_cast<char>((pts >> 15 & 0x7F) << 1 | 1);
        ps[p + 3] = static_cast<char>(pts >> 7 & 0xFF);
        ps[p + 4] = static_cast<char>((pts & 0x7F) << 1 | 1);
        return true;
    }
    return false;
}

class FaultTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ClipOptions clipOptions;
        clipOptions.seconds = 1;
        std::string error;
        ASSERT_TRUE(MakeTestClip(m_dir.Path("clip.mp4"), clipOptions, &error)) << error;
    }
    std::string Clip() const { return m_dir.Path("clip.mp4"); }
    TempDir m_dir;
};

} // namespace

TEST_F(FaultTest, UnreadableInputs) {
    WriteFile(m_dir.Path("empty.mp4"), "");
    WriteFile(m_dir.Path("text.avi"), std::string(4000, 'x') + "not a video\n");
    std::string clip = ReadFile(Clip());
    WriteFile(m_dir.Path("half.mp4"), clip.substr(0, clip.size() / 2)); // its index is at the end
    for (const char* name : {"empty.mp4", "text.avi", "half.mp4", "missing.mp4"}) {
        SCOPED_TRACE(name);
        std::string out = m_dir.Path("out.mp4");
        EncoderRun run = RunEncoder({"-y", "-i", m_dir.Path(name), "-vcodec", "libx264", out});
        ExpectCleanFailure(run, out);
    }
}

TEST_F(FaultTest, TruncatedStreamConvertsWhatIsThereOrFailsCleanly) {
    ClipOptions clipOptions;
    clipOptions.seconds = 2;
    ASSERT_TRUE(MakeTestClip(m_dir.Path("whole.avi"), clipOptions, nullptr));
    std::string whole = ReadFile(m_dir.Path("whole.avi"));
    WriteFile(m_dir.Path("cut.avi"), whole.substr(0, whole.size() * 6 / 10));
    std::string out = m_dir.Path("out.mp4");
    EncoderRun run = RunEncoder({"-y", "-i", m_dir.Path("cut.avi"), out});
    ASSERT_FALSE(run.timedOut);
    if (run.exitCode == 0) {
        EXPECT_TRUE(run.Succeeded()) << run.output;
        MediaFacts f = InspectMedia(out);
        ASSERT_TRUE(f.ok) << f.error;
        EXPECT_GT(f.videoSeconds, 0.5);
        EXPECT_LT(f.videoSeconds, 2.0);
    } else {
        ExpectCleanFailure(run, out);
    }
}

TEST_F(FaultTest, ADamagedAudioTimestampCostsAPacketNotTheFile) {
    ClipOptions clipOptions;
    clipOptions.seconds = 4;
    ASSERT_TRUE(MakeTestClip(m_dir.Path("clip.mpg"), clipOptions, nullptr));
    std::string ps = ReadFile(m_dir.Path("clip.mpg"));
    // Half a second back in the middle of the file.
    ASSERT_TRUE(DamageAudioTimestamp(ps, 12, -45000));
    WriteFile(m_dir.Path("damaged.mpg"), ps);
    for (const char* name : {"out.mp4", "out.mkv", "out.avi"}) {
        SCOPED_TRACE(name);
        const std::string out = m_dir.Path(name);
        EncoderRun run = RunEncoder({"-y", "-i", m_dir.Path("damaged.mpg"), out});
        ASSERT_TRUE(run.Succeeded()) << run.output;
        EXPECT_NE(run.output.find("moved forward"), std::string::npos) << run.output;
        MediaFacts facts = InspectMedia(out);
        ASSERT_TRUE(facts.ok) << facts.error;
        EXPECT_TRUE(facts.hasVideo);
        EXPECT_TRUE(facts.hasAudio);
        EXPECT_NEAR(facts.duration, 4.0, 0.3);
    }
}

TEST_F(FaultTest, AwkwardFileNamesAreTakenLiterally) {
    const std::string names[][2] = {
        {"my clip 'one' \"two\".mp4", "out file \"x\" 'y'.mkv"},
        {"Ünïcödé 视频 ñ.mp4", "résumé 出力.avi"},
        {"-y -i evil.mp4", "-an.mp4"},       // names that look like options
        {"http:host.mp4", "concat:a|b.mp4"}, // names that look like protocols
    };
    std::string original = ReadFile(Clip());
    for (const auto& pair : names) {
        SCOPED_TRACE(pair[0]);
        std::string in = m_dir.Path(pair[0]);
        WriteFile(in, original);
        std::string out = m_dir.Path(pair[1]);
        EncoderRun run = RunEncoder({"-y", "-i", in, "-acodec", "libmp3lame", out});
        ASSERT_TRUE(run.Succeeded()) << run.output;
        MediaFacts f = InspectMedia(out);
        EXPECT_TRUE(f.ok && f.hasVideo && f.hasAudio) << f.error;
        EXPECT_EQ(ReadFile(in), original) << "the input was changed";
        EncoderRun probe = RunEncoder({"-i", out});
        EXPECT_TRUE(ParseProbeReport(probe.output).ok) << probe.output;
    }
}

TEST_F(FaultTest, OutputThatCannotBeWritten) {
    WriteFile(m_dir.Path("plain.txt"), "a file, not a folder");
    const std::string outputs[] = {
        m_dir.Path("no such folder/out.mp4"), m_dir.Path("plain.txt/out.mp4"),
        m_dir.Path("no such folder/global headers: done.mp4"), // the marker in a name must not leak out
    };
    for (const std::string& out : outputs) {
        SCOPED_TRACE(out);
        EncoderRun run = RunEncoder({"-y", "-i", Clip(), out});
        ExpectCleanFailure(run, out);
    }
    std::string folder = m_dir.Path("a folder.mp4");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    EncoderRun run = RunEncoder({"-y", "-i", Clip(), folder});
    EXPECT_GT(run.exitCode, 0);
    EXPECT_EQ(run.output.find("global headers:"), std::string::npos);
}

TEST_F(FaultTest, ImpossibleSizesAndOptions) {
    const std::vector<std::string> cases[] = {
        {"-vcodec", "libx264", "-s", "161x121"}, // 4:2:0 H.264 needs even sizes
        {"-vcodec", "libx264", "-s", "160x120", "-padleft", "1"},
        {"-s", "0x0"},
        {"-vcodec", "h263"},                      // 160x120 is none of H.263's sizes
        {"-croptop", "100", "-cropbottom", "30"}, // nothing left
        {"-s", "20000x20000"},
        {"-vcodec", "nosuchcodec"},
        {"-acodec", "libx264"}, // a video encoder for audio
        {"-foo", "bar"},
        {"-ar", "lots"},
        {"-f", "nosuchformat"},
    };
    for (const auto& options : cases) {
        std::string trace;
        for (const auto& o : options)
            trace += o + " ";
        SCOPED_TRACE(trace);
        std::string out = m_dir.Path("out.mp4");
        std::vector<std::string> args = {"-y", "-i", Clip()};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(out);
        ExpectCleanFailure(RunEncoder(args), out);
    }
    std::string webm = m_dir.Path("out.webm");
    ExpectCleanFailure(RunEncoder({"-y", "-i", Clip(), "-vcodec", "wmv2", webm}), webm);
    std::string nothing = m_dir.Path("out.mkv");
    ClipOptions silent;
    silent.audio = false;
    ASSERT_TRUE(MakeTestClip(m_dir.Path("silent.mp4"), silent, nullptr));
    ExpectCleanFailure(RunEncoder({"-y", "-i", m_dir.Path("silent.mp4"), "-vn", nothing}), nothing);
}

TEST_F(FaultTest, StartBeyondTheEnd) {
    for (const char* start : {"10", "1", "00:05:00"}) {
        SCOPED_TRACE(start);
        std::string out = m_dir.Path("late.mp4");
        EncoderRun run = RunEncoder({"-y", "-i", Clip(), "-ss", start, "-t", "5", out});
        ExpectCleanFailure(run, out);
        EXPECT_NE(run.output.find("start"), std::string::npos) << run.output;
    }
}

TEST_F(FaultTest, ExistingOutputNeedsOverwriteAndNeverIsTheInput) {
    std::string original = ReadFile(Clip());
    std::string out = m_dir.Path("exists.mp4");
    WriteFile(out, "keep me");
    EncoderRun run = RunEncoder({"-i", Clip(), out});
    EXPECT_GT(run.exitCode, 0);
    EXPECT_EQ(run.output.find("global headers:"), std::string::npos);
    EXPECT_EQ(ReadFile(out), "keep me");

    // The window claims the output as an empty file and starts the encoder with -y: that file
    // is written. A file that took its place since (renamed onto the name) holds data, or is no
    // regular file: it stays as it is, byte for byte, and the run fails with the reason.
    run = RunEncoder({"-y", "-i", Clip(), out});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(run.output.find("global headers:"), std::string::npos);
    EXPECT_NE(run.output.find("not empty"), std::string::npos) << run.output;
    EXPECT_EQ(ReadFile(out), "keep me") << "a file that was not the empty one claimed was changed";
    const std::string fifo = m_dir.Path("pipe.mp4");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    run = RunEncoder({"-y", "-i", Clip(), fifo});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("not a regular file"), std::string::npos) << run.output;
    struct stat st {};
    EXPECT_TRUE(stat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << "the pipe in the output's place was removed";

    WriteFile(out, "");
    run = RunEncoder({"-y", "-i", Clip(), out});
    EXPECT_TRUE(run.Succeeded()) << run.output;
    EXPECT_TRUE(InspectMedia(out).ok);

    for (const std::string& same : {Clip(), m_dir.path() + "/./clip.mp4"}) {
        run = RunEncoder({"-y", "-i", Clip(), same});
        EXPECT_GT(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("global headers:"), std::string::npos);
        EXPECT_EQ(ReadFile(Clip()), original) << "the input was changed";
    }
}

TEST_F(FaultTest, UsageWithoutArguments) {
    EncoderRun run = RunEncoder({});
    EXPECT_GT(run.exitCode, 0);
    EXPECT_NE(run.output.find("Usage"), std::string::npos) << run.output;
}

// A profile's container cell names the muxer: one that writes playlists and segment files beside
// the output, or nothing at all, is refused before anything is written, and the user's files of
// the same names in the folder stay as they were.
TEST_F(FaultTest, OnlySingleFileContainersAreWritten) {
    const std::vector<std::string> theirs = {"short0.ts", "init-stream0.m4s", "chunk-stream0-00001.m4s"};
    for (const std::string& name : theirs)
        WriteFile(m_dir.Path(name), "the user's own " + name);
    for (const char* format : {"hls", "dash", "segment", "null"}) {
        SCOPED_TRACE(format);
        const std::string out = m_dir.Path("short.mp4");
        EncoderRun run = RunEncoder({"-y", "-i", Clip(), "-f", format, out});
        ExpectCleanFailure(run, out);
        EXPECT_NE(run.output.find("not one the converter writes"), std::string::npos) << run.output;
        for (const std::string& name : theirs)
            EXPECT_EQ(ReadFile(m_dir.Path(name)), "the user's own " + name) << name;
    }
}
