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

#include <algorithm>
#include <filesystem>
#include <fstream>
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

// An EBML element header in `bytes` at `at`: its ID, where its content starts and its size.
struct EbmlHead {
    uint64_t id = 0;
    size_t data = 0;
    uint64_t size = 0;
};
EbmlHead EbmlHeadAt(const std::string& bytes, size_t at) {
    auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes.at(i)); };
    auto length = [](unsigned char first) {
        int n = 1;
        while (n < 8 && !(first & (0x80 >> (n - 1))))
            ++n;
        return n;
    };
    EbmlHead head;
    const int idLength = length(byte(at));
    for (int i = 0; i < idLength; ++i)
        head.id = head.id << 8 | byte(at + i);
    const int sizeLength = length(byte(at + idLength));
    head.size = byte(at + idLength) & (0xFF >> sizeLength);
    for (int i = 1; i < sizeLength; ++i)
        head.size = head.size << 8 | byte(at + idLength + i);
    head.data = at + idLength + sizeLength;
    return head;
}

std::string EightByteSize(uint64_t size) {
    std::string out(1, '\x01');
    for (int i = 6; i >= 0; --i)
        out += static_cast<char>(size >> (8 * i));
    return out;
}

// Moves a Matroska file's attachments after its clusters, as a tag editor appends them: the
// element is copied to the end, its old place becomes padding, and the SeekHead that the muxer
// wrote at the start (with the padding it reserved after it) gives way to one that says where the
// attachments now stand.
void MoveAttachmentsToTheEnd(const std::string& path) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    std::string head(65536, '\0');
    file.read(head.data(), static_cast<std::streamsize>(head.size()));
    const EbmlHead header = EbmlHeadAt(head, 0);
    const size_t segmentStart = header.data + header.size;
    const EbmlHead segment = EbmlHeadAt(head, segmentStart);
    ASSERT_EQ(segment.id, 0x18538067u);
    ASSERT_EQ(segment.data - segmentStart, 12u); // a size of eight bytes
    size_t seekHead = 0, afterSeekHead = 0, attachments = 0, attachmentsEnd = 0;
    for (size_t at = segment.data; !attachments && at < head.size();) {
        const EbmlHead element = EbmlHeadAt(head, at);
        const size_t end = element.data + element.size;
        if (element.id == 0x114D9B74) seekHead = at;
        if (element.id == 0x1549A966 && seekHead) afterSeekHead = at; // Info
        if (element.id == 0x1941A469) attachments = at, attachmentsEnd = end;
        at = end;
    }
    ASSERT_TRUE(seekHead && afterSeekHead && attachments);
    const uint64_t fileSize = std::filesystem::file_size(path);

    std::string chunk(1 << 20, '\0');
    for (uint64_t left = attachmentsEnd - attachments; left > 0;) {
        const std::streamsize n = static_cast<std::streamsize>(std::min<uint64_t>(left, chunk.size()));
        file.seekg(static_cast<std::streamoff>(attachmentsEnd - left));
        file.read(chunk.data(), n);
        file.seekp(0, std::ios::end);
        file.write(chunk.data(), n);
        left -= static_cast<uint64_t>(n);
    }
    file.seekp(static_cast<std::streamoff>(attachments));
    file << '\xEC' << EightByteSize(attachmentsEnd - attachments - 9);

    std::string position;
    for (int i = 7; i >= 0; --i)
        position += static_cast<char>((fileSize - segment.data) >> (8 * i));
    const std::string seek = std::string("\x53\xAB\x84\x19\x41\xA4\x69", 7) + "\x53\xAC\x88" + position;
    const std::string entry = "\x4D\xBB" + std::string(1, static_cast<char>(0x80 | seek.size())) + seek;
    std::string seekHeadBytes =
        "\x11\x4D\x9B\x74" + std::string(1, static_cast<char>(0x80 | entry.size())) + entry;
    const size_t padding = afterSeekHead - seekHead - seekHeadBytes.size();
    ASSERT_GE(padding, 9u);
    seekHeadBytes += '\xEC' + EightByteSize(padding - 9) + std::string(padding - 9, '\0');
    file.seekp(static_cast<std::streamoff>(seekHead));
    file << seekHeadBytes;

    file.seekp(static_cast<std::streamoff>(segmentStart + 4));
    file << EightByteSize(fileSize + (attachmentsEnd - attachments) - segment.data);
    ASSERT_TRUE(file.good());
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

// Fonts attached to a subtitled release are no part of what a probe reports or a conversion writes,
// and are not read: 250 MiB of them would take the probe beyond its memory bound (256 MiB) had it
// held them, and a conversion held them several times over.
// The attachments stand where muxers write them, before the clusters, or after them, where a tag
// editor appends them and only the SeekHead tells where.
TEST(EncoderInput, AttachmentsAreNotRead) {
    for (const bool appended : {false, true}) {
        SCOPED_TRACE(appended ? "after the clusters" : "before the clusters");
        TempDir dir;
        ClipOptions fonts;
        fonts.seconds = 1;
        fonts.attachmentBytes = int64_t{250} << 20;
        const std::string path = dir.Path("fonts.mkv");
        std::string error;
        ASSERT_TRUE(MakeTestClip(path, fonts, &error)) << error;
        if (appended) MoveAttachmentsToTheEnd(path);
        EncoderRun probe = RunEncoder({"-i", path});
        EXPECT_EQ(probe.exitCode, 0) << probe.output;
        const ProbeInfo info = ParseProbeReport(probe.output);
        EXPECT_TRUE(info.ok) << probe.output;
        EXPECT_EQ(info.duration, "00:00:01.00") << probe.output;
        EncoderRun convert = RunEncoder({"-y", "-i", path, "-s", "64x48", dir.Path("out.mp4")});
        EXPECT_TRUE(convert.Succeeded()) << convert.output;
        EXPECT_NEAR(InspectMedia(dir.Path("out.mp4")).duration, 1.0, 0.1);
    }
}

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
    WriteFile(dir.Path("clip.mp4"), "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" +
                                        dir.Path("private.mp4") + "\n#EXT-X-ENDLIST\n");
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
        {dir.Path("fifo.mp4"), "a pipe"}, {socketPath, "a pipe"},
        {"/proc/self/fd/0", "a pipe"}, // the encoder's standard input, a pipe never written
        {"/dev/zero", "a device"},        {dir.path(), "a folder"},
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
