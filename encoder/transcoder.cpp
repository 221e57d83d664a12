// Conversion mode: demux, decode, filter, encode and mux one file, printing progress as it goes.
#include "transcoder.h"

#include "console.h"
#include "encoder_settings.h"
#include "media_input.h"
#include "output_file.h"
#include "probe.h"
#include "shutdown.h"
#include "zarvocore/exit_status.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>

namespace zarvo {

namespace {

std::string Quoted(const std::string& path) {
    std::string quoted(1, '\'');
    quoted += DefuseText(path);
    quoted += '\'';
    return quoted;
}

std::string LayoutName(const AVChannelLayout& layout) {
    char buf[128] = {};
    av_channel_layout_describe(&layout, buf, sizeof buf);
    return buf;
}

// The layout an encoder takes that comes closest to the wanted one.
void ChooseLayout(const AVCodec* codec, const AVChannelLayout& wanted, AVChannelLayout& chosen) {
    av_channel_layout_uninit(&chosen);
    if (!codec->ch_layouts) {
        av_channel_layout_copy(&chosen, &wanted);
        return;
    }
    const AVChannelLayout* best = nullptr;
    for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l) {
        if (!av_channel_layout_compare(l, &wanted)) {
            best = l;
            break;
        }
        if (!best) {
            best = l;
            continue;
        }
        // Prefer the same number of channels, then the largest number below, then the smallest above.
        int n = l->nb_channels, b = best->nb_channels, w = wanted.nb_channels;
        bool better =
            (n == w && b != w) || (b != w && n < w && (b > w || n > b)) || (b > w && n > w && n < b);
        if (better) best = l;
    }
    av_channel_layout_copy(&chosen, best);
}

bool Contains(const AVPixelFormat* list, AVPixelFormat f) {
    for (; list && *list != AV_PIX_FMT_NONE; ++list)
        if (*list == f) return true;
    return false;
}

bool Contains(const AVSampleFormat* list, AVSampleFormat f) {
    for (; list && *list != AV_SAMPLE_FMT_NONE; ++list)
        if (*list == f) return true;
    return false;
}

// The error a library call returned, with a failed allocation told as AVERROR(ENOMEM): an outside
// library (x264) that cannot allocate says only "external error", and its failed allocation left
// ENOMEM on this thread (the caller clears errno before the call).
int WithAllocationFailure(int ret) {
    return ret == AVERROR_EXTERNAL && errno == ENOMEM ? AVERROR(ENOMEM) : ret;
}

// Opens a decoder or an encoder. Starting the codec's threads fails with EAGAIN when their stacks
// find no room: that too is a want of memory.
int OpenCodec(AVCodecContext* ctx, const AVCodec* codec, AVDictionary** options) {
    errno = 0;
    const int ret = WithAllocationFailure(avcodec_open2(ctx, codec, options));
    return ret == AVERROR(EAGAIN) ? AVERROR(ENOMEM) : ret;
}

// The decoders' frame buffers, the largest allocations of a conversion, come from here; the
// decoders count a failed one as a damaged frame and go on, so the failure is noted for the
// transcoder (on the decoders' threads, hence atomic).
int GetDecoderBuffer(AVCodecContext* ctx, AVFrame* frame, int flags) {
    const int ret = avcodec_default_get_buffer2(ctx, frame, flags);
    if (ret == AVERROR(ENOMEM)) static_cast<std::atomic<bool>*>(ctx->opaque)->store(true);
    return ret;
}

bool IsMpegVideoFamily(AVCodecID id) {
    switch (id) {
    case AV_CODEC_ID_MPEG4:
    case AV_CODEC_ID_H263:
    case AV_CODEC_ID_H263P:
    case AV_CODEC_ID_FLV1:
    case AV_CODEC_ID_MSMPEG4V3:
    case AV_CODEC_ID_WMV1:
    case AV_CODEC_ID_WMV2:
        return true;
    default:
        return false;
    }
}

} // namespace

std::string BuildVideoChain(const CVideoChain& c) {
    std::string s;
    auto add = [&s](const std::string& filter) {
        if (!s.empty()) s += ',';
        s += filter;
    };
    if (c.trimStart > 0 || c.trimEnd >= 0) {
        std::string trim = Format("trim=start=%.6f", c.trimStart);
        if (c.trimEnd >= 0) trim += Format(":end=%.6f", c.trimEnd);
        add(trim);
        add(Format("setpts=PTS-%.6f/TB", c.trimStart));
    }
    add(Format("fps=fps=%d/%d", c.frameRate.num, c.frameRate.den));
    // Upright first: crop, size and pad are given for the picture as shown.
    if (!c.mirrored) {
        if (c.rotation == 90) add("transpose=dir=clock");
        if (c.rotation == 180) add("hflip,vflip");
        if (c.rotation == 270) add("transpose=dir=cclock");
    } else {
        // A mirror and a turn make one filter: the transposes swap the axes with a mirror of their own.
        if (c.rotation == 0) add("hflip");
        if (c.rotation == 90) add("transpose=dir=clock_flip");
        if (c.rotation == 180) add("vflip");
        if (c.rotation == 270) add("transpose=dir=cclock_flip");
    }
    if (c.cropLeft || c.cropRight || c.cropTop || c.cropBottom)
        add(Format("crop=w=iw-%d:h=ih-%d:x=%d:y=%d:exact=1", c.cropLeft + c.cropRight,
                   c.cropTop + c.cropBottom, c.cropLeft, c.cropTop));
    add(Format("scale=w=%d:h=%d:flags=bicubic", c.scaledWidth, c.scaledHeight));
    add(Format("format=pix_fmts=%s", c.pixelFormat));
    if (c.outWidth != c.scaledWidth || c.outHeight != c.scaledHeight)
        add(Format("pad=w=%d:h=%d:x=%d:y=%d:color=black", c.outWidth, c.outHeight, c.padLeft, c.padTop));
    add(Format("setsar=sar=%d/%d:max=255", c.sampleAspect.num, c.sampleAspect.den));
    return s;
}

CTranscoder::CTranscoder(const CEncodeOptions& options) : m_options(options) {}

CTranscoder::~CTranscoder() {
    StopWorkers();
    av_channel_layout_uninit(&m_video.srcLayout);
    av_channel_layout_uninit(&m_audio.srcLayout);
}

int CTranscoder::Run() {
    m_started = m_lastReport = std::chrono::steady_clock::now();
    bool ok = false;
    try {
        ok = OpenInput() && CheckOutputPath() && PlanOutput() && OpenOutputFile() && Transcode() && Finish();
    } catch (const std::bad_alloc&) {
        ok = FailOutOfMemory();
    } catch (const std::system_error& e) {
        // A thread of our own that could not start: its stack found no room.
        const bool noMemory = e.code() == std::errc::resource_unavailable_try_again ||
                              e.code() == std::errc::not_enough_memory;
        ok = noMemory ? FailOutOfMemory() : Fail(std::string("Could not start a thread: ") + e.what());
    }
    if (!ok) {
        StopWorkers();
        RemovePartialOutput();
        return m_outOfMemory ? kEncoderExitOutOfMemory : 1;
    }
    return 0;
}

bool CTranscoder::Fail(const std::string& message, int code) {
    if (code == AVERROR(ENOMEM)) m_outOfMemory = true;
    if (!m_failed) PrintLine(DefuseText(message));
    m_failed = true;
    return false;
}

bool CTranscoder::FailOutOfMemory() {
    // Printed without an allocation: there may be no memory left for one.
    m_outOfMemory = true;
    if (!m_failed) PrintLine("The conversion ran out of memory: Cannot allocate memory");
    m_failed = true;
    return false;
}

bool CTranscoder::Fail(const CEncodeFailure& failure) {
    if (failure.message.empty()) return failure.code == AVERROR(ENOMEM) ? FailOutOfMemory() : Fail("Encoding failed.");
    return Fail(failure.message, failure.code);
}

bool CTranscoder::OpenInput() {
    std::string error;
    m_input = OpenMediaInput(m_options.input, EInputUse::Conversion, error);
    if (!m_input) return Fail(Quoted(m_options.input) + ": " + error);
    PrintLine("Input #0, " + std::string(m_input->iformat->name) + ", from " + Quoted(m_options.input) + ":");
    return true;
}

bool CTranscoder::CheckOutputPath() {
    struct stat out {};
    if (::stat(m_options.output.c_str(), &out) != 0) return true;
    struct stat in {};
    if (::stat(m_options.input.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
        return Fail("The output file " + Quoted(m_options.output) +
                    " is the input file; choose another name.");
    if (S_ISDIR(out.st_mode))
        return Fail("The output " + Quoted(m_options.output) + " is a folder, not a file name.");
    if (!m_options.overwrite)
        return Fail("File " + Quoted(m_options.output) + " already exists. Use -y to overwrite it.");
    return true;
}

bool CTranscoder::PlanOutput() {
    std::string error;
    m_muxer = ChooseMuxer(m_options.format, m_options.output, error);
    if (!m_muxer) return Fail(error);

    int video = m_options.noVideo ? -1 : FirstVideoStream(m_input.get());
    int audio = m_options.noAudio ? -1 : FirstAudioStream(m_input.get());
    if (video >= 0 && IsAudioOnlyOutput(m_muxer, m_options.output)) video = -1;
    if (audio >= 0 && m_muxer->audio_codec == AV_CODEC_ID_NONE) audio = -1;
    if (video < 0 && audio < 0) {
        if (FirstVideoStream(m_input.get()) < 0 && FirstAudioStream(m_input.get()) < 0)
            return Fail("The input holds no video or audio stream to convert.");
        return Fail(std::string("Nothing to convert: the ") + m_muxer->name +
                    " output keeps none of the input's streams.");
    }

    AVFormatContext* raw = nullptr;
    int ret = avformat_alloc_output_context2(&raw, m_muxer, nullptr, m_options.output.c_str());
    if (ret < 0) return Fail("Could not set up the output: " + ErrorText(ret), ret);
    m_output.reset(raw);

    if (video >= 0) {
        m_video.type = AVMEDIA_TYPE_VIDEO;
        m_video.in = m_input->streams[video];
        if (!SetupVideo()) return false;
    }
    if (audio >= 0) {
        m_audio.type = AVMEDIA_TYPE_AUDIO;
        m_audio.in = m_input->streams[audio];
        if (!SetupAudio()) return false;
    }

    const AVDictionaryEntry* e = nullptr;
    while ((e = av_dict_get(m_input->metadata, "", e, AV_DICT_IGNORE_SUFFIX))) {
        if (std::strcmp(e->key, "major_brand") && std::strcmp(e->key, "minor_version") &&
            std::strcmp(e->key, "compatible_brands") && std::strcmp(e->key, "encoder"))
            av_dict_set(&m_output->metadata, e->key, e->value, 0);
    }
    for (const auto& [key, value] : m_options.metadata)
        av_dict_set(&m_output->metadata, key.c_str(), value.c_str(), 0);
    return true;
}

bool CTranscoder::OpenDecoder(CStream& s) {
    const AVCodecParameters* par = s.in->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    const char* kind = s.type == AVMEDIA_TYPE_VIDEO ? "video" : "audio";
    if (!codec)
        return Fail(Format("No decoder is available for the input's %s codec %s.", kind,
                           avcodec_get_name(par->codec_id)));
    s.decoder.reset(avcodec_alloc_context3(codec));
    if (!s.decoder) return FailOutOfMemory();
    int ret = avcodec_parameters_to_context(s.decoder.get(), par);
    if (ret < 0) return Fail("Could not set up the " + std::string(kind) + " decoder: " + ErrorText(ret), ret);
    s.decoder->pkt_timebase = s.in->time_base;
    s.decoder->thread_count = 0;
    s.decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (par->codec_id == AV_CODEC_ID_MPEG1VIDEO || par->codec_id == AV_CODEC_ID_MPEG2VIDEO)
        // Slice threads only, at most one per row of macroblocks.
        s.decoder->thread_count = std::clamp(av_cpu_count(), 1, std::max(1, (par->height + 15) / 16));
    if (s.type == AVMEDIA_TYPE_VIDEO) s.decoder->framerate = StreamFrameRate(m_input.get(), s.in);
    s.decoder->opaque = &s.bufferFailed;
    s.decoder->get_buffer2 = GetDecoderBuffer;
#if FF_API_THREAD_SAFE_CALLBACKS
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // Still asked by these libraries of a decoder that threads by frames; ours is safe.
    s.decoder->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
    ret = OpenCodec(s.decoder.get(), codec, nullptr);
    if (ret < 0)
        return Fail(
            Format("Could not open the %s decoder %s: %s", kind, codec->name, ErrorText(ret).c_str()), ret);
    int64_t start = m_input->start_time == AV_NOPTS_VALUE ? 0 : m_input->start_time;
    s.offset = av_rescale_q(start, AV_TIME_BASE_Q, s.in->time_base);
    s.active = true;
    return true;
}

bool CTranscoder::SetupVideo() {
    CStream& s = m_video;
    const CEncodeOptions& o = m_options;
    if (!OpenDecoder(s)) return false;
    std::string error;
    const AVCodec* codec = ChooseEncoder(o.videoCodec, AVMEDIA_TYPE_VIDEO, m_muxer, error);
    if (!codec) return Fail(error);

    // The picture as shown: a sideways-stored one is turned upright before anything else.
    const ShownPicture shown =
        ShownPictureOf(s.in, s.decoder->width, s.decoder->height, s.decoder->sample_aspect_ratio);
    const int srcW = shown.width, srcH = shown.height;
    if (srcW <= 0 || srcH <= 0)
        return Fail("The input's picture size is unknown, so its video cannot be converted.");
    if (o.cropLeft + o.cropRight >= srcW || o.cropTop + o.cropBottom >= srcH)
        return Fail(
            Format("The crop (left %d, right %d, top %d, bottom %d) leaves nothing of the %dx%d picture.",
                   o.cropLeft, o.cropRight, o.cropTop, o.cropBottom, srcW, srcH));
    int scaledW = o.width ? o.width : srcW - o.cropLeft - o.cropRight;
    int scaledH = o.height ? o.height : srcH - o.cropTop - o.cropBottom;
    int outW = scaledW + o.padLeft + o.padRight;
    int outH = scaledH + o.padTop + o.padBottom;
    if (av_image_check_size(outW, outH, 0, nullptr) < 0 || outW > 16384 || outH > 16384)
        return Fail(Format("The picture size %dx%d is not possible.", outW, outH));

    AVPixelFormat pix = AV_PIX_FMT_NONE;
    if (!o.pixelFormat.empty()) {
        pix = av_get_pix_fmt(o.pixelFormat.c_str());
        if (pix == AV_PIX_FMT_NONE || (codec->pix_fmts && !Contains(codec->pix_fmts, pix)))
            return Fail("The pixel format '" + o.pixelFormat + "' is not supported by " + codec->name + ".");
    } else if (codec->id == AV_CODEC_ID_MJPEG || !codec->pix_fmts) {
        pix = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    } else {
        pix = Contains(codec->pix_fmts, AV_PIX_FMT_YUV420P) ? AV_PIX_FMT_YUV420P : codec->pix_fmts[0];
    }
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(pix);
    bool needsEven = codec->id == AV_CODEC_ID_H264 || codec->id == AV_CODEC_ID_HEVC;
    if (needsEven && desc &&
        (outW % (1 << desc->log2_chroma_w) != 0 || outH % (1 << desc->log2_chroma_h) != 0))
        return Fail(Format("The picture size %dx%d is not possible for %s: width and height must be even.",
                           outW, outH, codec->name));
    if (codec->id == AV_CODEC_ID_H263) {
        static const int kSizes[][2] = {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
        bool ok = std::any_of(std::begin(kSizes), std::end(kSizes),
                              [&](const int* sz) { return sz[0] == outW && sz[1] == outH; });
        if (!ok)
            return Fail(
                Format("The picture size %dx%d is not possible for h263: it takes only 128x96, 176x144, "
                       "352x288, 704x576 and 1408x1152.",
                       outW, outH));
    }

    AVRational rate = o.frameRate.num ? o.frameRate : StreamFrameRate(m_input.get(), s.in);
    if (!rate.num) rate = {25, 1};
    bool mpeg12 = codec->id == AV_CODEC_ID_MPEG1VIDEO || codec->id == AV_CODEC_ID_MPEG2VIDEO;
    AVRational supported = mpeg12 ? NearestMpegFrameRate(rate, codec->id == AV_CODEC_ID_MPEG2VIDEO)
                                  : NearestFrameRate(codec->supported_framerates, rate);
    if (av_cmp_q(supported, rate)) {
        PrintLine(Format("Note: %s takes no frame rate of %.3f; using %.3f.", codec->name, av_q2d(rate),
                         av_q2d(supported)));
        rate = supported;
    }
    if (IsMpegVideoFamily(codec->id)) av_reduce(&rate.num, &rate.den, rate.num, rate.den, 65535);
    // The fps filter puts frames at whole steps of 1/rate, rounded to the nearest: below half a
    // step in the part to convert, not one frame would fall in it and the output would lack its video.
    if (m_input->duration != AV_NOPTS_VALUE && m_input->duration > o.startUs) {
        double length = (m_input->duration - o.startUs) / 1e6;
        if (o.durationUs >= 0) length = std::min(length, o.durationUs / 1e6);
        if (length > 0 && length * av_q2d(rate) < 0.5)
            return Fail(Format("At %.3f fps not one video frame falls within the %.2f s to convert; "
                               "choose a higher frame rate.",
                               av_q2d(rate), length));
    }

    AVRational sar{1, 1};
    if (o.aspect.num) {
        av_reduce(&sar.num, &sar.den, static_cast<int64_t>(o.aspect.num) * outH,
                  static_cast<int64_t>(o.aspect.den) * outW, 255);
    } else if (!o.width) {
        const AVRational src = shown.pixelAspect;
        if (src.num > 0 && src.den > 0) av_reduce(&sar.num, &sar.den, src.num, src.den, 255);
    }

    CVideoChain& c = s.chain;
    c.trimStart = o.startUs / 1e6;
    c.trimEnd = o.durationUs >= 0 ? (o.startUs + o.durationUs) / 1e6 : -1;
    c.frameRate = rate;
    c.rotation = shown.rotation;
    c.mirrored = shown.mirrored;
    c.cropLeft = o.cropLeft;
    c.cropRight = o.cropRight;
    c.cropTop = o.cropTop;
    c.cropBottom = o.cropBottom;
    c.scaledWidth = scaledW;
    c.scaledHeight = scaledH;
    c.pixelFormat = av_get_pix_fmt_name(pix);
    c.padLeft = o.padLeft;
    c.padTop = o.padTop;
    c.outWidth = outW;
    c.outHeight = outH;
    c.sampleAspect = sar;

    s.encoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext* enc = s.encoder.get();
    if (!enc) return FailOutOfMemory();
    enc->width = outW;
    enc->height = outH;
    enc->pix_fmt = pix;
    enc->sample_aspect_ratio = sar;
    enc->framerate = rate;
    enc->time_base = av_inv_q(rate);
    if (o.videoBitrate > 0) enc->bit_rate = o.videoBitrate;
    if (o.gop > 0) enc->gop_size = o.gop;
    if (o.bFrames >= 0) enc->max_b_frames = o.bFrames;
    int qmin = o.qmin, qmax = o.qmax;
    ClampQuantizers(codec, qmin, qmax);
    if (codec->id != AV_CODEC_ID_HEVC && codec->id != AV_CODEC_ID_THEORA) {
        if (qmin >= 0) enc->qmin = qmin;
        if (qmax >= 0) enc->qmax = qmax;
    }
    if (codec->id == AV_CODEC_ID_H264 && o.level > 0) {
        int wanted = std::max(o.level, 10);
        int idc = ChooseH264Level(wanted, outW, outH, av_q2d(rate), o.videoBitrate);
        if (const CH264LevelLimits* limits = H264Limits(idc)) {
            enc->level = idc;
            // Keep the stream within the level's bitrate and buffer, so it never claims a level it exceeds.
            enc->rc_max_rate = static_cast<int64_t>(limits->maxBr) * 1000;
            enc->rc_buffer_size = limits->maxCpb * 1000;
            if (idc != wanted)
                PrintLine(Format("Note: H.264 level %d.%d raised to %d.%d to fit %dx%d at %.2f fps.",
                                 wanted / 10, wanted % 10, idc / 10, idc % 10, outW, outH, av_q2d(rate)));
        }
    }
    std::string muxer = m_muxer->name;
    if (codec->id == AV_CODEC_ID_MPEG2VIDEO && muxer == "dvd") {
        enc->rc_buffer_size = 1835008;
        enc->rc_max_rate = 9000000;
        enc->bit_rate = std::min<int64_t>(enc->bit_rate, enc->rc_max_rate);
        if (o.gop <= 0) enc->gop_size = av_q2d(rate) < 26 ? 15 : 18;
    } else if (codec->id == AV_CODEC_ID_MPEG1VIDEO && muxer == "vcd") {
        enc->rc_buffer_size = 327680;
        enc->rc_max_rate = std::max<int64_t>(enc->bit_rate, 1150000);
        if (o.gop <= 0) enc->gop_size = av_q2d(rate) < 26 ? 15 : 18;
    } else if (codec->id == AV_CODEC_ID_MPEG1VIDEO || codec->id == AV_CODEC_ID_MPEG2VIDEO) {
        // Program and transport streams size their buffers from these; Main Level's figures.
        enc->rc_buffer_size = 1835008;
        enc->rc_max_rate = std::max<int64_t>(15000000, 2 * enc->bit_rate);
    }
    if (m_muxer->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    enc->thread_count = 0;
    if (codec->id == AV_CODEC_ID_MPEG1VIDEO || codec->id == AV_CODEC_ID_MPEG2VIDEO ||
        codec->id == AV_CODEC_ID_MPEG4)
        // These encoders thread by slices, at most one per row of macroblocks.
        enc->thread_count = std::clamp(av_cpu_count(), 1, (outH + 15) / 16);

    AVDictionary* opts = nullptr;
    if (codec->id == AV_CODEC_ID_VP8 || codec->id == AV_CODEC_ID_VP9) {
        // The library's default speed (1) is several times slower for little gain.
        av_dict_set(&opts, "deadline", "good", 0);
        av_dict_set(&opts, "cpu-used", "4", 0);
        if (codec->id == AV_CODEC_ID_VP9)
            av_dict_set(&opts, "row-mt", "1", 0);
        else
            // VP8's row threads wait on each other by spinning: beyond two they gain little on an
            // idle machine and become many times slower on a busy one.
            enc->thread_count = std::min(2, av_cpu_count());
    } else if (codec->id == AV_CODEC_ID_HEVC) {
        av_dict_set(&opts, "x265-params", "log-level=error", 0);
    }
    int ret = OpenCodec(enc, codec, &opts);
    av_dict_free(&opts);
    if (ret < 0)
        return Fail(Format("Could not open the video encoder %s for %dx%d %s at %.3f fps: %s", codec->name,
                           outW, outH, c.pixelFormat, av_q2d(rate), ErrorText(ret).c_str()),
                    ret);
    return AddOutputStream(s);
}

bool CTranscoder::SetupAudio() {
    CStream& s = m_audio;
    const CEncodeOptions& o = m_options;
    if (!OpenDecoder(s)) return false;
    std::string error;
    const AVCodec* codec = ChooseEncoder(o.audioCodec, AVMEDIA_TYPE_AUDIO, m_muxer, error);
    if (!codec) return Fail(error);
    std::string muxer = m_muxer->name;

    int rate = o.sampleRate;
    if (!rate && muxer == "dvd") rate = 48000;
    if (!rate && muxer == "vcd") rate = 44100;
    if (!rate) rate = s.decoder->sample_rate > 0 ? s.decoder->sample_rate : 44100;
    int wanted = rate;
    rate = NearestSampleRate(codec->supported_samplerates, rate);
    if (muxer == "flv" && codec->id == AV_CODEC_ID_MP3) {
        static const int kFlvRates[] = {44100, 22050, 11025, 0};
        rate = NearestSampleRate(kFlvRates, rate);
    }
    if (rate != wanted && o.sampleRate)
        PrintLine(Format("Note: %s in %s takes no sample rate of %d Hz; using %d Hz.", codec->name,
                         muxer.c_str(), wanted, rate));

    int channels = o.channels ? o.channels : s.decoder->ch_layout.nb_channels;
    if (channels <= 0) channels = 2;
    AVChannelLayout want{};
    if (!o.channels && s.decoder->ch_layout.order == AV_CHANNEL_ORDER_NATIVE)
        av_channel_layout_copy(&want, &s.decoder->ch_layout);
    else
        av_channel_layout_default(&want, channels);
    s.encoder.reset(avcodec_alloc_context3(codec));
    AVCodecContext* enc = s.encoder.get();
    if (!enc) {
        av_channel_layout_uninit(&want);
        return FailOutOfMemory();
    }
    // Kept aside: a failed open clears the context's layout, and Vorbis may need a second try.
    AVChannelLayout layout{};
    ChooseLayout(codec, want, layout);
    av_channel_layout_uninit(&want);
    if (o.channels && layout.nb_channels != o.channels)
        PrintLine(
            Format("Note: %s takes no %d channels; using %d.", codec->name, o.channels, layout.nb_channels));
    av_channel_layout_copy(&enc->ch_layout, &layout);

    AVSampleFormat fmt = s.decoder->sample_fmt;
    if (codec->sample_fmts && !Contains(codec->sample_fmts, fmt)) fmt = codec->sample_fmts[0];
    if (fmt == AV_SAMPLE_FMT_NONE) fmt = AV_SAMPLE_FMT_FLTP;
    enc->sample_fmt = fmt;
    enc->sample_rate = rate;
    enc->time_base = {1, rate};
    if (o.audioBitrate > 0) enc->bit_rate = o.audioBitrate;
    if (m_muxer->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    enc->thread_count = 0;
    int ret = OpenCodec(enc, codec, nullptr);
    if (ret < 0 && codec->id == AV_CODEC_ID_VORBIS && enc->bit_rate > 0) {
        // Vorbis has no mode for some bitrates at low rates or few channels; its quality mode always works.
        PrintLine(Format("Note: %s cannot code %" PRId64
                         " kb/s at %d Hz with %d channel(s); using its quality mode.",
                         codec->name, o.audioBitrate / 1000, rate, layout.nb_channels));
        s.encoder.reset(avcodec_alloc_context3(codec));
        enc = s.encoder.get();
        if (!enc) {
            av_channel_layout_uninit(&layout);
            return FailOutOfMemory();
        }
        av_channel_layout_copy(&enc->ch_layout, &layout);
        enc->sample_fmt = fmt;
        enc->sample_rate = rate;
        enc->time_base = {1, rate};
        if (m_muxer->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ret = OpenCodec(enc, codec, nullptr);
    }
    std::string layoutName = LayoutName(layout);
    av_channel_layout_uninit(&layout);
    if (ret < 0)
        return Fail(Format("Could not open the audio encoder %s for %d Hz, %s, %s: %s", codec->name, rate,
                           layoutName.c_str(), av_get_sample_fmt_name(fmt), ErrorText(ret).c_str()),
                    ret);
    return AddOutputStream(s);
}

bool CTranscoder::AddOutputStream(CStream& s) {
    AVStream* st = avformat_new_stream(m_output.get(), nullptr);
    if (!st) return FailOutOfMemory();
    AVCodecContext* enc = s.encoder.get();
    int ret = avcodec_parameters_from_context(st->codecpar, enc);
    if (ret < 0) return Fail("Could not set up an output stream: " + ErrorText(ret), ret);
    st->time_base = enc->time_base;
    if (s.type == AVMEDIA_TYPE_VIDEO) {
        st->avg_frame_rate = enc->framerate;
        st->sample_aspect_ratio = enc->sample_aspect_ratio;
        if (m_options.videoTag) st->codecpar->codec_tag = m_options.videoTag;
    }
    // The encoder's buffer figures (and other side data) go to the muxer, which the DVD and VCD
    // program streams need for their headers.
    for (int i = 0; i < enc->nb_coded_side_data; ++i) {
        const AVPacketSideData& sd = enc->coded_side_data[i];
        uint8_t* dst = av_stream_new_side_data(st, sd.type, sd.size);
        if (!dst) return FailOutOfMemory();
        std::memcpy(dst, sd.data, sd.size);
    }
    s.out = st;
    return true;
}

bool CTranscoder::OpenOutputFile() {
    if (!(m_muxer->flags & AVFMT_NOFILE)) {
        bool created = false;
        std::string error;
        m_output->pb = OpenOutput(m_options.output, created, error);
        if (!m_output->pb) return Fail("Could not open the output file " + Quoted(m_options.output) + ": " + error);
        m_outputOpen = true;
        ArmOutputRemoval(m_options.output, OutputFileDescriptor(m_output->pb), created);
    }
    PrintLine("Output #0, " + std::string(m_muxer->name) + ", to " + Quoted(m_options.output) + ":");
    for (const CStream* s : {&m_video, &m_audio}) {
        if (!s->active) continue;
        const AVCodecContext* e = s->encoder.get();
        if (s->type == AVMEDIA_TYPE_VIDEO)
            PrintLine(Format("    Stream #0:%d: Video: %s, %s, %dx%d [SAR %d:%d], %s fps", s->out->index,
                             e->codec->name, av_get_pix_fmt_name(e->pix_fmt), e->width, e->height,
                             e->sample_aspect_ratio.num, e->sample_aspect_ratio.den,
                             FormatRate(av_q2d(e->framerate)).c_str()));
        else
            PrintLine(Format("    Stream #0:%d: Audio: %s, %d Hz, %s, %" PRId64 " kb/s", s->out->index,
                             e->codec->name, e->sample_rate, LayoutName(e->ch_layout).c_str(),
                             e->bit_rate / 1000));
    }
    int ret = avformat_write_header(m_output.get(), nullptr);
    if (ret < 0) return Fail("Could not write the output header: " + ErrorText(ret), ret);
    for (CStream* s : {&m_video, &m_audio})
        if (s->active)
            s->worker = std::make_unique<CEncodeWorker>(
                [this, s](AVFrame* frame, CEncodeFailure& failure) { return WriteEncoded(*s, frame, failure); });
    return true;
}

void CTranscoder::StopWorkers() {
    for (CStream* s : {&m_video, &m_audio})
        if (s->worker) s->worker->Abort();
}

bool CTranscoder::Transcode() {
    const CEncodeOptions& o = m_options;
    if (o.startUs > 0) {
        if (m_input->duration != AV_NOPTS_VALUE && m_input->duration > 0 && o.startUs >= m_input->duration)
            return Fail(Format("The start time %.2f s lies beyond the end of the input (%.2f s).",
                               o.startUs / 1e6, m_input->duration / 1e6));
        SeekToStart();
    }

    int readErrors = 0;
    while (true) {
        bool pending = (m_video.active && !m_video.ended) || (m_audio.active && !m_audio.ended);
        if (!pending) break;
        int ret = ReadPacket(m_packet.get());
        if (ret == AVERROR(EAGAIN) && ++readErrors < 1000) {
            ::usleep(1000);
            continue;
        }
        if (ret == AVERROR(ENOMEM)) return Fail("Reading the input failed: " + ErrorText(ret), ret);
        if (ret < 0) {
            if (ret != AVERROR_EOF) PrintLine("Note: reading the input stopped early: " + ErrorText(ret));
            break;
        }
        CStream* s = nullptr;
        if (m_video.active && m_packet->stream_index == m_video.in->index)
            s = &m_video;
        else if (m_audio.active && m_packet->stream_index == m_audio.in->index)
            s = &m_audio;
        bool ok = !s || s->ended || DecodePacket(*s, m_packet.get());
        av_packet_unref(m_packet.get());
        if (!ok) return false;
        ReportProgress(false);
    }

    for (CStream* s : {&m_video, &m_audio}) {
        if (!s->active) continue;
        if (!s->ended && !DecodePacket(*s, nullptr)) return false;
        // A cut that starts within the last frame begins with that frame.
        if (!s->ended && !s->cutPlaced && !PlaceCut(*s, nullptr, 0)) return false;
        if (!s->ended && s->graph && !CloseGraph(*s)) return false;
        if (!EncodeFrame(*s, nullptr)) return false;
        const char* kind = s->type == AVMEDIA_TYPE_VIDEO ? "video" : "audio";
        if (s->decodeErrors)
            PrintLine(Format("Note: %d damaged %s packet(s) were skipped.", s->decodeErrors, kind));
        if (s->timestampsRepaired)
            PrintLine(
                Format("Note: %d %s packet(s) were moved forward in time.", s->timestampsRepaired, kind));
    }
    return true;
}

void CTranscoder::SeekToStart() {
    // Times here are AV_TIME_BASE from the file's zero; the cut counts from the file's start.
    const int64_t origin = m_input->start_time == AV_NOPTS_VALUE ? 0 : m_input->start_time;
    const int64_t start = origin + m_options.startUs;
    // The video's key frames decide where decoding can begin; without video every packet is one.
    const CStream& guide = m_video.active ? m_video : m_audio;
    // Demuxers with a key-frame index land on the key frame before the time asked. Those without
    // one (MPEG program and transport streams, Ogg, FLV...) land on any packet near it, and the next
    // key frame may lie seconds after the start, however far apart key frames are: the landing is
    // checked, and the seek goes back twice as far each time it lands too late.
    for (int64_t back = 0;; back = back ? back * 2 : AV_TIME_BASE) {
        const int64_t ts = std::max(origin, start - back);
        if (avformat_seek_file(m_input.get(), -1, INT64_MIN, ts, ts, 0) >= 0 &&
            CheckLanding(guide, start) != Landing::After)
            return;
        m_checked.clear();
        if (ts == origin) break;
    }
    // Even the seek to the file's start time landed after a key frame (a transport stream's seek
    // finds a timestamp, not the key frame before it): read from the first byte.
    if (!(m_input->iformat->flags & AVFMT_NO_BYTE_SEEK) &&
        av_seek_frame(m_input.get(), -1, 0, AVSEEK_FLAG_BYTE) >= 0)
        return;
    if (avformat_seek_file(m_input.get(), -1, INT64_MIN, origin, origin, 0) < 0)
        PrintLine("Note: the input cannot seek; reading from its beginning.");
}

CTranscoder::Landing CTranscoder::CheckLanding(const CStream& guide, int64_t start) {
    // The packets read on the way are kept for the conversion, up to a bound: a file whose key
    // frames never come would otherwise be held in memory whole. The guide's packets before its
    // first key frame are left out, since nothing decodes them without the pictures before.
    constexpr int64_t kCheckBound = int64_t{64} << 20;
    int64_t kept = 0;
    while (true) {
        PacketPtr packet = MakePacket();
        if (!packet) return Landing::Unknown;
        const int ret = av_read_frame(m_input.get(), packet.get());
        if (ret == AVERROR_EOF) return Landing::After; // no key frame from the landing to the end
        if (ret < 0) return Landing::Unknown;          // the conversion's reading meets it again
        if (packet->stream_index == guide.in->index) {
            const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (!(packet->flags & AV_PKT_FLAG_KEY) || ts == AV_NOPTS_VALUE) continue;
            const bool before = av_compare_ts(ts, guide.in->time_base, start, AV_TIME_BASE_Q) <= 0;
            m_checked.push_back(std::move(packet));
            return before ? Landing::AtOrBefore : Landing::After;
        }
        kept += packet->size;
        m_checked.push_back(std::move(packet));
        if (kept > kCheckBound) return Landing::Unknown;
    }
}

int CTranscoder::ReadPacket(AVPacket* packet) {
    if (m_checked.empty()) return av_read_frame(m_input.get(), packet);
    av_packet_move_ref(packet, m_checked.front().get());
    m_checked.pop_front();
    return 0;
}

bool CTranscoder::DecodePacket(CStream& s, const AVPacket* packet) {
    int ret = avcodec_send_packet(s.decoder.get(), packet);
    if (!CheckDecoderMemory(s, ret)) return false;
    if (ret < 0 && ret != AVERROR_EOF) {
        // A damaged packet costs its frames, not the conversion.
        ++s.decodeErrors;
        if (packet) return true;
    }
    while (true) {
        ret = avcodec_receive_frame(s.decoder.get(), m_frame.get());
        if (!CheckDecoderMemory(s, ret)) return false;
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
        if (ret < 0) {
            ++s.decodeErrors;
            return true;
        }
        bool ok = s.ended || FilterFrame(s, m_frame.get());
        av_frame_unref(m_frame.get());
        if (!ok) return false;
    }
}

bool CTranscoder::CheckDecoderMemory(CStream& s, int ret) {
    // A frame lost for want of memory is no damage in the input: the conversion cannot go on whole.
    if (ret != AVERROR(ENOMEM) && !s.bufferFailed.load()) return true;
    return Fail(Format("Decoding the %s failed: %s", s.type == AVMEDIA_TYPE_VIDEO ? "video" : "audio",
                       ErrorText(AVERROR(ENOMEM)).c_str()),
                AVERROR(ENOMEM));
}

bool CTranscoder::FilterFrame(CStream& s, AVFrame* frame) {
    int64_t pts = frame->best_effort_timestamp;
    if (s.type == AVMEDIA_TYPE_VIDEO) {
        if (pts == AV_NOPTS_VALUE)
            pts = s.lastPts == AV_NOPTS_VALUE ? 0 : s.lastPts + s.lastDuration;
        else
            pts -= s.offset;
        s.lastPts = pts;
        s.lastDuration = VideoFrameDuration(s, frame);
        if (m_options.startUs > 0 && !s.cutPlaced) return PlaceCut(s, frame, pts);
        if (TakesCutsFirstSlot(s, pts + s.cutShift)) return true;
        return ChainFrame(s, frame, pts + s.cutShift);
    }
    AVRational rateBase{1, frame->sample_rate};
    if (pts != AV_NOPTS_VALUE) pts = av_rescale_q(pts - s.offset, s.in->time_base, rateBase);
    // Timestamps of coarse time bases jitter by a few samples; keep the audio continuous.
    if (s.nextAudioPts != AV_NOPTS_VALUE &&
        (pts == AV_NOPTS_VALUE || std::llabs(pts - s.nextAudioPts) <= frame->sample_rate / 50))
        pts = s.nextAudioPts;
    if (pts == AV_NOPTS_VALUE) pts = 0;
    bool changed = !s.graph || frame->sample_rate != s.srcRate || frame->format != s.srcFormat ||
                   av_channel_layout_compare(&frame->ch_layout, &s.srcLayout);
    if (changed) {
        if (s.graph && !CloseGraph(s)) return false;
        s.ended = false;
        s.nextAudioPts = AV_NOPTS_VALUE;
        if (!BuildAudioGraph(s, frame)) return false;
    }
    s.nextAudioPts = pts + frame->nb_samples;
    return ChainFrame(s, frame, pts);
}

int64_t CTranscoder::VideoFrameDuration(const CStream& s, const AVFrame* frame) const {
    return frame->pkt_duration > 0
               ? frame->pkt_duration
               : std::max<int64_t>(1, av_rescale_q(1, av_inv_q(s.chain.frameRate), s.in->time_base));
}

bool CTranscoder::PlaceCut(CStream& s, AVFrame* frame, int64_t pts) {
    // The picture shown at a time is the latest frame at or before it (that is what the preview
    // shows paused at that second), not the first one after it.
    const int64_t start = av_rescale_q(m_options.startUs, AV_TIME_BASE_Q, s.in->time_base);
    if (frame && pts <= start) {
        av_frame_unref(s.held.get());
        if (av_frame_ref(s.held.get(), frame) < 0) return FailOutOfMemory();
        s.held->pts = pts;
        return true;
    }
    // A frame after the start, or the end of the stream: the held frame begins the cut, moved to
    // the start exactly, and every later one moves with it. A stream whose first frame comes after
    // the start keeps its times.
    s.cutPlaced = true;
    if (s.held->buf[0]) {
        s.cutShift = start - s.held->pts;
        s.cutFromHeld = true;
        const bool ok = ChainFrame(s, s.held.get(), start);
        av_frame_unref(s.held.get());
        if (!ok) return false;
    }
    if (!frame || TakesCutsFirstSlot(s, pts + s.cutShift)) return true;
    return ChainFrame(s, frame, pts + s.cutShift);
}

// The rate conversion gives each output frame the latest input frame nearest its time, so a frame
// less than half an output frame after the cut's start (59.94 frames a second made 25) would take
// the first output frame from the picture the cut starts with: such frames are left out.
bool CTranscoder::TakesCutsFirstSlot(const CStream& s, int64_t pts) const {
    if (!s.cutFromHeld) return false;
    const int64_t start = av_rescale_q(m_options.startUs, AV_TIME_BASE_Q, s.in->time_base);
    return pts > start && av_compare_ts(2 * (pts - start), s.in->time_base, 1, av_inv_q(s.chain.frameRate)) < 0;
}

bool CTranscoder::ChainFrame(CStream& s, AVFrame* frame, int64_t pts) {
    if (s.type == AVMEDIA_TYPE_VIDEO) {
        bool changed = !s.graph || frame->width != s.srcWidth || frame->height != s.srcHeight ||
                       frame->format != s.srcFormat;
        if (changed) {
            if (s.graph && !CloseGraph(s)) return false;
            s.ended = false;
            if (!BuildVideoGraph(s, frame)) return false;
        }
    }
    frame->pts = pts;
    s.chainEnd = pts + (s.type == AVMEDIA_TYPE_VIDEO ? VideoFrameDuration(s, frame) : frame->nb_samples);
    int ret = av_buffersrc_add_frame_flags(s.source, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
    if (ret < 0) return Fail("Filtering failed: " + ErrorText(ret), ret);
    return PullFrames(s);
}

bool CTranscoder::BuildVideoGraph(CStream& s, const AVFrame* frame) {
    AVRational sar = frame->sample_aspect_ratio.num > 0 ? frame->sample_aspect_ratio : AVRational{1, 1};
    std::string args =
        Format("video_size=%dx%d:pix_fmt=%d:time_base=%d/%d:pixel_aspect=%d/%d:frame_rate=%d/%d",
               frame->width, frame->height, frame->format, s.in->time_base.num, s.in->time_base.den, sar.num,
               sar.den, s.chain.frameRate.num, s.chain.frameRate.den);
    s.srcWidth = frame->width;
    s.srcHeight = frame->height;
    s.srcFormat = frame->format;
    return BuildGraph(s, "buffer", args, "buffersink", BuildVideoChain(s.chain));
}

bool CTranscoder::BuildAudioGraph(CStream& s, const AVFrame* frame) {
    AVChannelLayout layout{};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || !frame->ch_layout.nb_channels)
        av_channel_layout_default(&layout, std::max(1, frame->ch_layout.nb_channels));
    else
        av_channel_layout_copy(&layout, &frame->ch_layout);
    const char* fmtName = av_get_sample_fmt_name(static_cast<AVSampleFormat>(frame->format));
    std::string args =
        Format("time_base=1/%d:sample_rate=%d:sample_fmt=%s:channel_layout=%s", frame->sample_rate,
               frame->sample_rate, fmtName ? fmtName : "s16", LayoutName(layout).c_str());
    av_channel_layout_uninit(&layout);
    s.srcRate = frame->sample_rate;
    s.srcFormat = frame->format;
    av_channel_layout_uninit(&s.srcLayout);
    av_channel_layout_copy(&s.srcLayout, &frame->ch_layout);

    const AVCodecContext* enc = s.encoder.get();
    const CEncodeOptions& o = m_options;
    std::string chain;
    if (o.startUs > 0 || o.durationUs >= 0) {
        chain = Format("atrim=start=%.6f", o.startUs / 1e6);
        if (o.durationUs >= 0) chain += Format(":end=%.6f", (o.startUs + o.durationUs) / 1e6);
        chain += Format(",asetpts=PTS-%.6f/TB,", o.startUs / 1e6);
    }
    chain +=
        Format("aresample=%d,aformat=sample_fmts=%s:sample_rates=%d:channel_layouts=%s", enc->sample_rate,
               av_get_sample_fmt_name(enc->sample_fmt), enc->sample_rate, LayoutName(enc->ch_layout).c_str());
    if (!BuildGraph(s, "abuffer", args, "abuffersink", chain)) return false;
    // Encoders without variable frame sizes take exactly frame_size samples per frame.
    if (enc->frame_size > 0 && !(enc->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
        av_buffersink_set_frame_size(s.sink, enc->frame_size);
    return true;
}

bool CTranscoder::BuildGraph(CStream& s, const char* sourceName, const std::string& sourceArgs,
                             const char* sinkName, const std::string& chain) {
    s.graph.reset(avfilter_graph_alloc());
    s.source = s.sink = nullptr;
    if (!s.graph) return FailOutOfMemory();
    int ret = avfilter_graph_create_filter(&s.source, avfilter_get_by_name(sourceName), "in",
                                           sourceArgs.c_str(), nullptr, s.graph.get());
    if (ret >= 0)
        ret = avfilter_graph_create_filter(&s.sink, avfilter_get_by_name(sinkName), "out", nullptr, nullptr,
                                           s.graph.get());
    if (ret < 0) return Fail("Could not set up the filters: " + ErrorText(ret), ret);

    FilterInOutPtr outputs(avfilter_inout_alloc());
    FilterInOutPtr inputs(avfilter_inout_alloc());
    if (!outputs || !inputs) return FailOutOfMemory();
    outputs->name = av_strdup("in");
    outputs->filter_ctx = s.source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = s.sink;
    AVFilterInOut* in = inputs.release();
    AVFilterInOut* out = outputs.release();
    ret = avfilter_graph_parse_ptr(s.graph.get(), chain.c_str(), &in, &out, nullptr);
    avfilter_inout_free(&in);
    avfilter_inout_free(&out);
    if (ret >= 0) ret = avfilter_graph_config(s.graph.get(), nullptr);
    // A filter (scale) whose threads cannot start fails with EAGAIN: their stacks found no room.
    if (ret == AVERROR(EAGAIN)) ret = AVERROR(ENOMEM);
    if (ret < 0) return Fail("Could not set up the filters (" + chain + "): " + ErrorText(ret), ret);
    return true;
}

bool CTranscoder::CloseGraph(CStream& s) {
    int64_t end = s.chainEnd == AV_NOPTS_VALUE ? 0 : s.chainEnd;
    int ret = av_buffersrc_close(s.source, end, AV_BUFFERSRC_FLAG_PUSH);
    if (ret < 0) return Fail("Filtering failed: " + ErrorText(ret), ret);
    return PullFrames(s);
}

bool CTranscoder::PullFrames(CStream& s) {
    while (true) {
        int ret = av_buffersink_get_frame(s.sink, m_filtered.get());
        if (ret == AVERROR(EAGAIN)) return true;
        if (ret == AVERROR_EOF) {
            s.ended = true;
            return true;
        }
        if (ret < 0) return Fail("Filtering failed: " + ErrorText(ret), ret);
        AVFrame* f = m_filtered.get();
        if (f->pts != AV_NOPTS_VALUE)
            f->pts = av_rescale_q(f->pts, av_buffersink_get_time_base(s.sink), s.encoder->time_base);
        if (s.type == AVMEDIA_TYPE_VIDEO) f->pict_type = AV_PICTURE_TYPE_NONE;
        bool ok = EncodeFrame(s, f);
        av_frame_unref(f);
        if (!ok) return false;
    }
}

bool CTranscoder::EncodeFrame(CStream& s, AVFrame* frame) {
    CEncodeFailure failure;
    if (!frame) return s.worker->Finish(failure) || Fail(failure);
    int64_t length = s.type == AVMEDIA_TYPE_VIDEO ? 1 : frame->nb_samples;
    if (frame->pts != AV_NOPTS_VALUE)
        m_outSeconds = std::max(m_outSeconds, (frame->pts + length) * av_q2d(s.encoder->time_base));
    ++s.framesEncoded;
    FramePtr queued = MakeFrame();
    if (!queued) return FailOutOfMemory();
    av_frame_move_ref(queued.get(), frame);
    if (s.worker->Submit(std::move(queued))) return true;
    s.worker->Finish(failure);
    return Fail(failure);
}

bool CTranscoder::WriteEncoded(CStream& s, AVFrame* frame, CEncodeFailure& failure) {
    AVCodecContext* enc = s.encoder.get();
    auto encodingFailed = [&](int ret) {
        failure.code = ret;
        failure.message = Format("Encoding with %s failed: %s", enc->codec->name, ErrorText(ret).c_str());
        return false;
    };
    errno = 0;
    int ret = WithAllocationFailure(avcodec_send_frame(enc, frame));
    if (ret < 0 && !(ret == AVERROR_EOF && !frame)) return encodingFailed(ret);
    AVPacket* pkt = s.packet.get();
    while (true) {
        errno = 0;
        ret = WithAllocationFailure(avcodec_receive_packet(enc, pkt));
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return true;
        if (ret < 0) return encodingFailed(ret);
        pkt->stream_index = s.out->index;
        av_packet_rescale_ts(pkt, enc->time_base, s.out->time_base);
        RepairTimestamps(s, pkt);
        s.bytesWritten += pkt->size;
        ++s.packetsWritten;
        std::lock_guard lock(m_muxLock);
        ret = av_interleaved_write_frame(m_output.get(), pkt);
        if (ret < 0) {
            failure.code = ret;
            failure.message = "Writing the output failed: " + ErrorText(ret);
            return false;
        }
    }
}

void CTranscoder::RepairTimestamps(CStream& s, AVPacket* pkt) {
    // One damaged input timestamp can send a stream back in time, and the muxer refuses a packet
    // that does not come after the one before: the packet is moved to just after it, so a damaged
    // packet costs that packet's timing, not the conversion.
    if (pkt->dts != AV_NOPTS_VALUE && s.lastMuxDts != AV_NOPTS_VALUE) {
        const int64_t least = s.lastMuxDts + ((m_muxer->flags & AVFMT_TS_NONSTRICT) ? 0 : 1);
        if (pkt->dts < least) {
            if (s.timestampsRepaired++ == 0)
                PrintLine(Format("Warning: the %s timestamps go back (%" PRId64 " after %" PRId64
                                 "); such packets are moved to just after the one before.",
                                 s.type == AVMEDIA_TYPE_VIDEO ? "video" : "audio", pkt->dts, s.lastMuxDts));
            if (pkt->pts != AV_NOPTS_VALUE && pkt->pts >= pkt->dts) pkt->pts = std::max(pkt->pts, least);
            pkt->dts = least;
        }
    }
    if (pkt->dts != AV_NOPTS_VALUE) s.lastMuxDts = pkt->dts;
}

bool CTranscoder::Finish() {
    if (m_video.framesEncoded + m_audio.framesEncoded == 0) {
        if (m_options.startUs > 0)
            return Fail(
                Format("Nothing was converted: the start time %.2f s lies at or beyond the end of the input.",
                       m_options.startUs / 1e6));
        return Fail("Nothing was converted: no frame of the input could be decoded.");
    }
    // A run that asked for video must not end as a success without it.
    if (m_video.active && m_video.packetsWritten == 0)
        return Fail(Format("No video frame was converted: at %.3f fps none falls within the converted part "
                           "of the input, or none of its video could be decoded.",
                           av_q2d(m_video.encoder->framerate)));
    int ret = av_write_trailer(m_output.get());
    if (ret < 0) return Fail("Could not finish the output file: " + ErrorText(ret), ret);
    if (m_output->pb && !(m_muxer->flags & AVFMT_NOFILE)) {
        ret = CloseOutput(&m_output->pb);
        if (ret < 0) return Fail("Could not finish the output file: " + ErrorText(ret), ret);
    }
    ReportProgress(true);
    int64_t headers = 0;
    for (const CStream* s : {&m_video, &m_audio})
        if (s->active) headers += s->encoder->extradata_size;
    struct stat st {};
    int64_t fileSize = ::stat(m_options.output.c_str(), &st) == 0 ? st.st_size : 0;
    int64_t payload = m_video.bytesWritten + m_audio.bytesWritten;
    double overhead = payload > 0 ? (static_cast<double>(fileSize) / payload - 1) * 100 : 0;
    PrintLine(Format("video:%" PRId64 "kB audio:%" PRId64
                     "kB subtitle:0kB other streams:0kB global headers:%" PRId64 "kB muxing overhead: %.6f%%",
                     (m_video.bytesWritten + 1023) / 1024, (m_audio.bytesWritten + 1023) / 1024,
                     (headers + 1023) / 1024, overhead));
    DisarmOutputRemoval();
    return true;
}

void CTranscoder::ReportProgress(bool final) {
    auto now = std::chrono::steady_clock::now();
    if (!final && now - m_lastReport < std::chrono::milliseconds(500)) return;
    m_lastReport = now;
    double elapsed = std::chrono::duration<double>(now - m_started).count();
    int64_t size = m_video.bytesWritten + m_audio.bytesWritten;
    {
        std::lock_guard lock(m_muxLock);
        if (m_output && m_output->pb) size = std::max<int64_t>(size, avio_tell(m_output->pb));
    }
    int64_t frames = m_video.framesEncoded;
    double fps = elapsed > 0 ? frames / elapsed : 0;
    std::string bitrate = m_outSeconds > 0 ? Format("%6.1fkbits/s", size * 8 / m_outSeconds / 1000) : "N/A";
    PrintLine(Format("frame=%5" PRId64 " fps=%4.0f size=%8" PRId64 "kB time=%.2f bitrate=%s speed=%.3gx",
                     frames, fps, (size + 1023) / 1024, m_outSeconds, bitrate.c_str(),
                     elapsed > 0 ? m_outSeconds / elapsed : 0));
}

void CTranscoder::RemovePartialOutput() {
    if (!m_outputOpen) return;
    // Closed first: what it still buffers would otherwise be written after the removal. The
    // armed output is this run's: it was armed when the file was opened.
    if (m_output && m_output->pb) CloseOutput(&m_output->pb);
    RemoveUnfinishedOutput();
}

} // namespace zarvo
