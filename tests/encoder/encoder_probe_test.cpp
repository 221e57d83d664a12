// The encoder's probe report on generated clips, read with the converter's parsing rules.
#include "console.h"
#include "encoder_harness.h"
#include "probe.h"
#include "test_media.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <unistd.h>

namespace {

// Every line of the encoder's output ends in "\r\n".
void ExpectCrLfLines(const std::string& output) {
    for (size_t i = 0; i < output.size(); ++i)
        if (output[i] == '\n') {
            ASSERT_TRUE(i > 0 && output[i - 1] == '\r') << "bare line feed at " << i << " in:\n" << output;
        }
}

// The report of the probe code run in this process, on the shared FFmpeg libraries: what the
// program printed before it carried the libraries inside it.
std::string InProcessReport(const std::string& path, const std::string& scratch) {
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    FILE* capture = std::fopen(scratch.c_str(), "w+");
    if (saved < 0 || !capture) return "cannot capture";
    dup2(fileno(capture), STDERR_FILENO);
    zarvo::InstallLibraryLog();
    zarvo::RunProbe(path);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::fclose(capture);
    return ReadFile(scratch);
}

} // namespace

TEST(EncoderProbe, ReportIsByteForByteWhatTheSharedLibrariesGive) {
    ClipOptions silent;
    silent.audio = false;
    ClipOptions tone;
    tone.video = false;
    ClipOptions cif; // H.263 takes only its standard sizes
    cif.width = 176;
    cif.height = 144;
    const std::pair<const char*, ClipOptions> cases[] = {
        {"a.mp4", {}},  {"b.avi", {}},   {"c.mkv", {}},   {"d.wmv", {}},   {"e.3gp", cif},
        {"f.webm", {}}, {"g.ogg", {}},   {"h.mpg", {}},   {"i.ts", {}},    {"j.flv", {}},
        {"k.mov", {}},  {"l.mp3", tone}, {"m.wav", tone}, {"n.m4a", tone}, {"o.mp4", silent},
    };
    TempDir dir;
    for (const auto& [file, clip] : cases) {
        SCOPED_TRACE(file);
        const std::string path = dir.Path(file);
        std::string error;
        ASSERT_TRUE(MakeTestClip(path, clip, &error)) << error;
        EncoderRun run = RunEncoder({"-i", path});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.output, InProcessReport(path, dir.Path("report.txt")));
    }
    // Not a media file, and no file at all. The libraries' warnings name the address of the
    // demuxer's context, which differs from run to run.
    const std::regex address("@ 0x[0-9a-f]+");
    std::ofstream(dir.Path("text.mp4")) << "not a video";
    for (const std::string& path : {dir.Path("text.mp4"), dir.Path("missing.mp4")}) {
        EncoderRun run = RunEncoder({"-i", path});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(std::regex_replace(run.output, address, "@ 0x"),
                  std::regex_replace(InProcessReport(path, dir.Path("report.txt")), address, "@ 0x"));
    }
}

#ifdef CORVANE_ENCODER_STATIC_FFMPEG
// The program carries the FFmpeg libraries and loads their codec and protocol libraries at the
// first call: a probe maps none of the big ones (librsvg with cairo and pango, OpenSSL, gnutls,
// libssh, VA-API, ICU), and a conversion still finds what it calls.
TEST(EncoderProbe, StartsWithoutTheLibrariesOnlyAConversionNeeds) {
    TempDir dir;
    ASSERT_TRUE(MakeTestClip(dir.Path("clip.mp4"), {}, nullptr));
    const std::string log = dir.Path("ld");
    setenv("LD_DEBUG", "files", 1);
    setenv("LD_DEBUG_OUTPUT", log.c_str(), 1);
    EncoderRun probe = RunEncoder({"-i", dir.Path("clip.mp4")});
    unsetenv("LD_DEBUG");
    unsetenv("LD_DEBUG_OUTPUT");
    EXPECT_EQ(probe.exitCode, 0) << probe.output;

    std::string loaded;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path("")))
        if (entry.path().filename().string().rfind("ld.", 0) == 0) loaded += ReadFile(entry.path().string());
    ASSERT_NE(loaded.find("file=libc.so.6"), std::string::npos) << "no loader log";
    for (const char* library :
         {"libavcodec.so", "libavformat.so", "librsvg", "libcairo", "libssl", "libcrypto", "libgnutls",
          "libssh", "libva", "libicu", "libxml2", "libavfilter"})
        EXPECT_EQ(loaded.find(std::string("file=") + library), std::string::npos) << library;

    // VP8 and Vorbis through their own libraries, filtered by the libavfilter loaded on demand.
    EncoderRun convert = RunEncoder({"-y", "-i", dir.Path("clip.mp4"), "-s", "96x64", dir.Path("out.webm")});
    EXPECT_TRUE(convert.Succeeded()) << convert.output;
    ExpectCrLfLines(convert.output);
}
#endif

TEST(EncoderProbe, ReportParsesIntoTheClipsFacts) {
    struct Case {
        const char* file;
        ClipOptions clipOptions;
        const char* videoCodec;
        const char* audioCodec;
        const char* frameRate;
        const char* sampleRate;
        const char* channels;
        bool videoBitrate = true; // Vorbis in Matroska tells no bitrate, so neither can the video
    };
    ClipOptions small;
    ClipOptions ntsc;
    ntsc.width = 320;
    ntsc.height = 240;
    ntsc.fps = 29.97;
    ntsc.sampleRate = 48000;
    ntsc.channels = 1;
    ClipOptions cif;
    cif.width = 176;
    cif.height = 144;
    cif.fps = 15;
    cif.seconds = 3;
    cif.sampleRate = 22050;
    const Case cases[] = {
        {"a.mp4", small, "h264", "aac", "25 tbc", " 44100 Hz", " stereo"},
        {"b.avi", ntsc, "mpeg4", "mp3", "29.97 tbc", " 48000 Hz", " mono"},
        {"c.mkv", cif, "h264", "vorbis", "15 tbc", " 22050 Hz", " stereo", false},
        {"d.wmv", small, "wmv2", "wmav2", "25 tbc", " 44100 Hz", " stereo"},
        {"e.3gp", cif, "h263", "aac", "15 tbc", " 22050 Hz", " stereo"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = dir.Path(c.file);
        std::string error;
        ASSERT_TRUE(MakeTestClip(path, c.clipOptions, &error)) << error;
        EncoderRun run = RunEncoder({"-i", path});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        ExpectCrLfLines(run.output);
        EXPECT_NE(run.output.find("Must supply at least one output file\r\n"), std::string::npos);
        ProbeInfo info = ParseProbeReport(run.output);
        ASSERT_TRUE(info.ok) << run.output;
        EXPECT_NEAR(info.durationSec, c.clipOptions.seconds, 0.11) << info.duration;
        EXPECT_EQ(info.videoCodec, c.videoCodec);
        std::string size =
            std::to_string(c.clipOptions.width) + "x" + std::to_string(c.clipOptions.height) + " [PAR 1:1 DAR";
        EXPECT_EQ(info.videoSize.rfind(size, 0), 0u) << info.videoSize;
        EXPECT_EQ(info.frameRate, c.frameRate);
        EXPECT_EQ(info.videoBitrate.find(" kb/s") != std::string::npos, c.videoBitrate) << info.videoBitrate;
        EXPECT_NE(info.bitrate.find(" kb/s"), std::string::npos) << info.bitrate;
        EXPECT_EQ(info.audioCodec, c.audioCodec);
        EXPECT_EQ(info.sampleRate, c.sampleRate);
        EXPECT_EQ(info.channels, c.channels);
    }
}

TEST(EncoderProbe, DurationFieldsFollowTheReportFormat) {
    TempDir dir;
    ClipOptions clipOptions;
    clipOptions.seconds = 1.5;
    ASSERT_TRUE(MakeTestClip(dir.Path("clip.mp4"), clipOptions, nullptr));
    EncoderRun run = RunEncoder({"-i", dir.Path("clip.mp4")});
    std::string d = GetInfoValue(run.output, "Duration:");
    // HH:MM:SS.ss, then start and bitrate on the same line.
    ASSERT_GE(d.size(), 11u) << run.output;
    EXPECT_EQ(d.substr(0, 9), "00:00:01.");
    EXPECT_NE(d.find(", start: "), std::string::npos) << d;
    EXPECT_NE(d.find(", bitrate: "), std::string::npos) << d;
    EXPECT_EQ(ParseProbeReport(run.output).duration.size(), 11u);
}

// The size is reported as the picture is shown: turned upright, with its pixels' and display
// shape, so the picture mode fits what the viewer sees.
TEST(EncoderProbe, ReportsThePictureAsShown) {
    struct Case {
        const char* file;
        int width, height, parNum, parDen, rotation;
        const char* size;
    } cases[] = {
        {"square.mp4", 160, 120, 1, 1, 0, "160x120 [PAR 1:1 DAR 4:3]"},
        {"pal43.mp4", 720, 576, 16, 15, 0, "720x576 [PAR 16:15 DAR 4:3]"},
        {"pal169.mkv", 720, 576, 64, 45, 0, "720x576 [PAR 64:45 DAR 16:9]"},
        {"phone90.mp4", 160, 120, 1, 1, 90, "120x160 [PAR 1:1 DAR 3:4]"},
        {"phone180.mp4", 160, 120, 1, 1, 180, "160x120 [PAR 1:1 DAR 4:3]"},
        {"phone270.mov", 160, 120, 1, 1, 270, "120x160 [PAR 1:1 DAR 3:4]"},
        {"wide90.mp4", 720, 576, 64, 45, 90, "576x720 [PAR 45:64 DAR 9:16]"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ClipOptions clipOptions;
        clipOptions.width = c.width;
        clipOptions.height = c.height;
        clipOptions.pixelAspectNum = c.parNum;
        clipOptions.pixelAspectDen = c.parDen;
        clipOptions.rotation = c.rotation;
        clipOptions.seconds = 0.4;
        std::string error;
        ASSERT_TRUE(MakeTestClip(dir.Path(c.file), clipOptions, &error)) << error;
        EncoderRun run = RunEncoder({"-i", dir.Path(c.file)});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(ParseProbeReport(run.output).videoSize, c.size) << run.output;
    }
}

TEST(EncoderProbe, MissingStreamsLeaveTheirLinesOut) {
    TempDir dir;
    ClipOptions silent;
    silent.audio = false;
    ClipOptions audioOnly;
    audioOnly.video = false;
    ASSERT_TRUE(MakeTestClip(dir.Path("silent.mp4"), silent, nullptr));
    ASSERT_TRUE(MakeTestClip(dir.Path("tone.mp3"), audioOnly, nullptr));

    EncoderRun run = RunEncoder({"-i", dir.Path("silent.mp4")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output.find("Audio:"), std::string::npos) << run.output;
    ProbeInfo info = ParseProbeReport(run.output);
    EXPECT_FALSE(info.ok); // the converter wants both descriptions
    EXPECT_EQ(info.videoCodec, "h264");
    EXPECT_EQ(info.videoSize.rfind("160x120", 0), 0u);

    run = RunEncoder({"-i", dir.Path("tone.mp3")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output.find("Video:"), std::string::npos) << run.output;
    EXPECT_EQ(GetInfoValue(run.output, "Audio:").rfind("mp3, 44100 Hz, stereo", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("Duration: 00:00:02"), std::string::npos) << run.output;
}

TEST(EncoderProbe, UnreadableFilesGiveAReasonAndNoDuration) {
    TempDir dir;
    WriteFile(dir.Path("empty.mp4"), "");
    WriteFile(dir.Path("text.avi"), "This is not a video, just some words.\nDuration: 01:00:00.00\n");
    // A name that holds the report's own markers must not put them in the report.
    WriteFile(dir.Path("Duration: 01:02:03.45, Video: h264.mp4"), "nothing");
    // A preallocated download: zeros, well past what opening a file may read. Its parser would
    // read and keep all of it looking for a frame.
    WriteFile(dir.Path("download.mp3"), "");
    std::filesystem::resize_file(dir.Path("download.mp3"), 3 * 64 << 20);
    for (const std::string name : {"empty.mp4", "text.avi", "does-not-exist.mp4",
                                   "Duration: 01:02:03.45, Video: h264.mp4", "download.mp3"}) {
        SCOPED_TRACE(name);
        EncoderRun run = RunEncoder({"-i", dir.Path(name)});
        EXPECT_NE(run.exitCode, 0);
        EXPECT_FALSE(run.timedOut);
        EXPECT_FALSE(run.output.empty());
        EXPECT_EQ(run.output.find("Duration:"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Video:"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("Must supply at least one output file"), std::string::npos) << run.output;
        ExpectCrLfLines(run.output);
    }
}

TEST(EncoderProbe, VideoBitrateIsWhatTheFileTellsAndLeftOutWhenItTellsNothing) {
    // Matroska keeps no bitrate per stream: the video's is the file's less the other streams', as
    // long as they are all known. MP3 frames tell theirs; Vorbis in Matroska tells none.
    ClipOptions mp3Audio;
    mp3Audio.audioCodec = "libmp3lame";
    ClipOptions silent;
    silent.audio = false;
    // A transport stream's own packets take a share of its bitrate beside the streams'.
    ClipOptions h264;
    h264.videoCodec = "libx264";
    const struct {
        const char* file;
        ClipOptions clip;
        bool audioKnown, videoKnown;
    } cases[] = {
        {"mp3.mkv", mp3Audio, true, true},
        {"vorbis.mkv", {}, false, false},
        {"silent.mkv", silent, false, true},
        {"stated.mp4", {}, true, true},
        {"h264.ts", h264, true, false},
    };
    TempDir dir;
    auto kbps = [](const std::string& text) { return std::atoi(text.c_str()); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        ASSERT_TRUE(MakeTestClip(dir.Path(c.file), c.clip, &error)) << error;
        EncoderRun run = RunEncoder({"-i", dir.Path(c.file)});
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const ProbeInfo info = ParseProbeReport(run.output);
        const std::string video = GetInfoValue(run.output, "Video:");
        EXPECT_EQ(video.find("kb/s") != std::string::npos, c.videoKnown) << video;
        EXPECT_EQ(info.videoBitrate.empty(), !c.videoKnown) << video;
        if (c.clip.audio) {
            EXPECT_EQ(info.audioBitrate.empty(), !c.audioKnown) << run.output;
        }
        // Never the whole file's bitrate for the video while another stream takes a share of it.
        if (c.videoKnown && c.clip.audio) {
            EXPECT_LT(kbps(info.videoBitrate), kbps(info.bitrate)) << run.output;
        }
    }
}

// The streams a conversion takes each say how long they last, on a line of their own after the
// stream lines, from the stream's own duration (MP4) or the track's tag (Matroska): an output that
// keeps only some of them is held against those.
TEST(EncoderProbe, LengthsLineGivesTheLengthOfEachStreamAConversionTakes) {
    ClipOptions shortSound;
    shortSound.seconds = 3;
    shortSound.audioSeconds = 1;
    ClipOptions silent = shortSound;
    silent.audio = false;
    struct Case {
        const char* file;
        ClipOptions clipOptions;
        bool audio;
    } cases[] = {{"a.mp4", shortSound, true}, {"b.mkv", shortSound, true}, {"c.mp4", silent, false}};
    const std::regex lengths(
        R"(\r\n  Lengths: video (\d+\.\d\d)(, audio (\d+\.\d\d))?\r\nMust supply at least one output file\r\n)");
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(MakeTestClip(dir.Path(c.file), c.clipOptions, nullptr));
        EncoderRun run = RunEncoder({"-i", dir.Path(c.file)});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        std::smatch found;
        ASSERT_TRUE(std::regex_search(run.output, found, lengths)) << run.output;
        EXPECT_NEAR(std::stod(found[1]), 3.0, 0.05) << run.output;
        EXPECT_EQ(found[3].matched, c.audio) << run.output;
        if (c.audio) {
            EXPECT_NEAR(std::stod(found[3]), 1.0, 0.1) << run.output;
        }
        // The container's duration is the longest stream's, as before.
        EXPECT_NE(run.output.find("Duration: 00:00:03."), std::string::npos) << run.output;
    }
}
