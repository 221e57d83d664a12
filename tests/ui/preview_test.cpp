// The preview pane in the real main dialog: generated clips played through the real player library,
// pause, seek, stop and the end of a file, the trim taken from the player's position and carried
// into a real conversion, the pane's visibility, the window without the library, and bad files.
#include "dialog_fixture.h"

#include "clock_image.h"
#include "codepage.h"
#include "command_ids.h"
#include "command_line.h"
#include "convert_run.h"
#include "ini.h"
#include "ipc.h"
#include "param_tree.h"
#include "pipe_feeder.h"
#include "probe.h"
#include "profile_list.h"
#include "startup.h"
#include "task_item.h"
#include "test_media.h"

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <thread>
#include <tuple>
#include <unistd.h>

// Found by the test framework's printer, which looks beside the type.
std::ostream& operator<<(std::ostream& out, const ClockTime& time) {
    return out << time.second << "s+" << time.frame;
}

namespace {
// How long a test waits at most for the player to reach a state: far longer than it takes on a
// machine busy with other work.
constexpr int kPlayerWaitMs = 60000;
// How long a test waits at most for a conversion run of short clips to end.
constexpr int kRunWaitMs = 240000;

// Seconds of a time label's position ("HH:MM:SS / HH:MM:SS") or of its length; -1 when it reads
// otherwise.
int LabelSeconds(const wxString& label, bool length) {
    const wxString part = length ? label.AfterFirst('/').Trim(false) : label.BeforeFirst('/').Trim();
    long h = 0, m = 0, s = 0;
    if (!part.BeforeFirst(':').ToLong(&h) || !part.AfterFirst(':').BeforeFirst(':').ToLong(&m) ||
        !part.AfterLast(':').ToLong(&s))
        return -1;
    return static_cast<int>(h * 3600 + m * 60 + s);
}

double Grey(const wxImage& image, int x, int y) {
    return (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y)) / 3.0;
}

// The mean brightness (0 to 255) of a picture, sampled every fourth pixel.
double MeanGrey(const wxImage& image) {
    double sum = 0;
    const int w = image.GetWidth(), h = image.GetHeight();
    for (int y = 0; y < h; y += 4)
        for (int x = 0; x < w; x += 4)
            sum += Grey(image, x, y);
    return sum / ((w + 3) / 4) / ((h + 3) / 4);
}

// The mean brightness of what `window` shows: the idle picture is dark, the test clip's colour
// bars are bright.
double Brightness(wxWindow* window) { return MeanGrey(CaptureWindow(window).ConvertToImage()); }

// The time that a clock clip's picture shows on `surface`, read from the screen: the player draws
// into the surface's window behind the toolkit's back, so a copy of the window that the toolkit
// has cached may still hold an earlier frame.
ClockTime SurfaceClock(wxWindow* surface) { return ClockInImage(ScreenImage(surface->GetScreenRect())); }

// The mean brightness of what the screen shows where `window` lies, read without asking the window
// to paint itself first: what a user sees, also after the player or another window drew there.
double ScreenBrightness(wxWindow* window) { return MeanGrey(ScreenImage(window->GetScreenRect())); }

class PreviewTest : public MainDialogTest {
  protected:
    void TearDown() override {
        g_SystemSettings.m_strRunMode.clear();
        CCorvaneDlg::s_showFileForTesting = nullptr;
        MainDialogTest::TearDown();
        WaitForProbeThreads();
        g_CmdLineFiles.clear();
        SetIpcSocketPathForTesting(wxString());
    }

    // Puts the built player library into the test's application folder; false when it was not built.
    bool UseLibrary() {
        const wxString library = wxString(CORVANE_APP_DIR) + "preview.dll";
        if (!wxFileExists(library)) return false;
        return wxCopyFile(library, m_dir.Path() + "preview.dll");
    }

    CCorvaneDlg* Open() {
        CCorvaneDlg* dlg = OpenDialog();
        // Start-up messages (such as a missing preview library) are not the preview's.
        m_answers->Reset();
        return dlg;
    }

    wxString MakeClip(const wxString& name, double seconds, ClipOptions clipOptions = ClipOptions()) {
        clipOptions.seconds = seconds;
        const wxString path = m_dir / name;
        std::string error;
        EXPECT_TRUE(MakeTestClip(ToUtf8(path), clipOptions, &error)) << error;
        return path;
    }

    // A task whose probe has given it its duration.
    int AddProbedTask(const wxString& path, int duration) {
        const int id = AddTask(path);
        FinishProbe(id, duration);
        return id;
    }

    // Gives task `id` what its probe learns: its duration.
    void FinishProbe(int id, int duration) {
        auto info = std::make_unique<CFileInfo>();
        info->m_szDurationSec = wxString::Format("%d.0", duration);
        EXPECT_TRUE(StoreFileInfo(FindTask(id), std::move(info), duration));
    }

    // The length of a clock clip at `fps`: thirty seconds, fifteen above 30 frames a second.
    static int ClockClipSeconds(double fps) { return fps > 30 ? 15 : 30; }

    // A clip whose pictures tell their own time, ClockClipSeconds long, with key frames ten seconds
    // apart: no second the tests seek to lies on a key frame. `videoCodec` takes the place of the
    // container's usual one.
    wxString MakeClockClip(const wxString& name, double fps = 25, const std::string& videoCodec = "") {
        ClipOptions clock;
        clock.width = 96;
        clock.height = 64;
        clock.fps = fps;
        clock.keyFrameInterval = static_cast<int>(std::lround(10 * fps));
        clock.clock = true;
        clock.videoCodec = videoCodec;
        return MakeClip(name, ClockClipSeconds(fps), clock);
    }

    // Waits until the paused picture, the thumb, the label and the player are on one whole second,
    // the picture on the frame being shown at that second of the clock clip at `fps` that `facts`
    // tells of (counted from the file's start, where the picture may begin a little later), and
    // gives that second; -1 when they never agree.
    int PausedSecondAgreed(const MediaFacts& facts = MediaFacts(), double fps = 25) {
        auto frameAt = [&](int second) { return FrameShownAt(facts, fps, second); };
        int second = -1;
        PumpUntil(
            [&] {
                second = m_dlg->m_wndSeekSlider->GetPos();
                return m_dlg->m_wndSeekSlider->m_bFollow != 0 && LabelPosition() == second &&
                       PlayerPosition() == second &&
                       ClockFrameNumber(SurfaceClock(m_dlg->m_wndPreview), fps) == frameAt(second);
            },
            kPlayerWaitMs);
        EXPECT_EQ(LabelPosition(), second) << Label();
        EXPECT_EQ(PlayerPosition(), second);
        const ClockTime shown = SurfaceClock(m_dlg->m_wndPreview);
        EXPECT_EQ(ClockFrameNumber(shown, fps), frameAt(second)) << "shows " << shown << " at " << second << " s";
        return LabelPosition() == second && PlayerPosition() == second ? second : -1;
    }

    // Drops `clip` on the window, the only row, as a user does; waits until the probe has learnt
    // its `seconds` (or one less, where the container's last frame ends just short of them);
    // clicks the row, which makes it the task whose trim the time controls edit; and, the click
    // having shown the task's folder, sends the output to the test's own. Null when a step failed.
    std::shared_ptr<CTaskItem> DropAndShow(const wxString& clip, int seconds) {
        m_dlg->OnDropFiles(wxArrayString(1, clip));
        EXPECT_EQ(m_dlg->m_wndTaskList->GetItemCount(), 1);
        const int id = m_dlg->m_nLastTaskId;
        const std::shared_ptr<CTaskItem> task = FindTask(id);
        const bool probed = task && PumpUntil(
                                        [&] {
                                            std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
                                            return task->m_nDuration == seconds || task->m_nDuration == seconds - 1;
                                        },
                                        3 * kPlayerWaitMs);
        EXPECT_TRUE(probed) << clip << " probed as " << (task ? task->m_nDuration : -1) << " s";
        if (!probed) return nullptr;
        ::ClickRow(m_dlg->m_wndTaskList, 0);
        EXPECT_EQ(m_dlg->m_nCurTaskId, id);
        if (m_dlg->m_nCurTaskId != id) return nullptr;
        m_dlg->m_edDestination->SetValue(m_dir / "out");
        return task;
    }

    wxString Label() const { return m_dlg->m_stcTime->GetLabel(); }
    int LabelPosition() const { return LabelSeconds(Label(), false); }
    int LabelLength() const { return LabelSeconds(Label(), true); }

    // The screen point of the seek slider at `x` of its client area, level with the channel.
    wxPoint SliderPoint(int x) const {
        const wxRect channel = m_dlg->m_wndSeekSlider->GetChannelRect();
        return m_dlg->m_wndSeekSlider->ClientToScreen(wxPoint(x, channel.y + channel.height / 2));
    }

    // Presses and releases the mouse on the seek slider at `fraction` of its channel.
    void ClickSlider(double fraction) {
        const wxRect channel = m_dlg->m_wndSeekSlider->GetChannelRect();
        const int x =
            channel.GetLeft() + static_cast<int>(fraction * (channel.GetRight() - channel.GetLeft()));
        wxUIActionSimulator mouse;
        mouse.MouseMove(SliderPoint(x));
        PumpFor(30);
        mouse.MouseClick();
        PumpFor(30);
    }

    // Presses on the thumb at `across` of its width (0 its left edge, 1 its right), moves the
    // pointer in steps by as much as the thumb's centre lies from second `to`, holds it there for
    // `holdMs` and releases.
    void DragThumb(double across, int to, int holdMs = 0) {
        CSeekSlider* slider = m_dlg->m_wndSeekSlider;
        const wxRect thumb = slider->GetThumbRect(), channel = slider->GetChannelRect();
        const int from = thumb.x + static_cast<int>(across * (thumb.width - 1));
        const int centre = thumb.x + thumb.width / 2;
        const int target = channel.x + (channel.width - 1) * to / slider->GetRangeMax() + (from - centre);
        wxUIActionSimulator mouse;
        mouse.MouseMove(SliderPoint(from));
        PumpFor(30);
        mouse.MouseDown();
        PumpFor(30);
        for (int step = 1; step <= 5; ++step) {
            mouse.MouseMove(SliderPoint(from + (target - from) * step / 5));
            PumpFor(30);
        }
        PumpFor(holdMs);
        mouse.MouseUp();
        PumpFor(30);
    }

    // The position the player reports, in whole seconds.
    int PlayerPosition() {
        int position = -1, length = -1;
        m_dlg->m_Player.player_getpos(&position, &length);
        return position;
    }

    // Waits until a seek made from the slider has settled.
    bool SeekSettled() {
        return PumpUntil([&] { return m_dlg->m_wndSeekSlider->m_bFollow != 0; }, kPlayerWaitMs);
    }

    // Plays and waits until the label shows the file running past `second`.
    bool PlayUntil(int second) {
        m_dlg->m_btnPlay->Click();
        return PumpUntil([&] { return LabelPosition() >= second; }, kPlayerWaitMs);
    }
};
} // namespace

TEST_F(PreviewTest, PlayPauseSeekStopAndTheEndOfTheFile) {
    if (!UseLibrary()) GTEST_SKIP() << "preview.dll was not built";
    Open();
    ASSERT_TRUE(m_dlg->m_bPlayerLoaded);
    AddProbedTask(MakeClip("clip.mp4", 5), 5);

    // The window goes on working while the player settles after the start: a timer of the test
    // ticks between the click and the first position shown.
    int ticks = 0;
    wxTimer ticker;
    ticker.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++ticks; });
    ticker.Start(50);
    m_dlg->m_btnPlay->Click();
    EXPECT_EQ(m_dlg->m_nPreviewState, 2);
    EXPECT_EQ(m_dlg->m_wndSeekSlider->GetRangeMax(), 5);
    ASSERT_TRUE(PumpUntil([&] { return LabelLength() == 5; }, kPlayerWaitMs)) << Label();
    ticker.Stop();
    EXPECT_GE(ticks, 4);

    // The position and the thumb advance.
    ASSERT_TRUE(PumpUntil([&] { return LabelPosition() >= 1; }, kPlayerWaitMs)) << Label();
    EXPECT_TRUE(PumpUntil([&] { return m_dlg->m_wndSeekSlider->GetPos() >= 1; }, kPlayerWaitMs));

    // Pause holds them.
    m_dlg->m_btnPause->Click();
    EXPECT_EQ(m_dlg->m_nPreviewState, 3);
    // Once the pause has settled, the label and the thumb show the second the player is on.
    ASSERT_TRUE(PumpUntil(
        [&] {
            const int second = PlayerPosition();
            return second >= 1 && LabelPosition() == second && m_dlg->m_wndSeekSlider->GetPos() == second;
        },
        kPlayerWaitMs))
        << Label();
    const wxString held = Label();
    const int thumb = m_dlg->m_wndSeekSlider->GetPos();
    PumpFor(1100);
    EXPECT_EQ(Label(), held);
    EXPECT_EQ(m_dlg->m_wndSeekSlider->GetPos(), thumb);
    // The paused picture stays when the surface is painted again (a menu closed over it).
    EXPECT_GT(Brightness(m_dlg->m_wndPreview), 100);
    m_dlg->m_wndPreview->Refresh();
    m_dlg->m_wndPreview->Update();
    PumpFor(500);
    EXPECT_GT(Brightness(m_dlg->m_wndPreview), 100);

    // A click on the slider far from the thumb seeks there: the thumb jumps to the click and, once
    // the player has settled, the label shows it.
    ClickSlider(0.85);
    EXPECT_EQ(m_dlg->m_wndSeekSlider->GetPos(), 4);
    EXPECT_FALSE(m_dlg->m_wndSeekSlider->m_bFollow);
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->m_wndSeekSlider->m_bFollow != 0; }, kPlayerWaitMs));
    EXPECT_EQ(Label(), "00:00:04 / 00:00:05");

    // Play resumes from there; at the end the file starts again from its beginning.
    m_dlg->m_btnPlay->Click();
    EXPECT_EQ(m_dlg->m_nPreviewState, 2);
    ASSERT_TRUE(PumpUntil([&] { return LabelPosition() == 5; }, kPlayerWaitMs)) << Label();
    ASSERT_TRUE(PumpUntil([&] { return LabelPosition() >= 0 && LabelPosition() < 3; }, kPlayerWaitMs)) << Label();

    // Hiding the pane leaves the file playing.
    ASSERT_TRUE(OpenMenuWith(2, [](wxMenu* menu) { menu->SendEvent(ToWxId(ID_VIEW_PREVIEW)); }));
    EXPECT_FALSE(m_dlg->m_wndPreview->IsShown());
    const int before = LabelPosition();
    EXPECT_TRUE(PumpUntil([&] { return LabelPosition() > before; }, kPlayerWaitMs)) << Label();
    ASSERT_TRUE(OpenMenuWith(2, [](wxMenu* menu) { menu->SendEvent(ToWxId(ID_VIEW_PREVIEW)); }));
    EXPECT_EQ(m_dlg->m_nPreviewState, 2);

    // Stop rewinds: the label shows the length from zero and the thumb goes back.
    m_dlg->m_btnStop->Click();
    EXPECT_EQ(m_dlg->m_nPreviewState, 4);
    EXPECT_EQ(Label(), "00:00:00 / 00:00:05");
    EXPECT_EQ(m_dlg->m_wndSeekSlider->GetPos(), 0);
    PumpFor(1100);
    EXPECT_EQ(Label(), "00:00:00 / 00:00:05");
    EXPECT_TRUE(m_answers->Texts().empty());
}

TEST_F(PreviewTest, TrimFromThePlayersPositionReachesTheEncoderAndTheOutput) {
    if (!UseLibrary()) GTEST_SKIP() << "preview.dll was not built";
    UseRealEncoder();
    Open();
    g_SystemSettings.m_strRunMode = "DEBUG_PRINT_CMD";
    ClipOptions small;
    small.width = 96;
    small.height = 64;
    // Dropped, so the probe thread learns the file's duration as it does for the user.
    const std::shared_ptr<CTaskItem> task = DropAndShow(MakeClip("source clip.mp4", 6, small), 6);
    ASSERT_TRUE(task);

    // Set Start while playing takes the player's position.
    ASSERT_TRUE(PlayUntil(1)) << Label();
    m_dlg->m_btnSetStart->Click();
    const long start = m_dlg->m_ctlStartTime->GetTotalSeconds();
    EXPECT_GE(start, 1);
    // Set Stop while paused takes the thumb's position, here put there by a seek.
    m_dlg->m_btnPause->Click();
    ClickSlider(0.7);
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->m_wndSeekSlider->m_bFollow != 0; }, kPlayerWaitMs));
    const int thumb = m_dlg->m_wndSeekSlider->GetPos();
    m_dlg->m_btnSetStop->Click();
    EXPECT_EQ(m_dlg->m_ctlStopTime->GetTotalSeconds(), thumb);

    // Set in either order, the task keeps the earlier second as its start.
    const int from = std::min<int>(start, thumb), to = std::max<int>(start, thumb);
    ASSERT_GT(to, from);
    EXPECT_EQ(task->m_nStartTime, from);
    EXPECT_EQ(task->m_nStopTime, to);
    EXPECT_EQ(task->m_nClipLength, to - from);

    // The run stops the preview first, then converts the cut.
    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(PumpUntil([this] { return m_dlg->m_nPreviewState == 4; }, kPlayerWaitMs));
    ASSERT_TRUE(PumpUntil([this] { return !m_dlg->m_bConverting && g_pConvertThread == nullptr; }, 60000));
    EXPECT_EQ(m_dlg->m_wndTaskList->GetItemText(0, 3), "Completed");
    const wxString text = ReadUtf16File(m_dir / "run.log");
    EXPECT_TRUE(text.Contains(wxString::Format(" -ss %d -t %d ", from, to - from))) << text;
    const MediaFacts facts = InspectMedia(ToUtf8(m_dlg->m_wndTaskList->GetItemText(0, 4)));
    ASSERT_TRUE(facts.ok) << facts.error;
    EXPECT_NEAR(facts.duration, to - from, 0.5);
}

TEST_F(PreviewTest, EveryWayInAndEveryKindOfFileGivesItsTrimToTheEncoder) {
    if (!UseLibrary()) GTEST_SKIP() << "preview.dll was not built";
    // The real encoder probes; a conversion writes the arguments it was given beside its output,
    // and the probe of what it wrote, which the run reads back, answers with a report.
    WriteScript(m_dir / "zarvocore.exe",
                "if [ \"$#\" -eq 2 ] && [ -f \"$2.args\" ]; then\n"
                "  printf '  Duration: N/A, start: 0.000000, bitrate: N/A\\r\\n'\n"
                "  exit 0\n"
                "fi\n"
                "if [ \"$1\" = -y ]; then\n"
                "  for a; do out=\"$a\"; done\n"
                "  printf '%s\\n' \"$@\" > \"$out.args\"\n"
                "  printf 'converted' > \"$out\"\n"
                "  printf 'video:1kB global headers:0kB\\r\\n'\n"
                "  exit 0\n"
                "fi\n"
                "exec '" CORVANE_APP_DIR "zarvocore.exe' \"$@\"\n");
    ClipOptions silent;
    silent.audio = false;
    ClipOptions sound;
    sound.video = false;
    const wxString camera = MakeClip("camera clip.mp4", 6);
    const wxString mute = MakeClip("silent clip.mp4", 6, silent);
    const wxString song = MakeClip("sound only.mp3", 6, sound);
    // One from the command line, two from another program through the socket.
    g_CmdLineFiles = {camera};
    const wxString socket = m_dir / "ipc.sock";
    SetIpcSocketPathForTesting(socket);
    Open();
    const wxString dest = m_dir / "out";
    TypeDestination(dest);
    ASSERT_TRUE(SendIpcMessage(socket, IpcMessageKind::AddFile, mute));
    ASSERT_TRUE(SendIpcMessage(socket, IpcMessageKind::CopyData, song));
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    ASSERT_TRUE(PumpUntil([&] { return list->GetItemCount() == 3; }, kPlayerWaitMs));

    struct Trim {
        int from = 0, to = 0;
    };
    std::vector<Trim> trims;
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(list->GetItemText(row, 0).ToStdString());
        const int id = static_cast<int>(m_dlg->TaskIdOfRow(row));
        const std::shared_ptr<CTaskItem> task = FindTask(id);
        ASSERT_TRUE(PumpUntil(
            [&] {
                std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
                return task->m_nDuration == 6;
            },
            kPlayerWaitMs));
        // The click shows the task: its trim is what the time controls edit.
        ::ClickRow(list, row);
        ASSERT_EQ(m_dlg->m_nCurTaskId, id);
        EXPECT_EQ(m_dlg->m_ctlStopTime->GetTotalSeconds(), 6);
        // Set Start while playing, Set Stop while paused after a seek.
        ASSERT_TRUE(PlayUntil(1)) << Label();
        m_dlg->m_btnSetStart->Click();
        m_dlg->m_btnPause->Click();
        ClickSlider(0.7);
        ASSERT_TRUE(PumpUntil([&] { return m_dlg->m_wndSeekSlider->m_bFollow != 0; }, kPlayerWaitMs));
        m_dlg->m_btnSetStop->Click();
        const int start = static_cast<int>(m_dlg->m_ctlStartTime->GetTotalSeconds());
        const int stop = static_cast<int>(m_dlg->m_ctlStopTime->GetTotalSeconds());
        ASSERT_NE(start, stop);
        const Trim trim{std::min(start, stop), std::max(start, stop)};
        EXPECT_EQ(task->m_nStartTime, trim.from);
        EXPECT_EQ(task->m_nStopTime, trim.to);
        trims.push_back(trim);
    }
    m_dlg->m_btnStop->Click();

    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(PumpUntil([this] { return !m_dlg->m_bConverting && g_pConvertThread == nullptr; }, 60000));
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(list->GetItemText(row, 0).ToStdString());
        EXPECT_EQ(list->GetItemText(row, 3), "Completed");
        const std::string args = ReadBytes(list->GetItemText(row, 4) + ".args");
        const std::string cut = wxString::Format("\n-ss\n%d\n-t\n%d\n", trims[row].from,
                                                 trims[row].to - trims[row].from).ToStdString();
        EXPECT_NE(args.find(cut), std::string::npos) << args;
    }
    EXPECT_TRUE(m_answers->Texts().empty());
}

TEST_F(PreviewTest, PlayConvertedFilePlaysTheFileTheRunWroteForATaskAddedBeforeADestination) {
    if (!UseLibrary()) GTEST_SKIP() << "preview.dll was not built";
    UseRealEncoder();
    Open();
    // Added while no output folder is set; the folder is chosen afterwards.
    m_dlg->OnDropFiles(wxArrayString(1, MakeClip("early bird.mp4", 3)));
    const std::shared_ptr<CTaskItem> task = FindTask(m_dlg->m_nLastTaskId);
    ASSERT_TRUE(task);
    const wxString dest = m_dir / "converted";
    TypeDestination(dest);
    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(PumpUntil([this] { return !m_dlg->m_bConverting && g_pConvertThread == nullptr; }, 60000));
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    ASSERT_EQ(list->GetItemText(0, 3), "Completed");
    const wxString written = list->GetItemText(0, 4);
    EXPECT_TRUE(written.StartsWith(dest + "/early bird.")) << written;
    EXPECT_TRUE(wxFileExists(written));
    EXPECT_EQ(task->m_szOutPath.Get(), written);

    // Both commands of the context menu find that file.
    SelectOnly({0});
    const wxPoint inList = list->ClientToScreen(wxPoint(20, 40));
    std::vector<wxString> shown;
    CCorvaneDlg::s_showFileForTesting = [&](const wxString& path) { shown.push_back(path); };
    ASSERT_TRUE(ContextMenuWith(inList, [](wxMenu* menu) { menu->SendEvent(ToWxId(ID_OPEN_CONVERTED_FOLDER)); }));
    EXPECT_EQ(shown, std::vector<wxString>{written});
    ASSERT_TRUE(
        ContextMenuWith(inList, [](wxMenu* menu) { menu->SendEvent(ToWxId(ID_PLAY_CONVERTED_FILE)); }));
    EXPECT_TRUE(PumpUntil([&] { return LabelLength() == 3; }, kPlayerWaitMs)) << Label();
    EXPECT_EQ(m_dlg->m_wndSeekSlider->GetRangeMax(), 3);
    EXPECT_TRUE(m_answers->Texts().empty());
}

TEST_F(PreviewTest, APausedSeekBetweenSparseKeyFramesShowsTheFrameTheCutStartsWith) {
    if (!UseLibrary()) GTEST_SKIP() << "preview.dll was not built";
    UseRealEncoder();
    Open();
    g_SystemSettings.m_strRunMode = "DEBUG_PRINT_CMD";
    // Thirty seconds whose pictures tell their own time, with key frames ten seconds apart: no
    // second the slider reaches below lies on a key frame, and at this length a whole percentage
    // does not name every second.
    ClipOptions clock;
    clock.width = 96;
    clock.height = 64;
    clock.keyFrameInterval = 250;
    clock.clock = true;
    const wxString clip = MakeClip("key frames apart.mp4", 30, clock);
    const MediaFacts source = InspectMedia(ToUtf8(clip));
    ASSERT_EQ(source.keyFrameSeconds.size(), 3u) << source.error;
    const std::shared_ptr<CTaskItem> task = DropAndShow(clip, 30);
    ASSERT_TRUE(task);
    ASSERT_TRUE(PlayUntil(1)) << Label();
    m_dlg->m_btnPause->Click();

    // Paused, a click on the slider puts the thumb, the label and the player on one second, whose
    // picture the surface shows, and Set Start and Set Stop store that second.
    struct Seek {
        double fraction;
        CImageButton* set;
    };
    ClockTime shownAtStart;
    int start = -1, stop = -1;
    for (const Seek& seek : {Seek{0.75, m_dlg->m_btnSetStart}, Seek{0.93, m_dlg->m_btnSetStop}}) {
        ClickSlider(seek.fraction);
        ASSERT_TRUE(SeekSettled());
        const int thumb = m_dlg->m_wndSeekSlider->GetPos();
        EXPECT_NEAR(thumb, seek.fraction * 30, 1);
        EXPECT_EQ(LabelPosition(), thumb) << Label();
        EXPECT_EQ(PlayerPosition(), thumb);
        seek.set->Click();
        if (seek.set == m_dlg->m_btnSetStart) {
            // The frame reaches the window once decoded from the key frame before it.
            PumpUntil([&] { return SurfaceClock(m_dlg->m_wndPreview) == ClockTime{thumb, 0}; }, kPlayerWaitMs);
            shownAtStart = SurfaceClock(m_dlg->m_wndPreview);
            EXPECT_EQ(shownAtStart, (ClockTime{thumb, 0}));
            start = thumb;
        } else {
            stop = thumb;
        }
    }
    ASSERT_GT(stop, start);
    EXPECT_EQ(task->m_nStartTime, start);
    EXPECT_EQ(task->m_nStopTime, stop);

    // The converted cut begins with the picture that was shown when the start was set.
    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(PumpUntil([this] { return !m_dlg->m_bConverting && g_pConvertThread == nullptr; }, 60000));
    ASSERT_EQ(m_dlg->m_wndTaskList->GetItemText(0, 3), "Completed");
    const std::string output = ToUtf8(m_dlg->m_wndTaskList->GetItemText(0, 4));
    std::vector<uint8_t> luma;
    int width = 0, height = 0;
    ASSERT_TRUE(ReadFirstFrameLuma(output, luma, width, height)) << output;
    EXPECT_EQ(ReadClock(luma, width, height), shownAtStart);
    EXPECT_NEAR(InspectMedia(output).duration, stop - start, 0.5);
}

TEST_F(PreviewTest, TheThumbFollowsAPointerThatPressedAnywhereOnIt) {
    if (!UseLibrary()) GTEST_SKIP() << "preview.dll was not built";
    Open();
    ClipOptions small;
    small.width = 96;
    small.height = 64;
    AddProbedTask(MakeClip("twenty seconds.mp4", 20, small), 20);
    ASSERT_TRUE(PlayUntil(1)) << Label();
    CSeekSlider* slider = m_dlg->m_wndSeekSlider;

    // Paused, the thumb is dragged from its left edge, its middle and its right edge to the
    // second the pointer leaves it at; the release seeks there. The first drag is held at its end
    // while the pause settles, which leaves the thumb to the pointer.
    m_dlg->m_btnPause->Click();
    struct Drag {
        double across;
        int to;
        int holdMs = 0;
    };
    for (const Drag& drag : {Drag{0.0, 12, 1500}, Drag{0.5, 5}, Drag{1.0, 17}, Drag{0.3, 9}}) {
        DragThumb(drag.across, drag.to, drag.holdMs);
        EXPECT_EQ(slider->GetPos(), drag.to) << drag.across;
        ASSERT_TRUE(SeekSettled());
        EXPECT_EQ(slider->GetPos(), drag.to) << drag.across;
        EXPECT_EQ(LabelPosition(), drag.to) << drag.across << " " << Label();
        EXPECT_EQ(PlayerPosition(), drag.to) << drag.across;
    }

    // Playing, a click on the left of the thumb leaves the position where it is, and a drag
    // takes it on from there.
    m_dlg->m_btnPlay->Click();
    ASSERT_TRUE(PumpUntil([&] { return LabelPosition() >= 10 && slider->GetPos() >= 10; }, kPlayerWaitMs)) << Label();
    // Pressed just after the thumb moved on, so that it lies still under the pointer.
    const int moving = slider->GetPos();
    ASSERT_TRUE(PumpUntil([&] { return slider->GetPos() != moving; }, kPlayerWaitMs));
    const int before = slider->GetPos();
    DragThumb(0.2, before);
    EXPECT_EQ(slider->GetPos(), before);
    ASSERT_TRUE(SeekSettled());
    EXPECT_GE(PlayerPosition(), before);
    DragThumb(0.2, 3);
    EXPECT_EQ(slider->GetPos(), 3);
    ASSERT_TRUE(SeekSettled());
    EXPECT_GE(LabelPosition(), 3) << Label();
    EXPECT_LE(LabelPosition(), 4) << Label();
    EXPECT_EQ(m_dlg->m_nPreviewState, 2);
}

TEST_F(PreviewTest, ClickingAnotherTaskOrNoneStopsThePreview) {
    if (!UseLibrary()) GTEST_SKIP() << "preview.dll was not built";
    Open();
    const wxString clip = MakeClip("clip.mp4", 4);
    AddProbedTask(clip, 4);
    AddProbedTask(clip, 4);
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    ::ClickRow(list, 0);
    ASSERT_TRUE(PlayUntil(1)) << Label();
    // The task shown plays on when it is clicked again.
    ::ClickRow(list, 0);
    EXPECT_EQ(m_dlg->m_nPreviewState, 2);
    ::ClickRow(list, 1);
    EXPECT_EQ(m_dlg->m_nPreviewState, 4);
    EXPECT_EQ(Label(), "00:00:00 / 00:00:04");

    // Paused, a click that leaves no row selected stops it too.
    ASSERT_TRUE(PlayUntil(1)) << Label();
    m_dlg->m_btnPause->Click();
    ClickBelowRows(list);
    EXPECT_TRUE(PumpUntil([&] { return m_dlg->m_nPreviewState == 4; }, kPlayerWaitMs));

    // A task whose probe has not finished plays on too when its row is clicked again.
    AddTask(clip);
    ::ClickRow(list, 2);
    ASSERT_TRUE(PlayUntil(1)) << Label();
    ::ClickRow(list, 2);
    EXPECT_EQ(m_dlg->m_nPreviewState, 2);
}

TEST_F(PreviewTest, TrimRulesOfTheTwoTimeControls) {
    Open();
    const int id = AddProbedTask(m_dir / "a.avi", 100);
    const std::shared_ptr<CTaskItem> task = FindTask(id);
    struct Case {
        long start, stop;
        int result;
        int storedStart, storedStop, storedLength;
    };
    const Case cases[] = {
        {20, 50, 30, 20, 50, 30},    // in order
        {30, 10, 20, 10, 30, 20},    // the wrong way round: swapped
        {40, 40, 0, 10, 30, 20},     // equal: nothing stored, the previous trim stays
        {30, 0, -30, 30, 0, -30},    // no stop: from 30 to the end
        {150, 20, 100, 0, 100, 100}, // beyond the duration: the whole file
        {20, 101, 100, 0, 100, 100},
    };
    for (const Case& c : cases) {
        m_dlg->m_nCurTaskId = id;
        m_dlg->m_ctlStartTime->SetTotalSeconds(c.start);
        m_dlg->m_ctlStopTime->SetTotalSeconds(c.stop);
        EXPECT_EQ(m_dlg->UpdateTrimRange(), c.result) << c.start << "-" << c.stop;
        EXPECT_EQ(task->m_nStartTime, c.storedStart) << c.start << "-" << c.stop;
        EXPECT_EQ(task->m_nStopTime, c.storedStop) << c.start << "-" << c.stop;
        EXPECT_EQ(task->m_nClipLength, c.storedLength) << c.start << "-" << c.stop;
        // The controls keep what was set.
        EXPECT_EQ(m_dlg->m_ctlStartTime->GetTotalSeconds(), c.start);
        // No stored trim ever gives the encoder a negative length.
        COptionList options;
        AppendTrimOptions(&options, task->m_nStartTime, task->m_nStopTime);
        for (const wxString& arg : options.m_Args)
            EXPECT_FALSE(arg.StartsWith("-") && arg != "-ss" && arg != "-t") << arg;
    }
    // A task not probed yet has no length to keep: nothing is stored.
    const int unprobed = AddTask(m_dir / "b.avi");
    m_dlg->m_nCurTaskId = unprobed;
    m_dlg->m_ctlStartTime->SetTotalSeconds(10);
    m_dlg->m_ctlStopTime->SetTotalSeconds(20);
    EXPECT_EQ(m_dlg->UpdateTrimRange(), 0);
    EXPECT_EQ(FindTask(unprobed)->m_nClipLength, 0);
    // Without a current task, or when its row was deleted, nothing changes.
    m_dlg->m_nCurTaskId = 0xFFFFFF;
    EXPECT_EQ(m_dlg->UpdateTrimRange(), -1);
    m_dlg->m_nCurTaskId = id;
    m_dlg->m_wndTaskList->SetItemState(1, 0, wxLIST_STATE_SELECTED);
    m_dlg->OnDelete();
    EXPECT_EQ(m_dlg->UpdateTrimRange(), -1);
}

TEST_F(PreviewTest, ViewPreviewHidesAndShowsThePaneAndTheChoiceSurvivesARestart) {
    Open();
    const int cx = m_dlg->GetClientSize().x;
    bool ticked = false;
    ASSERT_TRUE(OpenMenuWith(2, [&](wxMenu* menu) {
        ticked = menu->IsChecked(ToWxId(ID_VIEW_PREVIEW));
        menu->SendEvent(ToWxId(ID_VIEW_PREVIEW));
    }));
    EXPECT_TRUE(ticked);
    EXPECT_FALSE(m_dlg->m_wndPreview->IsShown());
    EXPECT_FALSE(m_dlg->m_btnPlay->IsShown());
    EXPECT_FALSE(m_dlg->m_wndSeekSlider->IsShown());
    EXPECT_EQ(m_dlg->m_wndTaskList->GetRect(), wxRect(4, 108, cx - 8, m_dlg->GetClientSize().y - 230));
    EXPECT_NE(ReadBytes(m_dir / "ZarvoSoft.ini").find("HIDEPREW=1"), std::string::npos);

    CloseDialog();
    Open();
    EXPECT_FALSE(m_dlg->m_wndPreview->IsShown());
    EXPECT_EQ(m_dlg->m_wndTaskList->GetSize().x, cx - 8);
    ASSERT_TRUE(OpenMenuWith(2, [&](wxMenu* menu) {
        ticked = menu->IsChecked(ToWxId(ID_VIEW_PREVIEW));
        menu->SendEvent(ToWxId(ID_VIEW_PREVIEW));
    }));
    EXPECT_FALSE(ticked);
    EXPECT_TRUE(m_dlg->m_wndPreview->IsShown());
    EXPECT_TRUE(m_dlg->m_stcTime->IsShown());
    EXPECT_EQ(m_dlg->m_wndTaskList->GetSize().x, cx / 2 - 6);
    EXPECT_NE(ReadBytes(m_dir / "ZarvoSoft.ini").find("HIDEPREW=0"), std::string::npos);
}

// The focus on a control of the pane (Play, clicked) must not take the window's keys with it
// when View > Preview hides the pane.
TEST_F(PreviewTest, AltOpensTheMenusAfterThePaneWasHiddenDuringPlayback) {
    if (!UseLibrary()) GTEST_SKIP() << "preview.dll was not built";
    Open();
    AddProbedTask(MakeClip("clip.mp4", 10), 10);
    SelectOnly({0});
    wxUIActionSimulator mouse;
    mouse.MouseMove(m_dlg->m_btnPlay->GetScreenRect().GetPosition() + wxPoint(12, 11));
    PumpFor(30);
    mouse.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return LabelPosition() >= 1; }, kPlayerWaitMs)) << Label();
    ASSERT_EQ(wxWindow::FindFocus(), m_dlg->m_btnPlay);
    ASSERT_TRUE(OpenMenuWith(2, [](wxMenu* menu) { menu->SendEvent(ToWxId(ID_VIEW_PREVIEW)); }));
    ASSERT_FALSE(m_dlg->m_btnPlay->IsShown());
    // Alt+V opens View again; Escape closes it.
    EXPECT_TRUE(ChooseFromPopup(2, 'V', false, "\x1b", true));
}

TEST_F(PreviewTest, WithoutTheLibraryEveryPreviewCommandIsHarmless) {
    Open();
    ASSERT_FALSE(m_dlg->m_bPlayerLoaded);
    AddProbedTask(m_dir / "a.avi", 42);
    m_dlg->m_wndTaskList->SetItem(0, 3, "Completed");
    m_dlg->m_wndSeekSlider->SetPos(0);
    const wxString label = Label();

    // Play gives the slider the task's range and nothing more.
    m_dlg->m_btnPlay->Click();
    EXPECT_EQ(m_dlg->m_wndSeekSlider->GetRangeMax(), 42);
    for (CImageButton* button :
         {m_dlg->m_btnPause, m_dlg->m_btnStop, m_dlg->m_btnSetStart, m_dlg->m_btnSetStop})
        button->Click();
    ClickSlider(0.5);
    m_dlg->OnPlayConvertedFile();
    PumpFor(1100);
    EXPECT_EQ(m_dlg->m_nPreviewState, -1);
    EXPECT_EQ(Label(), label);
    EXPECT_EQ(m_dlg->m_ctlStartTime->GetTotalSeconds(), 0);
    EXPECT_TRUE(m_answers->Texts().empty());
    // The rest of the window works on.
    ASSERT_TRUE(OpenMenuWith(1, [](wxMenu* menu) { menu->SendEvent(ToWxId(ID_EDIT_DELETE)); }));
    EXPECT_EQ(m_dlg->m_wndTaskList->GetItemCount(), 0);
    m_dlg->m_btnPlay->Click();
    EXPECT_TRUE(m_dlg->IsShown());
}

TEST_F(PreviewTest, PlayConvertedFileFollowsTheLastSelectedRowsStatus) {
    if (!UseLibrary()) GTEST_SKIP() << "preview.dll was not built";
    Open();
    const wxString output = MakeClip("converted.mkv", 3);
    AddTask(m_dir / "one.avi", output);
    AddTask(m_dir / "two.avi", output);
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    const wxPoint inList = list->ClientToScreen(wxPoint(20, 40));
    auto enabled = [&] {
        bool on = false;
        EXPECT_TRUE(ContextMenuWith(
            inList, [&](wxMenu* menu) { on = menu->IsEnabled(ToWxId(ID_PLAY_CONVERTED_FILE)); }));
        return on;
    };
    EXPECT_FALSE(enabled());
    list->SetItem(0, 3, "cOMPLETED");
    EXPECT_FALSE(enabled()); // the last selected row decides
    SelectOnly({0});
    EXPECT_TRUE(enabled());
    SelectOnly({});
    EXPECT_FALSE(enabled());

    SelectOnly({0});
    ASSERT_TRUE(
        ContextMenuWith(inList, [](wxMenu* menu) { menu->SendEvent(ToWxId(ID_PLAY_CONVERTED_FILE)); }));
    EXPECT_EQ(m_dlg->m_nPreviewState, 2);
    // The slider takes the length the player reports for the converted file.
    EXPECT_TRUE(PumpUntil([&] { return m_dlg->m_wndSeekSlider->GetRangeMax() == 3; }, kPlayerWaitMs));
    EXPECT_TRUE(PumpUntil([&] { return LabelLength() == 3; }, kPlayerWaitMs)) << Label();
}

TEST_F(PreviewTest, BadFilesAndUnusualUseNeverHangTheWindow) {
    if (!UseLibrary()) GTEST_SKIP() << "preview.dll was not built";
    Open();
    ClipOptions audioOnly;
    audioOnly.video = false;
    const wxString odd = m_dir / wxString::FromUTF8("blanks \"quotes\" 'and' Übergröße 日本.mp4");
    ASSERT_TRUE(wxRenameFile(MakeClip("odd.mp4", 3), odd));
    const wxString audio = MakeClip("sound only.mkv", 3, audioOnly);
    const wxString damaged = m_dir / "damaged.mp4";
    const std::string bytes = ReadBytes(MakeClip("whole.mp4", 3));
    WriteBytes(damaged, bytes.substr(0, 64) + std::string(4096, '\x5a'));
    const wxString gone = MakeClip("renamed later.mp4", 3);
    AddProbedTask(odd, 3);
    AddProbedTask(audio, 3);
    AddProbedTask(damaged, 3);
    AddProbedTask(gone, 3);
    ASSERT_TRUE(wxRenameFile(gone, m_dir / "renamed.mp4"));
    const double idle = Brightness(m_dlg->m_wndPreview);

    // Files that play: the position runs, whatever the name holds and with or without a picture.
    for (int row : {0, 1}) {
        SelectOnly({row});
        ASSERT_TRUE(PlayUntil(1)) << row << " " << Label();
        m_dlg->m_btnStop->Click();
        EXPECT_EQ(m_dlg->m_nPreviewState, 4);
    }
    // Files that cannot be played (damaged, gone since they were added, a converted file the run
    // never wrote): the status pane says so in the current language, the preview is stopped again
    // with the idle picture, and the label drops the length of the file that played before. Stop
    // still answers.
    AddTask(m_dir / "never converted.avi", m_dir / "never written.mp4");
    m_dlg->m_wndTaskList->SetItem(4, 3, "Completed");
    struct Unplayable {
        int row;
        bool converted;
        const char* name;
        int language;
    };
    for (const Unplayable& c :
         {Unplayable{2, false, "damaged.mp4", 0}, Unplayable{3, false, "renamed later.mp4", 5},
          Unplayable{4, true, "never written.mp4", 1}}) {
        m_dlg->ChangeLanguage(c.language);
        SelectOnly({0});
        ASSERT_TRUE(PlayUntil(1)) << Label();
        SelectOnly({c.row});
        if (c.converted)
            ASSERT_TRUE(
                ContextMenuWith(m_dlg->m_wndTaskList->ClientToScreen(wxPoint(20, 40)),
                                [](wxMenu* menu) { menu->SendEvent(ToWxId(ID_PLAY_CONVERTED_FILE)); }));
        else
            m_dlg->m_btnPlay->Click();
        EXPECT_TRUE(PumpUntil([&] { return m_dlg->m_nPreviewState == 4; }, kPlayerWaitMs)) << c.name;
        EXPECT_EQ(Label(), "00:00:00 / 00:00:00") << c.name;
        const wxString said = g_SystemSettings.m_LangTable.Lookup("@300");
        EXPECT_FALSE(said.empty());
        EXPECT_EQ(m_dlg->m_wndStatusBar->GetPaneText(1), wxString::Format(said, c.name));
        // The idle picture is painted once the surface's repaint has come through.
        PumpUntil([&] { return std::abs(Brightness(m_dlg->m_wndPreview) - idle) <= 3; }, kPlayerWaitMs);
        EXPECT_NEAR(Brightness(m_dlg->m_wndPreview), idle, 3) << c.name;
        m_dlg->m_btnStop->Click();
        EXPECT_EQ(m_dlg->m_nPreviewState, 4);
    }
    // A file that plays, started next, leaves the status bar saying no longer that the one before
    // could not be played.
    SelectOnly({0});
    ASSERT_TRUE(PlayUntil(1)) << Label();
    EXPECT_EQ(m_dlg->m_wndStatusBar->GetPaneText(1), g_SystemSettings.m_LangTable.Lookup("@106"));
    m_dlg->m_btnStop->Click();
    m_dlg->ChangeLanguage(0);

    // Play pressed again and again starts the file over each time; Stop while paused rewinds.
    SelectOnly({0});
    for (int i = 0; i < 4; ++i)
        m_dlg->m_btnPlay->Click();
    ASSERT_TRUE(PumpUntil([&] { return LabelLength() == 3; }, kPlayerWaitMs)) << Label();
    m_dlg->m_btnPause->Click();
    m_dlg->m_btnStop->Click();
    EXPECT_EQ(m_dlg->m_nPreviewState, 4);
    EXPECT_EQ(Label(), "00:00:00 / 00:00:03");

    // Deleting the playing task's row keeps the rest, and the window closes while it plays.
    ASSERT_TRUE(PlayUntil(1));
    m_dlg->OnDelete();
    EXPECT_EQ(m_dlg->m_wndTaskList->GetItemCount(), 4);
    PumpFor(600);
    CloseDialog();
    PumpFor(300);
    EXPECT_TRUE(m_answers->Texts().empty());
}

TEST_F(PreviewTest, AFileThatOpensSlowlyPlaysAndOneThatStopsProgressingIsGivenUp) {
    using namespace std::chrono;
    if (!UseLibrary()) GTEST_SKIP() << "preview.dll was not built";
    Open();
    ClipOptions small;
    small.width = 96;
    small.height = 64;
    // AVI plays from a source that cannot seek and tells its length in its header, which (some
    // kilobytes) must be read whole before the player knows what the file holds.
    const std::string bytes = ReadBytes(MakeClip("clip.avi", 4, small));
    const wxString slow = m_dir / "slow mount.avi", stalled = m_dir / "stalled mount.avi";
    AddProbedTask(slow, 4);
    AddProbedTask(stalled, 4);
    AddProbedTask(MakeClip("good.mp4", 3), 3);
    const wxString cannotPlay = g_SystemSettings.m_LangTable.Lookup("@300");

    // Read a little at a time, as from a slow network mount, the file takes over eight seconds to
    // open; it plays.
    {
        CPipeFeeder feeder(ToUtf8(slow), bytes, 1024, 10s);
        feeder.Release();
        SelectOnly({0});
        const auto started = steady_clock::now();
        m_dlg->m_btnPlay->Click();
        ASSERT_TRUE(PumpUntil([&] { return LabelLength() > 0 || m_dlg->m_nPreviewState != 2; }, kPlayerWaitMs))
            << Label();
        EXPECT_GT(steady_clock::now() - started, 8s); // the source was as slow as meant
        EXPECT_EQ(m_dlg->m_nPreviewState, 2);
        EXPECT_TRUE(PumpUntil([&] { return LabelPosition() >= 1; }, kPlayerWaitMs)) << Label();
        EXPECT_NE(m_dlg->m_wndStatusBar->GetPaneText(1), wxString::Format(cannotPlay, "slow mount.avi"));
        m_dlg->m_btnStop->Click();
    }

    // Part of the header and then nothing, the pipe held open: a demuxer would wait for ever, with
    // the source stuck in its read. The file is given up and said like one the player cannot play,
    // and the window never waits on the stuck read.
    CPipeFeeder feeder(ToUtf8(stalled), bytes, 512);
    SelectOnly({1});
    m_dlg->m_btnPlay->Click();
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->m_nPreviewState == 4; }, 3 * kPlayerWaitMs));
    EXPECT_EQ(m_dlg->m_wndStatusBar->GetPaneText(1), wxString::Format(cannotPlay, "stalled mount.avi"));
    EXPECT_EQ(Label(), "00:00:00 / 00:00:00");
    // Another file plays while that read is still stuck.
    SelectOnly({2});
    EXPECT_TRUE(PlayUntil(1)) << Label();
    m_dlg->m_btnStop->Click();
    EXPECT_TRUE(m_answers->Texts().empty());
}

TEST_F(PreviewTest, ATrimGoesToTheTaskWhosePictureIsShownAndNeverToAnother) {
    if (!UseLibrary()) GTEST_SKIP() << "preview.dll was not built";
    Open();
    ClipOptions small;
    small.width = 96;
    small.height = 64;
    const wxString clip = MakeClip("clip.mp4", 20, small);
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    auto trimOf = [](int id) {
        const std::shared_ptr<CTaskItem> task = FindTask(id);
        std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
        return std::vector<int>{task->m_nStartTime, task->m_nStopTime, task->m_nClipLength};
    };
    // Task A is shown, trimmed from 3 to 17.
    const int a = AddProbedTask(clip, 20);
    {
        const std::shared_ptr<CTaskItem> task = FindTask(a);
        std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
        task->m_nStartTime = 3;
        task->m_nStopTime = 17;
        task->m_nClipLength = 14;
    }
    ::ClickRow(list, 0);
    ASSERT_EQ(m_dlg->m_nCurTaskId, a);
    const std::vector<int> trimOfA{3, 17, 14};

    // Task Z is clicked, played and paused before its probe has finished: Set Start and Set Stop
    // store into neither task and say why.
    const int z = AddTask(clip);
    ::ClickRow(list, 1);
    ASSERT_EQ(m_dlg->m_nCurTaskId, z); // the controls show Z's times, no longer A's trim
    ASSERT_TRUE(PlayUntil(2)) << Label();
    m_dlg->m_btnPause->Click();
    // Its probe has not given the slider a range yet: only the label follows the player.
    ASSERT_TRUE(PumpUntil(
        [&] {
            const int second = PlayerPosition();
            return second > 0 && LabelPosition() == second;
        },
        kPlayerWaitMs));
    m_dlg->m_btnSetStart->Click();
    m_dlg->m_btnSetStop->Click();
    EXPECT_EQ(trimOf(a), trimOfA);
    EXPECT_EQ(trimOf(z), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(m_dlg->m_wndStatusBar->GetPaneText(1), g_SystemSettings.m_LangTable.Lookup("@301"));
    EXPECT_EQ(m_dlg->m_nPreviewState, 3);

    // Once Z's probe has finished, Set Start shows Z, whose picture it is, and stores Z's trim;
    // the preview goes on.
    FinishProbe(z, 20);
    const int paused = PlayerPosition();
    m_dlg->m_btnSetStart->Click();
    EXPECT_EQ(m_dlg->m_wndSeekSlider->GetRangeMax(), 20);
    EXPECT_EQ(m_dlg->m_wndSeekSlider->GetPos(), paused);
    EXPECT_TRUE(PumpUntil([&] { return trimOf(z)[2] != 0; }, kPlayerWaitMs));
    EXPECT_EQ(m_dlg->m_nCurTaskId, z);
    EXPECT_EQ(m_dlg->m_nPreviewState, 3);
    EXPECT_EQ(trimOf(z), (std::vector<int>{paused, 20, 20 - paused}));
    EXPECT_EQ(trimOf(a), trimOfA);

    // The keys move the selection to task B and Play plays it: a trim set while it plays is B's.
    const int b = AddProbedTask(clip, 20);
    m_dlg->m_btnStop->Click();
    list->SetFocus();
    PumpFor(50);
    wxUIActionSimulator keys;
    keys.Char(WXK_DOWN);
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->CountSelectedRows() == 1 && list->GetItemState(2, wxLIST_STATE_SELECTED); }));
    ASSERT_EQ(m_dlg->m_nCurTaskId, z);
    ASSERT_TRUE(PlayUntil(1)) << Label();
    m_dlg->m_btnSetStart->Click();
    EXPECT_EQ(m_dlg->m_nCurTaskId, b);
    EXPECT_EQ(m_dlg->m_nPreviewState, 2);
    EXPECT_GE(trimOf(b)[0], 1);
    EXPECT_EQ(trimOf(b)[1], 20);
    EXPECT_EQ(trimOf(z), (std::vector<int>{paused, 20, 20 - paused}));
    EXPECT_EQ(trimOf(a), trimOfA);

    // A converted file's times are not its task's: nothing is set while it plays.
    m_dlg->m_btnStop->Click();
    AddTask(m_dir / "converted.avi", clip);
    list->SetItem(3, 3, "Completed");
    SelectOnly({3});
    ASSERT_TRUE(ContextMenuWith(list->ClientToScreen(wxPoint(20, 40)),
                                [](wxMenu* menu) { menu->SendEvent(ToWxId(ID_PLAY_CONVERTED_FILE)); }));
    ASSERT_TRUE(PumpUntil([&] { return LabelPosition() >= 1; }, kPlayerWaitMs)) << Label();
    m_dlg->m_wndStatusBar->SetPaneText(1, "");
    m_dlg->m_btnSetStop->Click();
    EXPECT_EQ(m_dlg->m_nCurTaskId, b);
    EXPECT_EQ(trimOf(b)[1], 20);
    EXPECT_EQ(m_dlg->m_wndStatusBar->GetPaneText(1), g_SystemSettings.m_LangTable.Lookup("@301"));
    EXPECT_TRUE(m_answers->Texts().empty());
}

TEST_F(PreviewTest, TrimsStayWithTheirPicturesTasksWhileFilesArriveOverTheSocket) {
    if (!UseLibrary()) GTEST_SKIP() << "preview.dll was not built";
    // The probe of an arriving file "arrive-N" waits until the test lets it go, as on a machine
    // whose probes lag behind the user: each row's probe is still running or done when the test
    // says. Once the test ends, the probes still waiting end without a report.
    const wxString gates = m_dir / "gates/";
    wxMkdir(gates);
    WriteScript(m_dir / "zarvocore.exe",
                "if [ \"$1\" = -i ]; then\n"
                "  case \"$2\" in *arrive-*)\n"
                "    n=${2##*arrive-}; n=${n%.mp4}\n"
                "    while [ ! -e '" + ToUtf8(gates) + "go-'\"$n\" ]; do\n"
                "      [ -e '" + ToUtf8(gates) + "done' ] && exit 0\n"
                "      sleep 0.05\n"
                "    done;;\n"
                "  esac\n"
                "fi\n"
                "exec '" CORVANE_APP_DIR "zarvocore.exe' \"$@\"\n");
    auto release = [&](int upTo) {
        for (int n = 1; n <= upTo; ++n)
            WriteBytes(gates + wxString::Format("go-%d", n), "");
    };
    struct Gates {
        wxString done;
        ~Gates() {
            WriteBytes(done, "");
            SetProbeStallBoundForTesting(std::chrono::milliseconds(0));
        }
    } openGates{gates + "done"};
    // A probe waiting at its gate does not count as stalled.
    SetProbeStallBoundForTesting(std::chrono::minutes(10));

    ClipOptions small;
    small.width = 96;
    small.height = 64;
    const wxString clip = MakeClip("clip.mp4", 20, small);
    constexpr int kArriving = 200;
    std::vector<wxString> arriving;
    for (int n = 1; n <= kArriving; ++n) {
        arriving.push_back(m_dir / wxString::Format("arrive-%d.mp4", n));
        ASSERT_EQ(::symlink(ToUtf8(clip).c_str(), ToUtf8(arriving.back()).c_str()), 0);
    }
    const wxString socket = m_dir / "ipc.sock";
    SetIpcSocketPathForTesting(socket);
    Open();
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    auto trimOf = [](int id) {
        const std::shared_ptr<CTaskItem> task = FindTask(id);
        std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
        return std::vector<int>{task->m_nStartTime, task->m_nStopTime, task->m_nClipLength};
    };
    auto probed = [](int id) {
        return PumpUntil(
            [&] {
                const std::shared_ptr<CTaskItem> task = FindTask(id);
                std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
                return task && task->m_pFileInfo != nullptr;
            },
            kPlayerWaitMs);
    };
    auto pausedSettled = [&] {
        return PumpUntil(
            [&] {
                const int second = PlayerPosition();
                return m_dlg->m_nPreviewState == 3 && second > 0 && LabelPosition() == second;
            },
            kPlayerWaitMs);
    };

    // Task A is trimmed from the paused preview.
    const std::shared_ptr<CTaskItem> taskA = DropAndShow(clip, 20);
    ASSERT_TRUE(taskA);
    const int a = m_dlg->m_nCurTaskId;
    ASSERT_TRUE(PlayUntil(1)) << Label();
    m_dlg->m_btnPause->Click();
    ASSERT_TRUE(pausedSettled()) << Label();
    ClickSlider(3.0 / 20);
    ASSERT_TRUE(SeekSettled());
    m_dlg->m_btnSetStart->Click();
    ClickSlider(17.0 / 20);
    ASSERT_TRUE(SeekSettled());
    m_dlg->m_btnSetStop->Click();
    const std::vector<int> trimOfA = trimOf(a);
    ASSERT_GT(trimOfA[2], 0) << trimOfA[0] << "-" << trimOfA[1];

    // The files arrive over the socket while the user works on the rows that are in.
    std::jthread sender([&] {
        for (const wxString& path : arriving)
            EXPECT_TRUE(SendIpcMessage(socket, IpcMessageKind::AddFile, path));
    });
    std::map<int, std::vector<int>> setTrims; // task id: the trim its Set buttons gave it
    auto setFromPausedPicture = [&](int id, bool probedBeforeSet) {
        SCOPED_TRACE(wxString::Format("task %d", id).ToStdString());
        m_dlg->m_wndStatusBar->SetPaneText(1, "");
        ClickSlider(0.25);
        ASSERT_TRUE(SeekSettled());
        m_dlg->m_btnSetStart->Click();
        ClickSlider(0.75);
        ASSERT_TRUE(SeekSettled());
        m_dlg->m_btnSetStop->Click();
        if (probedBeforeSet) {
            // The picture's task has its own trim, the one the time controls show.
            EXPECT_EQ(m_dlg->m_nCurTaskId, id);
            const int start = static_cast<int>(m_dlg->m_ctlStartTime->GetTotalSeconds());
            const int stop = static_cast<int>(m_dlg->m_ctlStopTime->GetTotalSeconds());
            EXPECT_LT(start, stop);
            EXPECT_EQ(trimOf(id), (std::vector<int>{start, stop, stop - start}));
            setTrims[id] = trimOf(id);
        } else {
            // Its probe has not finished: nothing is stored anywhere, and the user is told why.
            EXPECT_EQ(m_dlg->m_wndStatusBar->GetPaneText(1), g_SystemSettings.m_LangTable.Lookup("@301"));
            EXPECT_EQ(trimOf(id), (std::vector<int>{0, 0, 0}));
        }
        EXPECT_EQ(trimOf(a), trimOfA);
    };
    struct Visit {
        int row;
        bool probedBeforeSet;
    };
    for (const Visit& visit : {Visit{3, true}, Visit{6, false}, Visit{10, true}}) {
        SCOPED_TRACE(wxString::Format("row %d", visit.row).ToStdString());
        ASSERT_TRUE(PumpUntil([&] { return list->GetItemCount() > visit.row; }, kPlayerWaitMs));
        ASSERT_EQ(list->GetItemText(visit.row, 0), wxString::Format("arrive-%d.mp4", visit.row));
        const int id = static_cast<int>(m_dlg->TaskIdOfRow(visit.row));
        ::ClickRow(list, visit.row);
        // The preview stops; the time fields and the label show the selected task's times, which
        // its probe has not given a length yet.
        EXPECT_EQ(m_dlg->m_nPreviewState, 4);
        EXPECT_EQ(m_dlg->m_nCurTaskId, id);
        EXPECT_EQ(m_dlg->m_ctlStartTime->GetTotalSeconds(), 0);
        EXPECT_EQ(m_dlg->m_ctlStopTime->GetTotalSeconds(), 0);
        EXPECT_EQ(Label().ToStdString(), "00:00:00 / 00:00:00");
        ASSERT_TRUE(PlayUntil(1)) << Label();
        m_dlg->m_btnPause->Click();
        ASSERT_TRUE(pausedSettled()) << Label();
        if (visit.probedBeforeSet) {
            release(visit.row);
            ASSERT_TRUE(probed(id));
        }
        setFromPausedPicture(id, visit.probedBeforeSet);
    }

    // Down, Down, Play: the selected row's file plays, not the paused one of row 10; its trim is
    // its own once its probe has finished.
    list->SetFocus();
    PumpFor(50);
    wxUIActionSimulator keys;
    for (int i = 0; i < 2; ++i) {
        keys.Char(WXK_DOWN);
        PumpFor(50);
    }
    // Rows still arriving come selected: Play takes the first selected row.
    ASSERT_TRUE(PumpUntil([&] { return list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) == 12; }));
    const int twelfth = static_cast<int>(m_dlg->TaskIdOfRow(12));
    m_dlg->m_btnPlay->Click();
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->m_nPreviewState == 2 && PlayerPosition() >= 1; }, kPlayerWaitMs));
    m_dlg->m_wndStatusBar->SetPaneText(1, "");
    m_dlg->m_btnSetStart->Click();
    EXPECT_EQ(m_dlg->m_wndStatusBar->GetPaneText(1), g_SystemSettings.m_LangTable.Lookup("@301"));
    m_dlg->m_btnPause->Click();
    ASSERT_TRUE(pausedSettled()) << Label();
    release(12);
    ASSERT_TRUE(probed(twelfth));
    setFromPausedPicture(twelfth, true);

    // Every task keeps what was set for it, and only that.
    sender.join();
    m_dlg->m_btnStop->Click();
    ASSERT_TRUE(PumpUntil([&] { return list->GetItemCount() == kArriving + 1; }, kPlayerWaitMs));
    EXPECT_EQ(trimOf(a), trimOfA);
    for (int row = 1; row <= kArriving; ++row) {
        const int id = static_cast<int>(m_dlg->TaskIdOfRow(row));
        const auto set = setTrims.find(id);
        const std::vector<int> expected = set != setTrims.end() ? set->second : std::vector<int>{0, 0, 0};
        EXPECT_EQ(trimOf(id), expected) << "row " << row;
    }
    EXPECT_EQ(setTrims.size(), 3u);
    EXPECT_TRUE(m_answers->Texts().empty());
}

TEST_F(PreviewTest, AfterDeleteOrAClickOnAnotherTaskTheTimesAreTheShownTasksOrNone) {
    if (!UseLibrary()) GTEST_SKIP() << "preview.dll was not built";
    Open();
    ClipOptions small;
    small.width = 96;
    small.height = 64;
    const int longer = AddProbedTask(MakeClip("fifteen.mp4", 15, small), 15);
    const int shorter = AddProbedTask(MakeClip("twelve.mp4", 12, small), 12);
    {
        const std::shared_ptr<CTaskItem> task = FindTask(shorter);
        std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
        task->m_nStartTime = 2;
        task->m_nStopTime = 9;
        task->m_nClipLength = 7;
    }
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    auto pressDelete = [&] {
        list->SetFocus();
        PumpFor(50);
        wxUIActionSimulator keys;
        keys.Char(WXK_DELETE);
        PumpFor(50);
    };
    auto shown = [&] {
        return std::tuple(Label().ToStdString(), m_dlg->m_ctlStartTime->GetTotalSeconds(),
                          m_dlg->m_ctlStopTime->GetTotalSeconds());
    };
    const auto none = std::tuple(std::string("00:00:00 / 00:00:00"), 0L, 0L);

    // The 15-second file plays, then the 12-second task is clicked: its length, not the one played.
    ::ClickRow(list, 0);
    ASSERT_EQ(m_dlg->m_nCurTaskId, longer);
    ASSERT_TRUE(PlayUntil(1)) << Label();
    ::ClickRow(list, 1);
    EXPECT_EQ(m_dlg->m_nPreviewState, 4);
    EXPECT_EQ(shown(), std::tuple(std::string("00:00:00 / 00:00:12"), 2L, 9L));

    // Deleted, its times go: no task is shown.
    pressDelete();
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(m_dlg->m_nCurTaskId, 0xFFFFFF);
    EXPECT_EQ(shown(), none);

    // The last task, played and stopped, then deleted: nothing of it stays.
    ::ClickRow(list, 0);
    EXPECT_EQ(shown(), std::tuple(std::string("00:00:00 / 00:00:15"), 0L, 15L));
    ASSERT_TRUE(PlayUntil(1)) << Label();
    m_dlg->m_btnStop->Click();
    m_dlg->m_ctlStopTime->SetTotalSeconds(11);
    pressDelete();
    ASSERT_EQ(list->GetItemCount(), 0);
    EXPECT_EQ(shown(), none);
    EXPECT_EQ(m_dlg->m_wndSeekSlider->GetPos(), 0);
    EXPECT_TRUE(m_answers->Texts().empty());
}

TEST_F(PreviewTest, PausedThePictureTheThumbTheLabelAndTheTrimAgreeAlsoAfterKeys) {
    if (!UseLibrary()) GTEST_SKIP() << "preview.dll was not built";
    UseRealEncoder();
    Open();
    const std::shared_ptr<CTaskItem> task = DropAndShow(MakeClockClip("clock.mp4"), 30);
    ASSERT_TRUE(task);
    // Paused between two ticks of the timer, Set Start pressed at once.
    ASSERT_TRUE(PlayUntil(2)) << Label();
    PumpFor(250);
    m_dlg->m_btnPause->Click();
    m_dlg->m_btnSetStart->Click();
    const int start = PausedSecondAgreed();
    ASSERT_GE(start, 2);
    // Pressed before the pause had settled, Set Start takes the second once it has.
    PumpUntil([&] { return m_dlg->m_ctlStartTime->GetTotalSeconds() == start; });
    EXPECT_EQ(m_dlg->m_ctlStartTime->GetTotalSeconds(), start);

    // Keys on the slider seek the picture as a click does.
    m_dlg->m_wndSeekSlider->SetFocus();
    PumpFor(50);
    wxUIActionSimulator keys;
    for (int i = 0; i < 3; ++i) {
        keys.Char(WXK_RIGHT);
        PumpFor(50);
    }
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->m_wndSeekSlider->GetPos() == start + 3; })) << m_dlg->m_wndSeekSlider->GetPos();
    EXPECT_EQ(PausedSecondAgreed(), start + 3);
    keys.Char(WXK_PAGEDOWN);
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->m_wndSeekSlider->GetPos() > start + 3; }));
    const int stop = PausedSecondAgreed();
    EXPECT_GT(stop, start + 3);
    m_dlg->m_btnSetStop->Click();
    EXPECT_EQ(m_dlg->m_ctlStopTime->GetTotalSeconds(), stop);
    EXPECT_EQ(task->m_nStartTime, start);
    EXPECT_EQ(task->m_nStopTime, stop);
}

TEST_F(PreviewTest, AnAudioOnlyFileShowsTheIdlePicture) {
    if (!UseLibrary()) GTEST_SKIP() << "preview.dll was not built";
    Open();
    ClipOptions audioOnly;
    audioOnly.video = false;
    AddProbedTask(MakeClip("picture.mp4", 4), 4);
    AddProbedTask(MakeClip("sound.mp3", 4, audioOnly), 4);
    wxWindow* surface = m_dlg->m_wndPreview;
    const double idle = ScreenBrightness(surface);
    ASSERT_LT(idle, 60);
    auto showsIdle = [&] { return std::abs(ScreenBrightness(surface) - idle) < 3; };

    // The sound follows a file with a picture, started while that one plays.
    SelectOnly({0});
    ASSERT_TRUE(PlayUntil(1)) << Label();
    ASSERT_TRUE(PumpUntil([&] { return ScreenBrightness(surface) > idle + 40; }, kPlayerWaitMs));
    SelectOnly({1});
    m_dlg->m_btnPlay->Click();
    ASSERT_TRUE(PumpUntil(
        [&] {
            int status = CPreviewPlayer::kStatusIdle;
            m_dlg->m_Player.player_getstatus(&status);
            return status == CPreviewPlayer::kStatusSound;
        },
        kPlayerWaitMs));
    EXPECT_TRUE(PumpUntil(showsIdle, kPlayerWaitMs)) << ScreenBrightness(surface);

    // A window opened over the surface and closed again, while the sound plays and while it is
    // paused, leaves nothing of itself there.
    for (bool paused : {false, true}) {
        if (paused) m_dlg->m_btnPause->Click();
        const wxRect place = surface->GetScreenRect();
        auto* cover = new wxFrame(m_dlg, wxID_ANY, "cover", place.GetPosition(), place.GetSize(),
                                  wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT | wxBORDER_NONE);
        cover->SetBackgroundColour(*wxWHITE);
        cover->Show();
        ASSERT_TRUE(PumpUntil([&] { return ScreenBrightness(surface) > 200; }, kPlayerWaitMs)) << paused;
        cover->Destroy();
        EXPECT_TRUE(PumpUntil(showsIdle, kPlayerWaitMs)) << paused << " " << ScreenBrightness(surface);
    }
    EXPECT_EQ(m_dlg->m_nPreviewState, 3);
    EXPECT_TRUE(m_answers->Texts().empty());
}

TEST_F(PreviewTest, ThePaneShownAfterAStartWithItHiddenShowsTheWholeTimeLabel) {
    Open();
    const wxImage shown = CaptureWindow(m_dlg->m_stcTime).ConvertToImage();
    CloseDialog();

    ASSERT_TRUE(WritePrivateProfileString("SYSTEM", "HIDEPREW", "1", m_dir / "ZarvoSoft.ini"));
    Open();
    ASSERT_FALSE(m_dlg->m_stcTime->IsShown());
    ASSERT_TRUE(OpenMenuWith(2, [](wxMenu* menu) { menu->SendEvent(ToWxId(ID_VIEW_PREVIEW)); }));
    ASSERT_TRUE(m_dlg->m_stcTime->IsShown());
    PumpFor(100);
    const wxImage later = CaptureWindow(m_dlg->m_stcTime).ConvertToImage();
    // The label is drawn as it is when the window starts with the pane shown: the same size and font.
    ASSERT_EQ(later.GetSize(), shown.GetSize());
    EXPECT_EQ(0, memcmp(later.GetData(), shown.GetData(), size_t(shown.GetWidth()) * shown.GetHeight() * 3));
    EXPECT_LE(m_dlg->m_stcTime->GetTextExtent(m_dlg->m_stcTime->GetLabel()).x, m_dlg->m_stcTime->GetSize().x);
}

namespace {
// A file for the pane to play, and what it holds.
struct Playable {
    wxString path;
    bool converted; // played with Play Converted File, else with Play
    bool picture;
    bool timed = true; // false: the stream carries no times, so no position runs
};

class PlayableKindsTest : public PreviewTest {
  protected:
    void SetUp() override {
        PreviewTest::SetUp();
        UseRealEncoder();
        m_out = m_dir / "out/";
        ASSERT_TRUE(wxMkdir(m_out));
    }

    wxString Source() {
        ClipOptions small; // a size every container's usual video codec takes
        small.width = 176;
        small.height = 144;
        return MakeClip("source.mp4", 1, small);
    }

    // Each row's file plays in the pane: the player has opened it, decoded its first picture or
    // sound, knows what it holds and, where the file carries times, where it is.
    void ExpectEachPlays(const std::vector<Playable>& files) {
        const wxPoint inList = m_dlg->m_wndTaskList->ClientToScreen(wxPoint(20, 40));
        for (size_t row = 0; row < files.size(); ++row) {
            const Playable& f = files[row];
            SelectOnly({static_cast<int>(row)});
            if (f.converted)
                ASSERT_TRUE(ContextMenuWith(
                    inList, [](wxMenu* menu) { menu->SendEvent(ToWxId(ID_PLAY_CONVERTED_FILE)); }));
            else
                m_dlg->m_btnPlay->Click();
            int status = CPreviewPlayer::kStatusOpening, position = -1, length = -1;
            PumpUntil(
                [&] {
                    m_dlg->m_Player.player_getstatus(&status);
                    m_dlg->m_Player.player_getpos(&position, &length);
                    return status == CPreviewPlayer::kStatusFailed ||
                           ((status == CPreviewPlayer::kStatusPicture || status == CPreviewPlayer::kStatusSound) &&
                            (!f.timed || position >= 0));
                },
                kPlayerWaitMs);
            EXPECT_EQ(status, f.picture ? CPreviewPlayer::kStatusPicture : CPreviewPlayer::kStatusSound)
                << f.path;
            if (f.timed) EXPECT_GE(position, 0) << f.path;
            EXPECT_EQ(m_dlg->m_nPreviewState, 2) << f.path;
            m_dlg->m_btnStop->Click();
        }
        for (const wxString& text : m_answers->Texts())
            ADD_FAILURE() << text;
    }

    wxString m_out;
};
} // namespace

namespace {
// An installed profile: its name as the profile box shows it, and its file's name without the
// folder and ".ini".
struct InstalledProfile {
    std::string name, file;
};

// The installed profiles in the order of the profile box, read from the source's "profile.ini"
// when the tests are listed: each gets a test of its own.
std::vector<InstalledProfile> InstalledProfiles() {
    std::vector<InstalledProfile> profiles;
    std::ifstream list(CORVANE_SOURCE_DIR "data/profile.ini");
    for (std::string line; std::getline(list, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("[profile", 0) == 0) profiles.emplace_back();
        else if (profiles.empty()) continue;
        else if (line.rfind("SetName=", 0) == 0) profiles.back().name = line.substr(8);
        else if (line.rfind("Path=", 0) == 0) {
            const std::string path = line.substr(5);
            const size_t slash = path.rfind('/') + 1; // 0 without a folder
            profiles.back().file = path.substr(slash, path.rfind('.') - slash);
        }
    }
    return profiles;
}

void PrintTo(const InstalledProfile& profile, std::ostream* out) { *out << profile.name; }

class ProfileOutputPlaysTest : public PlayableKindsTest, public testing::WithParamInterface<InstalledProfile> {};
} // namespace

// Each profile's output plays: a task written by a real run with the profile as its own setting.
TEST_P(ProfileOutputPlaysTest, EveryProfilesOutputPlays) {
    if (!UseLibrary()) GTEST_SKIP() << "preview.dll was not built";
    Open();
    const wxString source = Source();
    // Every profile in the box has a test of its own.
    wxChoice* box = m_dlg->m_cbProfile;
    ASSERT_EQ(box->GetCount(), InstalledProfiles().size());
    const int index = box->FindString(wxString::FromUTF8(GetParam().name), true);
    ASSERT_NE(index, wxNOT_FOUND) << GetParam().name;
    box->SetSelection(index);
    m_dlg->OnSelchangeProfile();
    CurrentProfileSnapshot profile = SnapshotCurrentProfile();
    ASSERT_TRUE(profile.root);
    const bool picture = FindNode(profile.root.get(), "vcodec") != nullptr;
    const wxString path = m_out + wxString::Format("profile %d.", index) + GetProfileTargetType(profile.profileName);
    const std::shared_ptr<CTaskItem> task = FindTask(AddProbedTask(source, 1));
    {
        std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
        task->m_bUseGlobalSetting = 0;
        task->m_szProfileName = profile.profileName;
        task->m_szOutPath = path;
        task->m_pParamRoot = std::move(profile.root);
    }
    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(PumpUntil([this] { return !m_dlg->m_bConverting && g_pConvertThread == nullptr; }, kRunWaitMs));
    ASSERT_EQ(m_dlg->m_wndTaskList->GetItemText(0, 3), "Completed") << path;
    ExpectEachPlays({{path, true, picture}});
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileOutputPlaysTest, testing::ValuesIn(InstalledProfiles()),
                         [](const testing::TestParamInfo<InstalledProfile>& info) {
                             std::string name = info.param.file;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

namespace {
// A file of a kind the open dialog offers, written by the tests' clip generator (the encoder
// writes only the profiles' containers).
struct Made {
    const char* name;
    const char* format = ""; // muxer in place of the one the extension implies
    bool picture = true;
    bool timed = true;
    bool dv = false; // PAL DV's one size and sound rate
    const char* audioCodec = "";
};

void PrintTo(const Made& made, std::ostream* out) { *out << made.name; }

// Left out: Flash movies (no demuxer for them exists), raw H.261 (no parser), raw YUV pictures (no
// header gives their size) and RealAudio metafiles (a text naming a stream).
const Made kMade[] = {
    {"clip.avi"},
    {"clip.3gp", "", true, true, false, "aac"},
    {"clip.3g2", "", true, true, false, "aac"},
    {"clip.gif", "", true, false},
    {"clip.dv", "", true, true, true},
    {"clip.dif", "dv", true, true, true},
    {"clip.mov"},
    {"clip.qt", "mov"},
    {"clip.mjpg", "", true, false},
    {"clip.mjpeg", "", true, false},
    {"clip.nut"},
    {"clip.h264"},
    {"clip.m4v"},
    {"clip.mp4"},
    {"clip.rm"},
    {"clip.rmvb", "rm"},
    {"clip.ra", "", false},
    {"clip.asf"},
    {"clip.wmv"},
    {"clip.vob"},
    {"clip.mpg"},
    {"clip.mpeg"},
    {"clip.dat", "vcd"},
    {"clip.mpa", "", false},
    {"clip.flv"},
    {"clip.mkv"},
};

class KindOfFilePlaysTest : public PlayableKindsTest, public testing::WithParamInterface<Made> {};
} // namespace

// Every kind the open dialog offers has a file below, or is one of those left out.
TEST(PlayableKinds, EveryKindOfFileTheOpenDialogOffersHasAFile) {
    InitProductStrings();
    const wxArrayString offered = wxSplit(wxString(g_pszOpenFilter[1]), ';');
    for (const wxString& pattern : offered) {
        const wxString name = "clip." + pattern.AfterFirst('.');
        const bool covered = std::any_of(std::begin(kMade), std::end(kMade), [&](const Made& m) { return name == m.name; });
        EXPECT_TRUE(covered || name == "clip.yuv" || name == "clip.ram" || name == "clip.swf" || name == "clip.h261")
            << pattern;
    }
}

TEST_P(KindOfFilePlaysTest, EveryKindOfFileTheOpenDialogOffersPlays) {
    if (!UseLibrary()) GTEST_SKIP() << "preview.dll was not built";
    Open();
    const Made& m = GetParam();
    ClipOptions clip; // a size every container's usual video codec takes
    clip.width = m.dv ? 720 : 176;
    clip.height = m.dv ? 576 : 144;
    clip.sampleRate = m.dv ? 48000 : 44100;
    clip.seconds = 1;
    clip.video = m.picture;
    clip.format = m.format;
    clip.audioCodec = m.audioCodec;
    std::string error;
    ASSERT_TRUE(MakeTestClip(std::string((m_out + m.name).utf8_str()), clip, &error)) << m.name << ": " << error;
    AddProbedTask(m_out + m.name, 1);
    ExpectEachPlays({{m_out + m.name, false, m.picture, m.timed}});
}

INSTANTIATE_TEST_SUITE_P(Kinds, KindOfFilePlaysTest, testing::ValuesIn(kMade),
                         [](const testing::TestParamInfo<Made>& info) {
                             return std::string(info.param.name).substr(std::string("clip.").size());
                         });

namespace {
// How the preview is paused on the second a Set button takes: by Play and Pause, by a click on the
// slider, or by the keys on the slider (End, then Left back from the end).
enum class PauseWay { Pause, Click, Keys };

// A cut set from a paused preview: a clock clip in a kind of container (its extension), at a rate,
// with the container's usual video codec or another, the start paused one way.
struct CutCase {
    const char* extension;
    PauseWay way;
    double fps = 25;
    const char* videoCodec = "";
};

class CutFromPausedPreviewTest : public PreviewTest, public testing::WithParamInterface<CutCase> {};

std::string CutCaseName(const testing::TestParamInfo<CutCase>& info) {
    static const char* const kWays[] = {"StartByPause", "StartByClick", "StartByKeys"};
    std::string name = info.param.extension;
    if (*info.param.videoCodec) name += std::string("_") + info.param.videoCodec;
    if (info.param.fps != 25) name += "_" + std::to_string(std::lround(info.param.fps * 100));
    return name + "_" + kWays[static_cast<int>(info.param.way)];
}

// Found by the test framework's printer, which looks beside the type.
void PrintTo(const CutCase& cut, std::ostream* out) {
    *out << CutCaseName(testing::TestParamInfo<CutCase>(cut, 0));
}
} // namespace

TEST_P(CutFromPausedPreviewTest, StartsWithThePausedPictureAndLastsTheTrim) {
    if (!UseLibrary()) GTEST_SKIP() << "preview.dll was not built";
    UseRealEncoder();
    Open();
    const CutCase& cut = GetParam();
    const wxString extension = cut.extension;
    // A DVD's .vob is an MPEG program stream, as .mpg is.
    wxString clip = MakeClockClip("clock." + (extension == "vob" ? wxString("mpg") : extension), cut.fps, cut.videoCodec);
    if (extension == "vob") {
        ASSERT_TRUE(wxRenameFile(clip, m_dir / "clock.vob"));
        clip = m_dir / "clock.vob";
    }
    const int seconds = ClockClipSeconds(cut.fps);
    const MediaFacts source = InspectMedia(ToUtf8(clip));
    ASSERT_EQ(source.keyFrameSeconds.size(), size_t(seconds + 9) / 10) << source.error;
    const std::shared_ptr<CTaskItem> task = DropAndShow(clip, seconds);
    ASSERT_TRUE(task);

    // Each time the paused picture is the frame being shown at the second the thumb and the label
    // show, and Set takes that second.
    auto agreed = [&] { return PausedSecondAgreed(source, cut.fps); };
    wxUIActionSimulator keys;
    // Presses `key` on the slider and waits until the thumb has moved and that seek has settled.
    auto press = [&](int key) {
        const int before = m_dlg->m_wndSeekSlider->GetPos();
        keys.Char(key);
        return PumpUntil([&] { return m_dlg->m_wndSeekSlider->GetPos() != before; }) && SeekSettled();
    };
    int start = -1, stop = -1;
    ClockTime shown;
    switch (cut.way) {
    case PauseWay::Pause:
        ASSERT_TRUE(PlayUntil(2)) << Label();
        m_dlg->m_btnPause->Click();
        start = agreed();
        ASSERT_GE(start, 2);
        shown = SurfaceClock(m_dlg->m_wndPreview);
        m_dlg->m_btnSetStart->Click();
        ClickSlider(0.6);
        ASSERT_TRUE(SeekSettled());
        stop = agreed();
        break;
    case PauseWay::Click:
        ASSERT_TRUE(PlayUntil(1)) << Label();
        m_dlg->m_btnPause->Click();
        ClickSlider(0.3);
        ASSERT_TRUE(SeekSettled());
        start = agreed();
        ASSERT_GE(start, 2);
        shown = SurfaceClock(m_dlg->m_wndPreview);
        m_dlg->m_btnSetStart->Click();
        ASSERT_TRUE(PlayUntil(start + 4)) << Label();
        m_dlg->m_btnPause->Click();
        stop = agreed();
        break;
    case PauseWay::Keys:
        // Paused at four seconds by a click, then to the end and seven seconds back by the keys.
        ASSERT_TRUE(PlayUntil(1)) << Label();
        m_dlg->m_btnPause->Click();
        ClickSlider(4.0 / seconds);
        ASSERT_TRUE(SeekSettled());
        m_dlg->m_wndSeekSlider->SetFocus();
        PumpFor(50);
        ASSERT_TRUE(press(WXK_END));
        ASSERT_EQ(m_dlg->m_wndSeekSlider->GetPos(), m_dlg->m_wndSeekSlider->GetRangeMax());
        for (int back = 1; back <= 7; ++back)
            ASSERT_TRUE(press(WXK_LEFT));
        start = agreed();
        // A whole percentage of the length may land a second beside the thumb's.
        EXPECT_NEAR(start, m_dlg->m_wndSeekSlider->GetRangeMax() - 7, 1);
        shown = SurfaceClock(m_dlg->m_wndPreview);
        m_dlg->m_btnSetStart->Click();
        for (int on = 1; on <= 3; ++on)
            ASSERT_TRUE(press(WXK_RIGHT));
        stop = agreed();
        break;
    }
    ASSERT_GT(stop, start);
    m_dlg->m_btnSetStop->Click();
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->m_ctlStopTime->GetTotalSeconds() == stop; }));
    EXPECT_EQ(task->m_nStartTime, start);
    EXPECT_EQ(task->m_nStopTime, stop);

    // The converted cut begins with the picture shown at the start, and its video lasts the trim.
    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(PumpUntil([this] { return !m_dlg->m_bConverting && g_pConvertThread == nullptr; }, kRunWaitMs));
    ASSERT_EQ(m_dlg->m_wndTaskList->GetItemText(0, 3), "Completed");
    const std::string output = ToUtf8(m_dlg->m_wndTaskList->GetItemText(0, 4));
    std::vector<uint8_t> luma;
    int width = 0, height = 0;
    ASSERT_TRUE(ReadFirstFrameLuma(output, luma, width, height)) << output;
    EXPECT_EQ(ReadClock(luma, width, height), shown);
    EXPECT_NEAR(InspectMedia(output).videoSeconds, stop - start, 0.05);
}

// Every container both ways; the keys only where they once went astray (an MPEG program stream
// after its end); H.265 in a transport stream and 59.94 frames a second.
INSTANTIATE_TEST_SUITE_P(
    Containers, CutFromPausedPreviewTest,
    testing::Values(CutCase{"mp4", PauseWay::Pause}, CutCase{"mp4", PauseWay::Click}, CutCase{"ts", PauseWay::Pause},
                    CutCase{"ts", PauseWay::Click}, CutCase{"mpg", PauseWay::Pause}, CutCase{"mpg", PauseWay::Click},
                    CutCase{"vob", PauseWay::Pause}, CutCase{"vob", PauseWay::Click}, CutCase{"webm", PauseWay::Pause},
                    CutCase{"webm", PauseWay::Click}, CutCase{"flv", PauseWay::Pause}, CutCase{"flv", PauseWay::Click},
                    CutCase{"wmv", PauseWay::Pause}, CutCase{"wmv", PauseWay::Click}, CutCase{"mpg", PauseWay::Keys},
                    CutCase{"vob", PauseWay::Keys}, CutCase{"ts", PauseWay::Keys, 25, "libx265"},
                    CutCase{"mp4", PauseWay::Pause, 60000 / 1001.0}, CutCase{"mp4", PauseWay::Click, 60000 / 1001.0}),
    CutCaseName);
