// The seconds a finished output is held against: the input streams it keeps, within the trim.
#include "output_check.h"

#include "file_info.h"

#include <gtest/gtest.h>

namespace {

TEST(ExpectedOutputSeconds, IsTheLongestKeptInputStreamWithinTheTrim) {
    // 30 s of picture and 6 s of sound in a file whose container says 30 s.
    CFileInfo both;
    both.m_szDurationSec = "30.0";
    both.m_fVideoSeconds = 30;
    both.m_fAudioSeconds = 6;
    // An older record, or a file whose streams tell no length: the container's duration.
    CFileInfo containerOnly;
    containerOnly.m_szDurationSec = "30.0";
    CFileInfo soundUnknown = both;
    soundUnknown.m_fAudioSeconds = 0;
    const CKeptStreams sound{false, true}, picture{true, false}, pictureAndSound{true, true}, none{};
    struct Case {
        const char* what;
        const CFileInfo* info;
        CKeptStreams kept;
        int clipLength, startTime;
        double expected;
    } cases[] = {
        {"sound only", &both, sound, 0, 0, 6},
        {"picture only", &both, picture, 0, 0, 30},
        {"picture and sound: the longer", &both, pictureAndSound, 0, 0, 30},
        {"sound from 2 s on", &both, sound, 0, 2, 4},
        {"sound, clip within it", &both, sound, 3, 1, 3},
        {"sound, clip beyond its end", &both, sound, 10, 1, 5},
        {"sound, start beyond its end", &both, sound, 0, 8, 0},
        {"output of no known stream", &both, none, 0, 0, 30},
        {"no stream lengths", &containerOnly, sound, 0, 0, 30},
        {"no stream lengths, trimmed", &containerOnly, sound, 5, 20, 5},
        {"a kept stream of no known length", &soundUnknown, pictureAndSound, 0, 0, 30},
        {"no information", nullptr, sound, 5, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ExpectedOutputSeconds({c.clipLength, c.startTime, c.info}, c.kept), c.expected)
            << c.what;
}

TEST(KeptStreamsOf, ReadsTheOutputsVideoAndAudioLines) {
    const wxString head =
        "Input #0, mp3, from 'a.mp3':\r\n  Duration: 00:00:02.00, start: 0.000000, bitrate: 128 kb/s\r\n";
    const wxString video = "    Stream #0:0: Video: h264, yuv420p, 160x120\r\n";
    const wxString audio = "    Stream #0:1: Audio: mp3, 44100 Hz, stereo, 128 kb/s\r\n";
    const wxString tail = "  Lengths: video 2.00, audio 2.00\r\nMust supply at least one output file\r\n";
    struct Case {
        wxString report;
        bool video, audio;
    } cases[] = {
        {head + video + audio + tail, true, true},
        {head + audio + tail, false, true},
        {head + video + tail, true, false},
        {head + tail, false, false}, // the lengths line names no stream as kept
    };
    for (const Case& c : cases) {
        const CKeptStreams kept = KeptStreamsOf(c.report);
        EXPECT_EQ(kept.video, c.video) << c.report;
        EXPECT_EQ(kept.audio, c.audio) << c.report;
    }
}

} // namespace
