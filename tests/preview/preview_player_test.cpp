// The player library through its binding: it plays a real clip into a real window.
#include "codepage.h"
#include "gui_pump.h"
#include "preview_player_binding.h"
#include "test_media.h"
#include "test_support.h"
#include "ui_services_wx.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>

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

TEST(PreviewBindingTest, AMissingLibraryDoesNotBind) {
    TempDir dir;
    ScopedAppFolder app(dir.Path());
    CPreviewPlayer player;
    EXPECT_FALSE(player.Bind());
}

} // namespace
