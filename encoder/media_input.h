// Opening an input file and finding the streams a probe reports and a conversion converts.
#pragma once

#include "av_handles.h"

#include <cstdint>
#include <string>

namespace zarvo {

// What the opening of an input may cost. A probe (run for every file the user adds, one per core)
// must end whatever the file holds; a conversion reads what a legitimate file needs.
// The probe program ends at once, as an unreadable file, when its bound is reached; a probe run in
// another program fails like any unreadable file.
enum class EInputUse { Probe, ProbeProgram, Conversion };

// The resident memory a probe may reach while it opens and analyses a file. A stream parser
// that never finds a frame (a file of zeros named .mp3) keeps everything it reads while it looks
// for one; a legitimate file needs far less (one uncompressed 8K picture is 66-100 MB, the fonts
// attached to a subtitled release some 70 MiB).
inline constexpr int64_t kProbeMemoryBound = int64_t{256} << 20;

// Opens and analyses the one file `path` names; on failure returns null and the reason. Only a
// regular file is taken (a pipe or a device could keep the reading waiting for ever), and the
// libraries open no other file or address on its behalf: playlists, lists of files and numbered
// picture sequences read nothing beyond the named file.
InputFormatPtr OpenMediaInput(const std::string& path, EInputUse use, std::string& error);

// Index of the first video stream (cover pictures do not count), or -1.
int FirstVideoStream(const AVFormatContext* fmt);
// Index of the first audio stream, or -1.
int FirstAudioStream(const AVFormatContext* fmt);

// How a video stream's pictures are turned to be shown: mirrored left to right first when
// `mirrored`, then turned `rotation` degrees clockwise (0, 90, 180 or 270). Every flip and turn a
// display matrix can make (editors write flips, phones turns) is one of these eight.
struct PictureTurn {
    int rotation = 0;
    bool mirrored = false;
};
// From the stream's display matrix, or else its "rotate" tag (how phones store portrait video). A
// turn that is no quarter turn counts as the nearest one.
PictureTurn StreamOrientation(const AVStream* st);

// A video stream's pictures as they are shown: how they are turned (StreamOrientation), and their
// size and pixels' shape once turned upright.
struct ShownPicture {
    int rotation = 0;
    bool mirrored = false;
    int width = 0, height = 0;
    // The container's pixel shape, else the codec's; not above 0 in either part when neither tells it.
    AVRational pixelAspect{0, 1};
};
// `width`, `height` and `codedAspect` are the stored picture's, as the codec tells them.
ShownPicture ShownPictureOf(const AVStream* st, int width, int height, AVRational codedAspect);

// The frame rate a video stream plays at, or {0,1} when it cannot be told.
AVRational StreamFrameRate(AVFormatContext* fmt, AVStream* st);

} // namespace zarvo
