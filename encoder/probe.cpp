// Probe mode: prints the "Duration:", "Video:" and "Audio:" lines of an input file, and the
// "Lengths:" line of the streams a conversion takes.
#include "probe.h"

#include "console.h"
#include "media_input.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace zarvo {

namespace {

std::string DurationText(const AVFormatContext* fmt) {
    if (fmt->duration == AV_NOPTS_VALUE || fmt->duration < 0) return "N/A";
    // Rounded to hundredths, as the report shows it.
    int64_t cs = (fmt->duration + 5000) / 10000;
    int64_t secs = cs / 100;
    return Format("%02" PRId64 ":%02d:%02d.%02d", secs / 3600, static_cast<int>(secs / 60 % 60),
                  static_cast<int>(secs % 60), static_cast<int>(cs % 100));
}

// Containers that keep no bitrate per stream (Matroska, WebM): what the whole file carries besides
// the other streams that play. Where one of them has no known bitrate either, the file's bitrate
// says nothing about the video's, and 0 (unknown) comes back. So too for a transport stream,
// whose packets and tables take 10-30 % of it beside the streams: no bitrate is shown rather than
// a guess.
int64_t BitrateBesideOthers(const AVFormatContext* fmt, const AVStream* video) {
    if (std::strcmp(fmt->iformat->name, "mpegts") == 0) return 0;
    int64_t rest = fmt->bit_rate;
    for (unsigned i = 0; i < fmt->nb_streams && rest > 0; ++i) {
        const AVStream* st = fmt->streams[i];
        const AVMediaType type = st->codecpar->codec_type;
        if (st == video || (type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_VIDEO) ||
            (st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        if (st->codecpar->bit_rate <= 0) return 0;
        rest -= st->codecpar->bit_rate;
    }
    return std::max<int64_t>(rest, 0);
}

std::string VideoLine(AVFormatContext* fmt, AVStream* st) {
    const AVCodecParameters* par = st->codecpar;
    const char* pix = av_get_pix_fmt_name(static_cast<AVPixelFormat>(par->format));
    // The size as shown: a picture stored sideways is reported upright, as the conversion turns it.
    const ShownPicture shown = ShownPictureOf(st, par->width, par->height, par->sample_aspect_ratio);
    const int width = shown.width, height = shown.height;
    AVRational sar = shown.pixelAspect;
    if (sar.num <= 0 || sar.den <= 0) sar = {1, 1};
    std::string line =
        Format("%s, %s, %dx%d", avcodec_get_name(par->codec_id), pix ? pix : "unknown", width, height);
    if (width > 0 && height > 0) {
        AVRational dar{};
        av_reduce(&dar.num, &dar.den, static_cast<int64_t>(width) * sar.num,
                  static_cast<int64_t>(height) * sar.den, 1024 * 1024);
        av_reduce(&sar.num, &sar.den, sar.num, sar.den, 1024 * 1024);
        line += Format(" [PAR %d:%d DAR %d:%d]", sar.num, sar.den, dar.num, dar.den);
    }
    int64_t bitrate = par->bit_rate > 0 ? par->bit_rate : BitrateBesideOthers(fmt, st);
    if (bitrate > 0) line += Format(", %" PRId64 " kb/s", bitrate / 1000);
    AVRational rate = StreamFrameRate(fmt, st);
    double fps = rate.num ? av_q2d(rate) : 0;
    if (fps > 0) line += ", " + FormatRate(fps) + " tbr";
    if (st->time_base.num > 0) {
        double tbn = 1 / av_q2d(st->time_base);
        line += ", " + (tbn >= 10000 ? Format("%.4gk", tbn / 1000) : FormatRate(tbn)) + " tbn";
    }
    if (fps > 0) line += ", " + FormatRate(fps) + " tbc";
    return line;
}

std::string AudioLine(const AVStream* st) {
    const AVCodecParameters* par = st->codecpar;
    char layout[128] = "unknown";
    if (par->ch_layout.nb_channels > 0) {
        AVChannelLayout described{};
        if (par->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&described, par->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&described, &par->ch_layout);
        av_channel_layout_describe(&described, layout, sizeof layout);
        av_channel_layout_uninit(&described);
    }
    std::string line = Format("%s, %d Hz, %s", avcodec_get_name(par->codec_id), par->sample_rate, layout);
    if (par->bit_rate > 0) line += Format(", %" PRId64 " kb/s", par->bit_rate / 1000);
    return line;
}

// A stream's own length in seconds: its duration in its time base, or where it has none the
// "DURATION" tag Matroska keeps per track ("HH:MM:SS.fraction"); below 0 when neither is known.
double StreamSeconds(const AVStream* st) {
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0 && st->time_base.num > 0 && st->time_base.den > 0)
        return static_cast<double>(st->duration) * av_q2d(st->time_base);
    const AVDictionaryEntry* tag = av_dict_get(st->metadata, "DURATION", nullptr, 0);
    int64_t micros = 0;
    if (tag && tag->value && av_parse_time(&micros, tag->value, 1) >= 0 && micros > 0)
        return static_cast<double>(micros) / AV_TIME_BASE;
    return -1;
}

// "  Lengths: video 30.00, audio 6.00": the length of the first video and the first audio
// stream, the ones a conversion takes; a kind not in the file or of no known length is left out,
// and with neither the line is empty. It holds none of the keys of the other lines.
std::string LengthsLine(const AVFormatContext* fmt, int video, int audio) {
    std::string known;
    for (const auto& [index, kind] : {std::pair{video, "video"}, std::pair{audio, "audio"}}) {
        if (index < 0) continue;
        const double seconds = StreamSeconds(fmt->streams[index]);
        if (seconds < 0 || !std::isfinite(seconds)) continue;
        known += Format("%s%s %.2f", known.empty() ? "" : ", ", kind, seconds);
    }
    return known.empty() ? known : "  Lengths: " + known;
}

// The line a probe that ran out of processor time ends with, made before the limit can strike.
std::string g_outOfTimeLine;

void OnOutOfTime(int) {
    // Only async-signal-safe calls: one write of the line made beforehand, and the end.
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, g_outOfTimeLine.data(), g_outOfTimeLine.size());
    ::_exit(1);
}

} // namespace

void LimitProbeTime(const std::string& path) {
    g_outOfTimeLine = DefuseText(path + ": the file could not be read within " +
                                 std::to_string(kProbeProcessorSeconds) + " seconds") +
                      "\r\n";
    struct sigaction action {};
    action.sa_handler = OnOutOfTime;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGXCPU, &action, nullptr);
    // The soft limit sends SIGXCPU; the hard one, a second later, ends the process whatever it does.
    rlimit cpu{};
    if (::getrlimit(RLIMIT_CPU, &cpu) != 0) return;
    const rlim_t soft = kProbeProcessorSeconds;
    if (cpu.rlim_max != RLIM_INFINITY && cpu.rlim_max <= soft) return;
    cpu.rlim_cur = soft;
    cpu.rlim_max = soft + 1;
    ::setrlimit(RLIMIT_CPU, &cpu);
}

std::string FormatRate(double value) {
    if (std::fabs(value - std::round(value)) < 0.005) return Format("%.0f", value);
    return Format("%.2f", value);
}

int RunProbe(const std::string& path, bool program) {
    std::string error;
    InputFormatPtr fmt = OpenMediaInput(path, program ? EInputUse::ProbeProgram : EInputUse::Probe, error);
    if (!fmt) {
        PrintLine(DefuseText(path + ": " + error));
        return 1;
    }
    PrintLine(Format("Input #0, %s:", fmt->iformat->name));
    std::string bitrate = fmt->bit_rate > 0 ? Format("%" PRId64 " kb/s", fmt->bit_rate / 1000) : "N/A";
    double start = fmt->start_time == AV_NOPTS_VALUE ? 0.0 : fmt->start_time / double(AV_TIME_BASE);
    PrintLine(Format("  Duration: %s, start: %.6f, bitrate: %s", DurationText(fmt.get()).c_str(), start,
                     bitrate.c_str()));

    int video = FirstVideoStream(fmt.get());
    int audio = FirstAudioStream(fmt.get());
    for (int index : {video, audio}) {
        if (index < 0) continue;
        AVStream* st = fmt->streams[index];
        if (index == video)
            PrintLine(Format("    Stream #0:%d: Video: %s", index, VideoLine(fmt.get(), st).c_str()));
        else
            PrintLine(Format("    Stream #0:%d: Audio: %s", index, AudioLine(st).c_str()));
    }
    const std::string lengths = LengthsLine(fmt.get(), video, audio);
    if (!lengths.empty()) PrintLine(lengths);
    PrintLine("Must supply at least one output file");
    return 0;
}

} // namespace zarvo
