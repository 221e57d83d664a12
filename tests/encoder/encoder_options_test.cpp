// The encoder's command-line parsing and its choices of muxer, encoder, level and filter chain.
#include "console.h"
#include "encoder_settings.h"
#include "options.h"
#include "transcoder.h"

#include <gtest/gtest.h>

using namespace zarvo;

namespace {

// Runs ParseCommandLine and drops the command it picks, so tests that check only the options or a
// refusal need not declare one; the message is copied out only when a pointer is given, and it is
// copied whether or not parsing succeeded.
bool Parse(const std::vector<std::string>& args, CEncodeOptions& o, std::string* error = nullptr) {
    ECommand command;
    std::string e;
    bool ok = ParseCommandLine(args, o, command, e);
    if (error) *error = e;
    return ok;
}

} // namespace

TEST(EncoderOptions, ConversionLineOfTheConverter) {
    CEncodeOptions o;
    // Starts as Probe so the check below shows the parser set Convert, not that a default was left
    // in place.
    ECommand command = ECommand::Probe;
    std::string error;
    std::vector<std::string> args = {
        "-y",    "-i",       "/in/a b.avi", "-vcodec",   "mpeg4", "-s",        "240x180", "-aspect",
        "1.778", "-padleft", "40",          "-padright", "40",    "-r",        "29.97",   "-vb",
        "800k",  "-acodec",  "mp3",         "-ab",       "128",   "-ar",       "44100",   "-ac",
        "2",     "-ss",      "10",          "-t",        "60",    "-title",    "My film", "-qmin",
        "1",     "-qmax",    "51",          "-level",    "13",    "/out/a.avi"};
    ASSERT_TRUE(ParseCommandLine(args, o, command, error)) << error;
    EXPECT_EQ(command, ECommand::Convert);
    EXPECT_TRUE(o.overwrite);
    EXPECT_EQ(o.input, "/in/a b.avi");
    EXPECT_EQ(o.output, "/out/a.avi");
    EXPECT_EQ(o.videoCodec, "mpeg4");
    EXPECT_EQ(o.width, 240);
    EXPECT_EQ(o.height, 180);
    // "1.778" is taken as a number, not a ratio, and lands within 0.001 of 16/9 (1.7778).
    EXPECT_NEAR(av_q2d(o.aspect), 16.0 / 9, 0.001);
    EXPECT_EQ(o.padLeft, 40);
    EXPECT_EQ(o.padRight, 40);
    EXPECT_EQ(o.frameRate.num, 30000); // 29.97 is the NTSC rate
    EXPECT_EQ(o.frameRate.den, 1001);
    EXPECT_EQ(o.videoBitrate, 800000);
    EXPECT_EQ(o.audioBitrate, 128000); // a bare small number is kilobits
    EXPECT_EQ(o.sampleRate, 44100);
    EXPECT_EQ(o.channels, 2);
    // Times are kept in microseconds: "-ss 10" gives 10 s × 1,000,000.
    EXPECT_EQ(o.startUs, 10000000);
    EXPECT_EQ(o.durationUs, 60000000);
    EXPECT_EQ(o.qmin, 1);
    EXPECT_EQ(o.qmax, 51);
    EXPECT_EQ(o.level, 13);
    // Exactly one pair: "-title" adds a single entry under the lowercase key "title", and no other
    // option on this line adds metadata.
    ASSERT_EQ(o.metadata.size(), 1u);
    EXPECT_EQ(o.metadata[0].first, "title");
    EXPECT_EQ(o.metadata[0].second, "My film");
}

TEST(EncoderOptions, ProbeLineHasNoOutput) {
    CEncodeOptions o;
    // Starts as Convert so the check shows the parser switched to Probe when the line has an input
    // and no output.
    ECommand command = ECommand::Convert;
    std::string error;
    ASSERT_TRUE(ParseCommandLine({"-i", "/x/clip.mp4"}, o, command, error));
    EXPECT_EQ(command, ECommand::Probe);
}

TEST(EncoderOptions, BadCommandLinesAreRefusedWithAMessage) {
    const std::vector<std::vector<std::string>> cases = {
        {},                                    // no input
        {"-i"},                                // option without its value
        {"-i", "a.mp4", "-foo", "1", "b.mp4"}, // unknown option
        {"-i", "a.mp4", "-s", "0x0", "b.mp4"}, // impossible size
        {"-i", "a.mp4", "-s", "big", "b.mp4"},
        {"-i", "a.mp4", "-s", "-320x240", "b.mp4"},
        {"-i", "a.mp4", "-r", "0", "b.mp4"},
        {"-i", "a.mp4", "-r", "fast", "b.mp4"},
        {"-i", "a.mp4", "-vb", "-5", "b.mp4"},
        {"-i", "a.mp4", "-vb", "1000001000", "b.mp4"}, // above the highest bitrate taken
        {"-i", "a.mp4", "-ab", "lots", "b.mp4"},
        {"-i", "a.mp4", "-ar", "0", "b.mp4"},
        {"-i", "a.mp4", "-ac", "9", "b.mp4"},
        {"-i", "a.mp4", "-aspect", "0:3", "b.mp4"},
        {"-i", "a.mp4", "-padtop", "-2", "b.mp4"},
        {"-i", "a.mp4", "-cropleft", "1.5", "b.mp4"},
        {"-i", "a.mp4", "-ss", "-3", "b.mp4"},
        {"-i", "a.mp4", "-t", "0", "b.mp4"},
        {"-i", "a.mp4", "-level", "99", "b.mp4"},
        {"-i", "a.mp4", "-qmax", "200", "b.mp4"},
        {"-i", "a.mp4", "-timestamp", "yesterday-ish", "b.mp4"},
        {"-i", "a.mp4", "-vn", "-an", "b.mp4"},  // nothing left to convert
        {"-i", "a.mp4", "b.mp4", "c.mp4"},       // two outputs
        {"-i", "a.mp4", "-i", "c.mp4", "b.mp4"}, // two inputs
    };
    for (const auto& args : cases) {
        CEncodeOptions o;
        std::string error;
        std::string line;
        // Joins the arguments with trailing spaces only to name the failing line in the messages;
        // the empty case prints as an empty string.
        for (const auto& a : args)
            line += a + " ";
        // Every line must both be refused and leave a non-empty reason.
        EXPECT_FALSE(Parse(args, o, &error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
}

TEST(EncoderOptions, ValueForms) {
    struct Case {
        std::vector<std::string> args;
        int64_t videoBitrate, startUs;
        int rateNum, rateDen;
    };
    // Values a case does not set are expected at their defaults: bitrate 0, start 0 and frame rate
    // 0/1. "1.5M" gives 1,500,000; a bare "800" is read as kilobits and gives 800,000, while
    // "1500000" stays as it is. "00:01:02.5" gives 62.5 s, so 62,500,000 µs; "23.976" snaps to
    // 24000/1001.
    const Case cases[] = {
        {{"-vb", "1500000"}, 1500000, 0, 0, 1},
        {{"-vb", "1.5M"}, 1500000, 0, 0, 1},
        {{"-vb", "800"}, 800000, 0, 0, 1},
        {{"-vb", "1000000000"}, 1000000000, 0, 0, 1}, // the highest bitrate taken
        {{"-ss", "00:01:02.5"}, 0, 62500000, 0, 1},
        {{"-ss", "7"}, 0, 7000000, 0, 1},
        {{"-r", "30000/1001"}, 0, 0, 30000, 1001},
        {{"-r", "25"}, 0, 0, 25, 1},
        {{"-r", "23.976"}, 0, 0, 24000, 1001},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"-i", "a.mp4"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("b.mp4");
        CEncodeOptions o;
        std::string error;
        // Every case has at least two arguments, so c.args[0] and c.args[1] exist for the message.
        ASSERT_TRUE(Parse(args, o, &error)) << c.args[0] << " " << c.args[1] << ": " << error;
        EXPECT_EQ(o.videoBitrate, c.videoBitrate) << c.args[1];
        EXPECT_EQ(o.startUs, c.startUs) << c.args[1];
        EXPECT_EQ(o.frameRate.num, c.rateNum) << c.args[1];
        EXPECT_EQ(o.frameRate.den, c.rateDen) << c.args[1];
    }
}

TEST(EncoderOptions, MetadataAndExtras) {
    CEncodeOptions o;
    std::string error;
    ASSERT_TRUE(
        Parse({"-i", "a.mp4", "-author", "Ann", "-album", "Holiday", "-timestamp", "2020-05-04 10:20:30",
               "-vtag", "XVID", "-g", "12", "-bf", "0", "-pix_fmt", "yuv420p", "-vn", "b.mp3"},
              o, &error))
        << error;
    auto value = [&](const std::string& key) {
        for (const auto& [k, v] : o.metadata)
            if (k == key) return v;
        return std::string("<none>");
    };
    EXPECT_EQ(value("artist"), "Ann");
    // "-author" fills two keys, "artist" and "author", with the same value.
    EXPECT_EQ(value("author"), "Ann");
    EXPECT_EQ(value("album"), "Holiday");
    // Only the first 19 characters are compared: the stamp is rewritten with a 'T' between date
    // and time, and whatever the parser appends after the seconds is left unchecked.
    EXPECT_EQ(value("creation_time").substr(0, 19), "2020-05-04T10:20:30");
    EXPECT_EQ(o.videoTag, static_cast<uint32_t>(MKTAG('X', 'V', 'I', 'D')));
    EXPECT_EQ(o.gop, 12);
    EXPECT_EQ(o.bFrames, 0);
    // "-vn" is accepted here because the output is audio; a line with "-vn" and "-an" together is
    // refused in BadCommandLinesAreRefusedWithAMessage.
    EXPECT_TRUE(o.noVideo);
}

TEST(EncoderLevels, LowestFittingLevelAtOrAboveTheRequestedOne) {
    struct Case {
        int requested, width, height;
        double fps;
        int64_t bitrate;
        int expected;
    };
    // Levels are given as level_idc, ten times the level: 13 is 1.3 and 31 is 3.1. A bitrate of 0
    // leaves the case to size and frame rate; the 320x240 case differs from the CIF ones only by
    // its 800 kb/s, which pushes it to 2.0. -1 means no level fits.
    const Case cases[] = {
        {13, 176, 144, 15, 0, 13},                                      // fits 1.3 as asked
        {13, 352, 288, 25, 384000, 13},                                 // CIF at 25 fps is the top of 1.3
        {13, 352, 288, 30, 0, 13},      {13, 320, 240, 25, 800000, 20}, // bitrate above 768 kb/s
        {13, 480, 272, 30, 0, 21},      {13, 640, 480, 25, 0, 30},      {13, 720, 576, 25, 0, 30},
        {13, 1280, 720, 30, 0, 31},     {13, 1920, 1080, 30, 0, 40},    {13, 1920, 1080, 60, 0, 42},
        {31, 320, 240, 25, 0, 31},   // a higher request is kept
        {13, 8192, 8192, 60, 0, -1}, // beyond the table
        {10, 16, 16, 1, 0, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseH264Level(c.requested, c.width, c.height, c.fps, c.bitrate), c.expected)
            << c.width << "x" << c.height << "@" << c.fps;
}

TEST(EncoderLevels, LevelForms) {
    int idc = 0;
    // Both the dotted form and the two-digit idc give the same value; a single digit such as "4"
    // is a whole level and becomes 40.
    EXPECT_TRUE(ParseLevel("1.3", idc));
    EXPECT_EQ(idc, 13);
    EXPECT_TRUE(ParseLevel("13", idc));
    EXPECT_EQ(idc, 13);
    EXPECT_TRUE(ParseLevel("3.1", idc));
    EXPECT_EQ(idc, 31);
    EXPECT_TRUE(ParseLevel("4", idc));
    EXPECT_EQ(idc, 40);
    // "0" and words are refused; idc is not checked after a refusal.
    EXPECT_FALSE(ParseLevel("0", idc));
    EXPECT_FALSE(ParseLevel("high", idc));
}

TEST(EncoderChoices, MuxerFromNameOrExtension) {
    struct Case {
        std::string forced, path, muxer;
    };
    // Extensions match without regard to case (".AVI" gives avi), and several map to a muxer of
    // another name: .wmv to asf, .vob to dvd, .mpg to mpeg. A forced name wins over the extension
    // (dvd on .mpg) and needs none ("/o/x").
    const Case cases[] = {
        {"", "/o/a.mp4", "mp4"},    {"", "/o/a.AVI", "avi"},          {"", "/o/a.wmv", "asf"},
        {"", "/o/a.flv", "flv"},    {"", "/o/a.3gp", "3gp"},          {"", "/o/a.mkv", "matroska"},
        {"", "/o/a.webm", "webm"},  {"", "/o/a.mov", "mov"},          {"", "/o/a.ogg", "ogg"},
        {"", "/o/a.mp3", "mp3"},    {"", "/o/a.vob", "dvd"},          {"", "/o/a.mpg", "mpeg"},
        {"dvd", "/o/a.mpg", "dvd"}, {"vcd", "/o/a.mpg", "vcd"},       {"ipod", "/o/a.mp4", "ipod"},
        {"psp", "/o/a.mp4", "psp"}, {"matroska", "/o/x", "matroska"},
    };
    for (const Case& c : cases) {
        std::string error;
        const AVOutputFormat* f = ChooseMuxer(c.forced, c.path, error);
        ASSERT_NE(f, nullptr) << c.path << ": " << error;
        EXPECT_EQ(std::string(f->name), c.muxer) << c.path;
    }
    // Each of these is refused with a reason. "/o.d/noext" shows the extension is looked for in
    // the file name, not in the directory; the rest are unknown names and extensions, pictures,
    // and muxers that write playlists, several files or nothing, whether they are forced or chosen
    // through .m3u8 or .mpd.
    for (const auto& [forced, path] :
         std::vector<std::pair<std::string, std::string>>{{"", "/o/noext"},
                                                          {"", "/o.d/noext"},
                                                          {"", "/o/a.xyz"},
                                                          {"nosuchformat", "/o/a.mp4"},
                                                          {"", "/o/a.png"},
                                                          // Playlists with segments, several
                                                          // files, or none at all
                                                          {"hls", "/o/a.mp4"},
                                                          {"dash", "/o/a.mp4"},
                                                          {"segment", "/o/a.mp4"},
                                                          {"tee", "/o/a.mp4"},
                                                          {"image2", "/o/a.mp4"},
                                                          {"null", "/o/a.mp4"},
                                                          {"", "/o/a.m3u8"},
                                                          {"", "/o/a.mpd"}}) {
        std::string error;
        EXPECT_EQ(ChooseMuxer(forced, path, error), nullptr) << path;
        EXPECT_FALSE(error.empty());
    }
}

TEST(EncoderChoices, EncoderNamesAliasesAndContainerFit) {
    // One error string is shared by the four ChooseMuxer calls and never checked; the muxers are
    // only the containers the encoder choices are judged against.
    std::string error;
    const AVOutputFormat* mp4 = ChooseMuxer("", "a.mp4", error);
    const AVOutputFormat* avi = ChooseMuxer("", "a.avi", error);
    const AVOutputFormat* webm = ChooseMuxer("", "a.webm", error);
    const AVOutputFormat* mp3 = ChooseMuxer("", "a.mp3", error);
    struct Case {
        std::string name;
        AVMediaType type;
        const AVOutputFormat* muxer;
        const char* expected; // null: refused
    };
    // Aliases map to library encoders (h264 to libx264, vp9 to libvpx-vp9). An empty name takes
    // the container's default: libx264 and aac in MP4, libmp3lame for audio in AVI and MP3. A null
    // expectation covers an unknown name, an audio encoder asked for as video, and a codec the
    // container does not take (wmv2 or aac in WebM).
    const Case cases[] = {
        {"h264", AVMEDIA_TYPE_VIDEO, mp4, "libx264"},      {"xvid", AVMEDIA_TYPE_VIDEO, avi, "libxvid"},
        {"mpeg4", AVMEDIA_TYPE_VIDEO, avi, "mpeg4"},       {"vp8", AVMEDIA_TYPE_VIDEO, webm, "libvpx"},
        {"vp9", AVMEDIA_TYPE_VIDEO, webm, "libvpx-vp9"},   {"mp3", AVMEDIA_TYPE_AUDIO, avi, "libmp3lame"},
        {"vorbis", AVMEDIA_TYPE_AUDIO, webm, "libvorbis"}, {"opus", AVMEDIA_TYPE_AUDIO, webm, "libopus"},
        {"", AVMEDIA_TYPE_VIDEO, mp4, "libx264"},          {"", AVMEDIA_TYPE_AUDIO, mp4, "aac"},
        {"", AVMEDIA_TYPE_AUDIO, avi, "libmp3lame"},       {"", AVMEDIA_TYPE_AUDIO, mp3, "libmp3lame"},
        {"nosuch", AVMEDIA_TYPE_VIDEO, mp4, nullptr},      {"aac", AVMEDIA_TYPE_VIDEO, mp4, nullptr},
        {"wmv2", AVMEDIA_TYPE_VIDEO, webm, nullptr},       {"aac", AVMEDIA_TYPE_AUDIO, webm, nullptr},
    };
    for (const Case& c : cases) {
        std::string e;
        const AVCodec* codec = ChooseEncoder(c.name, c.type, c.muxer, e);
        if (c.expected) {
            ASSERT_NE(codec, nullptr) << c.name << ": " << e;
            EXPECT_STREQ(codec->name, c.expected) << c.name;
        } else {
            EXPECT_EQ(codec, nullptr) << c.name;
            EXPECT_FALSE(e.empty()) << c.name;
        }
    }
}

TEST(EncoderChoices, AudioOnlyOutputs) {
    std::string error;
    // The muxer and the path are both passed, with ".m4a", ".wma" and ".mka" counted as audio-only
    // while ".mp4", ".wmv" and ".mkv" are not.
    for (const char* path : {"a.mp3", "a.m4a", "a.wma", "a.mka"})
        EXPECT_TRUE(IsAudioOnlyOutput(ChooseMuxer("", path, error), path)) << path;
    for (const char* path : {"a.mp4", "a.avi", "a.ogg", "a.wmv", "a.mkv"})
        EXPECT_FALSE(IsAudioOnlyOutput(ChooseMuxer("", path, error), path)) << path;
}

TEST(EncoderChoices, RatesSnapToWhatTheEncoderTakes) {
    // Lists end in 0. A rate below the list takes the lowest, 8000 giving 16000, and one above
    // takes the highest, 96000 giving 48000; a null list returns the rate asked for.
    const int mp2Like[] = {44100, 48000, 32000, 22050, 24000, 16000, 0};
    EXPECT_EQ(NearestSampleRate(mp2Like, 44100), 44100);
    EXPECT_EQ(NearestSampleRate(mp2Like, 8000), 16000);
    EXPECT_EQ(NearestSampleRate(mp2Like, 96000), 48000);
    EXPECT_EQ(NearestSampleRate(nullptr, 11025), 11025);
    const int opus[] = {48000, 24000, 16000, 12000, 8000, 0};
    // 44100 is 3,900 from 48000 and 20,100 from 24000, so the nearer 48000 is chosen even though
    // it is higher.
    EXPECT_EQ(NearestSampleRate(opus, 44100), 48000);
    // Frame-rate lists end in {0, 0}; 2997/100 (29.97) is nearest to 30000/1001 (29.97003).
    const AVRational mpeg[] = {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}, {0, 0}};
    AVRational r = NearestFrameRate(mpeg, {2997, 100});
    EXPECT_EQ(r.num, 30000);
    EXPECT_EQ(r.den, 1001);
    r = NearestFrameRate(nullptr, {15, 1});
    EXPECT_EQ(r.num, 15);
    struct Case {
        AVRational wanted;
        bool mpeg2;
        AVRational expected;
    };
    // With the MPEG-2 flag, 12, 15 and 15000/1001 are allowed; without it 12 snaps to 24000/1001.
    // 120 falls back to the highest rate, 60.
    const Case mpegCases[] = {
        {{2997, 100}, false, {30000, 1001}},
        {{2997, 100}, true, {30000, 1001}},
        {{12, 1}, false, {24000, 1001}},
        {{12, 1}, true, {12, 1}},
        {{15, 1}, true, {15, 1}},
        {{25, 1}, false, {25, 1}},
        {{1499, 100}, true, {15000, 1001}},
        {{120, 1}, false, {60, 1}},
    };
    for (const Case& c : mpegCases) {
        AVRational got = NearestMpegFrameRate(c.wanted, c.mpeg2);
        // av_cmp_q compares values, so an answer of 24/2 would pass where 12/1 is expected.
        EXPECT_EQ(av_cmp_q(got, c.expected), 0)
            << c.wanted.num << "/" << c.wanted.den << " gave " << got.num << "/" << got.den;
    }
}

TEST(EncoderChain, VideoChainOrderAndNumbers) {
    CVideoChain c;
    c.trimStart = 10;
    c.trimEnd = 70;
    c.frameRate = {30000, 1001};
    c.cropTop = 60;
    c.cropBottom = 60;
    c.scaledWidth = 240;
    c.scaledHeight = 180;
    c.padLeft = 40;
    c.outWidth = 320;
    c.outHeight = 180;
    c.sampleAspect = {1, 1};
    // The filters come in a fixed order: trim, then setpts, which subtracts the trim start so the
    // output starts at zero, then fps, crop, scale, format, pad and setsar. Cropping 60 at top and
    // bottom gives h=ih-120 with y=60, and padLeft 40 gives x=40 inside the 320-wide frame.
    EXPECT_EQ(BuildVideoChain(c),
              "trim=start=10.000000:end=70.000000,setpts=PTS-10.000000/TB,fps=fps=30000/1001,"
              "crop=w=iw-0:h=ih-120:x=0:y=60:exact=1,scale=w=240:h=180:flags=bicubic,format=pix_fmts=yuv420p,"
              "pad=w=320:h=180:x=40:y=0:color=black,setsar=sar=1/1:max=255");
    CVideoChain plain;
    plain.scaledWidth = plain.outWidth = 160;
    plain.scaledHeight = plain.outHeight = 120;
    // With no trim, crop or pad their filters are left out, while fps, format and setsar are still
    // written, the frame rate defaulting to 25/1 and the pixel shape to 1/1.
    EXPECT_EQ(BuildVideoChain(plain),
              "fps=fps=25/1,scale=w=160:h=120:flags=bicubic,format=pix_fmts=yuv420p,setsar=sar=1/1:max=255");
}

TEST(EncoderConsole, OutsideTextCannotForgeMarkers) {
    // ':' and '=' in outside text become '_', so a file name cannot pass for "Duration:", "time="
    // or "global headers:"; each CR, LF and tab becomes one '?'. The known closing message loses
    // its last letter so it cannot be forged, and non-ASCII text such as "ü" passes unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"a global headers: b", "a global headers_ b"},
        {"time=1 bitrate=2", "time_1 bitrate_2"},
        {"Duration: 01:00:00.00, Video: x", "Duration_ 01:00:00.00, Video_ x"},
        {"line\r\nbreak\ttab", "line??break?tab"},
        {"Must supply at least one output file", "Must supply at least one output fil_"},
        {"plain name ü.mp4", "plain name ü.mp4"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(DefuseText(in), out);
}
