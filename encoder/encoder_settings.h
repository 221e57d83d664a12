// Decisions about the output that depend only on the libraries' tables: which muxer, which encoder,
// which rates and levels an encoder and a container accept.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <string>

namespace zarvo {

// The muxer for an output: the named one (-f), else the one the file's extension implies. Only the
// single-file containers the profiles write are taken; any other is refused with a message.
const AVOutputFormat* ChooseMuxer(const std::string& forcedName, const std::string& path, std::string& error);

// True when the output keeps audio only (-vn aside): audio-only containers, and the cover-art-only
// video of mp3 and flac, and the audio extensions .m4a and .wma.
bool IsAudioOnlyOutput(const AVOutputFormat* muxer, const std::string& path);

// The encoder for a -vcodec/-acodec value (encoder names and the usual short names), or for the
// container's default codec when the value is empty. Null with a message when none fits.
const AVCodec* ChooseEncoder(const std::string& name, AVMediaType type, const AVOutputFormat* muxer,
                             std::string& error);

// The lowest H.264 level at or above the requested one whose limits the stream fits; -1 when no
// level of the table fits (the encoder then picks its own).
int ChooseH264Level(int requestedIdc, int width, int height, double fps, int64_t bitrate);

struct CH264LevelLimits {
    int idc;
    int maxMbps; // macroblocks per second
    int maxFs;   // macroblocks per frame
    int maxBr;   // kbit/s
    int maxCpb;  // kbit
};
// The limits of one level, or null for a level the table does not hold.
const CH264LevelLimits* H264Limits(int idc);

// The supported sample rate nearest to the wanted one (the higher on a tie); the wanted one when
// the list is empty.
int NearestSampleRate(const int* supported, int wanted);

// The supported frame rate nearest to the wanted one; the wanted one when the list is empty.
AVRational NearestFrameRate(const AVRational* supported, AVRational wanted);

// The frame rate MPEG-1/2 video can signal nearest to the wanted one: one of the eight standard
// rates, which MPEG-2 may also scale by (n+1)/(d+1) with n below 4 and d below 32.
AVRational NearestMpegFrameRate(AVRational wanted, bool mpeg2);

// Quantizer range that an encoder's own scale allows (e.g. 1..31 for the MPEG family).
void ClampQuantizers(const AVCodec* codec, int& qmin, int& qmax);

} // namespace zarvo
