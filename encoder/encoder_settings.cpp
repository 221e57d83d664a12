// Muxer and encoder choice, H.264 levels and the rate tables of encoders and containers.
#include "encoder_settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>

namespace zarvo {

namespace {

std::string Lower(std::string s) {
    // The cast to unsigned char keeps bytes above 0x7F from reaching tolower as negative values.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// A dot before the last slash belongs to a directory name, so "out.d/movie" has no extension;
// "a/clip.MKV" gives "mkv" and "clip." gives "".
std::string Extension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return Lower(path.substr(dot + 1));
}

// Encoders we pick by hand where the libraries hold several for one codec, or where the
// library's first choice is experimental.
const AVCodec* PreferredEncoder(AVCodecID id) {
    // Built once, on the first call.
    static const std::map<AVCodecID, const char*> kPreferred = {
        {AV_CODEC_ID_H264, "libx264"},   {AV_CODEC_ID_HEVC, "libx265"},     {AV_CODEC_ID_VP8, "libvpx"},
        {AV_CODEC_ID_VP9, "libvpx-vp9"}, {AV_CODEC_ID_THEORA, "libtheora"}, {AV_CODEC_ID_VORBIS, "libvorbis"},
        {AV_CODEC_ID_OPUS, "libopus"},   {AV_CODEC_ID_MP3, "libmp3lame"},   {AV_CODEC_ID_AAC, "aac"},
    };
    // When the named encoder is not built in, the library's own default for the codec is used.
    if (auto it = kPreferred.find(id); it != kPreferred.end())
        if (const AVCodec* c = avcodec_find_encoder_by_name(it->second)) return c;
    return avcodec_find_encoder(id);
}

// The containers the installed profiles write, by their "f" values and by their files' extensions
// (.mpg gives mpeg, .ogv ogg, .wmv asf, .mkv matroska), each one file at the output's path. The
// libraries hold other muxers that write playlists with segment files beside them (hls, dash,
// segment), several files at once (tee, image2) or nothing (null): none of them is taken.
const char* const kOutputFormats[] = {"3gp",  "asf", "avi",  "dvd", "flv",  "ipod", "matroska", "mov",
                                      "mp3",  "mp4", "mpeg", "ogg", "psp",  "vcd",  "webm"};

// Only the muxer's own name is compared; `asked` is used just for the message, which lists all
// fifteen names.
const AVOutputFormat* TakenFormat(const AVOutputFormat* f, const std::string& asked, std::string& error) {
    for (const char* name : kOutputFormats)
        if (std::strcmp(f->name, name) == 0) return f;
    std::string names;
    for (const char* name : kOutputFormats)
        names += (names.empty() ? "" : ", ") + std::string(name);
    error = "The output format '" + asked + "' is not one the converter writes; it writes a single file as " +
            names + ".";
    return nullptr;
}

// Levels 1 to 5.2 (level 1b left out); maximum bitrate and buffer are the Baseline/Main figures,
// which also hold for High.
const CH264LevelLimits kH264Levels[] = {
    {10, 1485, 99, 64, 175},
    {11, 3000, 396, 192, 500},
    {12, 6000, 396, 384, 1000},
    {13, 11880, 396, 768, 2000},
    {20, 11880, 396, 2000, 2000},
    {21, 19800, 792, 4000, 4000},
    {22, 20250, 1620, 4000, 4000},
    {30, 40500, 1620, 10000, 10000},
    {31, 108000, 3600, 14000, 14000},
    {32, 216000, 5120, 20000, 20000},
    {40, 245760, 8192, 20000, 25000},
    {41, 245760, 8192, 50000, 62500},
    {42, 522240, 8704, 50000, 62500},
    {50, 589824, 22080, 135000, 135000},
    {51, 983040, 36864, 240000, 240000},
    {52, 2073600, 36864, 240000, 240000},
};

} // namespace

const AVOutputFormat* ChooseMuxer(const std::string& forcedName, const std::string& path,
                                  std::string& error) {
    if (!forcedName.empty()) {
        const AVOutputFormat* f = av_guess_format(forcedName.c_str(), nullptr, nullptr);
        // The muxer found must carry the requested name itself, case aside; any other match is
        // refused as unknown.
        if (!f || Lower(forcedName) != f->name) {
            error = "Unknown output format '" + forcedName + "'.";
            return nullptr;
        }
        return TakenFormat(f, forcedName, error);
    }
    std::string ext = Extension(path);
    if (ext.empty()) {
        error = "The output file name has no extension, so its format is unknown.";
        return nullptr;
    }
    // A .vob is a DVD program stream; guessing by extension alone would pick a plain MPEG muxer.
    if (ext == "vob") return av_guess_format("dvd", nullptr, nullptr);
    // A dummy file name lets av_guess_format match on the extension alone, e.g. "movie.mp4" is
    // looked up as "x.mp4".
    const AVOutputFormat* f = av_guess_format(nullptr, ("x." + ext).c_str(), nullptr);
    if (!f) {
        error = "No output format is known for the extension '." + ext + "'.";
        return nullptr;
    }
    return TakenFormat(f, f->name, error);
}

bool IsAudioOnlyOutput(const AVOutputFormat* muxer, const std::string& path) {
    // A muxer with no default video codec is audio-only; mp3 is named because it has one, for
    // cover art, and .m4a and .wma are known only by the file name.
    if (muxer->video_codec == AV_CODEC_ID_NONE) return true;
    std::string name = muxer->name;
    if (name == "mp3") return true;
    std::string ext = Extension(path);
    return ext == "m4a" || ext == "wma";
}

const AVCodec* ChooseEncoder(const std::string& name, AVMediaType type, const AVOutputFormat* muxer,
                             std::string& error) {
    const char* kind = type == AVMEDIA_TYPE_VIDEO ? "video" : "audio";
    const AVCodec* codec = nullptr;
    // An empty name takes the muxer's default codec for this media type.
    if (name.empty()) {
        AVCodecID id = type == AVMEDIA_TYPE_VIDEO ? muxer->video_codec : muxer->audio_codec;
        if (id == AV_CODEC_ID_NONE) {
            error = std::string("The ") + muxer->name + " format holds no " + kind + ".";
            return nullptr;
        }
        codec = PreferredEncoder(id);
        if (!codec) {
            error = std::string("No ") + kind + " encoder for " + avcodec_get_name(id) + " is available.";
            return nullptr;
        }
    } else {
        static const std::map<std::string, std::string> kAliases = {
            {"h264", "libx264"},     {"x264", "libx264"},     {"avc", "libx264"},     {"hevc", "libx265"},
            {"h265", "libx265"},     {"x265", "libx265"},     {"xvid", "libxvid"},    {"vp8", "libvpx"},
            {"vp9", "libvpx-vp9"},   {"theora", "libtheora"}, {"flv1", "flv"},        {"mpeg2", "mpeg2video"},
            {"mpeg1", "mpeg1video"}, {"mp3", "libmp3lame"},   {"lame", "libmp3lame"}, {"vorbis", "libvorbis"},
            {"opus", "libopus"},     {"pcm", "pcm_s16le"},    {"wav", "pcm_s16le"},
        };
        // Names are lowered first, so "H264" reaches the alias "h264" and then libx264; a name
        // without an alias is tried as the encoder's own name.
        std::string lower = Lower(name);
        auto alias = kAliases.find(lower);
        codec = avcodec_find_encoder_by_name(alias != kAliases.end() ? alias->second.c_str() : lower.c_str());
        if (!codec) {
            error = std::string("Unknown ") + kind + " encoder '" + name + "'.";
            return nullptr;
        }
    }
    // An alias can name an encoder of the other kind, e.g. "-vcodec mp3" gives libmp3lame, which
    // is refused here.
    if (codec->type != type) {
        error = std::string("'") + codec->name + "' is not a " + kind + " encoder.";
        return nullptr;
    }
    // Refused even when named explicitly, not just when chosen as a default.
    if (codec->capabilities & AV_CODEC_CAP_EXPERIMENTAL) {
        error =
            std::string("The ") + kind + " encoder '" + codec->name + "' is experimental and not offered.";
        return nullptr;
    }
    // avformat_query_codec gives 0 when the muxer cannot hold the codec; only that refuses it, so
    // a negative answer (not known) lets the encoder through.
    if (avformat_query_codec(muxer, codec->id, FF_COMPLIANCE_NORMAL) == 0) {
        error = std::string("The ") + muxer->name + " format cannot hold " + avcodec_get_name(codec->id) +
                " " + kind + ".";
        return nullptr;
    }
    return codec;
}

const CH264LevelLimits* H264Limits(int idc) {
    // A linear search by idc, e.g. 31 for level 3.1.
    for (const CH264LevelLimits& l : kH264Levels)
        if (l.idc == idc) return &l;
    return nullptr;
}

int ChooseH264Level(int requestedIdc, int width, int height, double fps, int64_t bitrate) {
    // Sizes are rounded up to whole macroblocks. Example: 1920x1080 at 30 fps and 8 Mbit/s gives
    // 120x68 = 8160 macroblocks and 244800 per second; level 3.2 fails on maxFs 5120, while level
    // 4.0 passes (8192, side limit 256, 245760, 20000 kbit/s), so 40 is returned.
    int64_t mbw = (width + 15) / 16;
    int64_t mbh = (height + 15) / 16;
    int64_t fs = mbw * mbh;
    double mbps = static_cast<double>(fs) * fps;
    for (const CH264LevelLimits& l : kH264Levels) {
        // Table rows are in ascending idc, so the first one that fits at or above the requested
        // level is the lowest.
        if (l.idc < requestedIdc) continue;
        // A side may not exceed sqrt(8 * MaxFS) macroblocks.
        double maxSide = std::sqrt(8.0 * l.maxFs);
        if (fs <= l.maxFs && mbw <= maxSide && mbh <= maxSide && mbps <= l.maxMbps &&
            bitrate <= static_cast<int64_t>(l.maxBr) * 1000)
            return l.idc;
    }
    return -1;
}

int NearestSampleRate(const int* supported, int wanted) {
    // Both lists end with a zero entry; a null or empty list leaves the wanted rate as it is.
    if (!supported || !supported[0]) return wanted;
    int best = supported[0];
    for (const int* r = supported; *r; ++r) {
        int d = std::abs(*r - wanted), bd = std::abs(best - wanted);
        // Example: with 44100 and 48000 offered and 46050 wanted, both are 1950 away, and the tie
        // goes to 48000.
        if (d < bd || (d == bd && *r > best)) best = *r;
    }
    return best;
}

AVRational NearestFrameRate(const AVRational* supported, AVRational wanted) {
    // av_find_nearest_q_idx returns an index into the list, which ends at the zero numerator.
    if (!supported || !supported[0].num) return wanted;
    return supported[av_find_nearest_q_idx(wanted, supported)];
}

AVRational NearestMpegFrameRate(AVRational wanted, bool mpeg2) {
    static const AVRational kBase[] = {{24000, 1001}, {24, 1}, {25, 1},       {30000, 1001},
                                       {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};
    // Every finite distance is below 1e9, so this starting value is kept only when no distance is
    // finite.
    AVRational best = kBase[3];
    double bestDiff = 1e9;
    for (AVRational base : kBase)
        for (int n = 1; n <= (mpeg2 ? 4 : 1); ++n)
            for (int d = 1; d <= (mpeg2 ? 32 : 1); ++d) {
                AVRational r = av_mul_q(base, AVRational{n, d});
                // The first exact match wins. For MPEG-2, 15/1 is found as 25 * 3/5, which
                // av_mul_q reduces to 15/1; for MPEG-1, where n and d stay 1, the nearest base
                // rate wins, the earlier one on a tie.
                if (!av_cmp_q(r, wanted)) return r;
                double diff = std::fabs(av_q2d(r) - av_q2d(wanted));
                if (diff < bestDiff) {
                    bestDiff = diff;
                    best = r;
                }
            }
    return best;
}

void ClampQuantizers(const AVCodec* codec, int& qmin, int& qmax) {
    // 69 is the top for every codec not listed here.
    int top = 69;
    switch (codec->id) {
    case AV_CODEC_ID_MPEG1VIDEO:
    case AV_CODEC_ID_MPEG2VIDEO:
    case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_MSMPEG4V3:
    case AV_CODEC_ID_WMV1:
    case AV_CODEC_ID_WMV2:
    case AV_CODEC_ID_H263:
    case AV_CODEC_ID_H263P:
    case AV_CODEC_ID_FLV1:
    case AV_CODEC_ID_MJPEG:
        top = 31;
        break;
    case AV_CODEC_ID_H264:
        top = 51;
        break;
    case AV_CODEC_ID_VP8:
    case AV_CODEC_ID_VP9:
        top = 63;
        break;
    default:
        break;
    }
    // Only the 31-step family starts at 1; negative values mean unset and are left alone. Example:
    // H.264 with qmin 40 and qmax 60 gives qmax 51; crossed values such as qmin 40, qmax 20 are
    // settled by lowering qmin to 20.
    int low = top == 31 ? 1 : 0;
    if (qmin >= 0) qmin = std::clamp(qmin, low, top);
    if (qmax >= 0) qmax = std::clamp(qmax, low, top);
    if (qmin >= 0 && qmax >= 0 && qmin > qmax) qmin = qmax;
}

} // namespace zarvo
