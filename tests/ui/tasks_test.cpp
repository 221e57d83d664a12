// Task selection and the task-list commands: clicks that show a task, the destination folder,
// moving rows, the converted files' folder, and keys that must leave text entries alone.
#include "dialog_fixture.h"

#include "command_ids.h"
#include "desktop_shell.h"
#include "file_info.h"
#include "ini.h"
#include "profile_list.h"
#include "startup.h"
#include "task_item.h"

#include <gio/gio.h>
#include <unistd.h>
#include <wx/uiaction.h>

namespace {
bool IsSelected(CListCtrlEx* list, int row) {
    return list->GetItemState(row, wxLIST_STATE_SELECTED) != 0;
}

void SelectOnly(CListCtrlEx* list, std::initializer_list<int> rows) {
    for (int row = 0; row < list->GetItemCount(); ++row)
        list->SetItemState(row, 0, wxLIST_STATE_SELECTED);
    for (int row : rows)
        list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

// Gives a task the media information a probe would have stored.
void MarkProbed(int id, int duration) {
    auto info = std::make_unique<CFileInfo>();
    ASSERT_TRUE(StoreFileInfo(FindTask(id), std::move(info), duration));
}

// A real click of the mouse on a row, with Ctrl held when `add` is set.
void ClickRow(CListCtrlEx* list, int row, bool add = false) {
    wxRect rect;
    ASSERT_TRUE(list->GetItemRect(row, rect));
    wxUIActionSimulator sim;
    sim.MouseMove(list->ClientToScreen(wxPoint(rect.x + 20, rect.y + rect.height / 2)));
    PumpFor(30);
    if (add) sim.KeyDown(WXK_CONTROL);
    sim.MouseClick();
    if (add) sim.KeyUp(WXK_CONTROL);
    PumpFor(add ? 250 : 80);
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
    SelectOnly(list, {});

    // Rows 2 and 4 selected by clicks: the lower one is shown and both are counted.
    ClickRow(list, 2);
    EXPECT_EQ(m_dlg->m_nCurTaskId, ids[2]);
    EXPECT_EQ(m_dlg->m_ctlStartTime->GetTotalSeconds(), 0);
    EXPECT_EQ(m_dlg->m_ctlStopTime->GetTotalSeconds(), 40);
    ClickRow(list, 4, true);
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
    ClickRow(list, 2, true);
    EXPECT_EQ(SelectedRows(list), (std::vector<int>{4}));
    EXPECT_EQ(m_dlg->m_nSelCount, 1);
    EXPECT_EQ(m_dlg->m_ctlStartTime->GetTotalSeconds(), 7);

    // A task of its own shows its folder, its profile and its duration as the slider's range.
    std::shared_ptr<CTaskItem> own = FindTask(ids[1]);
    own->m_bUseGlobalSetting = 0;
    own->m_szOutDir = "/own/folder";
    own->m_szProfileName = m_dlg->m_cbProfile->GetString(m_dlg->m_cbProfile->GetCount() - 1).Upper();
    SelectOnly(list, {});
    ClickRow(list, 1);
    EXPECT_EQ(SelectedRows(list), (std::vector<int>{1}));
    EXPECT_EQ(m_dlg->m_nCurTaskId, ids[1]);
    EXPECT_EQ(m_dlg->m_edDestination->GetValue(), "/own/folder");
    EXPECT_TRUE(m_dlg->m_cbProfile->GetStringSelection().Upper().StartsWith(own->m_szProfileName.Get()));
    EXPECT_EQ(m_dlg->m_wndSeekSlider->GetRangeMax(), 95);
    // Choosing the box's entry this way does not change the current profile.
    EXPECT_NE(g_GlobalSetting.m_szProfileName.Upper(), own->m_szProfileName.Get());

    // A click on the empty space below the rows clears the selection and the count.
    wxRect last;
    ASSERT_TRUE(list->GetItemRect(list->GetItemCount() - 1, last));
    wxUIActionSimulator sim;
    sim.MouseMove(list->ClientToScreen(wxPoint(last.x + 40, last.GetBottom() + 40)));
    PumpFor(30);
    sim.MouseClick();
    PumpFor(80);
    EXPECT_TRUE(SelectedRows(list).empty());
    EXPECT_EQ(m_dlg->m_nSelCount, 0);
    EXPECT_EQ(m_dlg->m_nCurTaskId, ids[1]);

    // A selection made with the keyboard shows nothing.
    ClickRow(list, 0);
    EXPECT_EQ(m_dlg->m_nCurTaskId, ids[0]);
    sim.Char(WXK_DOWN);
    PumpFor(80);
    EXPECT_EQ(SelectedRows(list), (std::vector<int>{1}));
    EXPECT_EQ(m_dlg->m_nCurTaskId, ids[0]);
}

TEST_F(MainDialogTest, ClickOnATaskNotYetProbedShowsItOnceProbed) {
    OpenDialog();
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    const int probed = AddTask(m_dir.Path() + "a.avi");
    AddTask(m_dir.Path() + "b.avi");
    const int waiting = AddTask(m_dir.Path() + "c.avi");
    MarkProbed(probed, 20);
    ClickRow(list, 0);
    ASSERT_EQ(m_dlg->m_nCurTaskId, probed);

    // Rows 0 and 2 selected, row 2 not probed yet: the time controls keep editing the task shown
    // before, and the count and panes still cover every selected row.
    ClickRow(list, 2, true);
    EXPECT_EQ(m_dlg->m_nCurTaskId, probed);
    EXPECT_EQ(m_dlg->m_ctlStopTime->GetTotalSeconds(), 20);
    EXPECT_EQ(m_dlg->m_nSelCount, 2);
    EXPECT_EQ(m_dlg->m_wndStatusBar->GetPaneText(3), "2");

    // Once its probe has finished, the same click shows it.
    MarkProbed(waiting, 75);
    SelectOnly(list, {});
    ClickRow(list, 2);
    EXPECT_EQ(m_dlg->m_nCurTaskId, waiting);
    EXPECT_EQ(m_dlg->m_ctlStopTime->GetTotalSeconds(), 75);
}

TEST_F(MainDialogTest, ProfileBoxSearchStartsAtTheSecondEntryAndWrapsAround) {
    OpenDialog();
    CListCtrlEx* list = m_dlg->m_wndTaskList;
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
        ClickRow(list, 1); // another task first, so the next click shows this one again
        box->SetSelection(3);
        ClickRow(list, 0);
        EXPECT_EQ(box->GetSelection(), c.selected) << c.profile;
    }
}

TEST_F(MainDialogTest, DestinationMakesTheFolderRemembersItAndNewTasksFollow) {
    OpenDialog();
    wxTextCtrl* edit = m_dlg->m_edDestination->GetTextCtrl();
    const size_t messages = m_answers->Texts().size();
    const wxString folder = m_dir.Path() + "new/sub";
    edit->SetFocus();
    edit->SelectAll();
    PumpFor(50);
    wxUIActionSimulator keys;
    keys.Text(folder.utf8_str());
    keys.Char(WXK_TAB);
    PumpFor(150);
    EXPECT_EQ(edit->GetValue(), folder);
    EXPECT_TRUE(wxDirExists(folder));
    EXPECT_EQ(g_GlobalSetting.m_szOutDir, folder);
    EXPECT_EQ(g_SystemSettings.GetSavedPath(), folder);
    EXPECT_EQ(GetPrivateProfileString("SYSTEM", "SavedPath", "", 250, g_SystemSettings.m_strIniPath), folder);

    // A file added now is converted into that folder.
    const wxString clip = m_dir.Path() + "clip.avi";
    WriteBytes(clip, "x");
    m_dlg->AddFile(clip);
    ASSERT_EQ(m_dlg->m_wndTaskList->GetItemCount(), 1);
    EXPECT_TRUE(m_dlg->m_wndTaskList->GetItemText(0, 4).StartsWith(folder + "/clip."))
        << m_dlg->m_wndTaskList->GetItemText(0, 4);

    // Names beyond ASCII, left with the mouse for the list.
    const wxString other = m_dir.Path() + "Vidéos/出力";
    edit->SetFocus();
    PumpFor(30);
    edit->ChangeValue(other);
    ClickRow(m_dlg->m_wndTaskList, 0);
    EXPECT_TRUE(wxDirExists(other));
    EXPECT_EQ(g_GlobalSetting.m_szOutDir, other);
    EXPECT_EQ(m_answers->Texts().size(), messages);

    // The next start shows it.
    CloseDialog();
    OpenDialog();
    EXPECT_EQ(m_dlg->m_edDestination->GetValue(), other);
    EXPECT_EQ(g_GlobalSetting.m_szOutDir, other);
}

TEST_F(MainDialogTest, DestinationThatCannotBeMadeIsRefusedAndNothingStored) {
    OpenDialog();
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
        EXPECT_EQ(m_answers->Texts().back(), "Create  outPut file path " + text + " Failed!");
        EXPECT_EQ(edit->GetValue(), text);
        EXPECT_EQ(g_GlobalSetting.m_szOutDir, good) << text;
        EXPECT_EQ(g_SystemSettings.GetSavedPath(), good) << text;
        EXPECT_EQ(GetPrivateProfileString("SYSTEM", "SavedPath", "", 250, g_SystemSettings.m_strIniPath),
                  good);
    }
    EXPECT_FALSE(wxDirExists(m_dir.Path() + "videos"));
    ASSERT_EQ(::chdir(cwd.utf8_str()), 0);

    // Every loss of focus checks again, also with the text unchanged.
    edit->SetFocus();
    PumpFor(30);
    m_dlg->m_wndTaskList->SetFocus();
    PumpFor(120);
    EXPECT_EQ(m_answers->Texts().size(), baseline + std::size(bad) + 1);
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
