// Conversions through the real encoder program: codecs and containers, sizes, trims, rates, levels.
#include "encoder_harness.h"
#include "test_media.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The source clips, made once per test program when a test first asks for them (each case runs
// in a program of its own): 160x120, 25 fps, stereo 44100 Hz.
class ConvertTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { s_dir = std::make_unique<TempDir>(); }
    static void TearDownTestSuite() { s_dir.reset(); }
    static std::string Source() {
        return Made("source.mp4", [](const std::string& path, std::string* error) {
            ClipOptions oneSecond;
            oneSecond.seconds = 1;
            return MakeTestClip(path, oneSecond, error);
        });
    }
    static std::string LongSource() {
        return Made("long.mp4", [](const std::string& path, std::string* error) {
            ClipOptions threeSeconds;
            threeSeconds.seconds = 3;
            return MakeTestClip(path, threeSeconds, error);
        });
    }
    // A DVD program stream of the long clip: key frames every 15 frames and no index to seek by.
    static std::string LongProgramStream() {
        return Made("long.vob", [](const std::string& path, std::string* error) {
            EncoderRun dvd = RunEncoder({"-y", "-i", LongSource(), "-f", "dvd", "-vcodec", "mpeg2video", "-acodec",
                                         "mp2", "-ar", "48000", path});
            *error = dvd.output;
            return dvd.Succeeded();
        });
    }

    // Converts with the converter's fixed tail of options; output goes into this test's folder.
    // A name used before is taken afresh, as the converter takes a new name for each run: the
    // encoder writes no file that holds data.
    EncoderRun Convert(const std::string& input, std::vector<std::string> options,
                       const std::string& outName) {
        std::remove(m_out.Path(outName).c_str());
        std::vector<std::string> args = {"-y", "-i", input};
        args.insert(args.end(), options.begin(), options.end());
        for (const char* tail : {"-qmin", "1", "-qmax", "51", "-level", "13"})
            args.push_back(tail);
        args.push_back(m_out.Path(outName));
        return RunEncoder(args);
    }
    std::string Out(const std::string& name) const { return m_out.Path(name); }

    TempDir m_out;
    static std::unique_ptr<TempDir> s_dir;

  private:
    // The clip `name` of the program's folder, made by `make` the first time it is asked for.
    template <class Make> static std::string Made(const std::string& name, Make make) {
        const std::string path = s_dir->Path(name);
        if (!FileExists(path)) {
            std::string error;
            EXPECT_TRUE(make(path, &error)) << name << ": " << error;
        }
        return path;
    }
};
std::unique_ptr<TempDir> ConvertTest::s_dir;

// The seconds of the last progress line, or -1.
double LastProgressTime(const std::string& output) {
    size_t pos = output.rfind("time=");
    if (pos == std::string::npos) return -1;
    return std::strtod(output.c_str() + pos + 5, nullptr);
}

struct Combination {
    const char* name;
    std::vector<std::string> options;
    const char* outFile;
    const char* videoCodec; // null: no video in the output
    const char* audioCodec;
    int width, height; // 0: the source's
    int sampleRate;    // 0: the source's
};

std::ostream& operator<<(std::ostream& os, const Combination& c) {
    return os << c.name;
}

const Combination kCombinations[] = {
    {"Mp4H264Aac", {"-vcodec", "libx264", "-acodec", "aac", "-ab", "128k"}, "a.mp4", "h264", "aac", 0, 0, 0},
    {"Mp4Mpeg4Aac", {"-vcodec", "mpeg4", "-vb", "600k", "-acodec", "aac"}, "a.mp4", "mpeg4", "aac", 0, 0, 0},
    {"AviXvidTagMp3",
     {"-vcodec", "mpeg4", "-vtag", "XVID", "-acodec", "libmp3lame"},
     "a.avi",
     "mpeg4",
     "mp3",
     0,
     0,
     0},
    {"AviLibxvidMp3", {"-vcodec", "xvid", "-acodec", "mp3", "-ab", "128k"}, "a.avi", "mpeg4", "mp3", 0, 0, 0},
    {"AviForDvdPlayers",
     {"-vcodec", "mpeg4", "-vtag", "DX50", "-s", "720x480", "-vb", "1200k", "-acodec", "mp3"},
     "a.avi",
     "mpeg4",
     "mp3",
     720,
     480,
     0},
    {"AviMsmpeg4", {"-vcodec", "msmpeg4", "-acodec", "libmp3lame"}, "a.avi", "msmpeg4v3", "mp3", 0, 0, 0},
    {"AviMjpegPcm", {"-vcodec", "mjpeg", "-acodec", "pcm_s16le"}, "a.avi", "mjpeg", "pcm_s16le", 0, 0, 0},
    {"WmvWmv2Wma",
     {"-vcodec", "wmv2", "-acodec", "wmav2", "-s", "320x240"},
     "a.wmv",
     "wmv2",
     "wmav2",
     320,
     240,
     0},
    {"WmvWmv1Wma", {"-vcodec", "wmv1", "-acodec", "wmav2"}, "a.wmv", "wmv1", "wmav2", 0, 0, 0},
    {"FlvMp3At44100",
     {"-vcodec", "flv", "-acodec", "libmp3lame", "-ar", "44100"},
     "a.flv",
     "flv1",
     "mp3",
     0,
     0,
     44100},
    {"FlvMp3At22050",
     {"-vcodec", "flv1", "-acodec", "mp3", "-ar", "22050", "-s", "320x240"},
     "a.flv",
     "flv1",
     "mp3",
     320,
     240,
     22050},
    {"ThreeGpH263",
     {"-vcodec", "h263", "-s", "176x144", "-acodec", "aac", "-ar", "8000", "-ac", "1"},
     "a.3gp",
     "h263",
     "aac",
     176,
     144,
     8000},
    {"ThreeGpMpeg4",
     {"-vcodec", "mpeg4", "-s", "176x144", "-acodec", "aac"},
     "a.3gp",
     "mpeg4",
     "aac",
     176,
     144,
     0},
    {"DvdPal",
     {"-f", "dvd", "-vcodec", "mpeg2video", "-s", "720x576", "-r", "25", "-vb", "4000k", "-aspect", "4:3",
      "-acodec", "mp2", "-ar", "48000", "-ab", "224k"},
     "a.vob",
     "mpeg2video",
     "mp2",
     720,
     576,
     48000},
    {"DvdNtsc",
     {"-f", "dvd", "-vcodec", "mpeg2video", "-s", "720x480", "-r", "29.97", "-vb", "4000k", "-acodec", "ac3",
      "-ar", "48000", "-ab", "192k"},
     "a.mpg",
     "mpeg2video",
     "ac3",
     720,
     480,
     48000},
    {"VcdPal",
     {"-f", "vcd", "-vcodec", "mpeg1video", "-s", "352x288", "-r", "25", "-vb", "1150k", "-acodec", "mp2",
      "-ar", "44100", "-ab", "224k"},
     "a.mpg",
     "mpeg1video",
     "mp2",
     352,
     288,
     44100},
    {"VcdNtsc",
     {"-f", "vcd", "-vcodec", "mpeg1video", "-s", "352x240", "-r", "29.97", "-vb", "1150k", "-acodec", "mp2",
      "-ar", "44100", "-ab", "224k"},
     "a.mpg",
     "mpeg1video",
     "mp2",
     352,
     240,
     44100},
    {"MpgMpeg1Mp2", {"-vcodec", "mpeg1video", "-acodec", "mp2"}, "a.mpg", "mpeg1video", "mp2", 0, 0, 0},
    {"MkvH264Vorbis", {"-vcodec", "h264", "-acodec", "vorbis"}, "a.mkv", "h264", "vorbis", 0, 0, 0},
    {"MkvH264Aac", {"-vcodec", "libx264", "-acodec", "aac"}, "a.mkv", "h264", "aac", 0, 0, 0},
    {"MkvHevcAac", {"-vcodec", "libx265", "-acodec", "aac"}, "a.mkv", "hevc", "aac", 0, 0, 0},
    {"WebmVp8Vorbis", {"-vcodec", "libvpx", "-acodec", "libvorbis"}, "a.webm", "vp8", "vorbis", 0, 0, 0},
    {"WebmVp9Opus", {"-vcodec", "vp9", "-acodec", "opus"}, "a.webm", "vp9", "opus", 0, 0, 48000},
    {"MovH264Aac", {"-vcodec", "libx264", "-acodec", "aac"}, "a.mov", "h264", "aac", 0, 0, 0},
    {"OggTheoraVorbis",
     {"-vcodec", "libtheora", "-acodec", "libvorbis"},
     "a.ogg",
     "theora",
     "vorbis",
     0,
     0,
     0},
    {"IpodSize",
     {"-f", "ipod", "-vcodec", "libx264", "-s", "320x240", "-acodec", "aac"},
     "a.m4v",
     "h264",
     "aac",
     320,
     240,
     0},
    {"PspSize",
     {"-f", "psp", "-vcodec", "libx264", "-s", "480x272", "-acodec", "aac", "-ar", "48000"},
     "a.mp4",
     "h264",
     "aac",
     480,
     272,
     48000},
    {"Mp3AudioOnly", {"-vn", "-acodec", "libmp3lame", "-ab", "192k"}, "a.mp3", nullptr, "mp3", 0, 0, 0},
    {"Mp3WithoutVn", {"-acodec", "libmp3lame"}, "a.mp3", nullptr, "mp3", 0, 0, 0},
    {"ContainerDefaults", {}, "a.mp4", "h264", "aac", 0, 0, 0},
};

class CombinationTest : public ConvertTest, public ::testing::WithParamInterface<Combination> {};

TEST_P(CombinationTest, OutputProbesBackWithTheRequestedCodecs) {
    const Combination& c = GetParam();
    EncoderRun run = Convert(Source(), c.options, c.outFile);
    ASSERT_TRUE(run.Succeeded()) << run.output;
    MediaFacts f = InspectMedia(Out(c.outFile));
    ASSERT_TRUE(f.ok) << f.error;
    if (c.videoCodec) {
        ASSERT_TRUE(f.hasVideo);
        EXPECT_EQ(f.videoCodec, c.videoCodec);
        EXPECT_EQ(f.width, c.width ? c.width : 160);
        EXPECT_EQ(f.height, c.height ? c.height : 120);
        EXPECT_GE(f.videoFrames, 20);
    } else {
        EXPECT_FALSE(f.hasVideo);
    }
    ASSERT_TRUE(f.hasAudio);
    EXPECT_EQ(f.audioCodec, c.audioCodec);
    EXPECT_EQ(f.sampleRate, c.sampleRate ? c.sampleRate : 44100);
    EXPECT_NEAR(f.duration, 1.0, 0.25);

    // The encoder's own report of the result is what the converter will read next time.
    EncoderRun probe = RunEncoder({"-i", Out(c.outFile)});
    EXPECT_EQ(probe.exitCode, 0) << probe.output;
    ProbeInfo info = ParseProbeReport(probe.output);
    if (c.videoCodec) {
        EXPECT_TRUE(info.ok) << probe.output;
        EXPECT_EQ(info.videoCodec, c.videoCodec);
        EXPECT_EQ(info.audioCodec, c.audioCodec);
    } else {
        EXPECT_EQ(probe.output.find("Video:"), std::string::npos) << probe.output;
        EXPECT_EQ(GetInfoValue(probe.output, "Audio:").rfind(std::string(c.audioCodec) + ",", 0), 0u)
            << probe.output;
    }
}

INSTANTIATE_TEST_SUITE_P(Encoder, CombinationTest, ::testing::ValuesIn(kCombinations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConvertTest, ProgressAndStatisticsLines) {
    EncoderRun run = Convert(LongSource(), {"-vcodec", "libx264", "-acodec", "aac"}, "p.mp4");
    ASSERT_TRUE(run.Succeeded()) << run.output;
    size_t progressLines = 0;
    size_t start = 0;
    std::string last;
    while (start < run.output.size()) {
        size_t end = run.output.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "unterminated line at " << start;
        ASSERT_EQ(run.output.find('\n', start), end + 1) << "bare line feed";
        std::string line = run.output.substr(start, end - start);
        size_t t = line.find("time=");
        if (t != std::string::npos) {
            ++progressLines;
            EXPECT_LT(line.size(), 1000u);
            // The converter reads the seconds between "time=" and "bitrate=".
            size_t b = line.find("bitrate=", t);
            ASSERT_NE(b, std::string::npos) << line;
            char* endp = nullptr;
            std::strtod(line.c_str() + t + 5, &endp);
            EXPECT_EQ(*endp, ' ') << line;
        }
        last = line;
        start = end + 2;
    }
    EXPECT_GE(progressLines, 1u);
    EXPECT_NE(last.find("global headers:"), std::string::npos) << last;
    EXPECT_NEAR(LastProgressTime(run.output), 3.0, 0.1);
}

struct SizeCase {
    const char* name;
    std::vector<std::string> options;
    int width, height, sarNum, sarDen;
    int padTop, padBottom, padLeft, padRight; // black bands expected at the edges
};

std::ostream& operator<<(std::ostream& os, const SizeCase& c) {
    return os << c.name;
}

const SizeCase kSizes[] = {
    // The picture-mode forms the converter writes, on a 160x120 (4:3) source.
    {"PadLeftRight",
     {"-s", "120x90", "-aspect", "1.778", "-padleft", "20", "-padright", "20"},
     160,
     90,
     1,
     1,
     0,
     0,
     20,
     20},
    {"CropTopBottom",
     {"-croptop", "15", "-cropbottom", "15", "-s", "160x90", "-aspect", "1.778"},
     160,
     90,
     1,
     1,
     0,
     0,
     0,
     0},
    {"PadTopBottom",
     {"-s", "160x90", "-aspect", "1.333", "-padtop", "16", "-padbottom", "14"},
     160,
     120,
     1,
     1,
     16,
     14,
     0,
     0},
    {"PadBottomOnly", {"-s", "160x90", "-aspect", "1.333", "-padbottom", "30"}, 160, 120, 1, 1, 0, 30, 0, 0},
    {"PadRightOnly", {"-s", "120x120", "-aspect", "1.333", "-padright", "40"}, 160, 120, 1, 1, 0, 0, 0, 40},
    {"CropLeftRightNoSize", {"-cropleft", "20", "-cropright", "20"}, 120, 120, 1, 1, 0, 0, 0, 0},
    {"StretchWithoutAspect", {"-s", "320x180"}, 320, 180, 1, 1, 0, 0, 0, 0},
    {"AspectGivesSampleAspect", {"-s", "320x240", "-aspect", "16:9"}, 320, 240, 4, 3, 0, 0, 0, 0},
};

class SizeTest : public ConvertTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SizeTest, PictureSizeAspectAndPadding) {
    const SizeCase& c = GetParam();
    std::vector<std::string> options = {"-vcodec", "libx264", "-acodec", "aac"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    EncoderRun run = Convert(Source(), options, "s.mp4");
    ASSERT_TRUE(run.Succeeded()) << run.output;
    MediaFacts f = InspectMedia(Out("s.mp4"));
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.height, c.height);
    EXPECT_EQ(f.sarNum, c.sarNum);
    EXPECT_EQ(f.sarDen, c.sarDen);

    std::vector<uint8_t> y;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadFirstFrameLuma(Out("s.mp4"), y, w, h));
    // Bands of padding are black; the picture itself is the bright test pattern.
    const int edges[4][4] = {
        {0, 0, w, c.padTop}, {0, h - c.padBottom, w, h}, {0, 0, c.padLeft, h}, {w - c.padRight, 0, w, h}};
    for (const auto& e : edges) {
        if (e[2] > e[0] + 2 && e[3] > e[1] + 2) {
            EXPECT_LT(MeanLuma(y, w, e[0] + 1, e[1] + 1, e[2] - 1, e[3] - 1), 24) << e[0] << "," << e[1];
        }
    }
    EXPECT_GT(MeanLuma(y, w, c.padLeft + 4, c.padTop + 4, w - c.padRight - 4, h - c.padBottom - 4), 40);
}

INSTANTIATE_TEST_SUITE_P(Encoder, SizeTest, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return std::string(info.param.name); });

// A clip stored sideways or mirrored by its display matrix, the picture-mode options for the upright
// picture, and the output: its size and the corner where the white block is shown.
struct RotationCase {
    const char* name;
    int rotation;
    std::vector<std::string> size; // options of the picture mode for the upright picture
    int width, height;
    bool markLeft, markTop; // where the block is shown
    bool flipHorizontal = false, flipVertical = false;
};

std::ostream& operator<<(std::ostream& os, const RotationCase& c) { return os << c.name; }

const RotationCase kRotations[] = {
    {"Upright", 0, {}, 160, 120, true, true},
    {"Turned90", 90, {}, 120, 160, false, true},
    {"Turned180", 180, {}, 160, 120, false, false},
    {"Turned270", 270, {}, 120, 160, true, false},
    // Crop and pad count the upright picture: a 3:4 picture into 240x180 with bars each side.
    {"Turned90PaddedLeftRight",
     90,
     {"-s", "136x180", "-aspect", "1.333", "-padleft", "52", "-padright", "52"},
     240,
     180,
     false,
     true},
    {"Turned90CroppedTopBottom", 90, {"-croptop", "10", "-cropbottom", "70", "-s", "120x80"}, 120, 80, false, true},
    // Mirrors: across the width, across the height, and the two diagonals (a mirror with a turn).
    {"MirroredAcross", 0, {}, 160, 120, false, true, true, false},
    {"MirroredUpsideDown", 0, {}, 160, 120, true, false, false, true},
    {"Turned90MirroredAcross", 90, {}, 120, 160, true, true, true, false},
    {"Turned90MirroredUpsideDown", 90, {}, 120, 160, false, false, false, true},
};

class RotationTest : public ConvertTest, public ::testing::WithParamInterface<RotationCase> {};

// A clip stored sideways with a display matrix (as phones store portrait video) converts upright,
// and one whose matrix mirrors it (as editors write one) converts mirrored: the white block of the
// stored picture's top-left corner lands where the player shows it.
TEST_P(RotationTest, ARotatedClipConvertsUpright) {
    const RotationCase& c = GetParam();
    const std::string source = Out("phone" + std::to_string(c.rotation) + ".mp4");
    ClipOptions clipOptions;
    clipOptions.rotation = c.rotation;
    clipOptions.flipHorizontal = c.flipHorizontal;
    clipOptions.flipVertical = c.flipVertical;
    clipOptions.cornerMark = true;
    clipOptions.seconds = 0.4;
    std::string error;
    ASSERT_TRUE(MakeTestClip(source, clipOptions, &error)) << error;
    std::vector<std::string> options = {"-vcodec", "libx264", "-acodec", "aac"};
    options.insert(options.end(), c.size.begin(), c.size.end());
    EncoderRun run = Convert(source, options, "upright.mp4");
    ASSERT_TRUE(run.Succeeded()) << run.output;

    std::vector<uint8_t> y;
    int w = 0, h = 0;
    ASSERT_TRUE(ReadFirstFrameLuma(Out("upright.mp4"), y, w, h));
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    // The block fills a corner of the picture; the diagonally opposite corner stays black.
    int pictureLeft = 0, pictureRight = w;
    if (c.width == 240) pictureLeft = 52, pictureRight = w - 52;
    const int pw = pictureRight - pictureLeft;
    auto corner = [&](bool left, bool top) {
        const int x0 = left ? pictureLeft + 2 : pictureRight - pw / 8 - 2;
        const int y0 = top ? 2 : h - h / 8 - 2;
        return MeanLuma(y, w, x0, y0, x0 + pw / 8, y0 + h / 8);
    };
    EXPECT_GT(corner(c.markLeft, c.markTop), 180);
    EXPECT_LT(corner(!c.markLeft, !c.markTop), 40);
    EXPECT_LT(corner(c.markLeft, !c.markTop), 40);
    EXPECT_LT(corner(!c.markLeft, c.markTop), 40);

    // The output is stored upright and says so: the encoder's own probe reports its real size.
    EncoderRun probe = RunEncoder({"-i", Out("upright.mp4")});
    EXPECT_EQ(ParseProbeReport(probe.output).videoSize.rfind(std::to_string(c.width) + "x" + std::to_string(c.height) + " ", 0),
              0u)
        << probe.output;
}

INSTANTIATE_TEST_SUITE_P(Encoder, RotationTest, ::testing::ValuesIn(kRotations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConvertTest, TrimCutsFromTheStartForTheLength) {
    struct Case {
        std::vector<std::string> options;
        double seconds;
        bool programStream;
    };
    const Case cases[] = {
        {{"-ss", "1", "-t", "1"}, 1.0, false},    {{"-t", "1"}, 1.0, false}, {{"-ss", "2"}, 1.0, false},
        {{"-ss", "0.5", "-t", "10"}, 2.5, false}, // a length beyond the end stops at the end
        {{"-ss", "1.3", "-t", "1"}, 1.0, true},   // the start lies between key frames
    };
    for (const Case& c : cases) {
        std::string trace = c.programStream ? "vob: " : "mp4: ";
        for (const auto& o : c.options)
            trace += o + " ";
        SCOPED_TRACE(trace);
        std::vector<std::string> options = {"-vcodec", "libx264", "-acodec", "aac"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        EncoderRun run = Convert(c.programStream ? LongProgramStream() : LongSource(), options, "t.mp4");
        ASSERT_TRUE(run.Succeeded()) << run.output;
        MediaFacts f = InspectMedia(Out("t.mp4"));
        ASSERT_TRUE(f.ok);
        EXPECT_NEAR(f.videoSeconds, c.seconds, 0.1);
        EXPECT_NEAR(f.audioSeconds, c.seconds, 0.1);
        EXPECT_NEAR(f.videoFrames, c.seconds * 25, 2);
        // Progress counts from the output's start, not the input's.
        EXPECT_NEAR(LastProgressTime(run.output), c.seconds, 0.1);
    }
}

// A cut for the clock clips below: a container, a frame rate and the distance between key frames
// of the clip, and the cut's start and length in seconds.
struct CutCase {
    const char* container;
    double fps;
    int keySeconds; // between key frames
    int start, length;
};

std::ostream& operator<<(std::ostream& os, const CutCase& c) {
    return os << c.container << " at " << c.fps << " fps, key frames " << c.keySeconds << " s apart, from "
              << c.start << " s for " << c.length << " s";
}

const double kNtsc = 30000.0 / 1001, kFilm = 24000.0 / 1001;
const CutCase kCuts[] = {
    {"mp4", 25, 10, 7, 5},     {"ts", 25, 10, 7, 5},    {"ts", 25, 10, 4, 5},   {"m2ts", 25, 10, 7, 5},
    {"mpg", 25, 10, 7, 5},     {"vob", 25, 10, 7, 5},   {"webm", 25, 10, 7, 5}, {"flv", 25, 10, 7, 5},
    {"wmv", 25, 10, 7, 5},     {"ts", 25, 2, 1, 5},     {"mpg", 25, 2, 3, 5},   {"mp4", kNtsc, 10, 7, 5},
    {"webm", kNtsc, 10, 7, 5}, {"ts", kFilm, 10, 7, 5}, {"flv", kFilm, 2, 7, 5}, {"wmv", kNtsc, 2, 1, 5},
};

class CutTest : public ConvertTest, public ::testing::WithParamInterface<CutCase> {};

// A cut begins with the picture the preview shows paused at its start: the latest frame at or
// before that second counted from the file's start, whatever the container, the rate and the
// distance between key frames; its video lasts the length asked for. The clips' pictures tell their
// own frame numbers.
TEST_P(CutTest, ACutBeginsWithThePictureShownAtItsStart) {
    const CutCase& c = GetParam();
    const std::string source = Out(std::string("clock.") + c.container);
    ClipOptions clock;
    clock.width = 96;
    clock.height = 64;
    clock.fps = c.fps;
    clock.seconds = 13;
    clock.keyFrameInterval = static_cast<int>(std::lround(c.keySeconds * c.fps));
    clock.clock = true;
    std::string error;
    ASSERT_TRUE(MakeTestClip(source, clock, &error)) << error;
    const MediaFacts in = InspectMedia(source);
    ASSERT_TRUE(in.ok) << in.error;
    ASSERT_LE(in.keyFrameSeconds.size(), static_cast<size_t>(13 / c.keySeconds + 1));

    EncoderRun run = Convert(source,
                             {"-vcodec", "libx264", "-acodec", "aac", "-ss", std::to_string(c.start), "-t",
                              std::to_string(c.length)},
                             "cut.mp4");
    ASSERT_TRUE(run.Succeeded()) << run.output;
    std::vector<uint8_t> luma;
    int width = 0, height = 0;
    ASSERT_TRUE(ReadFirstFrameLuma(Out("cut.mp4"), luma, width, height));
    // The frame whose span holds the start.
    EXPECT_EQ(ClockFrameNumber(ReadClock(luma, width, height), c.fps), FrameShownAt(in, c.fps, c.start));
    const MediaFacts out = InspectMedia(Out("cut.mp4"));
    EXPECT_NEAR(out.videoFrames, c.length * c.fps, 1);
    EXPECT_NEAR(out.videoSeconds, c.length, 1 / c.fps + 0.001);
}

INSTANTIATE_TEST_SUITE_P(Encoder, CutTest, ::testing::ValuesIn(kCuts), [](const auto& info) {
    const CutCase& c = info.param;
    return std::string(c.container) + "_" + std::to_string(std::lround(c.fps * 1000)) + "mfps_Key" +
           std::to_string(c.keySeconds) + "s_From" + std::to_string(c.start) + "s";
});

// Frame and sample rates asked for and what the output holds.
struct RateCase {
    const char* name;
    std::vector<std::string> options;
    const char* outFile;
    double fps;     // 0: not checked
    int sampleRate; // 0: not checked
    int channels;
};

std::ostream& operator<<(std::ostream& os, const RateCase& c) { return os << c.name; }

const RateCase kRates[] = {
    {"Fps15", {"-r", "15"}, "r.mp4", 15, 44100, 2},
    {"Fps29_97", {"-r", "29.97"}, "r.mp4", 30000.0 / 1001, 0, 0},
    {"NtscMono22050", {"-r", "30000/1001", "-ar", "22050", "-ac", "1"}, "r.mp4", 30000.0 / 1001, 22050, 1},
    {"Ac3SixChannels", {"-ar", "48000", "-ac", "6", "-acodec", "ac3"}, "r.mkv", 0, 48000, 6},
    {"Mp3AtMostTwoChannels", {"-ac", "6", "-acodec", "libmp3lame"}, "r.avi", 0, 44100, 2}, // mp3 holds at most two
    {"Mpeg1FixedList", {"-vcodec", "mpeg1video", "-r", "12"}, "r.mpg", 24000.0 / 1001, 0, 0}, // MPEG-1 has a fixed list
    {"Mpeg2Fps12", {"-vcodec", "mpeg2video", "-r", "12"}, "r.mpg", 12, 0, 0}, // MPEG-2 can scale its rates
    {"Mpeg2Fps14_99", {"-vcodec", "mpeg2video", "-r", "14.99"}, "r.mpg", 15000.0 / 1001, 0, 0},
    // Beyond what Vorbis can do at 8 kHz: its quality mode.
    {"Vorbis8000", {"-acodec", "libvorbis", "-ab", "320k", "-ar", "8000", "-ac", "1"}, "r.mkv", 0, 8000, 1},
    {"Opus48000", {"-vcodec", "libvpx", "-acodec", "libopus", "-ar", "44100"}, "r.webm", 0, 48000, 2},
    {"FlvMp344100", {"-vcodec", "flv", "-acodec", "libmp3lame", "-ar", "48000"}, "r.flv", 0, 44100, 2},
};

class RateTest : public ConvertTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(RateTest, FrameAndSampleRates) {
    const RateCase& c = GetParam();
    EncoderRun run = Convert(Source(), c.options, c.outFile);
    ASSERT_TRUE(run.Succeeded()) << run.output;
    MediaFacts f = InspectMedia(Out(c.outFile));
    ASSERT_TRUE(f.ok);
    if (c.fps > 0) {
        EXPECT_NEAR(f.fps, c.fps, 0.01);
    }
    if (c.sampleRate > 0) {
        EXPECT_EQ(f.sampleRate, c.sampleRate);
        EXPECT_EQ(f.channels, c.channels);
    }
}

INSTANTIATE_TEST_SUITE_P(Encoder, RateTest, ::testing::ValuesIn(kRates),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConvertTest, BitratesTakeEffect) {
    EncoderRun run = Convert(Source(), {"-vn", "-acodec", "libmp3lame", "-ab", "64k"}, "b.mp3");
    ASSERT_TRUE(run.Succeeded()) << run.output;
    EXPECT_EQ(InspectMedia(Out("b.mp3")).audioBitrate, 64000);

    ASSERT_TRUE(Convert(Source(), {"-vcodec", "libx264", "-vb", "100k", "-an"}, "low.mkv").Succeeded());
    ASSERT_TRUE(Convert(Source(), {"-vcodec", "libx264", "-vb", "1000k", "-an"}, "high.mkv").Succeeded());
    size_t low = ReadFile(Out("low.mkv")).size(), high = ReadFile(Out("high.mkv")).size();
    EXPECT_GT(high, 3 * low) << low << " vs " << high;
    EXPECT_FALSE(InspectMedia(Out("low.mkv")).hasAudio); // -an
}

TEST_F(ConvertTest, H264LevelIsRaisedOnlyAsFarAsTheStreamNeeds) {
    struct Case {
        std::vector<std::string> options;
        const char* level;
    };
    const Case cases[] = {
        {{}, "13"},
        {{"-s", "352x288", "-r", "30"}, "13"},
        {{"-s", "320x240", "-vb", "900k"}, "20"},
        {{"-s", "640x480"}, "30"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> options = {"-vcodec", "libx264", "-an"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        EncoderRun run = Convert(Source(), options, "l.mp4");
        ASSERT_TRUE(run.Succeeded()) << run.output;
        EXPECT_EQ(InspectMedia(Out("l.mp4")).level, c.level) << (c.options.empty() ? "" : c.options[1]);
    }
}

TEST_F(ConvertTest, MetadataReachesTheContainer) {
    for (const char* file : {"m.mp4", "m.mkv"}) {
        SCOPED_TRACE(file);
        EncoderRun run =
            Convert(Source(),
                    {"-title", "My Clip", "-author", "Ann Example", "-comment", "first cut", "-album",
                     "Holiday", "-copyright", "(c) Ann", "-timestamp", "2021-06-01 12:00:00"},
                    file);
        ASSERT_TRUE(run.Succeeded()) << run.output;
        MediaFacts f = InspectMedia(Out(file));
        EXPECT_EQ(f.tag("title"), "My Clip") << f.metadata;
        EXPECT_EQ(f.tag("artist"), "Ann Example") << f.metadata;
        EXPECT_EQ(f.tag("comment"), "first cut") << f.metadata;
        EXPECT_EQ(f.tag("album"), "Holiday") << f.metadata;
        EXPECT_EQ(f.tag("copyright"), "(c) Ann") << f.metadata;
    }
}

TEST_F(ConvertTest, OtherSourceContainersConvert) {
    ClipOptions clipOptions;
    clipOptions.seconds = 1;
    clipOptions.channels = 1;
    clipOptions.sampleRate = 22050;
    for (const char* name :
         {"in.avi", "in.mkv", "in.webm", "in.flv", "in.wmv", "in.ogg", "in.mpg", "in.mov"}) {
        SCOPED_TRACE(name);
        std::string error;
        ASSERT_TRUE(MakeTestClip(m_out.Path(name), clipOptions, &error)) << error;
        EncoderRun run =
            Convert(m_out.Path(name), {"-vcodec", "libx264", "-acodec", "aac", "-ac", "2"}, "x.mp4");
        ASSERT_TRUE(run.Succeeded()) << run.output;
        MediaFacts f = InspectMedia(Out("x.mp4"));
        EXPECT_EQ(f.width, 160);
        EXPECT_EQ(f.channels, 2);
        EXPECT_NEAR(f.videoSeconds, 1.0, 0.15);
    }
}

} // namespace
