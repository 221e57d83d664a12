// Opening an input file and finding the streams a probe reports and a conversion converts.
#pragma once

#include "av_handles.h"

#include <cstdint>
#include <string>

namespace zarvo {

// What opening and analysing an input may read of it, at most. The analysis of a sound file
// reads a few megabytes; demuxers that look at the file's end read up to some 16 MiB more.
inline constexpr int64_t kOpenReadBound = int64_t{64} << 20;

// Opens and analyses a media file; on failure returns null and the reason. A file in which nothing
// readable was found within kOpenReadBound bytes fails like any unreadable file.
InputFormatPtr OpenMediaInput(const std::string& path, std::string& error);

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
