// Probe report parsing: the value look-up and the fields of a parsed report.
#include "file_info.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

const char* const kReport = "Input #0, avi, from 'clip.avi':\r\n"
                            "  Duration: 01:02:03.45, start: 0.000000, bitrate: 1234 kb/s\r\n"
                            "    Stream #0:0: Video: mpeg4, yuv420p, 640x480 [PAR 1:1 DAR 4:3], 1000 kb/s, "
                            "25 tbr, 25 tbn, 25 tbc\r\n"
                            "    Stream #0:1: Audio: mp3, 44100 Hz, stereo, 128 kb/s\r\n"
                            "Must supply at least one output file\r\n";

TEST(GetInfoValue, FindsTheValueUpToTheCarriageReturnOfItsWindow) {
    struct Case {
        const char* text;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Duration: 00:00:02.00, start: 0\r\n", "Duration:", "00:00:02.00, start: 0"},
        {"a bitrate: 5 kb/s\r\nb bitrate: 7 kb/s\r\n", "bitrate:", "5 kb/s"}, // the first one
        {"Duration:X12\r\n", "Duration:", "12"},                              // one character skipped
        {"no such key\r\n", "Video:", ""},
        {"Video: h264, 160x120", "Video:", ""}, // no carriage return
        {"Video:", "Video:", ""},               // key at the very end
        {"video: h264\r\n", "Video:", ""},      // case counts
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetInfoValue(c.text, c.key), c.expected) << c.text;
}

TEST(GetInfoValue, WindowIsTheValueStartPlusAHundredCharacters) {
    // The value starts at index 7; its window holds 107 characters.
    wxString within = "Video: " + wxString('a', 106) + "\r\n";
    EXPECT_EQ(GetInfoValue(within, "Video:"), wxString('a', 106));
    wxString beyond = "Video: " + wxString('a', 107) + "\r\n";
    EXPECT_EQ(GetInfoValue(beyond, "Video:"), "");
    // A later key gets a wider window.
    wxString late = wxString('-', 200) + "Video: " + wxString('b', 250) + "\r\n";
    EXPECT_EQ(GetInfoValue(late, "Video:"), wxString('b', 250));
}

TEST(ParseFileInfo, FullReportFillsEveryField) {
    CFileInfo info;
    ScopedMessageBoxAnswerer answerer;
    ASSERT_TRUE(ParseFileInfo("clip.avi", kReport, &info));
    EXPECT_EQ(info.m_nHours, 1);
    EXPECT_EQ(info.m_nMinutes, 2);
    EXPECT_FLOAT_EQ(info.m_fSeconds, 3.4f);
    EXPECT_EQ(info.m_szDurationSec, "3723.4");
    EXPECT_EQ(info.m_szDuration, "01:02:03.45");
    EXPECT_EQ(info.m_szBitrate, "1234 kb/s");
    EXPECT_EQ(info.m_szVideoCodec, "mpeg4");
    EXPECT_EQ(info.m_szVideoSize, "640x480 [PAR 1:1 DAR 4:3]"); // longer than 20: kept whole
    EXPECT_EQ(info.m_szVideoBitrate, "1000 kb/s");
    EXPECT_EQ(info.m_szFrameRate, "25 tbc"); // the last of the "tb" pieces
    EXPECT_EQ(info.m_szAudioCodec, "mp3");
    EXPECT_EQ(info.m_szSampleRate, " 44100 Hz");
    EXPECT_EQ(info.m_szChannels, " stereo");
    EXPECT_EQ(info.m_szAudioBitrate, " 128 kb/s");
    EXPECT_EQ(DurationSecondsOf(info), 3723);
    EXPECT_TRUE(answerer.Texts().empty());
}

TEST(ParseFileInfo, ThreeAudioElementsLeaveTheAudioBitrateEmpty) {
    CFileInfo info;
    ASSERT_TRUE(ParseFileInfo("",
                              "Duration: 00:00:02.00, x\r\nVideo: h264, yuv420p, 160x120\r\n"
                              "Audio: aac, 48000 Hz, mono\r\n",
                              &info));
    EXPECT_EQ(info.m_szAudioCodec, "aac");
    EXPECT_EQ(info.m_szSampleRate, " 48000 Hz");
    EXPECT_EQ(info.m_szChannels, " mono");
    EXPECT_EQ(info.m_szAudioBitrate, "");
    EXPECT_EQ(info.m_szDurationSec, "2.0");
}

TEST(ParseFileInfo, FailuresKeepWhatWasFilledAndShowNothing) {
    ScopedMessageBoxAnswerer answerer;
    CFileInfo info;
    info.m_szAudioCodec = "stale"; // cleared by the parse

    // Video without audio: the video fields stand, and so does the duration.
    EXPECT_FALSE(ParseFileInfo("",
                               "Duration: 00:01:00.00, start: 0, bitrate: 99 kb/s\r\n"
                               "Video: h264, yuv420p, 160x120, 25 tbr\r\n",
                               &info));
    EXPECT_EQ(info.m_szBitrate, "99 kb/s");
    EXPECT_EQ(info.m_szVideoCodec, "h264");
    EXPECT_EQ(info.m_szVideoSize, "160x120");
    EXPECT_EQ(info.m_szAudioCodec, "");
    EXPECT_EQ(info.m_szDurationSec, "60.0");
    EXPECT_EQ(info.m_szDuration, "00:01:00.00");
    EXPECT_EQ(info.m_nMinutes, 1);
    EXPECT_EQ(DurationSecondsOf(info), 60);

    // Audio without video: the duration, and nothing of the audio, as the parse ends at the
    // missing video description.
    EXPECT_FALSE(ParseFileInfo("",
                               "Duration: 01:00:02.50, start: 0, bitrate: 128 kb/s\r\n"
                               "Audio: mp3, 44100 Hz, stereo, 128 kb/s\r\n",
                               &info));
    EXPECT_EQ(info.m_szDurationSec, "3602.5");
    EXPECT_EQ(DurationSecondsOf(info), 3602);
    EXPECT_EQ(info.m_szVideoCodec, "");
    EXPECT_EQ(info.m_szAudioCodec, "");

    // A video description of two elements: only the bitrate.
    EXPECT_FALSE(
        ParseFileInfo("", "bitrate: 5 kb/s\r\nVideo: h264, 160x120\r\nAudio: aac, 1 Hz, mono\r\n", &info));
    EXPECT_EQ(info.m_szBitrate, "5 kb/s");
    EXPECT_EQ(info.m_szVideoCodec, "");
    EXPECT_EQ(info.m_szVideoSize, "");

    // Audio of two elements.
    EXPECT_FALSE(ParseFileInfo("", "Video: h264, yuv420p, 160x120\r\nAudio: aac, 44100 Hz\r\n", &info));
    EXPECT_EQ(info.m_szVideoCodec, "h264");

    // An empty report: no duration, so the run probes the file again.
    EXPECT_FALSE(ParseFileInfo("", "", &info));
    EXPECT_EQ(info.m_szBitrate, "");
    EXPECT_EQ(info.m_szDurationSec, "");
    EXPECT_FALSE(ParseFileInfo("", kReport, nullptr));

    EXPECT_TRUE(answerer.Texts().empty());
}

TEST(ParseFileInfo, DurationPiecesAreReadFromTheirPositions) {
    struct Case {
        const char* duration;
        int hours, minutes;
        float seconds;
        const char* durationSec;
        const char* durationText;
    } cases[] = {
        {"00:00:02.04, start", 0, 0, 2.0f, "2.0", "00:00:02.04"},
        {"10:59:59.99, start", 10, 59, 59.9f, "39599.9", "10:59:59.99"},
        {"N/A, start: 0", 0, 0, 0.0f, "0.0", "N/A"},
        {"00:00:05.00", 0, 0, 5.0f, "5.0", ""}, // no comma: no duration text
    };
    for (const Case& c : cases) {
        CFileInfo info;
        wxString report = wxString("Duration: ") + c.duration + "\r\nVideo: a, b, 1x1\r\nAudio: a, b, c\r\n";
        ASSERT_TRUE(ParseFileInfo("", report, &info)) << c.duration;
        EXPECT_EQ(info.m_nHours, c.hours) << c.duration;
        EXPECT_EQ(info.m_nMinutes, c.minutes) << c.duration;
        EXPECT_FLOAT_EQ(info.m_fSeconds, c.seconds) << c.duration;
        EXPECT_EQ(info.m_szDurationSec, c.durationSec) << c.duration;
        EXPECT_EQ(info.m_szDuration, c.durationText) << c.duration;
    }
}

TEST(ParseFileInfo, LengthsLineGivesEachStreamsSecondsAndLeavesTheOtherFieldsAlone) {
    struct Case {
        const char* lengths;
        double video, audio;
    } cases[] = {
        {"  Lengths: video 30.00, audio 6.00\r\n", 30.0, 6.0},
        {"  Lengths: audio 2.50\r\n", 0, 2.5}, // a kind of no known length is left out
        {"  Lengths: video 4.04\r\n", 4.04, 0},
        {"", 0, 0},                                    // an older report: nothing known
        {"  Lengths: video -3.00, audio x\r\n", 0, 0}, // not lengths
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lengths);
        const wxString report = wxString(kReport).Left(wxString(kReport).find("Must supply")) + c.lengths +
                                "Must supply at least one output file\r\n";
        CFileInfo info;
        ASSERT_TRUE(ParseFileInfo("clip.avi", report, &info));
        EXPECT_DOUBLE_EQ(info.m_fVideoSeconds, c.video);
        EXPECT_DOUBLE_EQ(info.m_fAudioSeconds, c.audio);
        // The line names no key of the others: every other field is what the report alone gives.
        CFileInfo plain;
        ASSERT_TRUE(ParseFileInfo("clip.avi", kReport, &plain));
        plain.m_fVideoSeconds = info.m_fVideoSeconds;
        plain.m_fAudioSeconds = info.m_fAudioSeconds;
        for (const auto& [got, want] : {std::pair{info.m_szBitrate, plain.m_szBitrate},
                                        {info.m_szAudioCodec, plain.m_szAudioCodec},
                                        {info.m_szAudioBitrate, plain.m_szAudioBitrate},
                                        {info.m_szChannels, plain.m_szChannels},
                                        {info.m_szVideoSize, plain.m_szVideoSize},
                                        {info.m_szFrameRate, plain.m_szFrameRate},
                                        {info.m_szDurationSec, plain.m_szDurationSec}})
            EXPECT_EQ(got, want);
    }
    // A report without pictures or sound still gives its lengths, as it gives its duration.
    CFileInfo sound;
    ScopedMessageBoxAnswerer answerer;
    EXPECT_FALSE(ParseFileInfo("",
                               "  Duration: 00:00:02.00, start: 0, bitrate: 1 kb/s\r\n"
                               "    Stream #0:0: Audio: mp3, 44100 Hz, stereo\r\n  Lengths: audio 2.00\r\n",
                               &sound));
    EXPECT_DOUBLE_EQ(sound.m_fAudioSeconds, 2.0);
}

TEST(ReportProbeError, ShowsOnlyWhenAskedWithExactlyOne) {
    ScopedMessageBoxAnswerer answerer;
    ReportProbeError("first", 0);
    ReportProbeError("second", 2);
    ReportProbeError("third", 1);
    ASSERT_EQ(answerer.Texts().size(), 1u);
    EXPECT_EQ(answerer.Texts()[0], "third");
    EXPECT_EQ(answerer.Styles()[0], MB_OK);
}

} // namespace
