// Opening inputs through the real encoder program: large legitimate files open whatever their
// opening reads, a runaway file is given up within the probe's bounds, and an input is the one
// regular file the user named.
#include "encoder_harness.h"
#include "test_media.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <vector>

namespace {

// A probe as the converter reads it, and a conversion of the same file to a small MP4.
void ExpectProbeAndConversion(const std::string& path, const std::string& out) {
    EncoderRun probe = RunEncoder({"-i", path});
    EXPECT_EQ(probe.exitCode, 0) << probe.output;
    EXPECT_NE(probe.output.find("Must supply at least one output file"), std::string::npos) << probe.output;
    EncoderRun convert = RunEncoder({"-y", "-i", path, "-s", "64x48", out});
    EXPECT_TRUE(convert.Succeeded()) << convert.output;
}

// A legitimate file that reads more than 64 MiB while it is opened, by its name.
struct LargeOpening {
    const char* name;
    ClipOptions clip;
};

std::ostream& operator<<(std::ostream& os, const LargeOpening& c) { return os << c.name; }

// The fonts are read with the header, every fragment's header is read to index the file, and one
// picture is 100 MB.
std::vector<LargeOpening> LargeOpenings() {
    ClipOptions fonts;
    fonts.seconds = 1;
    fonts.attachmentBytes = (int64_t{64} << 20) + (1 << 20);
    // 2,100 fragments of one second each, every one larger than what the reading buffers at once.
    ClipOptions fragments;
    fragments.width = 128;
    fragments.height = 88;
    fragments.fps = 1;
    fragments.seconds = 2100;
    fragments.audio = false;
    fragments.videoCodec = "rawvideo";
    fragments.pixelFormat = "rgb24";
    fragments.fragmented = true;
    ClipOptions uhd;
    uhd.width = 7680;
    uhd.height = 4320;
    uhd.seconds = 0.04;
    uhd.audio = false;
    uhd.videoCodec = "rawvideo";
    uhd.pixelFormat = "rgb24";
    return {{"fonts.mkv", fonts}, {"fragments.mov", fragments}, {"uhd.mov", uhd}};
}

class LargeOpeningTest : public ::testing::TestWithParam<LargeOpening> {};

} // namespace

TEST_P(LargeOpeningTest, LargeOpeningsOfLegitimateFilesAreRead) {
    const LargeOpening& c = GetParam();
    TempDir dir;
    std::string error;
    ASSERT_TRUE(MakeTestClip(dir.Path(c.name), c.clip, &error)) << error;
    ASSERT_GT(std::filesystem::file_size(dir.Path(c.name)), uintmax_t{64} << 20);
    ExpectProbeAndConversion(dir.Path(c.name), dir.Path("out.mp4"));
}

INSTANTIATE_TEST_SUITE_P(EncoderInput, LargeOpeningTest, ::testing::ValuesIn(LargeOpenings()), [](const auto& info) {
    std::string name = info.param.name;
    name[name.find('.')] = '_';
    return name;
});

// A preallocated download: 4 GiB of zeros named .mp3, whose parser keeps all it reads looking
// for a frame. The probe gives it up as unreadable, by its memory bound.
TEST(EncoderInput, ARunawayFileIsGivenUpByTheProbe) {
    TempDir dir;
    const std::string path = dir.Path("download.mp3");
    WriteFile(path, "");
    std::filesystem::resize_file(path, uintmax_t{4} << 30);
    EncoderRun run = RunEncoder({"-i", path});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.output.find("Duration:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("MiB of memory"), std::string::npos) << run.output;
}

// A WAV whose header is real, followed by zeros up to the size the recorder had set aside: a
// one-second file, read as one, however large the file.
TEST(EncoderInput, AWavFollowedByZerosIsItsSound) {
    TempDir dir;
    ClipOptions tone;
    tone.video = false;
    tone.seconds = 1;
    const std::string path = dir.Path("recording.wav");
    std::string error;
    ASSERT_TRUE(MakeTestClip(path, tone, &error)) << error;
    std::filesystem::resize_file(path, uintmax_t{100} << 30);
    EncoderRun probe = RunEncoder({"-i", path});
    EXPECT_EQ(probe.exitCode, 0) << probe.output;
    EXPECT_NE(probe.output.find("Duration: 00:00:01.00"), std::string::npos) << probe.output;
    EncoderRun convert = RunEncoder({"-y", "-i", path, dir.Path("out.mp3")});
    ASSERT_TRUE(convert.Succeeded()) << convert.output;
    EXPECT_NEAR(InspectMedia(dir.Path("out.mp3")).duration, 1.0, 0.1);
}

// An input is the file the user named: a playlist in disguise reads none of the files it names,
// and a picture's name with a number pattern is that one picture, not a sequence.
TEST(EncoderInput, AnInputOpensNoOtherFile) {
    TempDir dir;
    ClipOptions clip;
    clip.seconds = 1;
    std::string error;
    ASSERT_TRUE(MakeTestClip(dir.Path("private.mp4"), clip, &error)) << error;
    WriteFile(dir.Path("clip.mp4"), "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + dir.Path("private.mp4") +
                                        "\n#EXT-X-ENDLIST\n");
    WriteFile(dir.Path("list.mp4"), "ffconcat version 1.0\nfile private.mp4\n");
    for (const char* name : {"clip.mp4", "list.mp4"}) {
        SCOPED_TRACE(name);
        EncoderRun probe = RunEncoder({"-i", dir.Path(name)});
        EXPECT_EQ(probe.exitCode, 1) << probe.output;
        EXPECT_EQ(probe.output.find("Duration:"), std::string::npos) << probe.output;
        EncoderRun convert = RunEncoder({"-y", "-i", dir.Path(name), dir.Path("out.mkv")});
        EXPECT_EQ(convert.exitCode, 1) << convert.output;
        EXPECT_FALSE(FileExists(dir.Path("out.mkv")));
    }

    // pic1-3.jpg are 160x120; the file named "pic%d.jpg" is another picture.
    ClipOptions picture;
    picture.audio = false;
    picture.seconds = 0.04;
    for (const char* name : {"pic1.jpg", "pic2.jpg", "pic3.jpg"})
        ASSERT_TRUE(MakeTestClip(dir.Path(name), picture, &error)) << error;
    picture.width = 96;
    picture.height = 64;
    ASSERT_TRUE(MakeTestClip(dir.Path("pic%d.jpg"), picture, &error)) << error;
    EncoderRun probe = RunEncoder({"-i", dir.Path("pic%d.jpg")});
    EXPECT_EQ(probe.exitCode, 0) << probe.output;
    EXPECT_EQ(ParseProbeReport(probe.output).videoSize.rfind("96x64 ", 0), 0u) << probe.output;
    EncoderRun convert = RunEncoder({"-y", "-i", dir.Path("pic%d.jpg"), dir.Path("out.mp4")});
    ASSERT_TRUE(convert.Succeeded()) << convert.output;
    const MediaFacts out = InspectMedia(dir.Path("out.mp4"));
    EXPECT_EQ(out.width, 96);
    EXPECT_EQ(out.videoFrames, 1);
}

// A pipe, a socket, a terminal or a folder is refused at once with its reason, and nothing waits
// for a writer that never comes.
TEST(EncoderInput, OnlyARegularFileIsTaken) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.Path("fifo.mp4").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir.Path("socket.mp4");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir.Path("fifo.mp4"), "a pipe"},
        {socketPath, "a pipe"},
        {"/proc/self/fd/0", "a pipe"}, // the encoder's standard input, a pipe never written
        {"/dev/zero", "a device"},
        {dir.path(), "a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        for (const bool probe : {true, false}) {
            EncoderRun run = probe ? RunEncoder({"-i", c.path}, 60)
                                   : RunEncoder({"-y", "-i", c.path, dir.Path("out.mp4")}, 60);
            EXPECT_FALSE(run.timedOut);
            EXPECT_EQ(run.exitCode, 1) << run.output;
            EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("Duration:"), std::string::npos) << run.output;
            EXPECT_FALSE(FileExists(dir.Path("out.mp4")));
        }
    }
    ::close(sock);
}
