// Opening an input file and finding its first video and audio streams.
#include "media_input.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace zarvo {

namespace {

// Marks a context whose opening is still under the read bound (AVFormatContext::opaque).
int g_openingMark;

// Whether the reading of the file has come to kOpenReadBound.
bool ReadUpToBound(const AVFormatContext* fmt) {
    return fmt->pb && fmt->pb->bytes_read >= kOpenReadBound;
}

// The libraries ask this before every read of the file. While the input is being opened it stops
// the reading once kOpenReadBound bytes have been read; an opened input reads freely.
int StopReadingPastBound(void* opaque) {
    const auto* fmt = static_cast<const AVFormatContext*>(opaque);
    return fmt->opaque == &g_openingMark && ReadUpToBound(fmt);
}

std::string BoundText() {
    return "nothing readable was found in its first " + std::to_string(kOpenReadBound >> 20) + " MiB";
}

} // namespace

InputFormatPtr OpenMediaInput(const std::string& path, std::string& error) {
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        error = ErrorText(AVERROR(ENOMEM));
        return nullptr;
    }
    // A stream parser that never finds a frame (a file of zeros named .mp3) reads and keeps
    // everything that follows while it looks for one: gigabytes, for as long as the file lasts.
    // Only what the analysis reads is counted, so the bound does not depend on the format.
    raw->opaque = &g_openingMark;
    raw->interrupt_callback = {StopReadingPastBound, raw};
    int ret = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
    if (ret < 0) {
        // avformat_open_input has freed the context; only the bound asks for an immediate exit.
        error = ret == AVERROR_EXIT ? BoundText() : ErrorText(ret);
        return nullptr;
    }
    InputFormatPtr fmt(raw);
    ret = avformat_find_stream_info(fmt.get(), nullptr);
    // Reads stopped by the bound count as the end of the file, so the analysis may seem to succeed.
    if (ReadUpToBound(fmt.get())) {
        error = BoundText();
        return nullptr;
    }
    if (ret < 0) {
        error = "could not read the streams: " + ErrorText(ret);
        return nullptr;
    }
    fmt->opaque = nullptr;
    return fmt;
}

int FirstVideoStream(const AVFormatContext* fmt) {
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return static_cast<int>(i);
    }
    return -1;
}

int FirstAudioStream(const AVFormatContext* fmt) {
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (fmt->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return static_cast<int>(i);
    return -1;
}

PictureTurn StreamOrientation(const AVStream* st) {
    PictureTurn turn;
    double clockwise = 0;
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (data && size >= 9 * sizeof(int32_t)) {
        // A stored point (p, q), y downwards, is shown at (a p + c q, b p + d q). A matrix that
        // mirrors (its determinant below 0) is a mirror left to right followed by a turn; undoing the
        // mirror leaves the turn, whose angle the first column gives.
        int32_t m[9];
        std::memcpy(m, data, sizeof m);
        double a = m[0], b = m[1];
        const double c = m[3], d = m[4];
        turn.mirrored = a * d - b * c < 0;
        if (turn.mirrored) a = -a, b = -b;
        // Each axis's own scale is taken out; a degenerate matrix is taken as no turn at all.
        const double scaleP = std::hypot(a, c), scaleQ = std::hypot(b, d);
        if (scaleP > 0 && scaleQ > 0) clockwise = std::atan2(b / scaleQ, a / scaleP) * 180 / M_PI;
    } else if (const AVDictionaryEntry* tag = av_dict_get(st->metadata, "rotate", nullptr, 0)) {
        char* end = nullptr;
        double angle = std::strtod(tag->value, &end);
        if (end != tag->value && std::isfinite(angle)) clockwise = angle;
    }
    long quarters = std::lround(std::fmod(clockwise, 360.0) / 90.0);
    turn.rotation = static_cast<int>(((quarters % 4) + 4) % 4) * 90;
    return turn;
}

ShownPicture ShownPictureOf(const AVStream* st, int width, int height, AVRational codedAspect) {
    ShownPicture shown;
    const PictureTurn turn = StreamOrientation(st);
    shown.rotation = turn.rotation;
    shown.mirrored = turn.mirrored;
    shown.width = width;
    shown.height = height;
    shown.pixelAspect = st->sample_aspect_ratio.num ? st->sample_aspect_ratio : codedAspect;
    if (shown.rotation % 180 == 90) {
        std::swap(shown.width, shown.height);
        std::swap(shown.pixelAspect.num, shown.pixelAspect.den);
    }
    return shown;
}

AVRational StreamFrameRate(AVFormatContext* fmt, AVStream* st) {
    AVRational rate = av_guess_frame_rate(fmt, st, nullptr);
    double r = av_q2d(rate);
    if (rate.num > 0 && rate.den > 0 && r >= 1 && r <= 240) return rate;
    rate = st->avg_frame_rate;
    r = rate.den ? av_q2d(rate) : 0;
    if (rate.num > 0 && r >= 1 && r <= 240) return rate;
    return {0, 1};
}

} // namespace zarvo
