// Generates small test clips (test pattern and a tone) and inspects media files for the tests.
#include "test_media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace {

// These deleters let each unique_ptr free its FFmpeg object with the matching release call, so
// every early return in the writer and readers frees what was built so far.
struct GraphDeleter {
    void operator()(AVFilterGraph* g) const { avfilter_graph_free(&g); }
};
struct CodecDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct OutputDeleter {
    // avformat_free_context does not close the I/O context, so a file opened by avio_open is
    // closed here first. On success Write closes pb itself, which leaves it null here.
    void operator()(AVFormatContext* f) const {
        if (f && f->pb) avio_closep(&f->pb);
        avformat_free_context(f);
    }
};
// An input context opened by avformat_open_input must be released with avformat_close_input, which
// also closes its file.
struct InputDeleter {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct FrameDeleter {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// The buffer starts zeroed, so the returned text ends properly even for a code av_strerror cannot
// describe.
std::string Err(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

// A clock picture's luma: the base keeps it off black, the steps keep 30 seconds and 30 frames within
// the video range.
constexpr int kClockBase = 40, kClockSecondStep = 6, kClockFrameStep = 6;

// Frames a clock picture counts in its upper half: the rate rounded, so that 29.97 counts 30, and
// halved until it is at most 30, so the lower half's steps stay within the video range (a group of
// 30 frames at 59.94, of 25 at 50).
int ClockGroup(double fps) {
    // The result is at least 1: 0.2 fps rounds to 0 and becomes 1. Halving rounds up, so 120
    // becomes 60 and then 30, and 45 becomes 23.
    int group = std::max(1, static_cast<int>(std::lround(fps)));
    while (group > 30) group = (group + 1) / 2;
    return group;
}

// The text after the last dot, lowercased, so "CLIP.MP4" gives "mp4" for the recipe lookup. A path
// with no dot gives empty text, which matches no recipe.
std::string Ext(const std::string& path) {
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos) return {};
    std::string e = path.substr(dot + 1);
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::tolower(c); });
    return e;
}

// One stream of the clip: a source graph, an encoder and its output stream.
struct Track {
    // The graph owns its filters, including the sink below. The sink pointer is only a borrowed
    // handle and is valid while the graph lives.
    std::unique_ptr<AVFilterGraph, GraphDeleter> graph;
    AVFilterContext* sink = nullptr;
    std::unique_ptr<AVCodecContext, CodecDeleter> enc;
    // The stream belongs to the output context and is freed with it, not with the track.
    AVStream* st = nullptr;
    // Set once the sink reports end of stream and the encoder has been flushed. Write also sets it
    // up front for a track that is not wanted.
    bool done = false;
    // This is the end time of the last frame sent, not its start. It is 0 before the first frame,
    // so both tracks begin level.
    int64_t nextPts = 0; // for ordering the two tracks, in AV_TIME_BASE
};

// Use one instance for one clip. Write must create m_out before AddTrack runs, because AddTrack
// reads the muxer's flags and adds streams to it. Pump and Drain are only called after the header
// is written.
class ClipWriter {
  public:
    bool Write(const std::string& path, const ClipOptions& clipOptions, std::string& error);

  private:
    // Stores the message and returns false. This lets callers write `return Fail(...)` and also
    // end an `||` chain with it.
    bool Fail(std::string& error, const std::string& what) {
        error = what;
        return false;
    }
    bool AddTrack(Track& t, const AVCodec* codec, const std::string& graphText, const ClipOptions& clipOptions,
                  std::string& error);
    bool Pump(Track& t, std::string& error);
    bool Drain(Track& t, AVFrame* frame, std::string& error);

    std::unique_ptr<AVFormatContext, OutputDeleter> m_out;
    // A copy of the requested interval, read by Pump for every video frame.
    int m_keyInterval = 0;
};

// Builds the source graph from text and closes it with a buffersink. Once the graph is configured,
// it reads the negotiated size, format, rate and layout back from the sink, so the encoder is set
// up for exactly what the graph produces. It then opens the encoder and adds the matching output
// stream.
bool ClipWriter::AddTrack(Track& t, const AVCodec* codec, const std::string& graphText, const ClipOptions& clipOptions,
                          std::string& error) {
    t.graph.reset(avfilter_graph_alloc());
    AVFilterInOut* outputs = nullptr;
    AVFilterInOut* inputs = nullptr;
    // The graph text starts at a source, so the only unlinked pad left should be the last filter's
    // output. If there is none, nothing can feed the sink, and the call fails.
    int ret = avfilter_graph_parse2(t.graph.get(), graphText.c_str(), &inputs, &outputs);
    if (ret < 0 || !outputs) return Fail(error, "filter graph '" + graphText + "': " + Err(ret));
    const bool video = codec->type == AVMEDIA_TYPE_VIDEO;
    ret = avfilter_graph_create_filter(&t.sink, avfilter_get_by_name(video ? "buffersink" : "abuffersink"),
                                       "sink", nullptr, nullptr, t.graph.get());
    // The sink is linked only if it was created. The pad lists are freed on both paths, before the
    // error check.
    if (ret >= 0) ret = avfilter_link(outputs->filter_ctx, outputs->pad_idx, t.sink, 0);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    // Formats are negotiated only during configuration; until then the sink's width, format and
    // time base are not known.
    if (ret >= 0) ret = avfilter_graph_config(t.graph.get(), nullptr);
    if (ret < 0) return Fail(error, "filter graph '" + graphText + "': " + Err(ret));

    t.enc.reset(avcodec_alloc_context3(codec));
    AVCodecContext* e = t.enc.get();
    AVRational tb = av_buffersink_get_time_base(t.sink);
    if (video) {
        e->width = av_buffersink_get_w(t.sink);
        e->height = av_buffersink_get_h(t.sink);
        e->pix_fmt = static_cast<AVPixelFormat>(av_buffersink_get_format(t.sink));
        e->framerate = av_buffersink_get_frame_rate(t.sink);
        e->time_base = tb;
        e->sample_aspect_ratio = {clipOptions.pixelAspectNum, clipOptions.pixelAspectDen};
        // With no interval requested, a key frame comes every 12 frames.
        e->gop_size = clipOptions.keyFrameInterval > 0 ? clipOptions.keyFrameInterval : 12;
        // Every video encoder except H.264 and VP8 gets a fixed 400 kb/s.
        if (codec->id != AV_CODEC_ID_H264 && codec->id != AV_CODEC_ID_VP8) e->bit_rate = 400000;
        if (codec->id == AV_CODEC_ID_MPEG1VIDEO || codec->id == AV_CODEC_ID_MPEG2VIDEO) {
            e->rc_buffer_size = 1835008; // program streams need the buffer figures
            e->rc_max_rate = 15000000;
        }
    } else {
        e->sample_rate = av_buffersink_get_sample_rate(t.sink);
        e->sample_fmt = static_cast<AVSampleFormat>(av_buffersink_get_format(t.sink));
        av_buffersink_get_ch_layout(t.sink, &e->ch_layout);
        e->time_base = {1, e->sample_rate};
        // 48 kb/s per channel, capped at 96 kb/s: mono gets 48000, stereo and 5.1 get 96000. PCM
        // and Vorbis keep their own defaults.
        if (codec->id != AV_CODEC_ID_PCM_S16LE && codec->id != AV_CODEC_ID_VORBIS)
            e->bit_rate = std::min(96000, 48000 * clipOptions.channels);
    }
    // For containers that keep codec headers in the stream description, the encoder is asked to
    // put them in extradata rather than in every key packet.
    if (m_out->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* opts = nullptr;
    if (codec->id == AV_CODEC_ID_H264 || codec->id == AV_CODEC_ID_HEVC) av_dict_set(&opts, "preset", "ultrafast", 0);
    if (codec->id == AV_CODEC_ID_HEVC) {
        // Quiet, and key frames only where the interval puts them (x265 has a scene cut of its own).
        std::string params = "log-level=error:scenecut=0";
        // Setting keyint and min-keyint to the same value fixes the group length. With an interval
        // of 10, the string becomes "log-level=error:scenecut=0:keyint=10:min-keyint=10".
        if (clipOptions.keyFrameInterval > 0)
            params += ":keyint=" + std::to_string(clipOptions.keyFrameInterval) +
                      ":min-keyint=" + std::to_string(clipOptions.keyFrameInterval);
        av_dict_set(&opts, "x265-params", params.c_str(), 0);
    }
    if (clipOptions.keyFrameInterval > 0 && codec->id != AV_CODEC_ID_H264)
        // The MPEG-family encoders take a flat picture that changes for a new scene and code it as
        // a key frame; the interval asked for is kept only without that test. (x264 reads the same
        // option as its own scene cut, where a high value means more key frames; its preset here
        // has none.)
        av_dict_set(&opts, "sc_threshold", "1000000000", 0);
    if (codec->id == AV_CODEC_ID_VP8) {
        av_dict_set(&opts, "deadline", "realtime", 0);
        av_dict_set(&opts, "cpu-used", "8", 0);
        // A clock's halves are read back to a few levels of grey: finely quantised, they stay
        // that close however the picture is decoded and shown.
        if (clipOptions.clock && video) {
            e->qmin = 0;
            e->qmax = 4;
            av_dict_set(&opts, "crf", "4", 0);
        }
    }
    // avcodec_open2 removes the entries it used and leaves any unknown ones in opts. These are
    // freed either way and not reported.
    ret = avcodec_open2(e, codec, &opts);
    av_dict_free(&opts);
    if (ret < 0) return Fail(error, std::string("opening encoder ") + codec->name + ": " + Err(ret));
    // A fixed-frame-size audio encoder rejects any frame except the last that is not exactly
    // frame_size samples long (1024 for AAC). The sink is told to cut its output into chunks of
    // that size.
    if (!video && e->frame_size > 0 && !(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
        av_buffersink_set_frame_size(t.sink, e->frame_size);
    t.st = avformat_new_stream(m_out.get(), nullptr);
    if (!t.st) return Fail(error, "out of memory");
    // Parameters are copied only after the encoder is open, so the extradata it produced goes into
    // the stream.
    avcodec_parameters_from_context(t.st->codecpar, e);
    // Side data the encoder attached to its output is copied onto the stream, where the muxer can
    // write it into the header.
    for (int i = 0; i < e->nb_coded_side_data; ++i) {
        const AVPacketSideData& sd = e->coded_side_data[i];
        if (uint8_t* dst = av_stream_new_side_data(t.st, sd.type, sd.size))
            std::memcpy(dst, sd.data, sd.size);
    }
    // avformat_write_header may later replace this time base. Drain reads t.st->time_base at write
    // time, so packets follow whatever the muxer chose.
    t.st->time_base = e->time_base;
    if (video) {
        t.st->avg_frame_rate = e->framerate;
        t.st->sample_aspect_ratio = e->sample_aspect_ratio;
        // A matrix is written only for a real turn or a flip: a rotation of 360 or -720 with no
        // flip adds no side data.
        if (clipOptions.rotation % 360 != 0 || clipOptions.flipHorizontal || clipOptions.flipVertical) {
            // A clockwise turn, as a phone's "rotate 90" reads back; the muxer writes the matrix
            // into the track header.
            auto* matrix = reinterpret_cast<int32_t*>(
                av_stream_new_side_data(t.st, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
            if (!matrix) return Fail(error, "out of memory");
            av_display_rotation_set(matrix, clipOptions.rotation);
            av_display_matrix_flip(matrix, clipOptions.flipHorizontal, clipOptions.flipVertical);
        }
    }
    return true;
}

// Sends one frame, or null to flush, then writes every packet the encoder has ready. EAGAIN means
// the encoder wants more input, and EOF means a flush has finished. Both count as success; any
// other code is an encoding error.
bool ClipWriter::Drain(Track& t, AVFrame* frame, std::string& error) {
    int ret = avcodec_send_frame(t.enc.get(), frame);
    if (ret < 0) return Fail(error, std::string("encoding: ") + Err(ret));
    // One packet is reused: av_interleaved_write_frame takes its reference and leaves it blank for
    // the next receive.
    std::unique_ptr<AVPacket, PacketDeleter> pkt(av_packet_alloc());
    while ((ret = avcodec_receive_packet(t.enc.get(), pkt.get())) >= 0) {
        pkt->stream_index = t.st->index;
        // The encoder stamps packets in its own time base, but the muxer expects the stream's time
        // base.
        av_packet_rescale_ts(pkt.get(), t.enc->time_base, t.st->time_base);
        ret = av_interleaved_write_frame(m_out.get(), pkt.get());
        if (ret < 0) return Fail(error, "writing: " + Err(ret));
    }
    return ret == AVERROR(EAGAIN) || ret == AVERROR_EOF || Fail(error, "encoding: " + Err(ret));
}

// Takes at most one frame from the track's graph per call. When the graph is exhausted, the track
// is marked done and the encoder is flushed. Otherwise the frame's timestamp is moved into the
// encoder's time base, nextPts advances, and the frame is encoded.
bool ClipWriter::Pump(Track& t, std::string& error) {
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    int ret = av_buffersink_get_frame(t.sink, frame.get());
    if (ret == AVERROR_EOF) {
        t.done = true;
        return Drain(t, nullptr, error);
    }
    if (ret < 0) return Fail(error, "generating: " + Err(ret));
    AVRational tb = av_buffersink_get_time_base(t.sink);
    // Both time bases come from the sink, so this is normally an identity rescale.
    frame->pts = av_rescale_q(frame->pts, tb, t.enc->time_base);
    // The sources mark every picture as a key frame, which encoders obey; left unmarked, the
    // encoder places key frames by its interval.
    if (m_keyInterval > 0 && t.enc->codec_type == AVMEDIA_TYPE_VIDEO) {
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        frame->key_frame = 0;
    }
    // nextPts marks where the frame ends. A 1024-sample audio frame at pts 0 and 48 kHz ends at
    // 1024/48000 s, 21333 µs. A video frame at pts 0 with time base 1/25 ends at 40000 µs.
    int64_t length = t.enc->codec_type == AVMEDIA_TYPE_AUDIO ? frame->nb_samples : 1;
    t.nextPts = av_rescale_q(frame->pts + length, t.enc->time_base, AV_TIME_BASE_Q);
    return Drain(t, frame.get(), error);
}

// Opens the muxer, picks encoders, checks the settings and builds each track's graph and encoder.
// It then adds any attachment, opens the file, writes the header, interleaves frames from both
// tracks, and writes the trailer.
bool ClipWriter::Write(const std::string& path, const ClipOptions& clipOptions, std::string& error) {
    struct Choice {
        const char* video;
        const char* audio;
    };
    // Encoder names per file extension. A null means that kind of track is not made: audio-only
    // formats get no video and "jpg" gets no audio.
    static const std::map<std::string, Choice> kCodecs = {
        {"mp4", {"libx264", "aac"}},         {"mov", {"libx264", "aac"}},
        {"m4v", {"libx264", "aac"}},         {"mkv", {"libx264", "libvorbis"}},
        {"avi", {"mpeg4", "libmp3lame"}},    {"mpg", {"mpeg1video", "mp2"}},
        {"mpeg", {"mpeg1video", "mp2"}},     {"webm", {"libvpx", "libvorbis"}},
        {"flv", {"flv", "libmp3lame"}},      {"wmv", {"wmv2", "wmav2"}},
        {"asf", {"wmv2", "wmav2"}},          {"ogg", {"libtheora", "libvorbis"}},
        {"ogv", {"libtheora", "libvorbis"}}, {"3gp", {"h263", "aac"}},
        {"ts", {"mpeg2video", "mp2"}},       {"m2ts", {"libx264", "ac3"}},
        {"vob", {"mpeg2video", "mp2"}},      {"mp3", {nullptr, "libmp3lame"}},
        {"wav", {nullptr, "pcm_s16le"}},     {"m4a", {nullptr, "aac"}},
        {"jpg", {"mjpeg", nullptr}},
    };
    const char* formatName = clipOptions.format.empty() ? nullptr : clipOptions.format.c_str();
    AVFormatContext* raw = nullptr;
    // A non-empty format names the muxer directly; otherwise FFmpeg guesses it from the path.
    int ret = avformat_alloc_output_context2(&raw, nullptr, formatName, path.c_str());
    if (ret < 0 || !raw) return Fail(error, "no muxer for " + path + ": " + Err(ret));
    m_out.reset(raw);

    // Without a recipe, the container's own usual codecs.
    std::string ext = Ext(path);
    auto choice = kCodecs.find(ext);
    Choice codecs{nullptr, nullptr};
    // The recipe is used only when no format was named. With a named format or an unlisted
    // extension, the muxer's default codec ids are looked up instead, and a kind with no available
    // encoder gets no track.
    if (choice != kCodecs.end() && !formatName) {
        codecs = choice->second;
    } else {
        const AVCodec* v = avcodec_find_encoder(m_out->oformat->video_codec);
        const AVCodec* a = avcodec_find_encoder(m_out->oformat->audio_codec);
        codecs = {v ? v->name : nullptr, a ? a->name : nullptr};
    }
    const char* videoName = clipOptions.videoCodec.empty() ? codecs.video : clipOptions.videoCodec.c_str();
    const char* audioName = clipOptions.audioCodec.empty() ? codecs.audio : clipOptions.audioCodec.c_str();
    // A track is made only if it is requested and has an encoder name. Writing "tone.wav" makes no
    // video even without --no-video.
    bool wantVideo = clipOptions.video && videoName;
    bool wantAudio = clipOptions.audio && audioName;
    if (!wantVideo && !wantAudio) return Fail(error, "a clip needs video or audio");
    m_keyInterval = clipOptions.keyFrameInterval;
    // The settings are checked only after the muxer exists, so the error here wins over any
    // codec-lookup result.
    if (clipOptions.seconds <= 0 || clipOptions.width <= 0 || clipOptions.height <= 0 || clipOptions.fps <= 0 || clipOptions.channels <= 0 ||
        clipOptions.pixelAspectNum <= 0 || clipOptions.pixelAspectDen <= 0 || clipOptions.keyFrameInterval < 0)
        return Fail(error, "impossible clip settings");

    Track video, audio;
    char buf[512];
    if (wantVideo) {
        const AVCodec* codec = avcodec_find_encoder_by_name(videoName);
        if (!codec) return Fail(error, std::string("no encoder ") + videoName);
        // Plain rates become fractions, so 25 becomes 25/1. Rates within 0.01 of an NTSC rate take
        // its exact form: 29.97 becomes 30000/1001 and 23.976 becomes 24000/1001.
        AVRational rate = av_d2q(clipOptions.fps, 100000);
        // The NTSC family's decimals mean its exact fractions.
        for (int whole : {24, 30, 60})
            if (std::fabs(clipOptions.fps - whole * 1000.0 / 1001) < 0.01) rate = {whole * 1000, 1001};
        // The encoder's first-listed pixel format is the default, and yuv420p replaces it whenever
        // the encoder lists that format, except for MJPEG. A pixelFormat option overrides both.
        const char* pix = codec->pix_fmts ? av_get_pix_fmt_name(codec->pix_fmts[0]) : "yuv420p";
        for (const AVPixelFormat* p = codec->pix_fmts; p && *p != AV_PIX_FMT_NONE; ++p)
            if (*p == AV_PIX_FMT_YUV420P && codec->id != AV_CODEC_ID_MJPEG) pix = "yuv420p";
        if (!clipOptions.pixelFormat.empty()) pix = clipOptions.pixelFormat.c_str();
        // The upper half draws 40+6*floor(N/group) and the lower half draws 40+6*mod(N,group),
        // with neutral chroma. With a group of 25, frame 53 draws 52 above and 58 below. The geq
        // step works in yuv420p, and the result is converted to the chosen format afterwards.
        if (clipOptions.clock)
            // Flat halves survive any encoder; the values are those ClockFromLuma reads back.
            std::snprintf(buf, sizeof buf,
                          "color=c=black:size=%dx%d:rate=%d/%d:duration=%.6f,format=pix_fmts=yuv420p,"
                          "geq=lum='if(lt(Y,H/2),%d+%d*floor(N/%d),%d+%d*mod(N,%d))':cb=128:cr=128,"
                          "format=pix_fmts=%s",
                          clipOptions.width, clipOptions.height, rate.num, rate.den, clipOptions.seconds,
                          kClockBase, kClockSecondStep, ClockGroup(clipOptions.fps), kClockBase,
                          kClockFrameStep, ClockGroup(clipOptions.fps), pix);
        else if (clipOptions.cornerMark)
            std::snprintf(buf, sizeof buf,
                          "color=c=black:size=%dx%d:rate=%d/%d:duration=%.6f,"
                          "drawbox=x=0:y=0:w=iw/4:h=ih/4:color=white:t=fill,format=pix_fmts=%s",
                          clipOptions.width, clipOptions.height, rate.num, rate.den, clipOptions.seconds, pix);
        else
            std::snprintf(buf, sizeof buf, "testsrc2=size=%dx%d:rate=%d/%d:duration=%.6f,format=pix_fmts=%s",
                          clipOptions.width, clipOptions.height, rate.num, rate.den, clipOptions.seconds, pix);
        if (!AddTrack(video, codec, buf, clipOptions, error)) return false;
    }
    if (wantAudio) {
        const AVCodec* codec = avcodec_find_encoder_by_name(audioName);
        if (!codec) return Fail(error, std::string("no encoder ") + audioName);
        // The encoder's first-listed sample format, or s16 when it lists none. aformat converts
        // the tone to it.
        const char* fmt = codec->sample_fmts ? av_get_sample_fmt_name(codec->sample_fmts[0]) : "s16";
        AVChannelLayout layout{};
        // The default layout for the channel count is written as text for aformat, so 1 gives
        // "mono" and 2 gives "stereo".
        av_channel_layout_default(&layout, clipOptions.channels);
        char layoutName[64] = {};
        av_channel_layout_describe(&layout, layoutName, sizeof layoutName);
        av_channel_layout_uninit(&layout);
        // The audio runs for audioSeconds when that is positive, so it can be longer or shorter
        // than the video.
        std::snprintf(buf, sizeof buf,
                      "sine=frequency=440:beep_factor=4:sample_rate=%d:duration=%.6f,"
                      "aformat=sample_fmts=%s:sample_rates=%d:channel_layouts=%s",
                      clipOptions.sampleRate,
                      clipOptions.audioSeconds > 0 ? clipOptions.audioSeconds : clipOptions.seconds, fmt,
                      clipOptions.sampleRate, layoutName);
        if (!AddTrack(audio, codec, buf, clipOptions, error)) return false;
    }
    // 700000 µs, 0.7 s of muxing delay, applies only to MPEG-TS and only when asked for.
    if (clipOptions.muxDelay && std::strcmp(m_out->oformat->name, "mpegts") == 0) m_out->max_delay = 700000;
    // The attachment is an extra stream whose extradata is attachmentBytes of zeros, labelled as a
    // TrueType font. The padding is zeroed too: 2 MiB asks for 2097152 bytes plus padding.
    if (clipOptions.attachmentBytes > 0) {
        AVStream* font = avformat_new_stream(m_out.get(), nullptr);
        if (!font || av_reallocp(&font->codecpar->extradata,
                                 clipOptions.attachmentBytes + AV_INPUT_BUFFER_PADDING_SIZE) < 0)
            return Fail(error, "out of memory");
        std::memset(font->codecpar->extradata, 0, clipOptions.attachmentBytes + AV_INPUT_BUFFER_PADDING_SIZE);
        font->codecpar->extradata_size = static_cast<int>(clipOptions.attachmentBytes);
        font->codecpar->codec_type = AVMEDIA_TYPE_ATTACHMENT;
        font->codecpar->codec_id = AV_CODEC_ID_TTF;
        av_dict_set(&font->metadata, "filename", "font.ttf", 0);
        av_dict_set(&font->metadata, "mimetype", "application/x-truetype-font", 0);
    }
    // Muxers flagged NOFILE do their own output, so only the others get a file opened here. From
    // this point a failure leaves pb for OutputDeleter to close.
    if (!(m_out->oformat->flags & AVFMT_NOFILE)) {
        ret = avio_open(&m_out->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (ret < 0) return Fail(error, "cannot write " + path + ": " + Err(ret));
    }
    AVDictionary* muxerOptions = nullptr;
    // Fragmented MP4: key-frame fragments behind an empty header.
    if (clipOptions.fragmented) av_dict_set(&muxerOptions, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    // A picture is written to the very name given, whatever pattern it may look like.
    if (std::strcmp(m_out->oformat->name, "image2") == 0) av_dict_set(&muxerOptions, "update", "1", 0);
    // Unused muxer options are dropped without error, as with the encoder options.
    ret = avformat_write_header(m_out.get(), &muxerOptions);
    av_dict_free(&muxerOptions);
    if (ret < 0) return Fail(error, "writing header: " + Err(ret));
    // A track that is not wanted starts as done, so the loop only pumps the other one.
    video.done = !wantVideo;
    audio.done = !wantAudio;
    while (!video.done || !audio.done) {
        // Feed whichever track is behind, so the muxer gets both interleaved.
        Track& t = (!video.done && (audio.done || video.nextPts <= audio.nextPts)) ? video : audio;
        if (!Pump(t, error)) return false;
    }
    ret = av_write_trailer(m_out.get());
    if (ret < 0) return Fail(error, "writing trailer: " + Err(ret));
    // NOFILE muxers opened no file, so there is nothing to close.
    if (!m_out->pb) return true;
    // Closing flushes any buffered bytes, so a write failure can first appear here.
    ret = avio_closep(&m_out->pb);
    return ret >= 0 || Fail(error, "closing: " + Err(ret));
}

} // namespace

// Sets FFmpeg's global log level to errors only. On failure it deletes whatever was written at the
// path, ignoring any error from the removal, and hands the message back only if a pointer was
// given.
bool MakeTestClip(const std::string& path, const ClipOptions& clipOptions, std::string* error) {
    av_log_set_level(AV_LOG_ERROR);
    std::string message;
    ClipWriter writer;
    bool ok = writer.Write(path, clipOptions, message);
    if (!ok) {
        std::remove(path.c_str());
        if (error) *error = message;
    }
    return ok;
}

// Scans the "key=value" lines that InspectMedia collects and returns the value of the first key
// matching in any case, up to the line's end. Given "title=A\nencoder=Lavf\n", tag("ENCODER")
// returns "Lavf". A missing key and an empty value both give empty text.
std::string MediaFacts::tag(const std::string& key) const {
    std::string needle = key + "=";
    size_t pos = 0;
    while (pos < metadata.size()) {
        size_t end = metadata.find('\n', pos);
        if (end == std::string::npos) end = metadata.size();
        // The length check keeps std::equal inside the string when the needle is longer than what
        // remains.
        if (metadata.size() - pos >= needle.size() &&
            std::equal(needle.begin(), needle.end(), metadata.begin() + static_cast<ptrdiff_t>(pos),
                       [](char a, char b) {
                           return std::tolower(static_cast<unsigned char>(a)) ==
                                  std::tolower(static_cast<unsigned char>(b));
                       }))
            return metadata.substr(pos + needle.size(), end - pos - needle.size());
        // pos moves past the newline; after the last line it passes the end and the loop stops.
        pos = end + 1;
    }
    return {};
}

// Fills in facts about the first usable video and audio streams, then reads every packet to count
// video frames and measure timestamp spans. ok is set only at the end, so an open or probe failure
// returns with just error filled in.
MediaFacts InspectMedia(const std::string& path) {
    MediaFacts f;
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* raw = nullptr;
    // The "file:" prefix makes FFmpeg read the path as a local file, even when it contains a
    // colon.
    int ret = avformat_open_input(&raw, ("file:" + path).c_str(), nullptr, nullptr);
    if (ret < 0) {
        f.error = Err(ret);
        return f;
    }
    std::unique_ptr<AVFormatContext, InputDeleter> in(raw);
    ret = avformat_find_stream_info(in.get(), nullptr);
    if (ret < 0) {
        f.error = Err(ret);
        return f;
    }
    f.format = in->iformat->name;
    // Durations and start times are in AV_TIME_BASE units and are converted to seconds. Unknown
    // values become 0.
    f.duration = in->duration > 0 ? in->duration / double(AV_TIME_BASE) : 0;
    f.start = in->start_time != AV_NOPTS_VALUE ? in->start_time / double(AV_TIME_BASE) : 0;
    const AVDictionaryEntry* e = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, so this walks all container
    // tags in order.
    while ((e = av_dict_get(in->metadata, "", e, AV_DICT_IGNORE_SUFFIX)))
        f.metadata += std::string(e->key) + "=" + e->value + "\n";
    // Only the first video stream that is not an attached cover picture counts, and only the first
    // audio stream.
    int v = -1, a = -1;
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        AVStream* st = in->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && v < 0 &&
            !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            v = static_cast<int>(i);
        if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && a < 0) a = static_cast<int>(i);
    }
    if (v >= 0) {
        AVStream* st = in->streams[v];
        f.hasVideo = true;
        f.videoCodec = avcodec_get_name(st->codecpar->codec_id);
        f.width = st->codecpar->width;
        f.height = st->codecpar->height;
        // The stream's aspect ratio wins over the codec's. A zero denominator is reported as 1, so
        // callers can divide.
        AVRational sar =
            st->sample_aspect_ratio.num ? st->sample_aspect_ratio : st->codecpar->sample_aspect_ratio;
        f.sarNum = sar.num;
        f.sarDen = sar.den ? sar.den : 1;
        AVRational r = av_guess_frame_rate(in.get(), st, nullptr);
        f.fps = r.den ? av_q2d(r) : 0;
        // The level is reported only for H.264, as FFmpeg's number: 31 stands for level 3.1.
        if (st->codecpar->codec_id == AV_CODEC_ID_H264 && st->codecpar->level > 0)
            f.level = std::to_string(st->codecpar->level);
    }
    if (a >= 0) {
        AVStream* st = in->streams[a];
        f.hasAudio = true;
        f.audioCodec = avcodec_get_name(st->codecpar->codec_id);
        f.sampleRate = st->codecpar->sample_rate;
        f.channels = st->codecpar->ch_layout.nb_channels;
        f.audioBitrate = st->codecpar->bit_rate;
    }
    // Count the packets and the span of each stream's timestamps.
    std::unique_ptr<AVPacket, PacketDeleter> pkt(av_packet_alloc());
    // Sentinels that any real timestamp replaces. They stay in place for a stream whose packets
    // carry no timestamps.
    int64_t vFirst = INT64_MAX, vEnd = INT64_MIN, aFirst = INT64_MAX, aEnd = INT64_MIN;
    while (av_read_frame(in.get(), pkt.get()) >= 0) {
        // pts is used when present, otherwise dts.
        int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
        if (pkt->stream_index == v && (pkt->flags & AV_PKT_FLAG_KEY) && ts != AV_NOPTS_VALUE)
            f.keyFrameSeconds.push_back(ts * av_q2d(in->streams[v]->time_base));
        if (ts != AV_NOPTS_VALUE) {
            if (pkt->stream_index == v) {
                ++f.videoFrames;
                vFirst = std::min(vFirst, ts);
                // The span runs to the end of the latest packet, with a negative duration counted
                // as 0. At time base 1/25, packets 0 to 48 each lasting 1 give 49/25 = 1.96 s.
                vEnd = std::max(vEnd, ts + std::max<int64_t>(pkt->duration, 0));
            } else if (pkt->stream_index == a) {
                aFirst = std::min(aFirst, ts);
                aEnd = std::max(aEnd, ts + std::max<int64_t>(pkt->duration, 0));
            }
        } else if (pkt->stream_index == v) {
            ++f.videoFrames;
        }
        av_packet_unref(pkt.get());
    }
    if (v >= 0 && vEnd > vFirst) f.videoSeconds = (vEnd - vFirst) * av_q2d(in->streams[v]->time_base);
    if (v >= 0 && vFirst != INT64_MAX) f.videoStart = vFirst * av_q2d(in->streams[v]->time_base);
    if (a >= 0 && aEnd > aFirst) f.audioSeconds = (aEnd - aFirst) * av_q2d(in->streams[a]->time_base);
    f.ok = true;
    return f;
}

// Decodes the best video stream until the first picture comes out and copies its first plane, row
// by row, into luma. Returns false when there is no stream or decoder, no frame can be decoded, or
// the format is not planar 8-bit non-RGB.
bool ReadFirstFrameLuma(const std::string& path, std::vector<uint8_t>& luma, int& width, int& height) {
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, ("file:" + path).c_str(), nullptr, nullptr) < 0) return false;
    std::unique_ptr<AVFormatContext, InputDeleter> in(raw);
    if (avformat_find_stream_info(in.get(), nullptr) < 0) return false;
    int v = av_find_best_stream(in.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (v < 0) return false;
    const AVCodec* codec = avcodec_find_decoder(in->streams[v]->codecpar->codec_id);
    std::unique_ptr<AVCodecContext, CodecDeleter> dec(avcodec_alloc_context3(codec));
    if (!codec || !dec || avcodec_parameters_to_context(dec.get(), in->streams[v]->codecpar) < 0 ||
        avcodec_open2(dec.get(), codec, nullptr) < 0)
        return false;
    std::unique_ptr<AVPacket, PacketDeleter> pkt(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    bool flushing = false;
    // Packets are fed until the input runs out, then a null packet flushes the decoder. EAGAIN
    // only means more input is needed. Send errors are not checked; they show up as no frame.
    while (true) {
        if (!flushing) {
            int ret = av_read_frame(in.get(), pkt.get());
            if (ret < 0) {
                flushing = true;
                avcodec_send_packet(dec.get(), nullptr);
            } else {
                // Packets from other streams are dropped.
                if (pkt->stream_index == v) avcodec_send_packet(dec.get(), pkt.get());
                av_packet_unref(pkt.get());
            }
        }
        int ret = avcodec_receive_frame(dec.get(), frame.get());
        if (ret == 0) break;
        if (ret != AVERROR(EAGAIN)) return false; // the end of the stream or a decoding failure: no frame
    }
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    // Only planar, 8-bit, non-RGB formats pass, so the first plane holds one luma byte per pixel.
    if (!desc || !(desc->flags & AV_PIX_FMT_FLAG_PLANAR) || (desc->flags & AV_PIX_FMT_FLAG_RGB) ||
        desc->comp[0].depth != 8)
        return false;
    width = frame->width;
    height = frame->height;
    luma.resize(static_cast<size_t>(width) * height);
    // Rows are copied one at a time because linesize can be wider than the picture.
    for (int y = 0; y < height; ++y)
        std::memcpy(&luma[static_cast<size_t>(y) * width],
                    frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0], width);
    return true;
}

// Mean over columns [x0,x1) and rows [y0,y1), which the caller must keep inside the picture. An
// empty or inverted rectangle gives 0.
double MeanLuma(const std::vector<uint8_t>& luma, int width, int x0, int y0, int x1, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            sum += luma[static_cast<size_t>(y) * width + x];
    const int count = std::max(0, x1 - x0) * std::max(0, y1 - y0);
    return count ? sum / count : 0;
}

// Inverts the clock's luma formula. Steps of 6 let rounding absorb errors under 3 levels: upper
// 53.5 gives 13.5/6 = 2.25, so 2, and lower 57 gives 17/6 = 2.83, so 3. A half much darker than 40
// comes back negative.
ClockTime ClockFromLuma(double upperLuma, double lowerLuma) {
    ClockTime time;
    time.second = static_cast<int>(std::lround((upperLuma - kClockBase) / kClockSecondStep));
    time.frame = static_cast<int>(std::lround((lowerLuma - kClockBase) / kClockFrameStep));
    return time;
}

// second × group + frame, using the group for the clip's rate: second 2 and frame 3 at 25 fps give
// 53. A negative part gives -1.
int ClockFrameNumber(const ClockTime& time, double fps) {
    if (time.second < 0 || time.frame < 0) return -1;
    return time.second * ClockGroup(fps) + time.frame;
}

// The frame shown at a time measured from the container start, counted from the first video
// timestamp. The 1e-6 stops floor turning 52.9999999 into 52: start 0, videoStart 0, 25 fps and
// 2.12 s give 53.
int FrameShownAt(const MediaFacts& facts, double fps, double seconds) {
    return static_cast<int>(std::floor((facts.start + seconds - facts.videoStart) * fps + 1e-6));
}

// Returns a default ClockTime if the size is not positive or the buffer is too small. At 640×360,
// rows 90 and 270 are averaged over columns 160 to 479.
ClockTime ReadClock(const std::vector<uint8_t>& luma, int width, int height) {
    if (width <= 0 || height <= 0 || luma.size() < static_cast<size_t>(width) * height) return {};
    // The middle half of the columns at a quarter and three quarters of the height, away from the
    // edge between the halves.
    auto mean = [&](int row) { return MeanLuma(luma, width, width / 4, row, width - width / 4, row + 1); };
    return ClockFromLuma(mean(height / 4), mean(height * 3 / 4));
}
