// Test clips made at test time on the FFmpeg libraries, and a quick look at what a media file holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a generated clip looks like. The container (and with it the codecs) follows the path's
// extension: mp4/mov H.264+AAC, mkv H.264+Vorbis, avi MPEG-4+MP3, mpg MPEG-1+MP2, webm VP8+Vorbis,
// flv FLV1+MP3, wmv WMV2+WMA, ogg/ogv Theora+Vorbis, 3gp H.263+AAC, ts MPEG-2+MP2, m2ts H.264+AC-3,
// vob MPEG-2+MP2 (an MPEG-2 program stream), mp3 and wav audio, jpg one JPEG picture; any other
// container the libraries write, with its own usual codecs.
struct ClipOptions {
    int width = 160, height = 120;
    double fps = 25;
    double seconds = 2;
    double audioSeconds = 0; // the sound's own length when above 0; otherwise it lasts `seconds`
    bool video = true;
    bool audio = true;
    int sampleRate = 44100;
    int channels = 2;
    std::string videoCodec; // encoder name in place of the container's usual one
    std::string audioCodec;
    int pixelAspectNum = 1, pixelAspectDen = 1; // the stored pixels' shape, e.g. 16:15 for a 4:3 PAL frame
    int rotation = 0;       // degrees clockwise the player turns the picture (a display matrix, as phones write)
    // The display matrix mirrors the picture too, as editors write one: the matrix of the turn with
    // its first (horizontal) or second (vertical) column negated, av_display_matrix_flip's way.
    bool flipHorizontal = false, flipVertical = false;
    bool cornerMark = false; // in place of the test pattern: black with a white block in the top-left corner
    int keyFrameInterval = 0; // frames from one key frame to the next; 0: every frame is one
    // The picture tells its own time in place of the test pattern: the brightness of its upper half
    // gives the second, that of its lower half the frame within the second (clips of at most 30
    // seconds; read back with ClockFromLuma). At a rate that is not whole a "second" is as many
    // frames as the rate rounded (30 at 29.97), and above 30 frames half as many (30 at 59.94, 25
    // at 50; clips of at most 15 seconds there); ClockFrameNumber tells the frame's number at any
    // rate.
    bool clock = false;
    // A transport stream (ts, m2ts) as muxing tools write it: its timestamps begin 1.4 s in, and
    // the clock reference leads the first of them by 0.7 s. Other containers are left as they are.
    bool muxDelay = false;
    std::string format;      // muxer name in place of the one the extension implies
    std::string pixelFormat; // the video's pixel format in place of the encoder's usual one, e.g. rgb24
    // MP4/MOV: written in fragments, one from each key frame, as recorders and downloads write them.
    bool fragmented = false;
    // Matroska: a font attached to the file of this many bytes, as subtitled releases carry them.
    int64_t attachmentBytes = 0;
};

// Writes the clip; on failure returns false and, when error is given, the reason.
bool MakeTestClip(const std::string& path, const ClipOptions& clipOptions, std::string* error);

// What the libraries see in a media file (the tests' own probe, independent of the encoder program).
struct MediaFacts {
    bool ok = false;
    std::string error;
    std::string format;  // demuxer name, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    double duration = 0; // seconds, from the container
    double start = 0;    // seconds: the container's start, its streams' earliest time
    bool hasVideo = false;
    std::string videoCodec; // codec name, e.g. "h264"
    int width = 0, height = 0;
    int sarNum = 0, sarDen = 1;
    double fps = 0;
    int videoFrames = 0;     // video packets in the file
    double videoSeconds = 0; // from the first to the end of the last video packet
    double videoStart = 0;   // the first video packet's time, in seconds
    bool hasAudio = false;
    std::string audioCodec;
    int sampleRate = 0;
    int channels = 0;
    int64_t audioBitrate = 0;            // bits per second, as the container or stream states it
    std::vector<double> keyFrameSeconds; // times of the video key frames
    double audioSeconds = 0;
    std::string level;                             // H.264 level_idc as a number, when there is one
    std::string tag(const std::string& key) const; // container metadata, key in any case
    std::string metadata;                          // "key=value\n" lines
};

MediaFacts InspectMedia(const std::string& path);

// The luma plane of the first video frame of a file (planar YUV pictures only).
bool ReadFirstFrameLuma(const std::string& path, std::vector<uint8_t>& luma, int& width, int& height);
// The mean luma of the block from (x0, y0) up to, not including, (x1, y1) of a luma plane `width`
// wide; 0 for an empty block.
double MeanLuma(const std::vector<uint8_t>& luma, int width, int x0, int y0, int x1, int y1);

// The time a clock picture shows, from the mean luma of its upper and its lower half.
struct ClockTime {
    int second = -1, frame = -1;
    bool operator==(const ClockTime&) const = default;
};
ClockTime ClockFromLuma(double upperLuma, double lowerLuma);
// The number of the frame a clock picture shows, counted from 0 at the clip's first frame; -1 for
// an unread time.
int ClockFrameNumber(const ClockTime& time, double fps);
// The number of the frame of a clock clip at `fps` being shown `seconds` after the file's start
// (`facts` of the clip): the last whose own time is at most that, frame n lying at the video's first
// time + n / fps.
int FrameShownAt(const MediaFacts& facts, double fps, double seconds);
// The time shown by a luma plane of a clock picture (the middle of each half is read).
ClockTime ReadClock(const std::vector<uint8_t>& luma, int width, int height);
