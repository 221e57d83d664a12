// Task rows: insertion, refresh, deletion and selecting all, with counts, ids and colours.
#include "dialog_fixture.h"

#include "profile_list.h"
#include "task_item.h"

#include <fcntl.h>
#include <wx/uiaction.h>
#include <unistd.h>

namespace {
wxString Cell(CListCtrlEx* list, int row, int column) { return list->GetItemText(row, column); }

bool IsSelected(CListCtrlEx* list, int row) { return list->GetItemState(row, wxLIST_STATE_SELECTED) != 0; }

int Icon(CListCtrlEx* list, int row) {
    wxListItem item;
    item.SetId(row);
    item.SetMask(wxLIST_MASK_IMAGE);
    list->GetItem(item);
    return item.GetImage();
}

void MakeFileOfSize(const wxString& path, long long bytes) {
    const int fd = ::open(path.utf8_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Sparse: the size is what the file system reports, nothing is written.
    ASSERT_EQ(::ftruncate(fd, bytes), 0);
    ::close(fd);
}
} // namespace

TEST_F(MainDialogTest, InsertedRowsShowTheTask) {
    OpenDialog();
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    g_GlobalSetting.m_szOutDir = "/out/";
    const wxString folder = m_dir.Path() + "Video/";
    wxMkdir(folder);
    const wxString clip = folder + "Clip.Part1.AVI";
    MakeFileOfSize(clip, 1536);
    const int id = AddTask(clip, "/out/Clip.Part1.mp4");
    EXPECT_EQ(id, 1);
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(Cell(list, 0, 0), "Clip.Part1.avi");
    EXPECT_EQ(Cell(list, 0, 1), "1KB");
    EXPECT_EQ(Cell(list, 0, 2), folder);
    EXPECT_EQ(Cell(list, 0, 3), "");
    EXPECT_EQ(Cell(list, 0, 4), "/out/Clip.Part1.mp4");
    EXPECT_EQ(Cell(list, 0, 5), g_GlobalSetting.m_szProfileName);
    EXPECT_EQ(Cell(list, 0, 6), g_GlobalSetting.m_szProfileDesc);
    EXPECT_FALSE(g_GlobalSetting.m_szProfileDesc.empty());
    EXPECT_EQ(Cell(list, 0, 7), "1");
    EXPECT_TRUE(IsSelected(list, 0));
    EXPECT_EQ(list->GetRowTextColor(0), std::optional<COLORREF>(0x000000));
    EXPECT_FALSE(list->GetRowBackColor(0).has_value());
    std::shared_ptr<CTaskItem> task = FindTask(id);
    EXPECT_EQ(task->m_szSrcTitle.Get(), "Clip.Part1");
    EXPECT_EQ(task->m_szOutDir.Get(), "/out/");
    EXPECT_EQ(task->m_bUseGlobalSetting, 1);
    EXPECT_GE(Icon(list, 0), 0);

    // Sizes: truncated kilobytes; a missing file shows 0KB.
    const struct {
        long long bytes;
        const char* shown;
    } sizes[] = {{1023, "0KB"}, {1024, "1KB"}, {0, "0KB"}, {5LL << 30, "5242880KB"}};
    for (const auto& s : sizes) {
        const wxString path = m_dir.Path() + wxString::Format("size%lld.avi", s.bytes);
        MakeFileOfSize(path, s.bytes);
        AddTask(path);
        EXPECT_EQ(Cell(list, list->GetItemCount() - 1, 1), s.shown) << s.bytes;
    }
    AddTask(m_dir.Path() + "gone.mkv");
    const int last = list->GetItemCount() - 1;
    EXPECT_EQ(Cell(list, last, 1), "0KB");
    EXPECT_EQ(Cell(list, last, 0), "gone.mkv");
    // Rows of the same type share one icon; every new row is selected beside the others.
    EXPECT_EQ(Icon(list, 1), Icon(list, 2));
    EXPECT_EQ(m_dlg->CountSelectedRows(), list->GetItemCount());

    // An id without a record changes nothing.
    m_dlg->SetTaskRow(999, false);
    m_dlg->SetTaskRow(999, true);
    EXPECT_EQ(list->GetItemCount(), last + 1);
}

TEST_F(MainDialogTest, RefreshKeepsSizeStatusIdAndIconAndColoursByOwnership) {
    OpenDialog();
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    const wxString clip = m_dir.Path() + "a.avi";
    MakeFileOfSize(clip, 4096);
    AddTask(m_dir.Path() + "first.avi");
    const int id = AddTask(clip, "/out/a.mp4");
    list->SetItem(1, 3, "Completed");
    const int icon = Icon(list, 1);
    std::shared_ptr<CTaskItem> task = FindTask(id);
    // The file grows and the task gets settings of its own: a refresh shows the new output and
    // profile, keeps the old size text, the status, the id and the icon, and colours the row.
    MakeFileOfSize(clip, 1 << 20);
    task->m_szOutPath = "/elsewhere/a.webm";
    task->m_szProfileName = "WebM";
    task->m_szProfileDesc = "own description";
    task->m_bUseGlobalSetting = 0;
    m_dlg->RefreshTaskRow(id);
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(Cell(list, 1, 1), "4KB");
    EXPECT_EQ(Cell(list, 1, 3), "Completed");
    EXPECT_EQ(Cell(list, 1, 4), "/elsewhere/a.webm");
    EXPECT_EQ(Cell(list, 1, 5), "WebM");
    EXPECT_EQ(Cell(list, 1, 6), "own description");
    EXPECT_EQ(Cell(list, 1, 7), wxString::Format("%d", id));
    EXPECT_EQ(Icon(list, 1), icon);
    EXPECT_EQ(list->GetRowTextColor(1), std::optional<COLORREF>(0x000080));
    // Following the profile again turns it black.
    task->m_bUseGlobalSetting = 1;
    m_dlg->RefreshTaskRow(id);
    EXPECT_EQ(list->GetRowTextColor(1), std::optional<COLORREF>(0x000000));
    EXPECT_EQ(list->GetRowTextColor(0), std::optional<COLORREF>(0x000000));

    // A task whose row is missing gets a new row at the end and follows the profile.
    list->DeleteItem(1);
    task->m_bUseGlobalSetting = 0;
    m_dlg->RefreshTaskRow(id);
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(Cell(list, 1, 7), wxString::Format("%d", id));
    EXPECT_EQ(task->m_bUseGlobalSetting, 1);
}

TEST_F(MainDialogTest, DeletingSelectedRowsFreesTheirTasksAndKeepsColoursWithRows) {
    OpenDialog();
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    std::vector<int> ids;
    for (const char* name : {"r0.avi", "r1.avi", "r2.avi", "r3.avi", "r4.avi"}) ids.push_back(AddTask(m_dir.Path() + name));
    // Rows 1 and 3 selected; row 4 carries a status colour.
    SelectOnly({1, 3});
    list->SetRowColors(4, 0xFF0000, CListCtrlEx::kKeepColor);
    list->SetRowColors(2, 0x808080, CListCtrlEx::kKeepColor);
    // A worker still holds the task of row 3: deleting must not pull it away.
    std::shared_ptr<CTaskItem> held = FindTask(ids[3]);

    m_dlg->OnDelete();
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(m_dlg->m_nTaskCount, 3);
    EXPECT_EQ(m_dlg->m_nSelCount, 0);
    EXPECT_EQ(m_dlg->m_wndStatusBar->GetPaneText(2), "3");
    EXPECT_EQ(m_dlg->m_wndStatusBar->GetPaneText(3), "0");
    EXPECT_FALSE(FindTask(ids[1]));
    EXPECT_FALSE(FindTask(ids[3]));
    EXPECT_TRUE(FindTask(ids[0]) && FindTask(ids[2]) && FindTask(ids[4]));
    EXPECT_EQ(held->m_szSrcPath.Get(), m_dir.Path() + "r3.avi");
    const wxString order[] = {"r0.avi", "r2.avi", "r4.avi"};
    for (int row = 0; row < 3; ++row) EXPECT_EQ(Cell(list, row, 0), order[row]);
    // The colours went with their rows.
    EXPECT_EQ(list->GetRowTextColor(1), std::optional<COLORREF>(0x808080));
    EXPECT_EQ(list->GetRowTextColor(2), std::optional<COLORREF>(0xFF0000));

    // Ids are never given out twice: the next task takes the next number.
    const int next = AddTask(m_dir.Path() + "r5.avi");
    EXPECT_EQ(next, 6);
    EXPECT_EQ(Cell(list, 3, 7), "6");

    // A row whose id has no record is still removed.
    FreeTask(ids[0]);
    SelectOnly({0});
    m_dlg->OnDelete();
    EXPECT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(Cell(list, 0, 0), "r2.avi");
    // Nothing selected: nothing happens.
    m_dlg->OnDelete();
    EXPECT_EQ(list->GetItemCount(), 3);
}

TEST_F(MainDialogTest, ProgressBarFollowsItsTaskWhenARowAboveIsDeleted) {
    OpenDialog();
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    for (const char* name : {"r0.avi", "r1.avi", "r2.avi", "r3.avi"})
        AddTask(m_dir.Path() + name);
    // The task of row 2 converts, half done, as the run shows it.
    list->m_nProgressItem = 2;
    list->m_nProgressPos = 50;
    list->m_bProgressActive = 1;
    list->UpdateProgress();
    PumpFor(50);
    ASSERT_TRUE(list->IsProgressShown());
    auto deleteOnly = [&](int row) {
        SelectOnly({row});
        list->SetFocus();
        PumpFor(30);
        wxUIActionSimulator keys;
        keys.Char(WXK_DELETE);
        PumpFor(100);
    };
    // The user deletes the first row: the bar stays on its task's row, now row 1.
    deleteOnly(0);
    ASSERT_EQ(list->GetItemCount(), 3);
    ASSERT_EQ(Cell(list, 1, 0), "r2.avi");
    wxRect cell;
    ASSERT_TRUE(list->GetSubItemRect(1, 3, cell, wxLIST_RECT_BOUNDS));
    EXPECT_EQ(list->GetProgressRect().y, cell.y + 2);
    EXPECT_TRUE(list->GetProgressBar()->IsShown());
    // Its own row deleted: no bar over another task.
    deleteOnly(1);
    EXPECT_FALSE(list->GetProgressBar()->IsShown());
}

TEST_F(MainDialogTest, SelectAllSelectsAndFocusesEveryRow) {
    OpenDialog();
    CListCtrlEx* list = m_dlg->m_wndTaskList;
    m_dlg->OnSelectAll(); // an empty list
    EXPECT_EQ(m_dlg->m_nSelCount, 0);

    AddTask(m_dir.Path() + "only.avi");
    list->SetItemState(0, 0, wxLIST_STATE_SELECTED);
    CCmdUI ui(57642);
    m_dlg->OnUpdateSelectAll(&ui);
    EXPECT_FALSE(ui.m_bEnabled) << "one row is not enough for the menu item";
    m_dlg->OnSelectAll();
    EXPECT_TRUE(IsSelected(list, 0));

    for (const char* name : {"b.avi", "c.avi", "d.avi"}) AddTask(m_dir.Path() + name);
    SelectOnly({2});
    m_dlg->OnSelectAll();
    for (int row = 0; row < 4; ++row) EXPECT_TRUE(IsSelected(list, row)) << row;
    // The last row ends with the focus; rows selected before are counted once.
    EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED), 3);
    EXPECT_EQ(m_dlg->m_nSelCount, 4);
    EXPECT_EQ(m_dlg->m_wndStatusBar->GetPaneText(3), "4");
    CCmdUI enabled(57642);
    m_dlg->OnUpdateSelectAll(&enabled);
    EXPECT_TRUE(enabled.m_bEnabled);
}
