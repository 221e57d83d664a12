// Parsing of the encoder's command line into CEncodeOptions.
#include "options.h"

#include "zarvocore/bitrate_limit.h"

extern "C" {
#include <libavutil/common.h>
#include <libavutil/parseutils.h>
}

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>

namespace zarvo {

namespace {

// Parses a base-10 integer in [minValue, maxValue]. The text must be consumed to its end and fit
// in a long (errno catches overflow), so "12x", "" and "99999999999999999999" all fail. On failure
// `value` is left untouched.
bool ParseInt(const std::string& text, long minValue, long maxValue, int& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < minValue || v > maxValue) return false;
    value = static_cast<int>(v);
    return true;
}

// Like ParseInt but for a decimal. isfinite also turns away "inf" and "nan", which strtod would
// otherwise accept. `value` is only written on success.
bool ParseDouble(const std::string& text, double& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// Frame rates written as decimals of the NTSC family mean the exact NTSC fractions.
AVRational SnapNtscRate(AVRational rate) {
    // A rate within 0.006 of an NTSC fraction is replaced by it. For example, "29.97" is 0.00003
    // from 30000/1001 and snaps to it, while 30 is about 0.03 away and stays 30/1.
    static const AVRational kNtsc[] = {{24000, 1001}, {30000, 1001}, {60000, 1001}};
    double r = av_q2d(rate);
    for (AVRational n : kNtsc)
        if (std::fabs(r - av_q2d(n)) < 0.006) return n;
    return rate;
}

// Seconds ("12", "12.5") or a clock time ("00:01:02.5").
bool ParseTime(const std::string& text, int64_t& us) {
    // The last argument of av_parse_time asks for a duration, which may carry a sign. Text
    // starting with '-' is refused before parsing, and a negative result is refused after it.
    if (text.empty() || text[0] == '-') return false;
    return av_parse_time(&us, text.c_str(), 1) >= 0 && us >= 0;
}

// Formats `us`, microseconds since the epoch, as an ISO 8601 UTC time. For example, 1500000
// becomes "1970-01-01T00:00:01.500000Z". Callers only pass us >= 0, so the remainder used for the
// microseconds is never negative.
std::string FormatCreationTime(int64_t us) {
    time_t secs = static_cast<time_t>(us / 1000000);
    struct tm tmv {};
    gmtime_r(&secs, &tmv);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tmv);
    char out[96];
    std::snprintf(out, sizeof out, "%s.%06dZ", buf, static_cast<int>(us % 1000000));
    return out;
}

} // namespace

// A trailing k/K multiplies by 1000 and m/M by 1000000. "128k" and a bare "128" both give 128000
// because of the small-number rule below, while "1500" gives 1500 b/s. A lone "k" leaves an empty
// number, which ParseDouble refuses. Results under 1000 b/s or above kMaxEncoderBitrate fail.
bool ParseBitrate(const std::string& text, int64_t& bitsPerSecond) {
    if (text.empty()) return false;
    std::string number = text;
    double scale = 1;
    char last = number.back();
    if (last == 'k' || last == 'K') {
        scale = 1000;
        number.pop_back();
    } else if (last == 'm' || last == 'M') {
        scale = 1000000;
        number.pop_back();
    }
    double v = 0;
    if (!ParseDouble(number, v) || v <= 0) return false;
    // The profiles keep bitrates in Kb/s; a bare number this small can only mean kilobits.
    if (scale == 1 && v < 1000) scale = 1000;
    double bits = v * scale;
    if (bits < 1000 || bits > static_cast<double>(kMaxEncoderBitrate)) return false;
    bitsPerSecond = static_cast<int64_t>(std::llround(bits));
    return true;
}

// Traced examples: "3.1" contains a dot and gives 31; "31" is at least 7 and stays 31; "3" is
// below 7 and becomes 30. Anything outside 9..62 fails, so "6.5" (65) and "63" are refused.
bool ParseLevel(const std::string& text, int& levelIdc) {
    double v = 0;
    if (!ParseDouble(text, v) || v <= 0) return false;
    // "3.1" and "31" both mean level 3.1; a bare "3" means level 3.
    int idc = (text.find('.') != std::string::npos || v < 7) ? static_cast<int>(std::lround(v * 10))
                                                             : static_cast<int>(std::lround(v));
    if (idc < 9 || idc > 62) return false;
    levelIdc = idc;
    return true;
}

// `o` is reset first, so nothing from an earlier parse survives. Each argument is a switch, an
// option that consumes the next argument as its value, or the single output name. The first bad
// argument stops the parse and sets `error`.
bool ParseCommandLine(const std::vector<std::string>& args, CEncodeOptions& o, ECommand& command,
                      std::string& error) {
    // Options that take a value, with the code that stores it; each returns false on a bad value.
    using Setter = bool (*)(CEncodeOptions&, const std::string&);
    // The lambdas capture nothing, so each converts to a plain function pointer. This lets the
    // table be built once, as a static.
    static const std::map<std::string, Setter> kValueOptions = {
        {"-i", [](CEncodeOptions& o, const std::string& v) { o.input = v; return !v.empty(); }},
        {"-vcodec", [](CEncodeOptions& o, const std::string& v) { o.videoCodec = v; return !v.empty(); }},
        {"-acodec", [](CEncodeOptions& o, const std::string& v) { o.audioCodec = v; return !v.empty(); }},
        {"-f", [](CEncodeOptions& o, const std::string& v) { o.format = v; return !v.empty(); }},
        {"-s",
         [](CEncodeOptions& o, const std::string& v) {
             int w = 0, h = 0;
             // av_parse_video_size takes "WxH" or a named size. Either side must also fall within
             // 1..16384.
             if (av_parse_video_size(&w, &h, v.c_str()) < 0 || w <= 0 || h <= 0 || w > 16384 || h > 16384)
                 return false;
             o.width = w;
             o.height = h;
             return true;
         }},
        {"-r",
         [](CEncodeOptions& o, const std::string& v) {
             AVRational r{0, 1};
             // Any form av_parse_video_rate understands is accepted, as long as the rate is above
             // 0 and at most 1000 per second.
             if (av_parse_video_rate(&r, v.c_str()) < 0 || av_q2d(r) <= 0 || av_q2d(r) > 1000)
                 return false;
             o.frameRate = SnapNtscRate(r);
             return true;
         }},
        {"-vb", [](CEncodeOptions& o, const std::string& v) { return ParseBitrate(v, o.videoBitrate); }},
        {"-ab", [](CEncodeOptions& o, const std::string& v) { return ParseBitrate(v, o.audioBitrate); }},
        {"-ar", [](CEncodeOptions& o, const std::string& v) { return ParseInt(v, 1000, 384000, o.sampleRate); }},
        {"-ac", [](CEncodeOptions& o, const std::string& v) { return ParseInt(v, 1, 8, o.channels); }},
        {"-aspect",
         [](CEncodeOptions& o, const std::string& v) {
             AVRational a{0, 1};
             // The ratio is parsed with numerator and denominator limited to 255. Its value must
             // then lie within 0.01..100; for example, "16:9" gives 1.78.
             if (av_parse_ratio(&a, v.c_str(), 255, 0, nullptr) < 0 || a.num <= 0 || a.den <= 0)
                 return false;
             double d = av_q2d(a);
             if (d < 0.01 || d > 100)
                 return false;
             o.aspect = a;
             return true;
         }},
        {"-padtop", [](CEncodeOptions& o, const std::string& v) { return ParseInt(v, 0, 16384, o.padTop); }},
        {"-padbottom", [](CEncodeOptions& o, const std::string& v) { return ParseInt(v, 0, 16384, o.padBottom); }},
        {"-padleft", [](CEncodeOptions& o, const std::string& v) { return ParseInt(v, 0, 16384, o.padLeft); }},
        {"-padright", [](CEncodeOptions& o, const std::string& v) { return ParseInt(v, 0, 16384, o.padRight); }},
        {"-croptop", [](CEncodeOptions& o, const std::string& v) { return ParseInt(v, 0, 16384, o.cropTop); }},
        {"-cropbottom", [](CEncodeOptions& o, const std::string& v) { return ParseInt(v, 0, 16384, o.cropBottom); }},
        {"-cropleft", [](CEncodeOptions& o, const std::string& v) { return ParseInt(v, 0, 16384, o.cropLeft); }},
        {"-cropright", [](CEncodeOptions& o, const std::string& v) { return ParseInt(v, 0, 16384, o.cropRight); }},
        {"-ss", [](CEncodeOptions& o, const std::string& v) { return ParseTime(v, o.startUs); }},
        {"-t",
         [](CEncodeOptions& o, const std::string& v) { return ParseTime(v, o.durationUs) && o.durationUs > 0; }},
        {"-qmin", [](CEncodeOptions& o, const std::string& v) { return ParseInt(v, 0, 69, o.qmin); }},
        {"-qmax", [](CEncodeOptions& o, const std::string& v) { return ParseInt(v, 0, 69, o.qmax); }},
        {"-level", [](CEncodeOptions& o, const std::string& v) { return ParseLevel(v, o.level); }},
        {"-g", [](CEncodeOptions& o, const std::string& v) { return ParseInt(v, 1, 1000, o.gop); }},
        {"-bf", [](CEncodeOptions& o, const std::string& v) { return ParseInt(v, 0, 16, o.bFrames); }},
        {"-pix_fmt", [](CEncodeOptions& o, const std::string& v) { o.pixelFormat = v; return !v.empty(); }},
        {"-vtag",
         [](CEncodeOptions& o, const std::string& v) {
             if (v.empty() || v.size() > 4)
                 return false;
             // Tags shorter than four characters are padded with spaces: "avc" becomes "avc ".
             // MKTAG puts the first character in the lowest byte.
             std::string t = v + std::string(4 - v.size(), ' ');
             o.videoTag = MKTAG(t[0], t[1], t[2], t[3]);
             return true;
         }},
        {"-title", [](CEncodeOptions& o, const std::string& v) { o.metadata.emplace_back("title", v); return true; }},
        {"-author",
         [](CEncodeOptions& o, const std::string& v) {
             // Containers name the author differently; each muxer picks the key it knows.
             o.metadata.emplace_back("artist", v);
             // Both keys are stored with the same value, so every muxer finds one of them.
             o.metadata.emplace_back("author", v);
             return true;
         }},
        {"-copyright",
         [](CEncodeOptions& o, const std::string& v) { o.metadata.emplace_back("copyright", v); return true; }},
        {"-comment",
         [](CEncodeOptions& o, const std::string& v) { o.metadata.emplace_back("comment", v); return true; }},
        {"-album", [](CEncodeOptions& o, const std::string& v) { o.metadata.emplace_back("album", v); return true; }},
        {"-timestamp",
         [](CEncodeOptions& o, const std::string& v) {
             int64_t us = 0;
             // A last argument of 0 parses a date rather than a duration, giving microseconds
             // since the epoch. Dates before the epoch are refused here.
             if (av_parse_time(&us, v.c_str(), 0) < 0 || us < 0)
                 return false;
             o.metadata.emplace_back("creation_time", FormatCreationTime(us));
             return true;
         }},
    };
    // Aliases are looked up before every other check. Error messages still quote the argument as
    // it was typed.
    static const std::map<std::string, std::string> kAliases = {
        {"-tag:v", "-vtag"}, {"-b:v", "-vb"}, {"-b:a", "-ab"}, {"-c:v", "-vcodec"}, {"-c:a", "-acodec"}};

    o = CEncodeOptions{};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is too short to be an option and is taken as the output name. A value that
        // starts with '-' is still consumed as a value, because it is read by index rather than
        // scanned.
        if (arg.size() > 1 && arg[0] == '-') {
            std::string name = arg;
            if (auto alias = kAliases.find(name); alias != kAliases.end()) name = alias->second;
            // These three switches take no value and may repeat harmlessly.
            if (name == "-y") {
                o.overwrite = true;
                continue;
            }
            if (name == "-vn") {
                o.noVideo = true;
                continue;
            }
            if (name == "-an") {
                o.noAudio = true;
                continue;
            }
            auto it = kValueOptions.find(name);
            if (it == kValueOptions.end()) {
                error = "Unrecognized option '" + arg + "'.";
                return false;
            }
            // An option in last position has no value to take.
            if (i + 1 >= args.size()) {
                error = "Missing argument for option '" + arg + "'.";
                return false;
            }
            // A second -i is refused before its value is even parsed.
            if (name == "-i" && !o.input.empty()) {
                error = "Only one input file is supported.";
                return false;
            }
            // Advancing `i` here consumes the value, so the loop does not read it again as an
            // argument.
            const std::string& value = args[++i];
            if (!it->second(o, value)) {
                error = "Invalid value '" + value + "' for option '" + arg + "'.";
                return false;
            }
            continue;
        }
        if (arg.empty()) {
            error = "An empty output file name was given.";
            return false;
        }
        if (!o.output.empty()) {
            error = "Only one output file is supported; unexpected argument '" + arg + "'.";
            return false;
        }
        o.output = arg;
    }
    if (o.input.empty()) {
        error = "No input file was given (use -i FILE).";
        return false;
    }
    if (o.noVideo && o.noAudio) {
        error = "Both video and audio are switched off (-vn and -an): there is nothing to convert.";
        return false;
    }
    // An input with no output name means the file is only probed.
    command = o.output.empty() ? ECommand::Probe : ECommand::Convert;
    return true;
}

} // namespace zarvo
