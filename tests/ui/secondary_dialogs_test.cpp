// The secondary dialogs opened from the main window (About, File Property, Option Page) and the
// task file command, driven as a user does while they run modally.
#include "dialog_fixture.h"

#include "about_dlg.h"
#include "command_ids.h"
#include "file_property_dlg.h"
#include "ini.h"
#include "link_label.h"
#include "option_page_dlg.h"
#include "paths.h"
#include "probe.h"
#include "startup.h"
#include "task_item.h"
#include "test_media.h"

#include <gtk/gtk.h>
#include <map>
#include <sys/stat.h>
#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

namespace {
// Runs `action` once on every dialog of type T as soon as it runs modally, once it is on screen
// (as CModalDriver does, after a wait, for actions that use the mouse and the keys).
template <typename T> class CSettlingDriver : public wxTimer {
  public:
    // `settle`: wait until the dialog is mapped and raised, for the mouse and keys.
    explicit CSettlingDriver(std::function<void(T*)> action, bool settle = true)
        : m_action(std::move(action)), m_bSettle(settle) {
        Start(20);
    }
    ~CSettlingDriver() override { Stop(); }
    void Notify() override {
        if (m_bBusy) return;
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<T*>(window);
            if (!dialog || !dialog->IsModal() || dialog->GetName() == "driven") continue;
            dialog->SetName("driven");
            m_bBusy = true;
            ++m_nCount;
            if (m_bSettle) {
                PumpUntil([dialog] { return dialog->IsShownOnScreen(); });
                // Without a window manager a new window gets the keyboard only when raised.
                dialog->Raise();
                PumpFor(100);
            }
            m_action(dialog);
            m_bBusy = false;
            return;
        }
    }
    int m_nCount = 0;

  private:
    std::function<void(T*)> m_action;
    bool m_bSettle;
    bool m_bBusy = false;
};

// A real click in the middle of a window.
void ClickOn(wxWindow* window) {
    wxUIActionSimulator mouse;
    mouse.MouseMove(window->GetScreenRect().GetPosition() + window->GetSize() / 2);
    PumpFor(50);
    mouse.MouseClick();
    PumpFor(100);
}

wxString Setting(const wxString& key) {
    return GetPrivateProfileString("SYSTEM", key, "<none>", 250, g_SystemSettings.m_strIniPath);
}

class SecondaryDialogsTest : public MainDialogTest {
  protected:
    void TearDown() override {
        CCorvaneDlg::s_saveDialogForTesting = nullptr;
        COptionPageDlg::SetFolderChooserForTesting(nullptr);
        SetProbeStallBoundForTesting(std::chrono::milliseconds(0));
        MainDialogTest::TearDown();
    }
    CCorvaneDlg* Open() {
        OpenDialog();
        // Start-up messages (such as a missing preview library) are not the dialogs'.
        m_answers->Reset();
        return m_dlg;
    }
    void Execute(int command) { ASSERT_TRUE(m_dlg->GetCommandRouter()->Execute(command)) << command; }
    // The current language file without some keys.
    void UseLanguageWithout(std::initializer_list<const char*> keys) {
        std::string text = ReadBytes(m_dir / "Lang/English.ini");
        for (const char* key : keys) {
            const size_t at = text.find(std::string("\n") + key + "=");
            if (at != std::string::npos) text.erase(at + 1, text.find('\n', at + 1) - at);
        }
        WriteBytes(m_dir / "Lang/Partial.ini", text);
        g_SystemSettings.m_LangTable.SetFile("Partial.ini");
    }
};
} // namespace

// ---- About ----

TEST_F(SecondaryDialogsTest, AboutFromTheHelpMenuShowsTitleVersionAndOpensTheSite) {
    Open();
    WriteScript(m_dir / "xdg-open", "printf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/opened.txt\"\n");
    wxString title, version, okText, url;
    bool labelShown = true;
    CSettlingDriver<CAboutDlg> driver([&](CAboutDlg* about) {
        title = about->GetTitle();
        version = about->GetDlgItem(1104)->GetLabel();
        okText = about->GetDlgItem(IDOK)->GetLabel();
        labelShown = about->m_wndLinkLabel->IsShown();
        url = about->m_btnSiteLink->GetURL();
        ClickOn(about->m_btnSiteLink);
        PumpUntil([&] { return !ReadBytes(m_dir / "opened.txt").empty(); });
        ClickOn(about->GetDlgItem(IDOK));
    });
    // GTK gives the dialog no system menu: the Help menu's item is the way in.
    ASSERT_TRUE(OpenMenuWith(3, [](wxMenu* menu) { menu->SendEvent(ToWxId(ID_HELP_ABOUT)); }));
    PumpUntil([&] { return driver.m_nCount == 1 && !okText.empty(); });
    EXPECT_EQ(title, "About Zarvo Clipshift");
    EXPECT_EQ(version, "Zarvo Clipshift Version 1.0");
    EXPECT_EQ(okText, "OK");
    EXPECT_FALSE(labelShown);
    EXPECT_EQ(url, CAboutDlg::kWebAddress);
    EXPECT_EQ(ReadBytes(m_dir / "opened.txt"), std::string(CAboutDlg::kWebAddress) + "\n");
}

TEST_F(SecondaryDialogsTest, AboutFollowsTheLanguageAndKeepsTheTemplateCaptionWithoutItsKey) {
    Open();
    std::vector<wxString> titles, versions;
    CSettlingDriver<CAboutDlg> driver([&](CAboutDlg* about) {
        titles.push_back(about->GetTitle());
        versions.push_back(about->GetDlgItem(1104)->GetLabel());
        wxUIActionSimulator keys;
        about->GetDlgItem(IDOK)->SetFocus();
        keys.Char(WXK_ESCAPE);
        PumpFor(50);
    });
    m_dlg->ChangeLanguage(5); // German
    Execute(ID_HELP_ABOUT);
    UseLanguageWithout({"@104"});
    Execute(ID_HELP_ABOUT);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0], wxString::FromUTF8("Über Zarvo Clipshift"));
    EXPECT_EQ(versions[0], "Zarvo Clipshift Version 1.0");
    EXPECT_EQ(titles[1], "About Corvane");
}

// ---- File Property ----

TEST_F(SecondaryDialogsTest, PropertyProbesTheFileAnewAndShowsItsMediaInformation) {
    UseRealEncoder();
    Open();
    // "$", quotes and letters beyond ASCII in the name reach the encoder as one argument.
    const wxString clip = m_dir / wxString::FromUTF8("clip $HOME \"q\" été.avi");
    std::string error;
    ASSERT_TRUE(MakeTestClip(std::string(clip.utf8_str()), ClipOptions(), &error)) << error;
    AddTask(clip); // not probed yet: no record
    ASSERT_EQ(m_dlg->m_wndTaskList->GetItemCount(), 1);
    std::shared_ptr<CTaskItem> task = FindTask(1);
    ASSERT_TRUE(task);
    EXPECT_FALSE(CopyFileInfo(*task));

    std::vector<wxString> texts;
    wxString title, closeText;
    CSettlingDriver<CFilePropertyDlg> driver([&](CFilePropertyDlg* dlg) {
        texts.push_back(dlg->m_edInfo->GetValue());
        title = dlg->GetTitle();
        closeText = dlg->GetDlgItem(IDCANCEL)->GetLabel();
        for (int hidden : {1056, 1037, 1055, 1111})
            EXPECT_FALSE(dlg->GetDlgItem(hidden)->IsShown()) << hidden;
        ClickOn(dlg->GetDlgItem(IDCANCEL));
    });
    // The Property button, the way a user opens it.
    ClickOn(m_dlg->m_btnProperty);
    ASSERT_TRUE(
        PumpUntil([&] { return texts.size() == 1 && !m_dlg->IsModal() && driver.m_nCount == 1; }));
    PumpFor(100);
    const std::optional<CFileInfo> info = CopyFileInfo(*task);
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->m_szVideoCodec.empty());
    EXPECT_EQ(texts[0],
              CFilePropertyDlg::FormatInfo(task->m_szSrcTitle, task->m_szSrcDir, task->m_szSize, *info));
    EXPECT_NE(texts[0].Find(wxString::FromUTF8(" File Name:clip $HOME \"q\" été\r\n")), wxNOT_FOUND);
    EXPECT_NE(texts[0].Find("Duration: 00:00:02"), wxNOT_FOUND) << texts[0];
    EXPECT_NE(texts[0].Find("\tSize   :     160x120"), wxNOT_FOUND);
    EXPECT_EQ(title, "File Property");
    EXPECT_EQ(closeText, "Close");

    // Each opening probes again: a file that has turned into something else shows empty values.
    WriteBytes(clip, "no longer a video");
    m_dlg->ChangeLanguage(4); // French
    Execute(ID_VIEW_PROPERTY);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], CFilePropertyDlg::FormatInfo(task->m_szSrcTitle, task->m_szSrcDir, task->m_szSize,
                                                     CFileInfo()));
    EXPECT_EQ(title, wxString::FromUTF8("Propriétés du fichier"));
    EXPECT_EQ(closeText, "Fermer");
}

TEST_F(SecondaryDialogsTest, PropertyOpensOneDialogPerSelectedRowFromTheLast) {
    Open();
    // No encoder in the application folder: every probe gives an empty report at once.
    for (int i = 0; i < 20; ++i)
        AddTask(m_dir / wxString::Format("clip%02d.avi", i));
    std::vector<int> shown;
    CSettlingDriver<CFilePropertyDlg> driver([&](CFilePropertyDlg* dlg) {
        shown.push_back(dlg->m_nTaskId);
        wxUIActionSimulator keys;
        dlg->m_edInfo->SetFocus();
        keys.Char(WXK_ESCAPE);
        PumpFor(20);
    });
    SelectOnly({0, 2, 5});
    Execute(ID_VIEW_PROPERTY);
    EXPECT_EQ(shown, (std::vector<int>{6, 3, 1}));
    driver.Stop();

    shown.clear();
    CSettlingDriver<CFilePropertyDlg> closer(
        [&](CFilePropertyDlg* dlg) {
            shown.push_back(dlg->m_nTaskId);
            dlg->EndModal(IDCANCEL);
        },
        false);
    m_dlg->OnSelectAll();
    Execute(ID_VIEW_PROPERTY);
    ASSERT_EQ(shown.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(shown[i], 20 - i);
}

TEST_F(SecondaryDialogsTest, PropertyOfAFileThatNeverAnswersComesUpAtOnceWithNothingRead) {
    UseRealEncoder();
    Open();
    // A named pipe would keep a reader waiting for ever: the encoder refuses it without opening
    // it for reading, so the dialog comes up at once, without waiting for any bound.
    const wxString fifo = m_dir / "stalled.avi";
    ASSERT_EQ(::mkfifo(fifo.utf8_str(), 0600), 0);
    const int id = AddTask(fifo);

    wxString text;
    CSettlingDriver<CFilePropertyDlg> driver([&](CFilePropertyDlg* dlg) {
        text = dlg->m_edInfo->GetValue();
        dlg->EndModal(IDCANCEL);
    });
    const auto start = std::chrono::steady_clock::now();
    Execute(ID_VIEW_PROPERTY);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(100));
    std::shared_ptr<CTaskItem> task = FindTask(id);
    EXPECT_EQ(text, CFilePropertyDlg::FormatInfo(task->m_szSrcTitle, task->m_szSrcDir, task->m_szSize,
                                                 CFileInfo()));
}

TEST_F(SecondaryDialogsTest, PropertyShowsTheBusyCursorWhileTheEncoderDoesNotAnswerAndIgnoresClicks) {
    Open();
    // An encoder that never prints a word, until it is ended.
    WriteScript(m_dir / "zarvocore.exe", "exec sleep 600\n");
    const int first = AddTask(m_dir / "first.avi");
    AddTask(m_dir / "second.avi");
    SelectOnly({0});
    // It shows no sign of life: the probe gives it up after this.
    SetProbeStallBoundForTesting(std::chrono::milliseconds(2500));

    // The cursor the main window shows, as GDK set it on its window.
    auto windowCursor = [this] {
        GdkCursor* cursor = gdk_window_get_cursor(gtk_widget_get_window(m_dlg->GetHandle()));
        return cursor ? gdk_cursor_get_cursor_type(cursor) : GDK_BLANK_CURSOR;
    };
    bool busyShown = false, clicked = false;
    wxTimer user;
    user.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dlg = dynamic_cast<CFilePropertyDlg*>(window); dlg && dlg->IsModal()) return;
        if (clicked) return;
        clicked = true;
        busyShown = wxIsBusy() && windowCursor() == GDK_WATCH;
        // The user, seeing nothing happen, picks the other row and presses Delete.
        ClickRow(1);
        ClickOn(m_dlg->m_btnDelete);
    });
    CSettlingDriver<CFilePropertyDlg> closer([](CFilePropertyDlg* dlg) { dlg->EndModal(IDCANCEL); }, false);
    user.StartOnce(300);
    Execute(ID_VIEW_PROPERTY);
    PumpFor(500);

    EXPECT_TRUE(clicked);
    EXPECT_TRUE(busyShown);
    EXPECT_FALSE(wxIsBusy());
    EXPECT_NE(windowCursor(), GDK_WATCH);
    EXPECT_EQ(closer.m_nCount, 1);
    // The clicks went nowhere, then or later: both tasks stay, the first one still selected.
    EXPECT_EQ(m_dlg->m_wndTaskList->GetItemCount(), 2);
    EXPECT_TRUE(FindTask(first));
    EXPECT_EQ(m_dlg->m_wndTaskList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 0);
}

// A large file on a busy machine: the probe works (uses processor time) for longer than 20 s,
// and longer than the bound on a probe without a sign of life, before its report comes. The dialog
// waits for it, the window dispatching its events meanwhile, and comes up with every field filled.
TEST_F(SecondaryDialogsTest, PropertyWaitsForAProbeThatWorksAsLongAsItTakes) {
    Open();
    SetProbeStallBoundForTesting(std::chrono::seconds(2));
    WriteScript(
        m_dir / "zarvocore.exe",
        "end=$(( $(date +%s) + 22 ))\n"
        "while [ \"$(date +%s)\" -lt \"$end\" ]; do\n"
        "  i=0; while [ $i -lt 20000 ]; do i=$((i + 1)); done\n"
        "  sleep 0.2\n"
        "done\n"
        "printf 'Input #0, matroska,webm:\\r\\n'\n"
        "printf '  Duration: 00:24:10.50, start: 0.000000, bitrate: 1800 kb/s\\r\\n'\n"
        "printf '    Stream #0:0: Video: h264, yuv420p, 1920x1080 [PAR 1:1 DAR 16:9], 25 tbr, 1k tbn, "
        "25 tbc\\r\\n'\n"
        "printf '    Stream #0:1: Audio: aac, 48000 Hz, stereo, 128 kb/s\\r\\n'\n"
        "printf 'Must supply at least one output file\\r\\n'\n");
    const int id = AddTask(m_dir / "fonts.mkv");
    SelectOnly({0});

    // Past 20 s the probe still runs, and the window still dispatches its events.
    bool stillWaitingAt20s = false;
    wxTimer late;
    late.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        stillWaitingAt20s = wxIsBusy();
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dlg = dynamic_cast<CFilePropertyDlg*>(window); dlg && dlg->IsShown())
                stillWaitingAt20s = false;
    });
    wxString text;
    CSettlingDriver<CFilePropertyDlg> driver([&](CFilePropertyDlg* dlg) {
        text = dlg->m_edInfo->GetValue();
        ClickOn(dlg->GetDlgItem(IDCANCEL));
    });
    late.StartOnce(20500);
    ClickOn(m_dlg->m_btnProperty);
    ASSERT_TRUE(PumpUntil([&] { return driver.m_nCount == 1 && !text.empty() && !wxIsBusy(); }, 180000));
    EXPECT_TRUE(stillWaitingAt20s);
    std::shared_ptr<CTaskItem> task = FindTask(id);
    const std::optional<CFileInfo> info = CopyFileInfo(*task);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->m_szDuration, "00:24:10.50");
    EXPECT_EQ(info->m_szVideoSize, "1920x1080 [PAR 1:1 DAR 16:9]");
    EXPECT_EQ(info->m_szSampleRate, " 48000 Hz");
    EXPECT_EQ(text,
              CFilePropertyDlg::FormatInfo(task->m_szSrcTitle, task->m_szSrcDir, task->m_szSize, *info));
}

TEST_F(SecondaryDialogsTest, HiddenStartControlsClampAndPlayStartsThePlayerWithoutAShell) {
    Open();
    const wxString clip = m_dir / wxString::FromUTF8("a $(touch x) \"b\" ü.avi");
    WriteBytes(clip, "x");
    m_dlg->AddFile(clip);
    std::vector<wxString> messages;
    CSettlingDriver<CFilePropertyDlg> driver([&](CFilePropertyDlg* dlg) {
        // Typed numbers are clamped to the slider's range, and the slider follows.
        const struct {
            const char* typed;
            const char* shown;
            int slider;
        } cases[] = {{"250abc", "100", 100}, {"-5", "0", 0}, {"42", "42", 42}, {"x", "0", 0}};
        for (const auto& c : cases) {
            dlg->m_edStartTime->SetValue(c.typed);
            EXPECT_EQ(dlg->m_edStartTime->GetValue(), c.shown) << c.typed;
            EXPECT_EQ(dlg->m_wndStartSlider->GetValue(), c.slider) << c.typed;
        }
        dlg->m_wndStartSlider->SetValue(7);
        dlg->OnHScroll();
        EXPECT_EQ(dlg->m_edStartTime->GetValue(), "7");

        // No player program: a clear message.
        dlg->OnPlay();
        messages = m_answers->Texts();
        // With one, the path is its one argument; the hidden slider adds no start.
        WriteScript(m_dir / "cvplayer.exe",
                    "for a; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/played.txt\"\n");
        dlg->OnPlay();
        PumpUntil([&] { return !ReadBytes(m_dir / "played.txt").empty(); });
        EXPECT_EQ(ReadBytes(m_dir / "played.txt"), std::string(clip.utf8_str()) + "\n");
        dlg->m_wndStartSlider->Show();
        dlg->OnPlay();
        PumpUntil([&] { return ReadBytes(m_dir / "played.txt").find("-ss") == 0; });
        EXPECT_EQ(ReadBytes(m_dir / "played.txt"), "-ss\n7\n" + std::string(clip.utf8_str()) + "\n");
        dlg->EndModal(IDCANCEL);
    });
    Execute(ID_VIEW_PROPERTY);
    ASSERT_EQ(driver.m_nCount, 1);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(),
              "The player program " + m_dir.Path() + "cvplayer.exe was not found or could not be started.");
    EXPECT_FALSE(PathExists(m_dir / "x"));
}

// ---- Option Page ----

TEST_F(SecondaryDialogsTest, OptionsIdleLevelReachesTheSettingsFileAndTheEncoder) {
    Open();
    bool noneSelected = false;
    wxString caption, idleText;
    CSettlingDriver<COptionPageDlg> driver([&](COptionPageDlg* dlg) {
        noneSelected = true;
        for (int id : {1031, 1030, 1029, 1032})
            if (static_cast<wxRadioButton*>(dlg->GetDlgItem(id))->GetValue()) noneSelected = false;
        caption = dlg->GetTitle();
        idleText = dlg->GetDlgItem(1032)->GetLabel();
        ClickOn(dlg->GetDlgItem(1032)); // "IDLE"
        ClickOn(dlg->GetDlgItem(1067)); // OK
    });
    // The Options button stays hidden; its command opens the dialog.
    EXPECT_FALSE(m_dlg->m_btnOptions->IsShown());
    Execute(ID_OPTIONS);
    ASSERT_EQ(driver.m_nCount, 1);
    EXPECT_TRUE(noneSelected);
    EXPECT_EQ(caption, "Option Page");
    EXPECT_EQ(idleText, "Idle");
    EXPECT_EQ(Setting("PROCSEE_LEVEL"), "3");
    EXPECT_EQ(g_SystemSettings.GetProcessLevel(), 3);

    // The next encoder runs at the idle priority. The run's read-back of its output is answered.
    WriteScript(m_dir / "zarvocore.exe", "[ \"$1\" = -i ] && { printf '  Duration: N/A\\r\\n'; exit 0; }\n"
                                         "here=$(dirname \"$0\")\nnice > \"$here/nice.txt\"\n"
                                         "for a; do out=\"$a\"; done\nprintf 'x' > \"$out\"\n"
                                         "printf 'video:1kB global headers:0kB\\r\\n'\n");
    const wxString input = m_dir / "in.avi";
    WriteBytes(input, "x");
    const int id = AddTask(input);
    auto info = std::make_unique<CFileInfo>();
    info->m_szDurationSec = "1.0";
    ASSERT_TRUE(StoreFileInfo(FindTask(id), std::move(info)));
    m_dlg->m_edDestination->SetValue(m_dir / "out");
    m_dlg->m_btnConvertAll->Click();
    ASSERT_TRUE(
        PumpUntil([&] { return !ReadBytes(m_dir / "nice.txt").empty() && !m_dlg->m_bConverting; }));
    EXPECT_EQ(ReadBytes(m_dir / "nice.txt"), "19\n");
}

TEST_F(SecondaryDialogsTest, OptionsWithoutAClickStoreNothingAndTicksFollowTheOldAssociations) {
    std::string ini = ReadBytes(m_dir / "ZarvoSoft.ini");
    ini.replace(ini.find("PROCSEE_LEVEL=0"), 15, "PROCSEE_LEVEL=2\nOLDASSOCIATIONREG= .rmvb ");
    WriteBytes(m_dir / "ZarvoSoft.ini", ini);
    Open();
    const std::string before = ReadBytes(g_SystemSettings.m_strIniPath);
    std::vector<wxString> ticked;
    int afterSelectAll = 0, afterClearAll = -1;
    bool noneSelected = false;
    CSettlingDriver<COptionPageDlg> driver([&](COptionPageDlg* dlg) {
        noneSelected = true;
        for (int id : {1031, 1030, 1029, 1032})
            if (static_cast<wxRadioButton*>(dlg->GetDlgItem(id))->GetValue()) noneSelected = false;
        wxListCtrl* list = dlg->m_lstAssoc;
        EXPECT_FALSE(list->IsShown());
        EXPECT_EQ(list->GetItemCount(), 30);
        EXPECT_EQ(list->GetItemText(0), "*.avi");
        for (int row = 0; row < list->GetItemCount(); ++row)
            if (list->IsItemChecked(row)) ticked.push_back(list->GetItemText(row));
        dlg->OnSelectAll();
        afterSelectAll = 0;
        for (int row = 0; row < list->GetItemCount(); ++row)
            afterSelectAll += list->IsItemChecked(row);
        dlg->OnClearAll();
        afterClearAll = 0;
        for (int row = 0; row < list->GetItemCount(); ++row)
            afterClearAll += list->IsItemChecked(row);
        ClickOn(dlg->GetDlgItem(1067));
    });
    Execute(ID_OPTIONS);
    ASSERT_EQ(driver.m_nCount, 1);
    EXPECT_TRUE(noneSelected);
    EXPECT_EQ(ticked, (std::vector<wxString>{"*.rm", "*.rmvb"}));
    EXPECT_EQ(afterSelectAll, 30);
    EXPECT_EQ(afterClearAll, 0);
    // Level 2 stays; nothing was written.
    EXPECT_EQ(ReadBytes(g_SystemSettings.m_strIniPath), before);
}

TEST_F(SecondaryDialogsTest, OptionsPathIsStoredWhenTheEditLosesTheFocusEvenOnCancel) {
    Open();
    const wxString folder = m_dir / wxString::FromUTF8("new $HOME \"out\" dossier é");
    const wxString blocked = m_dir / "file.txt/sub";
    WriteBytes(m_dir / "file.txt", "a file, not a folder");
    int result = 0;
    wxString savedAfterBlocked;
    bool focusBack = false;
    std::vector<wxString> messages;
    CSettlingDriver<COptionPageDlg> driver([&](COptionPageDlg* dlg) {
        wxUIActionSimulator keys;
        // A folder that cannot be made: both messages, the focus comes back, nothing is stored.
        ClickOn(dlg->m_edPath);
        dlg->m_edPath->ChangeValue(blocked);
        keys.Char(WXK_TAB);

        PumpUntil([&] { return m_answers->Texts().size() >= 2; });
        PumpFor(100);
        messages = m_answers->Texts();
        savedAfterBlocked = Setting("SavedPath");
        focusBack = wxWindow::FindFocus() == dlg->m_edPath;
        // A good folder, then a click on Cancel: stored on the way out.
        dlg->m_edPath->ChangeValue(folder);
        ClickOn(dlg->GetDlgItem(IDCANCEL));
    });
    COptionPageDlg options(nullptr);
    result = options.DoModal();
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_GE(messages.size(), 2u) << (messages.empty() ? wxString() : messages[0]);
    EXPECT_EQ(messages[0], "Create  outPut file path " + blocked + " Failed!");
    EXPECT_EQ(messages[1], "The folder could not be created. Please enter another folder.");
    EXPECT_EQ(savedAfterBlocked, "");
    EXPECT_TRUE(focusBack);
    EXPECT_TRUE(IsFolder(folder));
    EXPECT_EQ(Setting("SavedPath"), folder);
}

TEST_F(SecondaryDialogsTest, OptionsSelectButtonTakesTheChosenFolderAndOkStoresIt) {
    Open();
    m_dlg->ChangeLanguage(6); // Spanish
    static wxString chosen;
    static wxString browserTitle;
    chosen = m_dir / "chosen";
    COptionPageDlg::SetFolderChooserForTesting([](wxWindow*, const wxString& title) {
        browserTitle = title;
        return chosen;
    });
    wxString edit;
    CSettlingDriver<COptionPageDlg> driver([&](COptionPageDlg* dlg) {
        ClickOn(dlg->GetDlgItem(1028));
        edit = dlg->m_edPath->GetValue();
        ClickOn(dlg->GetDlgItem(1031)); // "NORMAL": the level stored already, nothing to write
        ClickOn(dlg->GetDlgItem(1067));
    });
    Execute(ID_OPTIONS);
    EXPECT_EQ(edit, chosen);
    EXPECT_EQ(browserTitle, g_SystemSettings.m_LangTable.Lookup("@109"));
    EXPECT_FALSE(browserTitle.empty());
    // OK stores the path as it stands, without making the folder.
    EXPECT_EQ(Setting("SavedPath"), chosen);
    EXPECT_FALSE(PathExists(chosen));
    EXPECT_EQ(g_SystemSettings.GetProcessLevel(), 0);
    // The empty path the dialog opened with was left without a complaint.
    EXPECT_TRUE(m_answers->Texts().empty());
}

// ---- Task file ----

TEST_F(SecondaryDialogsTest, SaveTaskWritesEveryRowAndFillsAMissingProfile) {
    Open();
    CCmdUI empty(ID_SAVE_TASK);
    ASSERT_TRUE(m_dlg->GetCommandRouter()->Update(&empty));
    EXPECT_FALSE(empty.m_bEnabled);
    EXPECT_FALSE(m_dlg->m_btnSaveTask->IsShown());

    const int first = AddTask("/Clips/a.avi", "/Out/a.mp4");
    FindTask(first)->m_szProfileName = "MP4";
    // A task without a profile name takes the current one, in the file and in its row.
    const wxString odd = wxString::FromUTF8("/Clips/b $x \"q\" ü.MKV");
    const int second = AddTask(odd, "/Out/b.mp4");
    FindTask(second)->m_szProfileName = wxString();
    m_dlg->m_edDestination->SetValue(m_dir / "dest");
    CCmdUI filled(ID_SAVE_TASK);
    m_dlg->GetCommandRouter()->Update(&filled);
    EXPECT_TRUE(filled.m_bEnabled);

    const wxString target = m_dir / wxString::FromUTF8("tâches $1 \"x\"");
    wxString title, wildcard;
    CCorvaneDlg::s_saveDialogForTesting = [&](wxFileDialog& dialog, wxString* path) {
        title = dialog.GetMessage();
        wildcard = dialog.GetWildcard();
        *path = target;
        return wxID_OK;
    };
    Execute(ID_SAVE_TASK);
    EXPECT_EQ(title, "Select Task File To Save");
    EXPECT_EQ(wildcard, "Task files(*.tsk)|*.tsk");
    const wxString profile = m_dlg->m_cbProfile->GetStringSelection();
    ASSERT_FALSE(profile.empty());
    EXPECT_EQ(m_dlg->m_wndTaskList->GetItemText(1, 5), profile);
    EXPECT_NE(m_dlg->m_wndTaskList->GetItemText(1, 4), "/Out/b.mp4");
    const wxString expected = wxString("/Clips/a.avi$  /Out/a.mp4$ MP4$  avi$ $\n") + odd +
                              "$  /Out/b.mp4$ " + profile + "$  mkv$ $\n";
    const std::string bytes = "\xFF\xFE" + Utf16Le(expected);
    // The default extension is added to a name without one.
    EXPECT_EQ(ReadBytes(target + ".tsk"), bytes);
    EXPECT_TRUE(m_answers->Texts().empty());

    // Cancelled: nothing written, nothing said.
    CCorvaneDlg::s_saveDialogForTesting = [&](wxFileDialog&, wxString* path) {
        *path = m_dir / "never.tsk";
        return wxID_CANCEL;
    };
    Execute(ID_SAVE_TASK);
    EXPECT_FALSE(PathExists(m_dir / "never.tsk"));
}

TEST_F(SecondaryDialogsTest, SaveTaskFailureShowsItsMessageAndLeavesTheTargetAlone) {
    Open();
    AddTask("/Clips/a.avi", "/Out/a.mp4");
    ASSERT_TRUE(MakeFolder(m_dir / "folder.tsk"));
    WriteBytes(m_dir / "locked.tsk", "old");
    ::chmod((m_dir / "locked.tsk").utf8_str(), 0444);
    std::vector<wxString> targets = {m_dir / "folder.tsk", m_dir / "missing/list.tsk"};
    if (::geteuid() != 0) targets.push_back(m_dir / "locked.tsk");
    for (const wxString& target : targets) {
        CCorvaneDlg::s_saveDialogForTesting = [&](wxFileDialog&, wxString* path) {
            *path = target;
            return wxID_OK;
        };
        m_answers->Reset();
        Execute(ID_SAVE_TASK);
        EXPECT_EQ(m_answers->Texts(),
                  std::vector<wxString>{"The task file could not be saved. Nothing was changed."})
            << target;
    }
    EXPECT_TRUE(IsFolder(m_dir / "folder.tsk"));
    EXPECT_EQ(ReadBytes(m_dir / "locked.tsk"), "old");
    EXPECT_FALSE(PathExists(m_dir / "missing"));
}

TEST_F(SecondaryDialogsTest, SaveTaskAsksBeforeReplacingTheFileItsAddedExtensionNames) {
    Open();
    AddTask("/Clips/a.avi", "/Out/a.mp4");
    FindTask(1)->m_szProfileName = "MP4";
    const std::string written = "\xFF\xFE" + Utf16Le(wxString("/Clips/a.avi$  /Out/a.mp4$ MP4$  avi$ $\n"));
    const wxString list = m_dir / "list.tsk";
    struct Case {
        const char* typed;  // what the save dialog returned
        bool exists;        // whether list.tsk was there before
        int answer;         // the answer to a question
        bool asked, replaced;
    } cases[] = {
        {"list", true, IDNO, true, false},
        {"list", true, IDYES, true, true},
        {"list", false, IDNO, false, true},
        // A name with its extension: the dialog has asked already.
        {"list.tsk", true, IDNO, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString::Format("%s %d %d", c.typed, c.exists, c.answer).ToStdString());
        RemoveFile(list);
        if (c.exists) WriteBytes(list, "earlier list");
        CCorvaneDlg::s_saveDialogForTesting = [&](wxFileDialog&, wxString* path) {
            *path = m_dir / c.typed;
            return wxID_OK;
        };
        m_answers->Reset({c.answer});
        Execute(ID_SAVE_TASK);
        EXPECT_EQ(m_answers->Texts(),
                  c.asked ? std::vector<wxString>{list + " already exists. Do you want to replace it?"}
                          : std::vector<wxString>{});
        EXPECT_EQ(ReadBytes(list), c.replaced ? written : "earlier list");
    }
}

TEST_F(SecondaryDialogsTest, SaveTaskThroughADanglingLinkMakesItsFileWithoutAsking) {
    Open();
    AddTask("/Clips/a.avi", "/Out/a.mp4");
    FindTask(1)->m_szProfileName = "MP4";
    const std::string written = "\xFF\xFE" + Utf16Le(wxString("/Clips/a.avi$  /Out/a.mp4$ MP4$  avi$ $\n"));
    ASSERT_TRUE(MakeFolder(m_dir / "lists"));
    ASSERT_EQ(::symlink("lists/list.tsk", (m_dir / "list.tsk").utf8_str()), 0);
    WriteBytes(m_dir / "old.tsk", "earlier list");
    // What the chooser decides when the user picks each name: asking is GTK's own dialog.
    std::map<std::string, int> decided;
    CCorvaneDlg::s_saveDialogForTesting = [&](wxFileDialog& dialog, wxString* path) {
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.GetHandle());
        EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(chooser));
        // Shown, as when the user types a name into it.
        gtk_widget_show(GTK_WIDGET(chooser));
        for (const char* name : {"list.tsk", "old.tsk"}) {
            gtk_file_chooser_set_current_folder(chooser, m_dir.Path().utf8_str());
            gtk_file_chooser_set_current_name(chooser, name);
            const std::string chosen = std::string((m_dir / name).utf8_str());
            EXPECT_TRUE(PumpUntil(
                [&] {
                    std::unique_ptr<gchar, decltype(&g_free)> file(gtk_file_chooser_get_filename(chooser), g_free);
                    return file && chosen == file.get();
                },
                5000))
                << name;
            GtkFileChooserConfirmation answer = GTK_FILE_CHOOSER_CONFIRMATION_CONFIRM;
            g_signal_emit_by_name(chooser, "confirm-overwrite", &answer);
            decided[name] = answer;
        }
        gtk_widget_hide(GTK_WIDGET(chooser));
        *path = m_dir / "list.tsk";
        return wxID_OK;
    };
    Execute(ID_SAVE_TASK);
    EXPECT_EQ(decided["list.tsk"], GTK_FILE_CHOOSER_CONFIRMATION_ACCEPT_FILENAME);
    EXPECT_EQ(decided["old.tsk"], GTK_FILE_CHOOSER_CONFIRMATION_CONFIRM);
    EXPECT_TRUE(m_answers->Texts().empty());
    EXPECT_TRUE(IsSymbolicLink(m_dir / "list.tsk"));
    EXPECT_EQ(ReadBytes(m_dir / "lists/list.tsk"), written);
}

// Pictures of the dialogs for the design notes. Runs only when CORVANE_SCREENSHOT_DIR names a
// folder to write them to.
TEST_F(SecondaryDialogsTest, ScreenshotsOfTheDialogs) {
    const char* folder = std::getenv("CORVANE_SCREENSHOT_DIR");
    if (!folder || !*folder) GTEST_SKIP() << "CORVANE_SCREENSHOT_DIR not set";
    wxInitAllImageHandlers();
    UseRealEncoder();
    Open();
    const wxString clip = m_dir / "Holiday 2023.mp4";
    std::string error;
    ASSERT_TRUE(MakeTestClip(std::string(clip.utf8_str()), ClipOptions(), &error)) << error;
    m_dlg->AddFile(clip);
    auto save = [folder](wxDialog* dlg, const char* name) {
        wxUIActionSimulator().MouseMove(1200, 1000);
        PumpFor(200);
        EXPECT_TRUE(CaptureWindow(dlg).SaveFile(wxString(folder) + "/" + name, wxBITMAP_TYPE_PNG));
        dlg->EndModal(IDCANCEL);
    };
    CSettlingDriver<CAboutDlg> about([&](CAboutDlg* dlg) { save(dlg, "ui-about-blue-english.png"); });
    CSettlingDriver<CFilePropertyDlg> property(
        [&](CFilePropertyDlg* dlg) { save(dlg, "ui-file-property-black-french.png"); });
    CSettlingDriver<COptionPageDlg> options(
        [&](COptionPageDlg* dlg) { save(dlg, "ui-option-page-silver-german.png"); });
    m_dlg->OnApplicationLook(ID_VIEW_APPLOOK_2007_BLUE);
    Execute(ID_HELP_ABOUT);
    m_dlg->OnApplicationLook(ID_VIEW_APPLOOK_2007_BLACK);
    m_dlg->ChangeLanguage(4);
    Execute(ID_VIEW_PROPERTY);
    m_dlg->OnApplicationLook(ID_VIEW_APPLOOK_2007_SILVER);
    m_dlg->ChangeLanguage(5);
    Execute(ID_OPTIONS);
    EXPECT_EQ(about.m_nCount + property.m_nCount + options.m_nCount, 3);
}
