// The conversion run in the real main dialog: starting, stopping and closing, each task's encoder
// process with its progress and outcome, and the Convert Info dialog of a failed task.
#include "dialog_fixture.h"

#include "codepage.h"
#include "convert_info_dlg.h"
#include "convert_run.h"
#include "file_info.h"
#include "ini.h"
#include "paths.h"
#include "probe.h"
#include "profile_list.h"
#include "startup.h"
#include "task_item.h"
#include "test_media.h"
#include "uithread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <wx/uiaction.h>
#include <wx/app.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace {
wxString Cell(CListCtrlEx* list, int row, int column) {
    return list->GetItemText(row, column);
}

// What a Convert Info dialog showed while it was open.
struct InfoSeen {
    wxString title, cancelText, edit, source, output, cmdLine;
    bool emailShown = true;
};

// Closes every Convert Info dialog as soon as it runs modally, recording what it showed.
class CInfoDialogCloser : public wxTimer {
  public:
    enum How { Cancel, EmailTo, CloseBox };
    explicit CInfoDialogCloser(How how = Cancel) : m_how(how) { Start(20); }
    void Notify() override {
        CConvertInfoDlg* open = nullptr;
        for (wxWindow* window : wxTopLevelWindows) {
            auto* info = dynamic_cast<CConvertInfoDlg*>(window);
            if (info && info->IsModal()) open = info;
        }
        // A dialog stays modal until its loop has returned: it is handled once.
        if (open != m_handled) m_handled = nullptr;
        for (CConvertInfoDlg* info : {open}) {
            if (!info || info == m_handled) continue;
            m_handled = info;
            InfoSeen seen;
            seen.title = info->GetTitle();
            seen.cancelText = info->GetCancelButton()->GetLabel();
            seen.edit = info->GetOutputEdit()->GetValue();
            seen.source = info->m_strSource;
            seen.output = info->m_strOutput;
            seen.cmdLine = info->m_strCmdLine;
            seen.emailShown = info->GetEmailButton()->IsShown();
            shown.push_back(seen);
            wxButton* button = m_how == EmailTo ? info->GetEmailButton() : info->GetCancelButton();
            if (m_how == CloseBox) {
                info->Close();
            } else {
                wxCommandEvent click(wxEVT_BUTTON, button->GetId());
                click.SetEventObject(button);
                button->GetEventHandler()->ProcessEvent(click);
            }
            return;
        }
    }
    std::vector<InfoSeen> shown;

  private:
    How m_how;
    CConvertInfoDlg* m_handled = nullptr;
};

// Fake encoders: shell scripts standing in for "zarvocore.exe" in the test's application folder.
// Each appends a line to "calls.txt" per start, so tests can count the encoders started. The run
// reads back what it converted: a probe of what a stand-in wrote ("converted") answers with a
// report without a duration, and is not counted.
const char* const kScriptHead =
    "here=$(dirname \"$0\")\n"
    "if [ \"$#\" -eq 2 ] && [ -f \"$2\" ] && [ \"$(head -c 9 \"$2\")\" = converted ]; then\n"
    "  printf '  Duration: N/A, start: 0.000000, bitrate: N/A\\r\\n'\n"
    "  printf 'Must supply at least one output file\\r\\n'\n"
    "  exit 0\n"
    "fi\n"
    "echo start >> \"$here/calls.txt\"\n"
    "for a; do out=\"$a\"; done\n";

// Succeeds quickly: writes the output and prints the statistics line.
const char* const kSucceedingEncoder = "printf 'Output #0\\r\\n'\n"
                                       "printf 'converted' > \"$out\"\n"
                                       "printf 'video:1kB audio:1kB global headers:0kB\\r\\n'\n";

// Fails: writes a partial output and prints a reason, never the statistics line.
const char* const kFailingEncoder = "printf 'partial' > \"$out\"\n"
                                    "printf 'Input #0, avi, from clip\\r\\n'\n"
                                    "sleep 0.1\n"
                                    "printf 'Unknown encoder: nothing-here\\r\\n'\n"
                                    "exit 1\n";

// Works on slowly: a progress chunk, then it waits far longer than any test.
const char* const kSlowEncoder =
    "printf 'partial' > \"$out\"\n"
    "printf 'frame=  5 fps=0.0 q=0.0 size= 0kB time=0.50 bitrate=  1.0kbits/s\\r\\n'\n"
    "exec sleep 60\n";

// Progress in steps with pauses, then success.
const char* const kSteppingEncoder = "printf 'converted' > \"$out\"\n"
                                     "for t in 0.40 0.80 1.20 1.60; do\n"
                                     "  printf 'frame= 1 time=%s bitrate= 1.0kbits/s\\r\\n' $t\n"
                                     "  sleep 0.15\n"
                                     "done\n"
                                     "printf 'video:1kB global headers:0kB\\r\\n'\n";

class ConvertRunTest : public MainDialogTest {
  protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        m_dest = m_dir.Path() + "out/";
    }
    void TearDown() override {
        g_SystemSettings.m_strRunMode.clear();
        MainDialogTest::TearDown();
    }

    CCorvaneDlg* Open() {
        CCorvaneDlg* dlg = OpenDialog();
        dlg->m_edDestination->SetValue(m_dest);
        // Start-up messages (such as a missing preview library) are not the run's.
        m_answers->Reset();
        return dlg;
    }

    void UseFakeEncoder(const char* body) {
        WriteScript(m_dir / "zarvocore.exe", std::string(kScriptHead) + body);
    }
    int EncoderStarts() const {
        const std::string calls = ReadBytes(m_dir / "calls.txt");
        return static_cast<int>(std::count(calls.begin(), calls.end(), '\n'));
    }

    wxString MakeClip(const wxString& name, double seconds = 1) {
        ClipOptions clipOptions;
        clipOptions.seconds = seconds;
        return MakeClip(name, clipOptions);
    }
    wxString MakeClip(const wxString& name, const ClipOptions& clipOptions) {
        const wxString path = m_dir / name;
        std::string error;
        EXPECT_TRUE(MakeTestClip(std::string(path.utf8_str()), clipOptions, &error)) << error;
        return path;
    }
    // A task whose file already has its duration, so the run does not probe it.
    int AddProbedTask(const wxString& path, const char* seconds = "2.0") {
        WriteBytes(path, "not media: the fake encoder never reads it");
        const int id = AddTask(path);
        auto info = std::make_unique<CFileInfo>();
        info->m_szDurationSec = seconds;
        info->m_szVideoSize = "160x120";
        EXPECT_TRUE(StoreFileInfo(FindTask(id), std::move(info)));
        return id;
    }

    // A task of a real clip, probed whole as when it was added; its duration in seconds is
    // `seconds`.
    int AddWholeProbedTask(const wxString& clip, const char* seconds) {
        const int id = AddTask(clip);
        auto info = std::make_unique<CFileInfo>();
        ParseFileInfo(clip, RunInfoProbe(clip, "-i "), info.get());
        EXPECT_EQ(info->m_szDurationSec, seconds);
        EXPECT_TRUE(StoreFileInfo(FindTask(id), std::move(info)));
        return id;
    }

    // Gives a task settings of its own, a copy of the current profile's, converting to `target`.
    static void GiveOwnTarget(int id, const wxString& target) {
        std::shared_ptr<CTaskItem> task = FindTask(id);
        std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
        task->m_bUseGlobalSetting = 0;
        task->m_szOutPath = target;
        task->m_pParamRoot = SnapshotCurrentProfile().root;
    }

    bool RunEnded() const {
        return g_pConvertThread == nullptr && !m_dlg->m_bConverting &&
               (!m_dlg->m_pConvertWorkers || m_dlg->m_pConvertWorkers->AllEnded());
    }
    bool WaitForRunEnd(int timeoutMs = 60000) {
        return PumpUntil([this] { return RunEnded(); }, timeoutMs);
    }
    bool WaitForEncoder() {
        return PumpUntil(
            [this] {
                std::lock_guard<std::mutex> lock(g_EncoderLock);
                return g_hEncoderProcess != nullptr && EncoderStarts() > 0;
            },
            20000);
    }
    wxString Extension() const { return GetProfileTargetType(m_dlg->m_cbProfile->GetStringSelection()); }

    wxString m_dest;
};
} // namespace

TEST_F(ConvertRunTest, TwoRealTasksEndCompletedWithTheirFilesInTheDestination) {
    UseRealEncoder();
    Open();
    // Blanks and quotes in a name reach the encoder as part of one argument.
    const wxString first = MakeClip("my \"first\" clip.avi");
    const wxString second = MakeClip("second.mkv");
    const int id1 = AddTask(first);
    AddTask(second);
    CInfoDialogCloser closer;

    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(WaitForRunEnd());

    CListCtrlEx* list = m_dlg->m_wndTaskList;
    const wxString ext = Extension();
    ASSERT_FALSE(ext.empty());
    const wxString out1 = m_dest + "my \"first\" clip." + ext;
    const wxString out2 = m_dest + "second." + ext;
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(Cell(list, row, 3), "Completed") << row;
        EXPECT_EQ(list->GetRowTextColor(row), std::optional<COLORREF>(0x808080)) << row;
        EXPECT_EQ(Cell(list, row, 5), m_dlg->m_cbProfile->GetStringSelection());
    }
    EXPECT_EQ(Cell(list, 0, 4), out1);
    EXPECT_EQ(Cell(list, 1, 4), out2);
    for (const wxString& out : {out1, out2}) {
        const MediaFacts facts = InspectMedia(std::string(out.utf8_str()));
        EXPECT_TRUE(facts.ok) << facts.error;
        EXPECT_TRUE(facts.hasVideo);
        EXPECT_NEAR(facts.duration, 1.0, 0.3);
    }
    EXPECT_EQ(m_dlg->m_wndProgress->GetPos(), 0);
    EXPECT_FALSE(list->IsProgressShown());
    EXPECT_EQ(m_dlg->m_wndStatusBar->GetPaneText(1), "Converted  to \"" + out2 + "\" ok!\r\n");
    // The first pass probed the files; the task records the file written.
    std::optional<CFileInfo> info = CopyFileInfo(*FindTask(id1));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->m_szDurationSec, "1.0");
    EXPECT_EQ(FindTask(id1)->m_szOutPath.Get(), out1);
    EXPECT_TRUE(closer.shown.empty());
    EXPECT_TRUE(m_answers->Texts().empty());
}

TEST_F(ConvertRunTest, ConvertAllOnAnEmptyListStartsNothing) {
    UseFakeEncoder(kSucceedingEncoder);
    Open();
    m_dlg->m_btnConvertAll->Click();
    m_dlg->m_btnConvertSelected->Click();
    PumpFor(50);
    EXPECT_EQ(g_pConvertThread.load(), nullptr);
    EXPECT_FALSE(m_dlg->m_pConvertWorkers);
    EXPECT_EQ(EncoderStarts(), 0);
}

TEST_F(ConvertRunTest, ConvertSelectedWithNothingSelectedTakesRowZeroOnly) {
    UseFakeEncoder(kSucceedingEncoder);
    Open();
    for (const char* name : {"a.avi", "b.avi", "c.avi"})
        AddProbedTask(m_dir / name);
    SelectOnly({});

    m_dlg->m_btnConvertSelected->Click();
    ASSERT_TRUE(WaitForRunEnd());

    CListCtrlEx* list = m_dlg->m_wndTaskList;
    EXPECT_TRUE(list->GetItemState(0, wxLIST_STATE_SELECTED));
    EXPECT_FALSE(list->GetItemState(1, wxLIST_STATE_SELECTED));
    EXPECT_EQ(Cell(list, 0, 3), "Completed");
    EXPECT_EQ(Cell(list, 1, 3), "");
    EXPECT_EQ(Cell(list, 2, 3), "");
    EXPECT_EQ(Cell(list, 1, 4), "");
    EXPECT_EQ(EncoderStarts(), 1);
    EXPECT_TRUE(wxFileExists(m_dest + "a." + Extension()));
}

TEST_F(ConvertRunTest, AnExistingOutputGetsTheNextFreeName) {
    UseFakeEncoder(kSucceedingEncoder);
    Open();
    wxMkdir(m_dest);
    const wxString ext = Extension();
    WriteBytes(m_dest + "clip." + ext, "someone else's file");
    AddProbedTask(m_dir / "clip.avi");

    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(WaitForRunEnd());

    EXPECT_EQ(Cell(m_dlg->m_wndTaskList, 0, 4), m_dest + "clip_0." + ext);
    EXPECT_EQ(ReadBytes(m_dest + "clip." + ext), "someone else's file");
    EXPECT_EQ(ReadBytes(m_dest + "clip_0." + ext), "converted");
}

TEST_F(ConvertRunTest, CompletedRowsAskAgainUntilTheUserAnswersOk) {
    UseFakeEncoder(kSucceedingEncoder);
    Open();
    const wxString a = m_dir / "a.avi";
    const wxString b = m_dir / "b 100%s.avi";
    const int idA = AddProbedTask(a);
    AddProbedTask(b);
    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(WaitForRunEnd());
    ASSERT_EQ(EncoderStarts(), 2);
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    const wxString ext = Extension();
    const wxString question = g_SystemSettings.m_LangTable.Lookup("@9");
    ASSERT_TRUE(question.Contains("%s"));

    // Cancel skips a row and the next one asks again.
    m_answers->Reset({IDCANCEL});
    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(WaitForRunEnd());
    std::vector<wxString> texts = m_answers->Texts();
    ASSERT_EQ(texts.size(), 2u);
    wxString expectedA = question;
    expectedA.Replace("%s", a, false);
    EXPECT_EQ(texts[0], expectedA);
    // A "%" in the path is only text.
    EXPECT_TRUE(texts[1].Contains(b));
    EXPECT_EQ(EncoderStarts(), 2);
    EXPECT_EQ(Cell(list, 0, 4), m_dest + "a." + ext);

    // OK on the first converts every later completed row without asking, each to a new name.
    m_answers->Reset({IDOK});
    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(m_answers->Texts().size(), 1u);
    EXPECT_EQ(EncoderStarts(), 4);
    EXPECT_EQ(Cell(list, 0, 4), m_dest + "a_0." + ext);
    EXPECT_EQ(Cell(list, 1, 4), m_dest + "b 100%s_0." + ext);
    EXPECT_EQ(Cell(list, 0, 3), "Completed");
    EXPECT_EQ(FindTask(idA)->m_szOutPath.Get(), m_dest + "a_0." + ext);
}

TEST_F(ConvertRunTest, AFailedTaskLosesItsOutputAndShowsTheEncoderOutput) {
    UseFakeEncoder(kFailingEncoder);
    Open();
    const wxString src = m_dir / "broken.avi";
    AddProbedTask(src);
    AddProbedTask(m_dir / "next.avi");
    CInfoDialogCloser closer;

    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(WaitForRunEnd());

    CListCtrlEx* list = m_dlg->m_wndTaskList;
    const wxString out = m_dest + "broken." + Extension();
    EXPECT_EQ(Cell(list, 0, 3), "Failed");
    EXPECT_EQ(list->GetRowTextColor(0), std::optional<COLORREF>(0xFF0000));
    EXPECT_FALSE(wxFileExists(out));
    // A failure does not end the run.
    EXPECT_EQ(Cell(list, 1, 3), "Failed");
    EXPECT_EQ(EncoderStarts(), 2);
    EXPECT_EQ(m_dlg->m_wndStatusBar->GetPaneText(1),
              "Converting \"" + (m_dir / "next.avi") + "\" Failed!\r\n");

    ASSERT_EQ(closer.shown.size(), 2u);
    const InfoSeen& seen = closer.shown[0];
    EXPECT_EQ(seen.source, src);
    EXPECT_TRUE(seen.edit.Contains("Unknown encoder: nothing-here")) << seen.edit;
    EXPECT_TRUE(seen.edit.Contains("Input #0, avi, from clip"));
    EXPECT_EQ(seen.edit, seen.output);
    EXPECT_TRUE(seen.cmdLine.StartsWith(m_dir.Path() + "zarvocore.exe -y -i \"" + src + "\" "))
        << seen.cmdLine;
    EXPECT_TRUE(seen.cmdLine.EndsWith(" -qmin 1 -qmax 51 -level 13 \"" + out + "\"")) << seen.cmdLine;
    EXPECT_EQ(seen.title, "Convert Info");
    EXPECT_EQ(seen.cancelText, "Cancel");
    EXPECT_FALSE(seen.emailShown);
}

TEST_F(ConvertRunTest, AStatisticsLineSplitByAReadStillCompletesTheTask) {
    // 2,032 bytes of head and the statistics line in one write: the window's read of 2,047 bytes
    // ends inside "global headers:".
    std::string output;
    while (output.size() + 64 <= 2032)
        output += std::string(62, 'n') + "\r\n";
    output += std::string(2032 - output.size() - 2, 'n') + "\r\n";
    output += "video:1kB global headers:0kB muxing overhead: 1.0%\r\n";
    WriteBytes(m_dir / "stdout.txt", output);
    UseFakeEncoder("printf 'converted' > \"$out\"\n"
                   "exec cat \"$here/stdout.txt\" >&2\n");
    Open();
    AddProbedTask(m_dir / "split.avi");
    CInfoDialogCloser closer;

    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(Cell(m_dlg->m_wndTaskList, 0, 3), "Completed");
    EXPECT_TRUE(wxFileExists(m_dest + "split." + Extension()));
    EXPECT_TRUE(closer.shown.empty()) << (closer.shown.empty() ? wxString() : closer.shown[0].edit);
}

TEST_F(ConvertRunTest, StopConvertEndsTheRunningTaskAsStoppedAndTheRun) {
    UseFakeEncoder(kSlowEncoder);
    Open();
    // Outside a run the command does nothing.
    m_dlg->m_btnStopConvert->Click();
    EXPECT_EQ(m_dlg->m_bStopRequested, 0);

    const wxString src = m_dir / "slow.avi";
    AddProbedTask(src);
    AddProbedTask(m_dir / "never.avi");
    CInfoDialogCloser closer;
    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(WaitForEncoder());
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    // A progress chunk of 0.5 of 2 seconds: a quarter of the task, an eighth of the run.
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->m_wndProgress->GetPos() == 12; }, 10000));
    EXPECT_EQ(list->m_nProgressPos, 25);
    EXPECT_TRUE(list->IsProgressShown());
    EXPECT_EQ(list->GetRowTextColor(0), std::optional<COLORREF>(0x93B129));
    EXPECT_TRUE(m_dlg->m_wndStatusBar->GetPaneText(1).Contains("time=0.50"));

    m_dlg->m_btnStopConvert->Click();
    EXPECT_EQ(g_pConvertThread.load(), nullptr);
    ASSERT_TRUE(WaitForRunEnd(20000));

    EXPECT_EQ(Cell(list, 0, 3), "Stoped");
    EXPECT_EQ(list->GetRowTextColor(0), std::optional<COLORREF>(0xFF0000));
    EXPECT_FALSE(wxFileExists(m_dest + "slow." + Extension()));
    EXPECT_TRUE(m_dlg->m_wndStatusBar->GetPaneText(1).EndsWith(" Stop Converting \"" + src + "\" !\r\n"));
    EXPECT_EQ(Cell(list, 1, 3), "");
    EXPECT_EQ(EncoderStarts(), 1);
    EXPECT_EQ(m_dlg->m_wndProgress->GetPos(), 0);
    EXPECT_FALSE(list->IsProgressShown());
    EXPECT_TRUE(closer.shown.empty());
}

// Another program acting on the output while the task converts.
void PutFileInPlace(const wxString& path, const std::string& content) {
    const wxString theirs = path + ".theirs";
    WriteBytes(theirs, content);
    ASSERT_EQ(::rename(theirs.utf8_str(), path.utf8_str()), 0);
}

TEST_F(ConvertRunTest, StopRemovesOnlyTheFileThisRunWrote) {
    UseFakeEncoder(kSlowEncoder);
    Open();
    AddProbedTask(m_dir / "slow.avi");
    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(WaitForEncoder());
    const wxString out = m_dest + "slow." + Extension();
    ASSERT_TRUE(PumpUntil([&] { return ReadBytes(out) == "partial"; }, 10000));
    // Another program renames a file of its own onto the output's name; then the user stops.
    std::thread other([&] { PutFileInPlace(out, "another program's file"); });
    other.join();
    ClickMiddleOf(m_dlg->m_btnStopConvert);
    ASSERT_TRUE(WaitForRunEnd(20000));
    EXPECT_EQ(Cell(m_dlg->m_wndTaskList, 0, 3), "Stoped");
    EXPECT_EQ(ReadBytes(out), "another program's file");
}

TEST_F(ConvertRunTest, SuccessReportedOverAnOutputGoneOrReplacedFailsWithTheReason) {
    // Writes the output, then reports success once the test lets it.
    UseFakeEncoder("printf 'converted' > \"$out\"\n"
                   "printf 'frame= 1 time=1.00 bitrate= 1.0kbits/s\\r\\n'\n"
                   "while [ ! -e \"$here/go\" ]; do sleep 0.02; done\n"
                   "printf 'video:1kB global headers:0kB\\r\\n'\n");
    Open();
    const struct {
        const char* what;
        std::function<void(const wxString& out)> act;
        const char* reason;
        const char* left; // what the output path holds afterwards
    } cases[] = {
        {"the folder removed", [this](const wxString&) { std::filesystem::remove_all(ToUtf8(m_dest)); },
         "is gone", nullptr},
        {"a file renamed onto the name", [](const wxString& out) { PutFileInPlace(out, "theirs"); },
         "was replaced by another file", "theirs"},
        // The other program's file may be given the number of ours, freed by the removal: it
        // writes its file until it is, or until it is plain that it cannot be.
        {"the file removed and another written at the name",
         [](const wxString& out) {
             const FileIdentity ours = IdentityOf(out);
             for (int attempt = 0; attempt < 50; ++attempt) {
                 ASSERT_TRUE(RemoveFile(out));
                 WriteBytes(out, "theirs");
                 if (IdentityOf(out).inode == ours.inode) break;
             }
         },
         "was replaced by another file", "theirs"},
        {"the file written over in place", [](const wxString& out) { WriteBytes(out, "garbage"); },
         "cannot be read back", nullptr},
        {"nothing", [](const wxString&) {}, nullptr, "converted"},
    };
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(ToUtf8(m_dir / "go"));
        AddProbedTask(m_dir / wxString::Format("clip%d.avi", row), "1.0");
        SelectOnly({row});
        CInfoDialogCloser closer;
        m_dlg->m_btnConvertSelected->Click();
        ASSERT_TRUE(WaitForEncoder());
        const wxString out = Cell(list, row, 4);
        ASSERT_TRUE(PumpUntil([&] { return ReadBytes(out) == "converted"; }, 10000));
        std::thread other([&] { c.act(out); });
        other.join();
        WriteBytes(m_dir / "go", "");
        ASSERT_TRUE(WaitForRunEnd());
        if (!c.reason) {
            EXPECT_EQ(Cell(list, row, 3), "Completed");
            EXPECT_TRUE(closer.shown.empty());
        } else {
            EXPECT_EQ(Cell(list, row, 3), "Failed");
            ASSERT_EQ(closer.shown.size(), 1u);
            EXPECT_TRUE(closer.shown[0].output.Contains(c.reason)) << closer.shown[0].output;
            EXPECT_TRUE(closer.shown[0].output.Contains(out)) << closer.shown[0].output;
        }
        if (c.left)
            EXPECT_EQ(ReadBytes(out), c.left);
        else
            EXPECT_FALSE(PathExists(out));
        ++row;
    }
}

TEST_F(ConvertRunTest, AnInputCutShortAfterItsProbeFailsWithTheSecondsConverted) {
    UseRealEncoder();
    Open();
    const wxString clip = MakeClip("ten seconds.mkv", 10);
    // Probed whole when it was added; then another program cuts it to a third.
    AddWholeProbedTask(clip, "10.0");
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(::truncate(clip.utf8_str(), FileSizeBytes(clip) / 3), 0);
    CInfoDialogCloser closer;

    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(WaitForRunEnd());
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    EXPECT_EQ(Cell(list, 0, 3), "Failed");
    ASSERT_EQ(closer.shown.size(), 1u);
    EXPECT_TRUE(closer.shown[0].output.Contains(" of the 10.0 s asked for")) << closer.shown[0].output;
    EXPECT_FALSE(PathExists(Cell(list, 0, 4)));
}

// A clip whose picture runs on after its sound: an output is held against the input streams it
// keeps, so a sound-only one is whole with the sound's 2 s, while one with pictures still asks
// for all 10 s and an input cut short fails it.
TEST_F(ConvertRunTest, AnOutputIsHeldAgainstTheLengthOfTheInputStreamsItKeeps) {
    UseRealEncoder();
    Open();
    ClipOptions shortSound;
    shortSound.seconds = 10;
    shortSound.audioSeconds = 2;
    const wxString pictureProfile = g_GlobalSetting.m_szProfileName;
    const wxString soundProfile = "MP3 Audio (*.mp3)";
    struct Case {
        wxString file;
        bool soundOnly, cutShort;
        const char* status;
    } cases[] = {
        {"sound only.mkv", true, false, "Completed"},
        {"picture and sound.mkv", false, true, "Failed"},
    };
    for (const Case& c : cases) {
        const wxString clip = MakeClip(c.file, shortSound);
        const int id = AddWholeProbedTask(clip, "10.0");
        ASSERT_FALSE(HasFailure());
        if (c.cutShort) ASSERT_EQ(::truncate(clip.utf8_str(), FileSizeBytes(clip) / 3), 0);
        if (c.soundOnly) {
            SelectCurrentProfile(soundProfile);
            GiveOwnTarget(id, m_dest + wxFileName(clip).GetName() + ".mp3");
            SelectCurrentProfile(pictureProfile);
        }
    }
    ASSERT_NE(pictureProfile, soundProfile);
    ASSERT_EQ(GetProfileTargetType(pictureProfile), "mp4");
    CInfoDialogCloser closer;

    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(WaitForRunEnd());
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(Cell(list, row, 3), cases[row].status) << cases[row].file;

    const MediaFacts sound = InspectMedia(std::string(Cell(list, 0, 4).utf8_str()));
    ASSERT_TRUE(sound.ok) << sound.error;
    EXPECT_FALSE(sound.hasVideo);
    EXPECT_NEAR(sound.duration, 2, 0.2);
    EXPECT_FALSE(PathExists(Cell(list, 1, 4)));
    ASSERT_EQ(closer.shown.size(), 1u);
    EXPECT_TRUE(closer.shown[0].output.Contains(" of the 10.0 s asked for")) << closer.shown[0].output;
}

TEST_F(ConvertRunTest, TheOutputNameIsTakenBeforeTheEncoderStarts) {
    // Records whether the name was held when it started: another window choosing a name for the
    // same clip in the same folder meanwhile must see it taken.
    const std::string body = "[ -f \"$out\" ] && [ ! -s \"$out\" ] && echo held >> \"$here/held.txt\"\n" +
                             std::string(kSucceedingEncoder);
    UseFakeEncoder(body.c_str());
    Open();
    AddProbedTask(m_dir / "clip.avi");
    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_EQ(ReadBytes(m_dir / "held.txt"), "held\n");
    EXPECT_EQ(Cell(m_dlg->m_wndTaskList, 0, 3), "Completed");

    // A run that only prints its command lines takes no name.
    g_SystemSettings.m_strRunMode = "PRINT_CMD_NO_RUN";
    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(WaitForRunEnd());
    EXPECT_FALSE(PathExists(Cell(m_dlg->m_wndTaskList, 0, 4)));
}

TEST_F(ConvertRunTest, ASecondStartWhileRunningChangesNothing) {
    UseFakeEncoder(kSlowEncoder);
    Open();
    AddProbedTask(m_dir / "slow.avi");
    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(WaitForEncoder());
    std::thread* first = g_pConvertThread.load();
    ASSERT_NE(first, nullptr);

    m_dlg->m_btnConvertAll->Click();
    m_dlg->m_btnConvertSelected->Click();
    PumpFor(300);
    EXPECT_EQ(EncoderStarts(), 1);
    EXPECT_TRUE(m_dlg->m_bConverting);
    EXPECT_EQ(m_dlg->m_bStopRequested, 0);

    m_dlg->m_btnStopConvert->Click();
    ASSERT_TRUE(WaitForRunEnd(20000));
    EXPECT_EQ(Cell(m_dlg->m_wndTaskList, 0, 3), "Stoped");
}

TEST_F(ConvertRunTest, PrintOnlyRunModeLogsTheCommandAndStartsNoEncoder) {
    UseFakeEncoder(kSucceedingEncoder);
    Open();
    g_SystemSettings.m_strRunMode = "PRINT_CMD_NO_RUN";
    const wxString src = m_dir / "logged.avi";
    const int id = AddProbedTask(src);
    const wxString recorded = FindTask(id)->m_szOutPath;
    // A task of its own whose target exists: the command names a new file, the record keeps its
    // target, as the task of the profile keeps the path it was added with.
    const wxString ownTarget = m_dir / "own.avi";
    WriteBytes(ownTarget, "an earlier result");
    const int ownId = AddProbedTask(m_dir / "own source.mkv");
    GiveOwnTarget(ownId, ownTarget);

    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(WaitForRunEnd());

    CListCtrlEx* list = m_dlg->m_wndTaskList;
    const wxString out = m_dest + "logged." + Extension();
    EXPECT_EQ(FindTask(id)->m_szOutPath.Get(), recorded);
    EXPECT_EQ(FindTask(ownId)->m_szOutPath.Get(), ownTarget);
    EXPECT_EQ(Cell(list, 1, 4), m_dir / "own_0.avi");
    EXPECT_EQ(EncoderStarts(), 0);
    EXPECT_EQ(Cell(list, 0, 3), "");
    EXPECT_EQ(Cell(list, 0, 4), out);
    EXPECT_EQ(Cell(list, 0, 5), m_dlg->m_cbProfile->GetStringSelection());
    EXPECT_EQ(list->GetRowTextColor(0), std::optional<COLORREF>(0x000000));
    EXPECT_EQ(m_dlg->m_wndProgress->GetPos(), 0);
    const wxString text = ReadUtf16File(m_dir / "run.log");
    EXPECT_TRUE(text.Contains(wxString::Format("zarvocore.exe -y -i \"%s\" ", src))) << text;
    EXPECT_TRUE(text.Contains(wxString::Format("-qmin 1 -qmax 51 -level 13 \"%s\"\r\n", out)));
}

TEST_F(ConvertRunTest, AnEmptyProbeEndsTheRunBeforeAnythingConverts) {
    // An encoder that prints nothing gives an empty probe report.
    UseFakeEncoder("exit 0\n");
    Open();
    AddTask(MakeClip("unprobed.avi"));

    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(WaitForRunEnd());

    EXPECT_EQ(m_answers->Texts(), std::vector<wxString>{"Error Reading File info,Converting Stoped!"});
    EXPECT_EQ(EncoderStarts(), 1); // the probe only
    // The row tells which file could not be read.
    EXPECT_EQ(Cell(m_dlg->m_wndTaskList, 0, 3), "Failed");
    // With no run active, closing asks nothing.
    m_dlg->Close();
    PumpFor(20);
    EXPECT_EQ(m_answers->Texts().size(), 1u);
}

TEST_F(ConvertRunTest, ADestinationThatCannotBeMadeSkipsTheTask) {
    UseFakeEncoder(kSucceedingEncoder);
    Open();
    WriteBytes(m_dir / "file", "x");
    const wxString dest = m_dir / "file/sub";
    m_dlg->m_edDestination->SetValue(dest);
    AddProbedTask(m_dir / "a.avi");
    AddProbedTask(m_dir / "b.avi");

    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(WaitForRunEnd());

    // Said once, in the user's language: the next task would meet the same folder.
    EXPECT_EQ(m_answers->Texts(), std::vector<wxString>{g_SystemSettings.m_LangTable.Lookup("@12")});
    EXPECT_EQ(EncoderStarts(), 0);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(Cell(m_dlg->m_wndTaskList, row, 3), "");
        EXPECT_EQ(Cell(m_dlg->m_wndTaskList, row, 5), m_dlg->m_cbProfile->GetStringSelection());
    }
}

// An output path longer than a task's 999 characters is never cut into the record, where Play
// Converted File would name another file: the run says so once and skips the tasks it meets.
TEST_F(ConvertRunTest, AnOutputPathTooLongForATaskIsSaidOnceAndNothingIsCut) {
    UseFakeEncoder(kSucceedingEncoder);
    Open();
    wxString dest = m_dir.Path() + "long";
    while (dest.length() < 995)
        dest += "/" + wxString('d', std::min<size_t>(200, 995 - dest.length() - 1));
    ASSERT_EQ(dest.length(), 995u);
    const int a = AddProbedTask(m_dir / "a.avi");
    AddProbedTask(m_dir / "b.avi");
    const wxString recorded = FindTask(a)->m_szOutPath;
    m_dlg->m_edDestination->SetValue(dest);

    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(WaitForRunEnd());

    EXPECT_EQ(m_answers->Texts(), std::vector<wxString>{g_SystemSettings.m_LangTable.Lookup("@323")});
    EXPECT_EQ(EncoderStarts(), 0);
    EXPECT_EQ(FindTask(a)->m_szOutPath.Get(), recorded);
    EXPECT_EQ(Cell(m_dlg->m_wndTaskList, 0, 4), recorded);
    EXPECT_EQ(Cell(m_dlg->m_wndTaskList, 0, 3), "");
}

TEST_F(ConvertRunTest, AfterClickingATaskOfItsOwnTheOthersKeepTheCurrentProfilesFileType) {
    UseFakeEncoder(kSucceedingEncoder);
    Open();
    wxChoice* box = m_dlg->m_cbProfile;
    const wxString current = box->GetStringSelection();
    const wxString type = Extension();
    wxString other;
    for (unsigned i = 0; i < box->GetCount() && other.empty(); ++i)
        if (GetProfileTargetType(box->GetString(i)) != type) other = box->GetString(i);
    ASSERT_FALSE(other.empty());
    AddProbedTask(m_dir / "a.avi");
    const int ownId = AddProbedTask(m_dir / "b.avi");
    std::shared_ptr<CTaskItem> own = FindTask(ownId);
    own->m_bUseGlobalSetting = 0;
    own->m_szProfileName = other;
    own->m_szOutDir = m_dest;
    own->m_szOutPath = m_dest + "b.own";
    wxMkdir(m_dest);
    WriteBytes(m_dest + "b.own", "an earlier run's file");

    // The click shows the task's own profile in the box; the current profile stays.
    ClickRow(1);
    ASSERT_EQ(box->GetStringSelection(), other);
    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(WaitForRunEnd());

    CListCtrlEx* list = m_dlg->m_wndTaskList;
    EXPECT_EQ(Cell(list, 0, 3), "Completed");
    EXPECT_EQ(Cell(list, 0, 4), m_dest + "a." + type);
    EXPECT_EQ(Cell(list, 0, 5), current);
    EXPECT_TRUE(wxFileExists(m_dest + "a." + type));
    // The task of its own shows the file this run wrote.
    EXPECT_EQ(Cell(list, 1, 3), "Completed");
    EXPECT_EQ(Cell(list, 1, 4), m_dest + "b_0.own");
    EXPECT_EQ(own->m_szOutPath.Get(), m_dest + "b_0.own");
}

TEST_F(ConvertRunTest, ClosingDuringARunAsksThenStopsWaitsAndFreesTheTasks) {
    UseFakeEncoder(kSlowEncoder);
    Open();
    AddProbedTask(m_dir / "slow.avi");
    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(WaitForEncoder());

    // Cancel keeps the window and the run.
    m_answers->Reset({IDCANCEL});
    EXPECT_FALSE(m_dlg->Close());
    EXPECT_EQ(m_answers->Texts(), std::vector<wxString>{g_SystemSettings.m_LangTable.Lookup("@7")});
    EXPECT_TRUE(m_dlg->IsShown());
    EXPECT_TRUE(m_dlg->m_bConverting);
    EXPECT_EQ(m_dlg->m_bStopRequested, 0);

    m_answers->Reset({IDOK});
    m_dlg->Close();
    EXPECT_EQ(m_answers->Texts().size(), 1u);
    EXPECT_TRUE(RunEnded());
    EXPECT_TRUE(g_TaskMap.empty());
    EXPECT_FALSE(m_dlg->IsShown());
    EXPECT_EQ(GetPrivateProfileInt("SYSTEM", "INIMODE", 0, g_SystemSettings.m_strIniPath), 1);
    std::lock_guard<std::mutex> lock(g_EncoderLock);
    EXPECT_EQ(g_hEncoderProcess, nullptr);
}

TEST_F(ConvertRunTest, DeletingTheRowOfTheRunningTaskDropsItsUpdates) {
    UseFakeEncoder(kSteppingEncoder);
    Open();
    const int gone = AddProbedTask(m_dir / "first.avi");
    AddProbedTask(m_dir / "second.avi");
    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(WaitForEncoder());

    SelectOnly({0});
    m_dlg->OnDelete();
    EXPECT_EQ(FindTask(gone), nullptr);
    ASSERT_TRUE(WaitForRunEnd());

    CListCtrlEx* list = m_dlg->m_wndTaskList;
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(Cell(list, 0, 0), "second.avi");
    EXPECT_EQ(Cell(list, 0, 3), "Completed");
    EXPECT_EQ(EncoderStarts(), 2);
    EXPECT_FALSE(list->IsProgressShown());
}

TEST_F(ConvertRunTest, ConvertInfoDialogFollowsTheLanguageAndEmailToOnlyCloses) {
    Open();
    {
        CInfoDialogCloser closer(CInfoDialogCloser::EmailTo);
        CConvertInfoDlg info(nullptr);
        info.m_strOutput = "line one\r\nline two\r\n";
        EXPECT_EQ(info.DoModal(), IDOK);
        ASSERT_EQ(closer.shown.size(), 1u);
        EXPECT_EQ(closer.shown[0].edit, "line one\r\nline two\r\n");
        EXPECT_EQ(closer.shown[0].title, "Convert Info");
    }

    // A language file without the two keys leaves both texts empty.
    WriteBytes(m_dir / "Lang/Empty.ini", "[LANG]\n@1=x\n");
    g_SystemSettings.m_LangTable.SetFile("Empty.ini");
    CInfoDialogCloser second(CInfoDialogCloser::CloseBox);
    CConvertInfoDlg bare(nullptr);
    EXPECT_EQ(bare.DoModal(), IDCANCEL);
    ASSERT_EQ(second.shown.size(), 1u);
    EXPECT_EQ(second.shown[0].title, "");
    EXPECT_EQ(second.shown[0].cancelText, "");
}

TEST_F(ConvertRunTest, ProgressBeyondTheRunShowsSeekingUntilTheTaskMovesTheBar) {
    // A chunk at 5 seconds of a 2-second run lies outside 0 to 100 before the bar has moved.
    UseFakeEncoder("printf 'frame= 1 time=5.00 bitrate= 1.0kbits/s\\r\\n'\n"
                   "exec sleep 60\n");
    Open();
    AddProbedTask(m_dir / "seek.avi");
    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(WaitForEncoder());
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    ASSERT_TRUE(PumpUntil([&] { return Cell(list, 0, 3) == "seeking..."; }, 10000));
    EXPECT_EQ(m_dlg->m_wndStatusBar->GetPaneText(1), "seeking...");
    EXPECT_EQ(m_dlg->m_wndProgress->GetPos(), 0);
    m_dlg->m_btnStopConvert->Click();
    ASSERT_TRUE(WaitForRunEnd(20000));
    EXPECT_EQ(Cell(list, 0, 3), "Stoped");
}

TEST_F(ConvertRunTest, AStartWithoutAStopCountsTheRestOfTheFileAsTheTasksLength) {
    // Two seconds into the cut, then the encoder works on.
    UseFakeEncoder("printf 'frame= 1 time=2.00 bitrate= 1.0kbits/s\\r\\n'\n"
                   "exec sleep 60\n");
    Open();
    const int id = AddProbedTask(m_dir / "ten seconds.avi", "10.0");
    {
        std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
        FindTask(id)->m_nDuration = 10;
    }
    // Set Start at 6 and no Set Stop: the task converts from 6 to the end, 4 seconds.
    m_dlg->m_nCurTaskId = id;
    m_dlg->m_ctlStartTime->SetTotalSeconds(6);
    m_dlg->m_ctlStopTime->SetTotalSeconds(0);
    ASSERT_EQ(m_dlg->UpdateTrimRange(), -6);

    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(WaitForEncoder());
    // 2 of 4 seconds: half of the task and of the run.
    EXPECT_TRUE(PumpUntil([this] { return m_dlg->m_wndProgress->GetPos() == 50; }, 10000))
        << m_dlg->m_wndProgress->GetPos();
    EXPECT_EQ(m_dlg->m_wndTaskList->m_nProgressPos, 50);
    m_dlg->m_btnStopConvert->Click();
    ASSERT_TRUE(WaitForRunEnd(20000));
    EXPECT_EQ(Cell(m_dlg->m_wndTaskList, 0, 3), "Stoped");
}

TEST_F(ConvertRunTest, ATaskWithSettingsOfItsOwnKeepsItsOutputPathMadeUnique) {
    UseFakeEncoder(kSucceedingEncoder);
    Open();
    g_SystemSettings.m_strRunMode = "DEBUG_PRINT_CMD";
    wxMkdir(m_dir / "own");
    const wxString own = m_dir / "own/mine.avi";
    WriteBytes(own, "an earlier result");
    const int id = AddProbedTask(m_dir / "source.mkv", "100.0");
    GiveOwnTarget(id, own);
    {
        std::shared_ptr<CTaskItem> task = FindTask(id);
        std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
        task->m_nAspectMode = 0;
        task->m_nStartTime = 10;
        task->m_nStopTime = 70;
    }
    // A target in folders that do not exist yet: they are made as Destination is for the others.
    const wxString fresh = m_dir / "new/deeper/fresh.avi";
    const int freshId = AddProbedTask(m_dir / "fresh.mkv");
    GiveOwnTarget(freshId, fresh);

    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(WaitForRunEnd());

    const wxString unique = m_dir / "own/mine_0.avi";
    EXPECT_EQ(FindTask(id)->m_szOutPath.Get(), unique);
    EXPECT_EQ(ReadBytes(unique), "converted");
    EXPECT_EQ(ReadBytes(own), "an earlier result");
    EXPECT_EQ(Cell(m_dlg->m_wndTaskList, 0, 3), "Completed");
    EXPECT_EQ(Cell(m_dlg->m_wndTaskList, 1, 3), "Completed");
    EXPECT_EQ(FindTask(freshId)->m_szOutPath.Get(), fresh);
    EXPECT_EQ(ReadBytes(fresh), "converted");
    EXPECT_TRUE(m_answers->Texts().empty());
    const wxString text = ReadUtf16File(m_dir / "run.log");
    EXPECT_TRUE(text.Contains(" -ss 10 -t 60 -qmin 1 -qmax 51 -level 13 \"" + unique + "\"\r\n")) << text;
}

TEST_F(ConvertRunTest, TheRunLogHoldsTheCommandTheEncoderGotAsAShellReadsIt) {
    // The real encoder, behind a script that keeps the arguments of the conversion it is given.
    WriteScript(m_dir / "zarvocore.exe",
                "if [ \"$1\" = -y ]; then printf '%s\\0' \"$@\" > \"$(dirname \"$0\")/argv.bin\"; fi\n"
                "exec '" CORVANE_APP_DIR "zarvocore.exe' \"$@\"\n");
    Open();
    g_SystemSettings.m_strRunMode = "DEBUG_PRINT_CMD";
    // A line feed and quotes in the name; a title that holds a size option, with the picture
    // mode rewriting the real one.
    const wxString src = MakeClip("two\nlines \"q\".avi");
    const wxString title = "My \"T\" -s 1x1 X";
    const wxString out = m_dest + "two\nlines \"q\".mp4";
    const int id = AddTask(src);
    {
        // Settings of its own: a profile with a title, and the picture mode "Pad centred".
        CParamTree profile;
        ASSERT_TRUE(profile.Load(m_dir / "profiles/ipod.ini"));
        std::shared_ptr<CTaskItem> task = FindTask(id);
        std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
        task->m_bUseGlobalSetting = 0;
        task->m_pParamRoot = profile.Release();
        CMpegStructs* node = FindNode(task->m_pParamRoot.get(), "title");
        ASSERT_NE(node, nullptr);
        node->SValue = title;
        task->m_nAspectMode = 3;
        task->m_szOutPath = out;
    }
    CInfoDialogCloser closer;

    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(WaitForRunEnd());
    ASSERT_EQ(Cell(m_dlg->m_wndTaskList, 0, 3), "Completed");

    const wxString log = ReadUtf16File(m_dir / "run.log");
    // One entry: "HH:MM:SS ", the command as a shell reads it and a line end.
    ASSERT_TRUE(log.EndsWith("\r\n")) << log;
    const std::optional<std::vector<wxString>> logged = ShellWords(log.Mid(9, log.length() - 11));
    ASSERT_TRUE(logged.has_value()) << log;

    std::vector<wxString> got = {m_dir / "zarvocore.exe"};
    const std::string argv = ReadBytes(m_dir / "argv.bin");
    for (size_t start = 0, end; (end = argv.find('\0', start)) != std::string::npos; start = end + 1)
        got.push_back(wxString::FromUTF8(argv.substr(start, end - start)));
    EXPECT_EQ(*logged, got) << log;
    const auto at = std::find(got.begin(), got.end(), "-title");
    ASSERT_NE(at, got.end()) << log;
    EXPECT_EQ(*(at + 1), title);

    const MediaFacts facts = InspectMedia(std::string(out.utf8_str()));
    ASSERT_TRUE(facts.ok) << facts.error;
    EXPECT_EQ(facts.tag("title"), std::string(title.utf8_str()));
    EXPECT_TRUE(closer.shown.empty());
}

namespace {
// Lets a reader blocked on a FIFO go on after `afterMs` by opening it for writing once, so a test
// whose probe hangs ends (and fails on its time) instead of hanging.
class FifoReleaser {
  public:
    FifoReleaser(const wxString& fifo, int afterMs)
        : m_thread([this, path = std::string(fifo.utf8_str()), afterMs] {
              const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(afterMs);
              while (!m_done && std::chrono::steady_clock::now() < until)
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              while (!m_done) {
                  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) ::close(fd);
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              }
          }) {}
    ~FifoReleaser() {
        m_done = true;
        m_thread.join();
    }

  private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// Probes by reading the file, as the encoder does; a FIFO with no writer never answers.
const char* const kReadingEncoder = "exec cat \"$out\" > /dev/null\n";

} // namespace

TEST_F(ConvertRunTest, StopConvertAndClosingEndAFirstPassProbeThatNeverAnswers) {
    using namespace std::chrono;
    UseFakeEncoder(kReadingEncoder);
    Open();
    const wxString fifo = m_dir / "x.mp4";
    ASSERT_EQ(::mkfifo(fifo.utf8_str(), 0600), 0);
    FifoReleaser releaser(fifo, 20000);
    AddTask(fifo);

    ClickMiddleOf(m_dlg->m_btnConvertAll);
    ASSERT_TRUE(PumpUntil([&] { return EncoderStarts() == 1; }, 10000));
    auto start = steady_clock::now();
    ClickMiddleOf(m_dlg->m_btnStopConvert);
    ASSERT_TRUE(WaitForRunEnd(30000));
    EXPECT_LT(steady_clock::now() - start, 5s);
    // Stopped by the user: no message about an unreadable file, nothing converted.
    EXPECT_TRUE(m_answers->Texts().empty());
    EXPECT_EQ(EncoderStarts(), 1);
    EXPECT_NE(Cell(m_dlg->m_wndTaskList, 0, 3), "Completed");

    // The close box during the probe: the window goes within a few seconds.
    ClickMiddleOf(m_dlg->m_btnConvertAll);
    ASSERT_TRUE(PumpUntil([&] { return EncoderStarts() == 2; }, 10000));
    start = steady_clock::now();
    m_dlg->Close();
    EXPECT_LT(steady_clock::now() - start, 5s);
    EXPECT_FALSE(m_dlg->IsShown());
    EXPECT_TRUE(RunEnded());
    EXPECT_TRUE(g_TaskMap.empty());
}

TEST_F(ConvertRunTest, AFirstPassProbeThatNeverAnswersEndsTheRunAndSaysSoOnItsRow) {
    UseFakeEncoder(kReadingEncoder);
    SetProbeStallBoundForTesting(std::chrono::seconds(1));
    Open();
    const wxString fifo = m_dir / "x.mp4";
    ASSERT_EQ(::mkfifo(fifo.utf8_str(), 0600), 0);
    AddTask(fifo);
    AddProbedTask(m_dir / "after.avi");

    ClickMiddleOf(m_dlg->m_btnConvertAll);
    const bool ended = PumpUntil([&] { return EncoderStarts() == 1; }, 10000) && WaitForRunEnd();
    SetProbeStallBoundForTesting(std::chrono::milliseconds(0));
    ASSERT_TRUE(ended);
    EXPECT_EQ(m_answers->Texts(), std::vector<wxString>{"Error Reading File info,Converting Stoped!"});
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    EXPECT_EQ(Cell(list, 0, 3), "Failed");
    EXPECT_EQ(list->GetRowTextColor(0), std::optional<COLORREF>(0xFF0000));
    EXPECT_EQ(Cell(list, 1, 3), "");
    EXPECT_EQ(EncoderStarts(), 1); // the probe alone
}

TEST_F(ConvertRunTest, ClosingWaitsForProbeThreadsWhileTheirMessagesAreAnswered) {
    Open();
    // A run log that takes no entries: every probe of a vanished task asks the window for a message.
    g_SystemSettings.m_strRunMode = "DEBUG_PRINT_CMD";
    std::filesystem::create_symlink("/dev/full", std::string((m_dir / "run.log").utf8_str()));
    std::atomic<int> asked{0};
    std::vector<wxString> shown;
    // Shown on the window's thread as the real message box is.
    MessageBoxHandler previous = SetMessageBoxHandler([&](const wxString& text, const wxString&, unsigned) {
        ++asked;
        RunOnUiThread([&] { shown.push_back(text); });
        return IDOK;
    });
    {
        std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
        g_ProbeQueue = {900, 901};
    }
    StartProbeThread();
    ASSERT_TRUE(PumpUntil([&] { return asked > 0; }, 10000));
    // The probe thread waits for the window now; the close's wait must let it through.
    ShutdownProbeThreads();
    SetMessageBoxHandler(previous);
    EXPECT_GE(shown.size(), 1u);
    EXPECT_EQ(shown[0], wxString::FromUTF8("Error\u3000open Log file"));
}

namespace {
// The installed MPEG-4 profile with another size, picture mode and file type chosen by default.
std::string ProfileVariant(std::string text, int sizeIndex, int aspectIndex, const std::string& type) {
    auto replaceLine = [&text](size_t from, const std::string& start, const std::string& line) {
        const size_t at = text.find(start, from);
        if (from == std::string::npos || at == std::string::npos) return false;
        text.replace(at, text.find('\n', at) - at, line);
        return true;
    };
    const bool ok =
        replaceLine(text.find("strCelltName=s\n"), "sDefault=", "sDefault=" + std::to_string(sizeIndex)) &&
        replaceLine(text.find("strCelltName=aspect\n"),
                    "sDefault=", "sDefault=" + std::to_string(aspectIndex)) &&
        replaceLine(0, "TargetType=", "TargetType=" + type);
    EXPECT_TRUE(ok) << "the MPEG-4 profile no longer has its size, aspect or type lines";
    return text;
}

// The run log's lines, decoded.
std::vector<wxString> RunLogLines(const wxString& path) {
    std::vector<wxString> lines;
    for (const wxString& line : wxSplit(ReadUtf16File(path), '\n', '\0'))
        if (!line.empty()) lines.push_back(line);
    return lines;
}
} // namespace

TEST_F(ConvertRunTest, TheProfileChosenInTheBoxBeforeConvertingSetsEveryTasksSizeAndPad) {
    // Two profiles of other shapes than the 4:3 clips: the first crops them to 640x360, the
    // second scales them to 272 lines and pads on the right up to 480x272.
    const std::string mpeg4 = ReadBytes(m_dir / "profiles/mp4_mpeg4.ini");
    WriteBytes(m_dir / "profiles/crop.ini", ProfileVariant(mpeg4, 3, 1, "mp4"));
    WriteBytes(m_dir / "profiles/padright.ini", ProfileVariant(mpeg4, 2, 3, "mov"));
    const wxString crop = "Crop 640x360 (*.mp4)", padRight = "Pad Right 480x272 (*.mov)";
    WriteBytes(m_dir / "profile.ini", "[AllCount]\nAllSetNumbers=2\n[AllSetProfile]\nDefault=0\n"
                                      "[profile1]\nSetName=" +
                                          std::string(crop.utf8_str()) +
                                          "\nPath=profiles/crop.ini\n"
                                          "[profile2]\nSetName=" +
                                          std::string(padRight.utf8_str()) +
                                          "\nPath=profiles/padright.ini\n");
    UseRealEncoder();
    Open();
    g_SystemSettings.m_strRunMode = "DEBUG_PRINT_CMD";
    wxChoice* box = m_dlg->m_cbProfile;
    ASSERT_EQ(box->GetStringSelection(), crop);
    const std::vector<wxString> clips = {MakeClip("a.avi"), MakeClip("b.mkv")};
    for (const wxString& clip : clips)
        EXPECT_EQ(FindTask(AddTask(clip))->m_nAspectMode, 2);

    // The user moves to the second profile with the keyboard in the box, then presses Convert All.
    box->SetFocus();
    PumpUntil([&] { return box->HasFocus(); }, 1000);
    wxUIActionSimulator keys;
    keys.Char(WXK_DOWN);
    ASSERT_TRUE(PumpUntil([&] { return g_GlobalSetting.m_szProfileName == padRight; }, 3000))
        << box->GetStringSelection();
    EXPECT_EQ(box->GetStringSelection(), padRight);
    ClickMiddleOf(m_dlg->m_btnConvertAll);
    ASSERT_TRUE(PumpUntil([] { return g_pConvertThread.load() != nullptr; }, 3000));
    CInfoDialogCloser closer;
    ASSERT_TRUE(WaitForRunEnd());

    const std::vector<wxString> log = RunLogLines(m_dir / "run.log");
    ASSERT_EQ(log.size(), clips.size());
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    for (size_t row = 0; row < clips.size(); ++row) {
        const wxString out = m_dest + wxFileName(clips[row]).GetName() + ".mov";
        EXPECT_EQ(Cell(list, row, 3), "Completed") << row;
        EXPECT_EQ(Cell(list, row, 4), out);
        EXPECT_EQ(Cell(list, row, 5), padRight);
        // 160x120 into 480x272, mode 4: 362x272 and 118 columns of pad on the right.
        EXPECT_TRUE(log[row].Contains(" -s 362x272 -aspect 1.765 -padright 118 ")) << log[row];
        EXPECT_FALSE(log[row].Contains("crop")) << log[row];
        EXPECT_TRUE(log[row].EndsWith("\"" + out + "\"\r")) << log[row];
        const MediaFacts facts = InspectMedia(std::string(out.utf8_str()));
        ASSERT_TRUE(facts.ok) << facts.error;
        EXPECT_EQ(facts.width, 480);
        EXPECT_EQ(facts.height, 272);
    }
    EXPECT_TRUE(closer.shown.empty());
}

TEST_F(ConvertRunTest, TheOverallBarRisesThroughEveryTaskAndEndsFullAFailedTaskIncluded) {
    // The real encoder, except that the task named "fails" stops at 1 of its 2 seconds without
    // its statistics line.
    const std::string wrapper = std::string("if [ \"$1\" = -y ]; then case \"$out\" in *fails*)\n"
                                            "  printf 'frame= 1 time=1.00 bitrate= 1.0kbits/s\\r\\n'\n"
                                            "  sleep 0.1; printf 'broken\\r\\n'; exit 1;; esac; fi\n"
                                            "exec '") +
                                CORVANE_APP_DIR "zarvocore.exe' \"$@\"\n";
    UseFakeEncoder(wrapper.c_str());
    Open();
    const std::vector<std::pair<const char*, double>> clips = {
        {"first.avi", 1}, {"fails.avi", 2}, {"third.mkv", 1.5}};
    for (const auto& [name, seconds] : clips)
        AddTask(MakeClip(name, seconds));
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    CInfoDialogCloser closer;

    // Every value the bar takes, and the rows' statuses beside it.
    std::vector<int> values;
    std::vector<std::pair<int, int>> finishedAt; // (rows finished, bar) at each change of either
    auto rowsFinished = [&] {
        int done = 0;
        while (done < list->GetItemCount() && !Cell(list, done, 3).empty() &&
               Cell(list, done, 3) != "seeking...")
            ++done;
        return done;
    };
    auto sample = [&] {
        const int pos = m_dlg->m_wndProgress->GetPos();
        if (values.empty() || values.back() != pos) values.push_back(pos);
        const std::pair<int, int> now(rowsFinished(), pos);
        if (finishedAt.empty() || finishedAt.back() != now) finishedAt.push_back(now);
    };
    auto onPaint = [&](wxPaintEvent& event) {
        sample();
        event.Skip();
    };
    // The handler uses this test's locals: it goes before they do, however the test ends.
    struct PaintUnbinder {
        wxWindow* bar;
        decltype(onPaint)& handler;
        ~PaintUnbinder() { bar->Unbind(wxEVT_PAINT, handler); }
    };
    m_dlg->m_wndProgress->Bind(wxEVT_PAINT, onPaint);
    PaintUnbinder unbind{m_dlg->m_wndProgress, onPaint};
    ClickMiddleOf(m_dlg->m_btnConvertAll);
    ASSERT_TRUE(PumpUntil([] { return g_pConvertThread.load() != nullptr; }, 3000));
    ASSERT_TRUE(PumpUntil(
        [&] {
            sample();
            return RunEnded();
        },
        60000));
    sample();

    // The tasks' shares of the run, from the lengths the first pass probed.
    std::vector<double> ends;
    double total = 0;
    for (int row = 0; row < 3; ++row) {
        std::optional<CFileInfo> info = CopyFileInfo(*FindTask(wxAtoi(Cell(list, row, 7))));
        ASSERT_TRUE(info.has_value());
        total += wxAtof(info->m_szDurationSec);
        ends.push_back(total);
    }
    EXPECT_EQ(Cell(list, 0, 3), "Completed");
    EXPECT_EQ(Cell(list, 1, 3), "Failed");
    EXPECT_EQ(Cell(list, 2, 3), "Completed");
    EXPECT_EQ(closer.shown.size(), 1u);

    // It rises and reaches 100; the end of the run puts it back to 0.
    ASSERT_GE(values.size(), 3u);
    EXPECT_EQ(values.back(), 0);
    EXPECT_EQ(values[values.size() - 2], 100) << ::testing::PrintToString(values);
    for (size_t i = 1; i + 1 < values.size(); ++i)
        EXPECT_GE(values[i], values[i - 1]) << ::testing::PrintToString(values);
    // When a task ends, the bar holds what it last took while that task ran: it lies between the
    // share of the tasks before it and its own end, the failed one halfway through its share.
    for (int finished = 1; finished <= 3; ++finished) {
        const auto at = std::find_if(finishedAt.rbegin(), finishedAt.rend(),
                                     [&](const std::pair<int, int>& s) { return s.first == finished - 1; });
        ASSERT_NE(at, finishedAt.rend()) << finished;
        const double before = finished >= 2 ? ends[finished - 2] : 0;
        EXPECT_GE(at->second, static_cast<int>(before * 100 / total)) << finished;
        EXPECT_LE(at->second, static_cast<int>(ends[finished - 1] * 100 / total) + 1) << finished;
    }
    const int failedEnd = static_cast<int>((ends[0] + 1) * 100 / total);
    EXPECT_TRUE(std::find(values.begin(), values.end(), failedEnd) != values.end())
        << failedEnd << " in " << ::testing::PrintToString(values);
}

TEST_F(ConvertRunTest, DiscOutputsAreShownAtFourToThreeAndKeepEachSourcesShape) {
    UseRealEncoder();
    Open();
    // A camcorder's 16:9 picture stored in 720x576, and a phone's clip stored sideways.
    ClipOptions wide;
    wide.width = 720;
    wide.height = 576;
    wide.pixelAspectNum = 64;
    wide.pixelAspectDen = 45;
    wide.seconds = 0.6;
    ClipOptions phone;
    phone.rotation = 90;
    phone.cornerMark = true;
    phone.seconds = 0.6;
    const wxString wideClip = MakeClip("camcorder.mkv", wide);
    const wxString phoneClip = MakeClip("phone.mp4", phone);

    // The user moves to the DVD PAL profile with the keyboard in the box.
    const wxString dvd = "DVD PAL MPEG-2 (*.mpg)";
    wxChoice* box = m_dlg->m_cbProfile;
    box->SetFocus();
    PumpUntil([&] { return box->HasFocus(); }, 1000);
    wxUIActionSimulator keys;
    for (int step = 0; step < 30 && g_GlobalSetting.m_szProfileName != dvd; ++step) {
        const int before = box->GetSelection();
        keys.Char(WXK_DOWN);
        ASSERT_TRUE(PumpUntil(
            [&] {
                return box->GetSelection() != before &&
                       g_GlobalSetting.m_szProfileName == box->GetStringSelection();
            },
            3000));
    }
    ASSERT_EQ(g_GlobalSetting.m_szProfileName, dvd);
    for (const wxString& clip : {wideClip, phoneClip})
        AddTask(clip);
    CInfoDialogCloser closer;
    ClickMiddleOf(m_dlg->m_btnConvertAll);
    ASSERT_TRUE(PumpUntil([] { return g_pConvertThread.load() != nullptr; }, 3000));
    ASSERT_TRUE(WaitForRunEnd(120000));
    EXPECT_TRUE(closer.shown.empty());

    CListCtrlEx* list = m_dlg->m_wndTaskList;
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Cell(list, row, 3), "Completed");
        const wxString out = Cell(list, row, 4);
        // The encoder's own probe of the output: the disc frame is marked 4:3.
        CFileInfo info;
        ParseFileInfo(out, RunInfoProbe(out, "-i "), &info);
        EXPECT_EQ(wxString(info.m_szVideoSize), "720x576 [PAR 16:15 DAR 4:3]");

        std::vector<uint8_t> y;
        int w = 0, h = 0;
        ASSERT_TRUE(ReadFirstFrameLuma(std::string(out.utf8_str()), y, w, h));
        ASSERT_EQ(w, 720);
        ASSERT_EQ(h, 576);
        if (row == 0) {
            // 16:9 in a 4:3 frame: 432 picture lines between bars of 72, so its shape is kept.
            EXPECT_LT(MeanLuma(y, w, 8, 4, 712, 68), 24);
            EXPECT_LT(MeanLuma(y, w, 8, 508, 712, 572), 24);
            EXPECT_GT(MeanLuma(y, w, 8, 80, 712, 496), 40);
        } else {
            // Upright and 3:4: 406 columns of picture between bars of 158 and 156, the corner
            // block of the stored picture at the top right of what is shown.
            EXPECT_LT(MeanLuma(y, w, 4, 4, 150, 572), 24);
            EXPECT_LT(MeanLuma(y, w, 570, 4, 716, 572), 24);
            EXPECT_GT(MeanLuma(y, w, 500, 8, 556, 120), 180);
            EXPECT_LT(MeanLuma(y, w, 166, 8, 222, 120), 40);
            EXPECT_LT(MeanLuma(y, w, 500, 460, 556, 568), 40);
        }
    }
}

TEST_F(ConvertRunTest, AnEncoderEndedByALimitOrASignalSaysWhyInTheUsersLanguage) {
    const std::string progressLine =
        "printf 'frame=    0 fps=0.0 q=0.0 size=       1kB time=0.00 bitrate= 1.0kbits/s\\r\\n'\n";
    const struct {
        const char* what;
        std::string body; // the encoder stand-in
        const char* key;
        const char* signal; // the signal's name the text carries
    } cases[] = {
        // The real encoder under a file-size limit of 512 bytes: the kernel ends it at its header.
        {"the file-size limit",
         "if [ \"$1\" = -y ]; then ulimit -f 1; fi\nexec '" CORVANE_APP_DIR "zarvocore.exe' \"$@\"\n", "@340",
         nullptr},
        {"an allocation that failed", progressLine + "printf 'Cannot allocate memory\\r\\n'\nexit 12\n", "@341",
         nullptr},
        {"the out-of-memory killer", progressLine + "kill -KILL $$\n", "@341", nullptr},
        {"a crash", progressLine + "kill -SEGV $$\n", "@342", "SIGSEGV"},
    };
    Open();
    g_SystemSettings.m_LangTable.SetFile("German.ini");
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UseFakeEncoder(c.body.c_str());
        AddTask(MakeClip(wxString::Format("clip%d.avi", row)));
        SelectOnly({row});
        CInfoDialogCloser closer;
        m_dlg->m_btnConvertSelected->Click();
        ASSERT_TRUE(WaitForRunEnd());
        EXPECT_EQ(Cell(list, row, 3), "Failed");
        wxString reason = g_SystemSettings.m_LangTable.Lookup(c.key);
        ASSERT_FALSE(reason.empty());
        if (c.signal) reason.Replace("%s", c.signal);
        ASSERT_EQ(closer.shown.size(), 1u);
        // The encoder's own head first, then the reason.
        EXPECT_TRUE(closer.shown[0].output.Contains("frame=")) << closer.shown[0].output;
        EXPECT_TRUE(closer.shown[0].output.EndsWith(reason + "\r\n")) << closer.shown[0].output;
        EXPECT_FALSE(PathExists(Cell(list, row, 4)));
        ++row;
    }
}
