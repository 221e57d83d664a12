// Task selection and the task-list commands: clicks that show a task, the destination folder,
// moving rows, the converted files' folder, and keys that must leave text entries alone.
#include "dialog_fixture.h"

#include "command_ids.h"
#include "desktop_shell.h"
#include "file_info.h"
#include "ini.h"
#include "paths.h"
#include "personal_set_dlg.h"
#include "profile_list.h"
#include "startup.h"
#include "task_item.h"
#include "test_media.h"
#include "ui_services_wx.h"
#include "work_area.h"

#include <algorithm>
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

namespace {
bool IsSelected(CListCtrlEx* list, int row) {
    return list->GetItemState(row, wxLIST_STATE_SELECTED) != 0;
}

// Gives a task the media information a probe would have stored.
void MarkProbed(int id, int duration) {
    auto info = std::make_unique<CFileInfo>();
    ASSERT_TRUE(StoreFileInfo(FindTask(id), std::move(info), duration));
}

// The task ids of the rows in order, read from the hidden column.
std::vector<long> RowIds(CListCtrlEx* list) {
    std::vector<long> ids;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        long id = 0;
        list->GetItemText(row, 7).ToLong(&id);
        ids.push_back(id);
    }
    return ids;
}

std::vector<int> SelectedRows(CListCtrlEx* list) {
    std::vector<int> rows;
    for (int row = 0; row < list->GetItemCount(); ++row)
        if (IsSelected(list, row)) rows.push_back(row);
    return rows;
}

// Adds a file to the empty list and checks that its output goes into `folder`.
void ExpectAddedFileGoesInto(CCorvaneDlg* dlg, const wxString& clip, const wxString& folder) {
    WriteBytes(clip, "x");
    dlg->AddFile(clip);
    ASSERT_EQ(dlg->m_wndTaskList->GetItemCount(), 1);
    EXPECT_TRUE(dlg->m_wndTaskList->GetItemText(0, 4).StartsWith(folder + "/clip."))
        << dlg->m_wndTaskList->GetItemText(0, 4);
}

// A real press of the mouse on Destination's browse button.
void PressBrowse(CCorvaneDlg* dlg) {
    wxButton* browse = dlg->m_edDestination->GetBrowseButton();
    wxUIActionSimulator mouse;
    mouse.MouseMove(browse->GetScreenRect().GetPosition() + wxPoint(4, 4));
    PumpFor(30);
    mouse.MouseClick();
    PumpFor(150);
}
} // namespace

TEST_F(MainDialogTest, ClickShowsTheBottomMostSelectedTask) {
    OpenDialog();
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    std::vector<int> ids;
    for (const char* name : {"r0.avi", "r1.avi", "r2.avi", "r3.avi", "r4.avi"})
        ids.push_back(AddTask(m_dir.Path() + name));
    for (int id : ids)
        MarkProbed(id, 95);
    FindTask(ids[4])->m_nStartTime = 30;
    FindTask(ids[2])->m_nStopTime = 40;
    g_GlobalSetting.m_szOutDir = "/global/out";
    SelectOnly({});

    // Rows 2 and 4 selected by clicks: the lower one is shown and both are counted.
    ClickRow(2);
    EXPECT_EQ(m_dlg->m_nCurTaskId, ids[2]);
    EXPECT_EQ(m_dlg->m_ctlStartTime->GetTotalSeconds(), 0);
    EXPECT_EQ(m_dlg->m_ctlStopTime->GetTotalSeconds(), 40);
    ClickRow(4, true);
    EXPECT_EQ(SelectedRows(list), (std::vector<int>{2, 4}));
    EXPECT_EQ(m_dlg->m_nSelCount, 2);
    EXPECT_EQ(m_dlg->m_wndStatusBar->GetPaneText(3), "2");
    EXPECT_EQ(m_dlg->m_nCurTaskId, ids[4]);
    EXPECT_EQ(m_dlg->m_nPrevTaskId, ids[4]);
    // A start of 30 and no stop: 30 seconds and the whole duration.
    EXPECT_EQ(m_dlg->m_ctlStartTime->GetTotalSeconds(), 30);
    EXPECT_EQ(m_dlg->m_ctlStopTime->GetTotalSeconds(), 95);
    // A task that follows the profile shows the current profile and the global output folder.
    EXPECT_EQ(m_dlg->m_edDestination->GetValue(), "/global/out");
    EXPECT_EQ(m_dlg->m_cbProfile->GetStringSelection(), g_GlobalSetting.m_szProfileName);

    // A click that leaves the shown task the bottom-most changes nothing but the count: a trim
    // typed meanwhile stays.
    m_dlg->m_ctlStartTime->SetTotalSeconds(7);
    ClickRow(2, true);
    EXPECT_EQ(SelectedRows(list), (std::vector<int>{4}));
    EXPECT_EQ(m_dlg->m_nSelCount, 1);
    EXPECT_EQ(m_dlg->m_ctlStartTime->GetTotalSeconds(), 7);

    // A task of its own shows its folder, its profile and its duration as the slider's range.
    std::shared_ptr<CTaskItem> own = FindTask(ids[1]);
    own->m_bUseGlobalSetting = 0;
    own->m_szOutDir = "/own/folder";
    own->m_szProfileName = m_dlg->m_cbProfile->GetString(m_dlg->m_cbProfile->GetCount() - 1).Upper();
    SelectOnly({});
    ClickRow(1);
    EXPECT_EQ(SelectedRows(list), (std::vector<int>{1}));
    EXPECT_EQ(m_dlg->m_nCurTaskId, ids[1]);
    EXPECT_EQ(m_dlg->m_edDestination->GetValue(), "/own/folder");
    EXPECT_TRUE(m_dlg->m_cbProfile->GetStringSelection().Upper().StartsWith(own->m_szProfileName.Get()));
    EXPECT_EQ(m_dlg->m_wndSeekSlider->GetRangeMax(), 95);
    // Choosing the box's entry this way does not change the current profile.
    EXPECT_NE(g_GlobalSetting.m_szProfileName.Upper(), own->m_szProfileName.Get());

    // A click on the empty space below the rows clears the selection and the count.
    ClickBelowRows(list);
    EXPECT_TRUE(SelectedRows(list).empty());
    EXPECT_EQ(m_dlg->m_nSelCount, 0);
    EXPECT_EQ(m_dlg->m_nCurTaskId, ids[1]);

    // A selection made with the keyboard shows nothing.
    ClickRow(0);
    EXPECT_EQ(m_dlg->m_nCurTaskId, ids[0]);
    wxUIActionSimulator keys;
    keys.Char(WXK_DOWN);
    PumpFor(80);
    EXPECT_EQ(SelectedRows(list), (std::vector<int>{1}));
    EXPECT_EQ(m_dlg->m_nCurTaskId, ids[0]);
}

TEST_F(MainDialogTest, ClickOnATaskNotYetProbedShowsItOnceProbed) {
    OpenDialog();
    const int probed = AddTask(m_dir.Path() + "a.avi");
    AddTask(m_dir.Path() + "b.avi");
    const int waiting = AddTask(m_dir.Path() + "c.avi");
    MarkProbed(probed, 20);
    ClickRow(0);
    ASSERT_EQ(m_dlg->m_nCurTaskId, probed);

    // Rows 0 and 2 selected, row 2 not probed yet: the time controls edit row 2's task, whose
    // length is not known yet, so no trim set now goes to the task shown before; the count and
    // panes still cover every selected row.
    ClickRow(2, true);
    EXPECT_EQ(m_dlg->m_nCurTaskId, waiting);
    EXPECT_EQ(m_dlg->m_ctlStopTime->GetTotalSeconds(), 0);
    EXPECT_EQ(m_dlg->m_nSelCount, 2);
    EXPECT_EQ(m_dlg->m_wndStatusBar->GetPaneText(3), "2");

    // Once its probe has finished, the same click shows it.
    MarkProbed(waiting, 75);
    SelectOnly({});
    ClickRow(2);
    EXPECT_EQ(m_dlg->m_nCurTaskId, waiting);
    EXPECT_EQ(m_dlg->m_ctlStopTime->GetTotalSeconds(), 75);
}

TEST_F(MainDialogTest, ProfileBoxSearchStartsAtTheSecondEntryAndWrapsAround) {
    OpenDialog();
    wxChoice* box = m_dlg->m_cbProfile;
    box->Clear();
    for (const char* name : {"MP4 HD", "MP4", "WebM", "AVI"})
        box->Append(name);
    const int id = AddTask(m_dir.Path() + "a.avi");
    const int other = AddTask(m_dir.Path() + "b.avi");
    MarkProbed(id, 10);
    MarkProbed(other, 10);
    std::shared_ptr<CTaskItem> task = FindTask(id);
    task->m_bUseGlobalSetting = 0;
    struct Case {
        const char* profile;
        int selected;
    } cases[] = {{"MP4", 1}, {"mp4 hd", 0}, {"MP4 HD", 0}, {"webm", 2}, {"A", 3}, {"Ogg", 3}};
    for (const Case& c : cases) {
        task->m_szProfileName = c.profile;
        ClickRow(1); // another task first, so the next click shows this one again
        box->SetSelection(3);
        ClickRow(0);
        EXPECT_EQ(box->GetSelection(), c.selected) << c.profile;
    }
}

TEST_F(MainDialogTest, DestinationMakesTheFolderRemembersItAndNewTasksFollow) {
    OpenDialog();
    wxTextCtrl* edit = m_dlg->m_edDestination->GetTextCtrl();
    const size_t messages = m_answers->Texts().size();
    const wxString folder = m_dir.Path() + "new/sub";
    TypeDestination(folder);
    EXPECT_EQ(edit->GetValue(), folder);
    EXPECT_TRUE(wxDirExists(folder));
    EXPECT_EQ(g_GlobalSetting.m_szOutDir, folder);
    EXPECT_EQ(g_SystemSettings.GetSavedPath(), folder);
    EXPECT_EQ(GetPrivateProfileString("SYSTEM", "SavedPath", "", 250, g_SystemSettings.m_strIniPath), folder);

    // A file added now is converted into that folder.
    ExpectAddedFileGoesInto(m_dlg, m_dir.Path() + "clip.avi", folder);

    // Names beyond ASCII, left with the mouse for the list.
    const wxString other = m_dir.Path() + wxString::FromUTF8("Vidéos/出力");
    edit->SetFocus();
    PumpFor(30);
    edit->ChangeValue(other);
    ClickRow(0);
    EXPECT_TRUE(IsFolder(other));
    EXPECT_EQ(g_GlobalSetting.m_szOutDir, other);
    EXPECT_EQ(m_answers->Texts().size(), messages);

    // The next start shows it.
    CloseDialog();
    OpenDialog();
    EXPECT_EQ(m_dlg->m_edDestination->GetValue(), other);
    EXPECT_EQ(g_GlobalSetting.m_szOutDir, other);
}

TEST_F(MainDialogTest, ALongDestinationComesBackWholeAtTheNextStart) {
    OpenDialog();
    wxString folder = m_dir.Path() + "long";
    for (char c = 'a'; folder.length() < 300; ++c)
        folder += "/" + wxString(c, 90);
    wxTextCtrl* edit = m_dlg->m_edDestination->GetTextCtrl();
    edit->SetFocus();
    PumpFor(30);
    edit->ChangeValue(folder);
    m_dlg->m_wndTaskList->SetFocus();
    PumpFor(120);
    ASSERT_TRUE(IsFolder(folder));
    ASSERT_EQ(g_SystemSettings.GetSavedPath(), folder);

    CloseDialog();
    OpenDialog();
    EXPECT_EQ(m_dlg->m_edDestination->GetValue(), folder);
    EXPECT_EQ(g_GlobalSetting.m_szOutDir, folder);
    ExpectAddedFileGoesInto(m_dlg, m_dir.Path() + "clip.avi", folder);
}

// A blank at the end of a folder's name is part of the name: "trip " typed into Destination is the
// folder a conversion writes into, never "trip", and the next start shows it whole.
TEST_F(MainDialogTest, ADestinationEndingInABlankIsThatFolderForARunAndAtTheNextStart) {
    UseRealEncoder();
    const wxString clip = m_dir / "clip.avi";
    ClipOptions options;
    options.seconds = 1;
    std::string error;
    ASSERT_TRUE(MakeTestClip(std::string(clip.utf8_str()), options, &error)) << error;
    OpenDialog();
    // Start-up messages (such as a missing preview library) are not Destination's.
    m_answers->Reset();
    const wxString folder = m_dir.Path() + "trip ";
    TypeDestination(folder);
    EXPECT_EQ(m_dlg->m_edDestination->GetValue(), folder);
    EXPECT_TRUE(IsFolder(folder));
    EXPECT_EQ(g_GlobalSetting.m_szOutDir, folder);

    AddTask(clip);
    ClickMiddleOf(m_dlg->m_btnConvertAll);
    ASSERT_TRUE(PumpUntil([this] { return m_dlg->m_wndTaskList->GetItemText(0, 3) == "Completed"; }, 120000))
        << m_dlg->m_wndTaskList->GetItemText(0, 3);
    ASSERT_TRUE(PumpUntil([this] { return !m_dlg->m_bConverting; }, 60000));
    const wxString output = folder + "/clip." + GetProfileTargetType(m_dlg->m_cbProfile->GetStringSelection());
    EXPECT_EQ(m_dlg->m_wndTaskList->GetItemText(0, 4), output);
    EXPECT_TRUE(IsRegularFile(output));
    EXPECT_FALSE(PathExists(m_dir.Path() + "trip"));
    EXPECT_TRUE(m_answers->Texts().empty());

    CloseDialog();
    OpenDialog();
    EXPECT_EQ(m_dlg->m_edDestination->GetValue(), folder);
    EXPECT_EQ(g_GlobalSetting.m_szOutDir, folder);
}

namespace {
// A folder of `length` characters under `base`, in pieces a file system takes.
wxString FolderOfLength(const wxString& base, size_t length) {
    wxString folder = base + "long";
    for (char c = 'a'; folder.length() + 1 < length; ++c)
        folder += "/" + wxString(c, std::min<size_t>(200, length - folder.length() - 1));
    return folder;
}
} // namespace

// A path that does not fit the 999 characters of a task is never cut: where it first fails to fit
// the user is told once, in their language, and nothing is stored.
TEST_F(MainDialogTest, AnOutputPathTooLongForATaskIsRefusedWhereItFirstFails) {
    OpenDialog();
    m_dlg->ChangeLanguage(4); // French
    const wxString tooLong = g_SystemSettings.m_LangTable.Lookup("@323");
    ASSERT_TRUE(tooLong.StartsWith("Le chemin du fichier de sortie")) << tooLong;
    const wxString good = m_dir.Path() + "good";
    TypeDestination(good);
    ASSERT_EQ(g_GlobalSetting.m_szOutDir, good);
    m_answers->Reset();

    // Destination: a folder with no room left for a file name.
    const wxString folder = FolderOfLength(m_dir.Path(), 995);
    ASSERT_EQ(folder.length(), 995u);
    wxTextCtrl* edit = m_dlg->m_edDestination->GetTextCtrl();
    edit->SetFocus();
    PumpFor(30);
    edit->ChangeValue(folder);
    m_dlg->m_wndTaskList->SetFocus();
    PumpFor(150);
    EXPECT_EQ(m_answers->Texts(), std::vector<wxString>{tooLong});
    EXPECT_EQ(edit->GetValue(), good);
    EXPECT_EQ(g_GlobalSetting.m_szOutDir, good);
    EXPECT_EQ(g_SystemSettings.GetSavedPath(), good);
    EXPECT_FALSE(wxDirExists(m_dir.Path() + "long"));
    m_answers->Reset();

    // Adding: a folder that holds short names only (remembered from an earlier version, say) takes
    // a short name and refuses two long ones with one message.
    const wxString narrow = FolderOfLength(m_dir.Path(), 985);
    ASSERT_TRUE(wxFileName::Mkdir(narrow, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    g_GlobalSetting.m_szOutDir = narrow;
    const wxString clips[] = {m_dir.Path() + "a.avi", m_dir.Path() + wxString('b', 20) + ".avi",
                              m_dir.Path() + wxString('c', 30) + ".avi"};
    for (const wxString& clip : clips)
        WriteBytes(clip, "x");
    m_dlg->OnDropFiles(wxArrayString(std::size(clips), clips), {});
    PumpUntil([this] { return !m_answers->Texts().empty(); });
    PumpFor(50);
    EXPECT_EQ(m_answers->Texts(), std::vector<wxString>{tooLong});
    ASSERT_EQ(m_dlg->m_wndTaskList->GetItemCount(), 1);
    EXPECT_EQ(m_dlg->m_wndTaskList->GetItemText(0, 4).BeforeLast('.'), narrow + "/a");
}

TEST_F(MainDialogTest, DestinationThatCannotBeMadeIsRefusedAndNothingStored) {
    OpenDialog();
    m_dlg->ChangeLanguage(4); // French
    const wxString refused = g_SystemSettings.m_LangTable.Lookup("@12");
    ASSERT_TRUE(refused.StartsWith("Impossible")) << refused;
    const wxString good = m_dir.Path() + "good";
    WritePrivateProfileString("SYSTEM", "SavedPath", good, g_SystemSettings.m_strIniPath);
    g_SystemSettings.ReadIni();
    g_GlobalSetting.m_szOutDir = good;
    WriteBytes(m_dir / "afile", "x");
    const wxString cwd = wxGetCwd();
    ASSERT_EQ(::chdir(m_dir.Path().utf8_str()), 0);

    wxTextCtrl* edit = m_dlg->m_edDestination->GetTextCtrl();
    wxUIActionSimulator keys;
    const size_t baseline = m_answers->Texts().size();
    const wxString bad[] = {"videos/out", m_dir / "afile", m_dir / "afile/sub", "/proc/no/such/folder", ""};
    for (const wxString& text : bad) {
        const size_t before = m_answers->Texts().size();
        edit->SetFocus();
        edit->SelectAll();
        PumpFor(30);
        if (text.empty())
            keys.Char(WXK_DELETE);
        else
            keys.Text(text.utf8_str());
        PumpFor(30);
        // Leaving the field for the list.
        m_dlg->m_wndTaskList->SetFocus();
        PumpFor(120);
        ASSERT_EQ(m_answers->Texts().size(), before + 1) << text;
        EXPECT_EQ(m_answers->Texts().back(), refused);
        // The refused text goes: the field shows the folder in force again.
        EXPECT_EQ(edit->GetValue(), good) << text;
        EXPECT_EQ(g_GlobalSetting.m_szOutDir, good) << text;
        EXPECT_EQ(g_SystemSettings.GetSavedPath(), good) << text;
        EXPECT_EQ(GetPrivateProfileString("SYSTEM", "SavedPath", "", 250, g_SystemSettings.m_strIniPath),
                  good);
    }
    EXPECT_FALSE(wxDirExists(m_dir.Path() + "videos"));
    ASSERT_EQ(::chdir(cwd.utf8_str()), 0);

    // Leaving the field again finds the folder in force: nothing more to say.
    edit->SetFocus();
    PumpFor(30);
    m_dlg->m_wndTaskList->SetFocus();
    PumpFor(120);
    EXPECT_EQ(m_answers->Texts().size(), baseline + std::size(bad));
}

TEST_F(MainDialogTest, AMessageAboutALongNameWrapsInsideTheScreen) {
    OpenDialog();
    // The program's own message box in place of the test's answerer.
    const MessageBoxHandler answerer = SetMessageBoxHandler(nullptr);
    InstallWxUiServices();
    struct Seen {
        bool shown = false;
        int width = 0;
        int lines = 0;
    } seen;
    int mappedTicks = 0;
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item; item = item->next) {
            GtkWidget* box = GTK_WIDGET(item->data);
            if (!GTK_IS_MESSAGE_DIALOG(box) || !gtk_widget_get_mapped(box) || seen.shown) continue;
            // GTK lays the box out again once it is up: the size it settles at counts.
            if (++mappedTicks < 6) continue;
            seen.shown = true;
            seen.width = gtk_widget_get_allocated_width(box);
            GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box));
            GList* labels = gtk_container_get_children(GTK_CONTAINER(area));
            for (GList* label = labels; label; label = label->next)
                if (GTK_IS_LABEL(label->data) && gtk_widget_get_visible(GTK_WIDGET(label->data)))
                    seen.lines = std::max(seen.lines, pango_layout_get_line_count(
                                                          gtk_label_get_layout(GTK_LABEL(label->data))));
            g_list_free(labels);
            gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
        }
        g_list_free(windows);
    });
    poll.Start(50);

    // A target of 240 characters without a blank, typed into a task's own settings: not an
    // absolute path, so it is refused with a message that holds it.
    wxString folder = "Holiday";
    while (folder.length() < 240) folder += "_videos_from_the_summer";
    WriteBytes(m_dir.Path() + "holiday.avi", "x");
    AddTask(m_dir.Path() + "holiday.avi");
    CModalDriver<CPersonalSetDlg> driver([&](CPersonalSetDlg* dlg) {
        dlg->m_chkUseGlobal->SetValue(false);
        wxCommandEvent tick(wxEVT_CHECKBOX, dlg->m_chkUseGlobal->GetId());
        tick.SetEventObject(dlg->m_chkUseGlobal);
        dlg->m_chkUseGlobal->GetEventHandler()->ProcessEvent(tick);
        dlg->m_edTarget->GetTextCtrl()->ChangeValue(folder + "/holiday.mp4");
        Click(dlg->GetOkButton());
        PumpUntil([&] { return seen.shown; });
        if (dlg->IsModal()) Click(dlg->GetCancelButton());
    });
    m_dlg->m_btnTaskInfo->Click();
    PumpUntil([&] { return seen.shown; });
    poll.Stop();
    SetMessageBoxHandler(answerer);

    ASSERT_TRUE(seen.shown);
    EXPECT_LE(seen.width, GetWorkArea(m_dlg).width / 2);
    EXPECT_GE(seen.lines, 3);
}

TEST_F(MainDialogTest, ExploreTakesTheChosenFolderAsTyped) {
    OpenDialog();
    static wxString s_title;
    static wxString s_answer;
    s_answer = m_dir.Path() + "picked/sub";
    CFolderEdit::FolderChooser previous =
        CFolderEdit::SetFolderChooserForTesting([](wxWindow*, const wxString&, const wxString& title) {
            s_title = title;
            return s_answer;
        });
    m_dlg->OnExplore();
    EXPECT_EQ(s_title, g_SystemSettings.m_LangTable.Lookup("@108"));
    EXPECT_EQ(m_dlg->m_edDestination->GetValue(), s_answer);
    EXPECT_TRUE(wxDirExists(s_answer));
    EXPECT_EQ(g_GlobalSetting.m_szOutDir, s_answer);
    // Cancelled: nothing changes.
    s_answer.clear();
    m_dlg->OnExplore();
    EXPECT_EQ(g_GlobalSetting.m_szOutDir, m_dir.Path() + "picked/sub");
    CFolderEdit::SetFolderChooserForTesting(previous);
}

TEST_F(MainDialogTest, MovingRowsUpAndDownAlwaysEnds) {
    OpenDialog();
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    struct Case {
        int button; // 1178 up, 1179 down
        std::initializer_list<int> selected;
        std::vector<long> order; // task ids, 1 to 4, row by row afterwards
        std::vector<int> selectedAfter;
    };
    const Case cases[] = {
        {1179, {1, 2}, {1, 4, 2, 3}, {2, 3}},
        {1178, {2, 3}, {1, 3, 4, 2}, {1, 2}},
        // A block at the end it moves toward stays put.
        {1179, {2, 3}, {1, 2, 3, 4}, {2, 3}},
        {1178, {0, 1}, {1, 2, 3, 4}, {0, 1}},
        {1179, {0, 3}, {2, 1, 3, 4}, {1, 3}},
        {1178, {0, 3}, {1, 2, 4, 3}, {0, 2}},
        {1178, {1, 3}, {2, 1, 4, 3}, {0, 2}},
        {1179, {0, 1, 2, 3}, {1, 2, 3, 4}, {0, 1, 2, 3}},
        {1179, {}, {1, 2, 3, 4}, {}},
        {1178, {}, {1, 2, 3, 4}, {}},
    };
    for (const Case& c : cases) {
        FreeAllTasks();
        list->DeleteAllItems();
        m_dlg->m_nLastTaskId = 0;
        for (const char* name : {"a.avi", "b.avi", "c.avi", "d.avi"})
            AddTask(m_dir.Path() + name);
        FindTask(3)->m_bUseGlobalSetting = 0;
        m_dlg->RefreshTaskRow(3);
        for (int row = 0; row < 4; ++row)
            list->SetItem(row, 3, "Completed");
        SelectOnly(c.selected);
        wxCommandEvent press(wxEVT_BUTTON, c.button);
        press.SetEventObject(m_dlg->GetDlgItem(c.button));
        m_dlg->GetDlgItem(c.button)->GetEventHandler()->ProcessEvent(press);
        const std::string label = (c.button == 1178 ? "up " : "down ") + std::to_string(c.selected.size());
        EXPECT_EQ(RowIds(list), c.order) << label;
        EXPECT_EQ(SelectedRows(list), c.selectedAfter) << label;
        for (int row = 0; row < 4; ++row) {
            const long id = RowIds(list)[row];
            std::shared_ptr<CTaskItem> task = FindTask(id);
            // The row shows its own task; a moved row loses its status, its colour follows the task.
            EXPECT_EQ(list->GetItemText(row, 0), task->m_szSrcTitle.Get() + ".avi") << label;
            const bool moved =
                c.order[row] != row + 1 &&
                std::find(c.selectedAfter.begin(), c.selectedAfter.end(), row) != c.selectedAfter.end();
            EXPECT_EQ(list->GetItemText(row, 3), moved ? "" : "Completed") << label << " row " << row;
            EXPECT_EQ(list->GetRowTextColor(row), std::optional<COLORREF>(id == 3 ? 0x000080 : 0x000000))
                << label;
        }
    }
    // One row: nothing to move.
    FreeAllTasks();
    list->DeleteAllItems();
    AddTask(m_dir.Path() + "only.avi");
    m_dlg->OnMoveDown();
    m_dlg->OnMoveUp();
    EXPECT_EQ(list->GetItemCount(), 1);
}

TEST_F(MainDialogTest, ConvertedFilesFolderFollowsTheBottomMostSelectedRow) {
    OpenDialog();
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    std::vector<wxString> shown;
    CCorvaneDlg::s_showFileForTesting = [&](const wxString& path) { shown.push_back(path); };
    for (const char* name : {"a.avi", "b.avi", "c.avi"})
        AddTask(m_dir.Path() + name);
    for (int row = 0; row < 3; ++row)
        list->SetItem(row, 4, wxString::Format("/out/%d.mp4", row));
    list->SetItem(0, 3, "Completed");
    list->SetItem(1, 3, "Failed");
    list->SetItem(2, 3, "cOMPLETED");
    const wxRect rect = list->GetScreenRect();
    const auto enabled = [&] {
        bool on = false;
        EXPECT_TRUE(ContextMenuWith(rect.GetPosition() + wxPoint(20, 40), [&](wxMenu* menu) {
            on = menu->IsEnabled(ToWxId(ID_OPEN_CONVERTED_FOLDER));
        }));
        CCmdUI add(ID_ADD_CONVERTED_FILE);
        m_dlg->GetCommandRouter()->Update(&add);
        EXPECT_EQ(add.m_bEnabled, on);
        return on;
    };
    struct Case {
        std::initializer_list<int> selected;
        bool enabled;
    } cases[] = {{{0, 1}, false}, {{1, 2}, true}, {{2}, true}, {{0}, true}, {{1}, false}, {{}, false}};
    for (const Case& c : cases) {
        SelectOnly(c.selected);
        EXPECT_EQ(enabled(), c.enabled) << c.selected.size();
    }

    // Every selected row is shown, from the first, by the path its row shows.
    SelectOnly({1, 2});
    ASSERT_TRUE(ContextMenuWith(rect.GetPosition() + wxPoint(20, 40),
                                [](wxMenu* menu) { menu->SendEvent(ToWxId(ID_OPEN_CONVERTED_FOLDER)); }));
    EXPECT_EQ(shown, (std::vector<wxString>{"/out/1.mp4", "/out/2.mp4"}));
    CCorvaneDlg::s_showFileForTesting = nullptr;
}

TEST_F(MainDialogTest, AddConvertedFileAddsTheOutputsThatExist) {
    OpenDialog();
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    for (const char* name : {"a.avi", "b.avi", "c.avi"})
        AddTask(m_dir.Path() + name);
    const wxString made = m_dir.Path() + "made.mp4";
    WriteBytes(made, "x");
    list->SetItem(0, 4, made);
    list->SetItem(1, 4, m_dir.Path() + "never.mp4");
    list->SetItem(2, 4, m_dir.Path() + "skipped.mp4");
    WriteBytes(m_dir.Path() + "skipped.mp4", "x");
    SelectOnly({0, 1});
    list->SetItem(1, 3, "Completed");
    ASSERT_TRUE(m_dlg->GetCommandRouter()->Execute(ID_ADD_CONVERTED_FILE));
    ASSERT_EQ(list->GetItemCount(), 4);
    EXPECT_EQ(list->GetItemText(3, 0), "made.mp4");
    EXPECT_EQ(m_dlg->m_nTaskCount, 4);
}

// A session bus of the test's own, with a file manager that records what it was asked to show.
class FileManagerBus {
  public:
    FileManagerBus() {
        gchar* argv[] = {const_cast<gchar*>("dbus-daemon"), const_cast<gchar*>("--session"),
                         const_cast<gchar*>("--nofork"), const_cast<gchar*>("--print-address"), nullptr};
        gint out = -1;
        const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD);
        if (!g_spawn_async_with_pipes(nullptr, argv, nullptr, flags, nullptr, nullptr, &m_pid, nullptr, &out,
                                      nullptr, nullptr))
            return;
        std::string address;
        char c = 0;
        while (::read(out, &c, 1) == 1 && c != '\n')
            address += c;
        ::close(out);
        g_setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), TRUE);
        m_bus = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
    }
    ~FileManagerBus() {
        if (m_registration) g_dbus_connection_unregister_object(m_bus, m_registration);
        if (m_bus) g_object_unref(m_bus);
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    bool IsUp() const { return m_bus != nullptr; }

    // Answers ShowItems under the file manager's name.
    void Serve() {
        static const char* xml = "<node><interface name='org.freedesktop.FileManager1'>"
                                 "<method name='ShowItems'><arg type='as' direction='in'/>"
                                 "<arg type='s' direction='in'/></method></interface></node>";
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
        static const GDBusInterfaceVTable vtable = {
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
               GDBusMethodInvocation* invocation, gpointer self) {
                GVariantIter* uris = nullptr;
                const gchar* startup = nullptr;
                g_variant_get(params, "(as&s)", &uris, &startup);
                const gchar* uri = nullptr;
                while (g_variant_iter_next(uris, "&s", &uri))
                    static_cast<FileManagerBus*>(self)->shown.push_back(uri);
                g_variant_iter_free(uris);
                g_dbus_method_invocation_return_value(invocation, nullptr);
            },
            nullptr,
            nullptr,
            {}};
        m_registration = g_dbus_connection_register_object(
            m_bus, "/org/freedesktop/FileManager1", info->interfaces[0], &vtable, this, nullptr, nullptr);
        g_dbus_node_info_unref(info);
        GVariant* reply = g_dbus_connection_call_sync(
            m_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.FileManager1", 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000,
            nullptr, nullptr);
        if (reply) g_variant_unref(reply);
    }

    std::vector<std::string> shown;

  private:
    GPid m_pid = 0;
    GDBusConnection* m_bus = nullptr;
    guint m_registration = 0;
};

TEST(DesktopShellTest, ShowsTheFileThroughTheFileManagerElseOpensItsFolder) {
    TempDir dir;
    const wxString file = dir.Path() + wxString::FromUTF8("out \"x\" é.mp4");
    WriteBytes(file, "x");
    std::vector<std::vector<std::string>> launched;
    SetDesktopLauncherForTesting([&](const std::vector<std::string>& argv) { launched.push_back(argv); });

    FileManagerBus bus;
    if (!bus.IsUp()) GTEST_SKIP() << "no dbus-daemon";
    // No file manager on the bus: its folder opens with xdg-open, as one argument.
    ShowFileInFileManager(file);
    ASSERT_TRUE(PumpUntil([&] { return !launched.empty(); }, 5000));
    gchar* folderUri = g_filename_to_uri(dir.Path().utf8_str(), nullptr, nullptr);
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", folderUri}));
    g_free(folderUri);

    // With one, the file itself is shown and nothing is started.
    bus.Serve();
    ShowFileInFileManager(file);
    ASSERT_TRUE(PumpUntil([&] { return !bus.shown.empty(); }, 5000));
    gchar* fileUri = g_filename_to_uri(file.utf8_str(), nullptr, nullptr);
    EXPECT_EQ(bus.shown, (std::vector<std::string>{fileUri}));
    g_free(fileUri);
    PumpFor(50);
    EXPECT_EQ(launched.size(), 1u);

    // A file that is gone: its folder opens; a folder that is gone too: nothing.
    ShowFileInFileManager(dir.Path() + "gone.mp4");
    EXPECT_EQ(launched.size(), 2u);
    ShowFileInFileManager("/no/such/folder/gone.mp4");
    EXPECT_EQ(launched.size(), 2u);
    SetDesktopLauncherForTesting(nullptr);
}

TEST_F(MainDialogTest, DestinationsFolderChooserIsTitledInTheWindowsLanguage) {
    OpenDialog();
    static std::vector<wxString> s_titles;
    s_titles.clear();
    CFolderEdit::FolderChooser previous =
        CFolderEdit::SetFolderChooserForTesting([](wxWindow*, const wxString&, const wxString& title) {
            s_titles.push_back(title);
            return wxString();
        });
    PressBrowse(m_dlg);
    // View > Set Language > French, then (in French) Affichage > Langue > German.
    ASSERT_TRUE(ChooseFromPopup(2, 'V', true, "SF"));
    PressBrowse(m_dlg);
    ASSERT_TRUE(ChooseFromPopup(2, 'A', true, "LG"));
    PressBrowse(m_dlg);
    EXPECT_EQ(s_titles, (std::vector<wxString>{"Select Destination Folder",
                                               wxString::FromUTF8("Choisir le dossier de destination"),
                                               wxString::FromUTF8("Zielordner auswählen")}));
    CFolderEdit::SetFolderChooserForTesting(previous);
}

TEST_F(MainDialogTest, TheBrowseButtonIsPartOfDestination) {
    OpenDialog();
    static wxString s_answer;
    CFolderEdit::FolderChooser previous = CFolderEdit::SetFolderChooserForTesting(
        [](wxWindow*, const wxString&, const wxString&) { return s_answer; });
    const size_t messages = m_answers->Texts().size();
    wxTextCtrl* edit = m_dlg->m_edDestination->GetTextCtrl();
    wxButton* browse = m_dlg->m_edDestination->GetBrowseButton();
    ASSERT_TRUE(browse->IsShown());
    edit->ChangeValue("");
    edit->SetFocus();
    PumpFor(50);

    // Pressing the button of an empty field, cancelled: the field was not left, nothing is said.
    PressBrowse(m_dlg);
    EXPECT_EQ(m_answers->Texts().size(), messages);
    EXPECT_EQ(wxWindow::FindFocus(), edit);

    // A chosen folder is checked once the field is left.
    s_answer = m_dir.Path() + "browsed";
    PressBrowse(m_dlg);
    EXPECT_EQ(edit->GetValue(), s_answer);
    EXPECT_EQ(m_answers->Texts().size(), messages);
    EXPECT_FALSE(wxDirExists(s_answer));
    wxUIActionSimulator keys;
    keys.Char(WXK_TAB);
    PumpFor(150);
    EXPECT_TRUE(wxDirExists(s_answer));
    EXPECT_EQ(g_GlobalSetting.m_szOutDir, s_answer);
    EXPECT_EQ(m_answers->Texts().size(), messages);
    CFolderEdit::SetFolderChooserForTesting(previous);
}
