// The encoder's command line: what a probe or a conversion was asked to do.
#pragma once

extern "C" {
#include <libavutil/rational.h>
}

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zarvo {

// Everything the command line can ask of one conversion. Zero or empty means "not given".
struct CEncodeOptions {
    std::string input;
    std::string output;
    bool overwrite = false;

    bool noVideo = false;
    bool noAudio = false;
    std::string videoCodec;
    std::string audioCodec;
    std::string format; // muxer name from -f

    int width = 0; // -s: the picture size before padding
    int height = 0;
    AVRational frameRate{0, 1};
    int64_t videoBitrate = 0; // bits per second
    int64_t audioBitrate = 0;
    int sampleRate = 0;
    int channels = 0;
    AVRational aspect{0, 1}; // display aspect of the whole output picture

    int padTop = 0, padBottom = 0, padLeft = 0, padRight = 0;
    int cropTop = 0, cropBottom = 0, cropLeft = 0, cropRight = 0;

    int64_t startUs = 0;     // -ss
    int64_t durationUs = -1; // -t; -1 when not given

    int qmin = -1, qmax = -1;
    int level = -1; // H.264 level_idc (13 means 1.3)

    int gop = -1;
    int bFrames = -1;
    std::string pixelFormat;
    uint32_t videoTag = 0;

    // Container metadata: key as the muxers know it, and its value, in command-line order.
    std::vector<std::pair<std::string, std::string>> metadata;
};

enum class ECommand { Probe, Convert };

// Reads argv (without the program name). On failure returns false and a message for the user.
bool ParseCommandLine(const std::vector<std::string>& args, CEncodeOptions& options, ECommand& command,
                      std::string& error);

// The pieces of the option parser that other code and the tests use on their own.
bool ParseBitrate(const std::string& text, int64_t& bitsPerSecond);
bool ParseLevel(const std::string& text, int& levelIdc);

} // namespace zarvo
