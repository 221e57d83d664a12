// The player library through its binding: it plays a real clip into a real window.
#include "clock_image.h"
#include "codepage.h"
#include "gui_pump.h"
#include "preview_player_binding.h"
#include "screen_image.h"
#include "test_media.h"
#include "test_support.h"
#include "ui_services_wx.h"

#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>

// Found by the test framework's printer, which looks beside the type.
std::ostream& operator<<(std::ostream& out, const ClockTime& time) {
    return out << time.second << "s+" << time.frame;
}

namespace {

// Waits until the player reports a position and length, or gives up after a few seconds.
bool WaitForPosition(CPreviewPlayer& player, int* pos, int* len) {
    for (int i = 0; i < 300; ++i) {
        PumpFor(20);
        player.player_getpos(pos, len);
        if (*pos >= 0 && *len > 0) return true;
    }
    return false;
}

class PreviewPlayerTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_clips = new TempDir;
        std::string error;
        ClipOptions clipOptions;
        clipOptions.seconds = 4;
        ASSERT_TRUE(MakeTestClip(ToUtf8(*s_clips / "clip.mp4"), clipOptions, &error)) << error;
    }
    static void TearDownTestSuite() {
        delete s_clips;
        s_clips = nullptr;
    }

    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "preview", wxDefaultPosition, wxSize(400, 300));
        surface = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(320, 240));
        frame->Show();
        PumpFor(100);
        window = GetX11WindowId(surface);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(player.Bind());
        player.player_init(window);
    }

    void TearDown() override {
        player.player_stop();
        frame->Destroy();
        PumpFor(50);
    }

    static TempDir* s_clips;
    ScopedAppFolder app{CORVANE_APP_DIR};
    CPreviewPlayer player;
    wxFrame* frame = nullptr;
    wxPanel* surface = nullptr;
    unsigned long window = 0;
};

TempDir* PreviewPlayerTest::s_clips = nullptr;

TEST_F(PreviewPlayerTest, PlaysPausesSeeksAndStops) {
    player.player_start(ToUtf8(*s_clips / "clip.mp4").c_str());
    int pos = -1, len = -1;
    ASSERT_TRUE(WaitForPosition(player, &pos, &len));
    EXPECT_EQ(len, 4);

    player.player_pause();
    PumpFor(300);
    int paused = -1;
    player.player_getpos(&paused, &len);
    PumpFor(1200);
    int later = -1;
    player.player_getpos(&later, &len);
    EXPECT_EQ(paused, later); // a pause holds the position

    player.player_seek(75);
    PumpFor(500);
    player.player_getpos(&pos, &len);
    // The seek lands on three seconds itself, not on the key frame before it.
    EXPECT_EQ(pos, 3);

    player.player_resize(window);
    player.player_pause(); // resumes
    PumpFor(300);

    player.player_stop();
    player.player_getpos(&pos, &len);
    EXPECT_EQ(pos, -1);
    EXPECT_EQ(len, -1);
}

TEST_F(PreviewPlayerTest, AnUnplayableFileLeavesNothingKnown) {
    TempDir dir;
    WriteBytes(dir / "not a video.avi", "plain text, not a video");
    player.player_start(ToUtf8(dir / "not a video.avi").c_str());
    PumpFor(800);
    int pos = 0, len = 0;
    player.player_getpos(&pos, &len);
    EXPECT_EQ(len, -1);
    player.player_pause();
    player.player_seek(50);
    player.player_start(""); // an empty path plays nothing
}

TEST_F(PreviewPlayerTest, StopFromAnotherThreadWhilePlaying) {
    player.player_start(ToUtf8(*s_clips / "clip.mp4").c_str());
    int pos = -1, len = -1;
    ASSERT_TRUE(WaitForPosition(player, &pos, &len));
    std::thread worker([this] { player.player_stop(); });
    worker.join();
    player.player_getpos(&pos, &len);
    EXPECT_EQ(len, -1);
    // And a new file plays afterwards.
    player.player_start(ToUtf8(*s_clips / "clip.mp4").c_str());
    EXPECT_TRUE(WaitForPosition(player, &pos, &len));
}

TEST_F(PreviewPlayerTest, AStopWhileAFileOpensNeverCrashes) {
    // Stopped or started anew while the file before is still opening: its streaming threads are
    // plugging decoders then, which must not reach the sink after the stop let it go.
    TempDir dir;
    const std::string clip = ToUtf8(dir / "clip.webm");
    std::string error;
    ClipOptions options;
    options.seconds = 2;
    ASSERT_TRUE(MakeTestClip(clip, options, &error)) << error;
    for (int i = 0; i < 40; ++i) {
        player.player_start(clip.c_str());
        PumpFor(i % 30);
        if (i % 2) player.player_stop();
    }
    int pos = -1, len = -1;
    player.player_start(clip.c_str());
    EXPECT_TRUE(WaitForPosition(player, &pos, &len));
}

namespace {
// A kind of clock clip: its container and rate, and how many frames after the right one the player
// may show. After a seek into the middle of an MPEG program stream GStreamer's demuxer times the
// frames one frame early, which the player cannot tell: there the frame shown may be the next one.
struct ClockKind {
    const char* extension;
    double fps;
    int framesOff = 0;
    const char* videoCodec = ""; // in place of the container's usual one
};

// Makes a clock clip of `kind` in `dir`, `seconds` long, with key frames `keySeconds` apart and
// gives its path; `facts` tells where its picture begins.
std::string MakeClockClip(const TempDir& dir, const ClockKind& kind, int keySeconds, bool muxDelay,
                          MediaFacts* facts, int seconds = 10) {
    ClipOptions options;
    options.width = 96;
    options.height = 64;
    options.seconds = seconds;
    options.fps = kind.fps;
    options.clock = true;
    options.muxDelay = muxDelay;
    options.keyFrameInterval = static_cast<int>(std::lround(keySeconds * kind.fps));
    options.videoCodec = kind.videoCodec;
    const std::string clip =
        ToUtf8(dir / wxString::Format("k%d-%.3f%s.%s", keySeconds, kind.fps, kind.videoCodec, kind.extension));
    std::string error;
    EXPECT_TRUE(MakeTestClip(clip, options, &error)) << error;
    *facts = InspectMedia(clip);
    EXPECT_TRUE(facts->ok) << facts->error;
    return clip;
}

ClockTime SurfaceClock(wxWindow* surface) { return ClockInImage(ScreenImage(surface->GetScreenRect())); }
} // namespace

TEST_F(PreviewPlayerTest, APausedSeekShowsTheFrameOfThatSecondOnEveryContainer) {
    // Pictures that tell their own number, key frames two and ten seconds apart (none after seven
    // seconds in the latter), on each kind of file whose demuxer or timestamps differ.
    const ClockKind kinds[] = {{"mp4", 25},  {"ts", 25},   {"m2ts", 25}, {"mpg", 25, 1},
                               {"vob", 25, 1}, {"webm", 25}, {"flv", 25}, {"wmv", 25},
                               {"mp4", 30000 / 1001.0}, {"mp4", 24000 / 1001.0}, {"ts", 25, 0, "libx265"},
                               {"mp4", 60000 / 1001.0}, {"ts", 60000 / 1001.0}};
    TempDir dir;
    for (const ClockKind& kind : kinds) {
        for (int keySeconds : {2, 10}) {
            MediaFacts facts;
            const std::string clip = MakeClockClip(dir, kind, keySeconds, true, &facts);
            SCOPED_TRACE(clip);
            ASSERT_TRUE(facts.ok);

            player.player_start(clip.c_str());
            int pos = -1, len = -1;
            ASSERT_TRUE(WaitForPosition(player, &pos, &len));
            player.player_pause();
            player.player_seek(70);
            const int expected = FrameShownAt(facts, kind.fps, 7);
            auto right = [&](const ClockTime& shown) {
                const int frame = ClockFrameNumber(shown, kind.fps);
                return frame >= expected && frame <= expected + kind.framesOff;
            };
            PumpUntil([&] { return right(SurfaceClock(surface)); }, 10000);
            const ClockTime shown = SurfaceClock(surface);
            EXPECT_TRUE(right(shown)) << "shows frame " << ClockFrameNumber(shown, kind.fps) << " (" << shown
                                      << ") for " << expected;
            player.player_getpos(&pos, &len);
            EXPECT_EQ(pos, 7);
            player.player_stop();
        }
    }
}

TEST_F(PreviewPlayerTest, APauseSettlesThePictureOnTheWholeSecondItReports) {
    // Paused between two whole seconds, the player goes back to the second it reports, so the
    // picture is the frame a cut at that second starts with; also where frames do not fall on whole
    // seconds, and on the demuxers without an index, key frames ten seconds apart.
    const ClockKind kinds[] = {{"mp4", 25},           {"ts", 25},
                               {"mpg", 25, 1},        {"webm", 25},
                               {"mp4", 30000 / 1001.0}, {"ts", 25, 0, "libx265"},
                               {"mp4", 60000 / 1001.0}, {"ts", 60000 / 1001.0}};
    TempDir dir;
    for (const ClockKind& kind : kinds) {
        MediaFacts facts;
        const std::string clip = MakeClockClip(dir, kind, 10, false, &facts);
        SCOPED_TRACE(clip);
        ASSERT_TRUE(facts.ok);

        player.player_start(clip.c_str());
        int pos = -1, len = -1;
        ASSERT_TRUE(WaitForPosition(player, &pos, &len));
        // Well past a whole second, at a frame of its own.
        ASSERT_TRUE(PumpUntil([&] { return ClockFrameNumber(SurfaceClock(surface), kind.fps) > FrameShownAt(facts, kind.fps, 2.3); },
                              30000));
        player.player_pause();
        int second = -1;
        auto settled = [&] {
            player.player_getpos(&second, &len);
            const int frame = ClockFrameNumber(SurfaceClock(surface), kind.fps);
            const int expected = FrameShownAt(facts, kind.fps, second);
            return second >= 2 && frame >= expected && frame <= expected + kind.framesOff;
        };
        PumpUntil(settled, 30000);
        EXPECT_TRUE(settled()) << "at " << second << " s shows " << SurfaceClock(surface);
        // And it stays there: redrawing the paused frame (a repaint) does not move it.
        player.player_resize(window);
        PumpFor(300);
        EXPECT_TRUE(settled()) << "at " << second << " s shows " << SurfaceClock(surface);
        player.player_stop();
    }
}

TEST_F(PreviewPlayerTest, PlayAfterAPauseGoesOnFromWherePlaybackWas) {
    // Played for a while and paused, again and again: each pause shows the whole second reached,
    // and each Play goes on from the frame playback had reached, so the picture moves on by all
    // that was played; also when each play lasts only a few frames.
    const ClockKind kind{"mp4", 25};
    TempDir dir;
    MediaFacts facts;
    const std::string clip = MakeClockClip(dir, kind, 2, false, &facts, 30);
    ASSERT_TRUE(facts.ok);
    auto shown = [&] { return ClockFrameNumber(SurfaceClock(surface), kind.fps); };
    struct Rhythm {
        int playFrames; // how far the picture moves between a Play and the next Pause
        int leastSecond; // where ten of them reach at least, paused
    };
    for (const Rhythm rhythm : {Rhythm{37, 14}, Rhythm{6, 2}}) {
        SCOPED_TRACE(rhythm.playFrames);
        player.player_start(clip.c_str());
        int pos = -1, len = -1;
        ASSERT_TRUE(WaitForPosition(player, &pos, &len));
        ASSERT_TRUE(PumpUntil([&] { return shown() >= 0; }, 30000));
        int reached = shown();
        for (int cycle = 0; cycle < 10; ++cycle) {
            SCOPED_TRACE(cycle);
            // Play on until the picture has moved that far from the first frame this play showed,
            // then note where it got to and pause.
            const int from = shown();
            ASSERT_TRUE(PumpUntil([&] { return shown() >= from + rhythm.playFrames; }, 30000));
            reached = shown();
            player.player_pause();
            int second = -1;
            auto settled = [&] {
                player.player_getpos(&second, &len);
                return second >= 0 && shown() == FrameShownAt(facts, kind.fps, second);
            };
            ASSERT_TRUE(PumpUntil(settled, 30000)) << "at " << second << " s shows " << shown();
            const int paused = shown();
            player.player_pause(); // plays on
            ASSERT_TRUE(PumpUntil([&] { return shown() > paused; }, 30000));
            EXPECT_GE(shown(), reached) << "played on from frame " << paused << ", not from frame " << reached;
        }
        player.player_pause();
        int second = -1;
        PumpUntil([&] {
            player.player_getpos(&second, &len);
            return second >= rhythm.leastSecond;
        }, 30000);
        EXPECT_GE(second, rhythm.leastSecond);
        player.player_stop();
    }
}

TEST_F(PreviewPlayerTest, APhoneClipTurnedInItsTrackShowsUpright) {
    // Stored 160x120 with a white block in the top-left corner; the track turns it a quarter
    // clockwise, so the pane shows it upright: taller than wide, the block in the top-right corner.
    TempDir dir;
    ClipOptions options;
    options.rotation = 90;
    options.cornerMark = true;
    options.audio = false;
    const std::string clip = ToUtf8(dir / "phone.mp4");
    std::string error;
    ASSERT_TRUE(MakeTestClip(clip, options, &error)) << error;
    player.player_start(clip.c_str());
    int pos = -1, len = -1;
    ASSERT_TRUE(WaitForPosition(player, &pos, &len));
    player.player_pause();

    // The bounds of the white block on the surface.
    int left = 0, top = 0, right = 0, bottom = 0;
    auto measure = [&] {
        const wxImage image = ScreenImage(surface->GetScreenRect());
        left = top = 1 << 20;
        right = bottom = -1;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) > 600) {
                    left = std::min(left, x), top = std::min(top, y);
                    right = std::max(right, x), bottom = std::max(bottom, y);
                }
        return right > left && bottom - top > right - left;
    };
    PumpUntil(measure, 5000);
    measure();
    ASSERT_GT(right, left);
    // A quarter of 120 wide and of 160 high once turned: taller than wide, at the top edge and to
    // the right of the middle.
    EXPECT_GT(bottom - top, right - left);
    EXPECT_GT(left, surface->GetSize().x / 2);
    EXPECT_LT(top, surface->GetSize().y / 4);
}

TEST_F(PreviewPlayerTest, APlaylistNamingOtherFilesOpensNoneOfThem) {
    // A listener on the loopback where the playlists' network segments lie, and a real clip beside
    // them whose every opening is watched.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const std::string http = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/segment.ts";

    TempDir dir;
    const std::string segment = ToUtf8(dir / "segment.ts");
    std::string error;
    ASSERT_TRUE(MakeTestClip(segment, ClipOptions(), &error)) << error;
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, segment.c_str(), IN_OPEN | IN_ACCESS), 0);

    struct Playlist {
        const char* name;
        std::string text;
    };
    const std::string hls = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:2.0,\n";
    const Playlist playlists[] = {
        {"network.m3u8", hls + http + "\n#EXT-X-ENDLIST\n"},
        {"local.m3u8", hls + "segment.ts\n#EXT-X-ENDLIST\n"},
        {"local file.m3u8", hls + "file://" + segment + "\n#EXT-X-ENDLIST\n"},
        {"network.mpd",
         "<?xml version=\"1.0\"?>\n<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" type=\"static\" "
         "mediaPresentationDuration=\"PT2S\" minBufferTime=\"PT1S\" "
         "profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\"><BaseURL>" +
             http + "</BaseURL><Period><AdaptationSet mimeType=\"video/mp2t\"><Representation id=\"1\" "
             "bandwidth=\"100000\"/></AdaptationSet></Period></MPD>\n"},
    };
    for (const Playlist& playlist : playlists) {
        SCOPED_TRACE(playlist.name);
        WriteBytes(dir / playlist.name, playlist.text);
        player.player_start(ToUtf8(dir / playlist.name).c_str());
        int status = CPreviewPlayer::kStatusOpening;
        // What cannot be played without the files it names is a file the player cannot play.
        PumpUntil([&] {
            player.player_getstatus(&status);
            return status == CPreviewPlayer::kStatusFailed;
        }, 8000);
        EXPECT_EQ(status, CPreviewPlayer::kStatusFailed);
        player.player_stop();
    }
    const int connection = accept(listener, nullptr, nullptr);
    EXPECT_LT(connection, 0) << "the player connected to the playlist's address";
    if (connection >= 0) close(connection);
    char events[4096];
    EXPECT_LT(read(watch, events, sizeof events), 0) << "the player opened the file a playlist names";
    close(watch);
    close(listener);
}

TEST(PreviewBindingTest, AMissingLibraryDoesNotBind) {
    TempDir dir;
    ScopedAppFolder app(dir.Path());
    CPreviewPlayer player;
    EXPECT_FALSE(player.Bind());
}

} // namespace
