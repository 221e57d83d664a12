// The task list's rows: inserting and refreshing a task's row, deleting the selected tasks and
// selecting every row.
#include "corvane_dlg.h"

#include "file_icons.h"
#include "list_ctrl_ex.h"
#include "param_prop_list.h"
#include "paths.h"
#include "profile_list.h"
#include "task_item.h"

namespace {
constexpr COLORREF kFollowsProfileColor = 0x000000;
constexpr COLORREF kOwnSettingsColor = 0x000080;

wxString NameWithExt(const CTaskItem& task) {
    return wxString::Format("%s.%s", task.m_szSrcTitle.Get(), task.m_szSrcExt.Get());
}
} // namespace

void CCorvaneDlg::SetTaskRow(int taskId, bool update) {
    std::shared_ptr<CTaskItem> task = FindTask(static_cast<unsigned>(taskId));
    if (!task) return;

    if (const long row = update ? RowOfTask(taskId) : -1; row >= 0) {
        // A refresh keeps the size, the status, the id and the icon of the row.
        m_wndTaskList->SetItem(row, 0, NameWithExt(*task));
        m_wndTaskList->SetItem(row, 2, task->m_szSrcDir.Get());
        m_wndTaskList->SetItem(row, kOutPathColumn, task->m_szOutPath.Get());
        m_wndTaskList->SetItem(row, kProfileColumn, task->m_szProfileName.Get());
        m_wndTaskList->SetItem(row, 6, task->m_szProfileDesc.Get());
        if (task->m_bUseGlobalSetting) {
            m_wndTaskList->SetRowColors(row, kFollowsProfileColor, CListCtrlEx::kKeepColor);
        } else {
            FillPropertyList(m_wndPropList, task->m_pParamRoot.get());
            m_wndTaskList->SetRowColors(row, kOwnSettingsColor, CListCtrlEx::kKeepColor);
        }
        return;
    }

    // Insertion.
    const long long bytes = FileSizeBytes(task->m_szSrcPath);
    task->m_szSize = wxString::Format("%lldKB", bytes > 0 ? bytes / 1024 : 0LL);
    task->m_szOutDir = g_GlobalSetting.m_szOutDir;
    const SplitPathParts parts = SplitPath(task->m_szSrcPath);
    task->m_szSrcDir = parts.drive + parts.folder;
    task->m_szSrcTitle = parts.name;

    task->m_bUseGlobalSetting = 1;
    const long row = InsertTaskRow(m_wndTaskList->GetItemCount(), taskId, *task);
    m_wndTaskList->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}

long CCorvaneDlg::InsertTaskRow(long row, int taskId, const CTaskItem& task) {
    const wxString name = NameWithExt(task);
    row = m_wndTaskList->InsertItem(row, name, GetFileIconIndex(name, false, false));
    m_wndTaskList->SetItem(row, 1, task.m_szSize.Get());
    m_wndTaskList->SetItem(row, 2, task.m_szSrcDir.Get());
    m_wndTaskList->SetItem(row, kOutPathColumn, task.m_szOutPath.Get());
    m_wndTaskList->SetItem(row, kProfileColumn, task.m_szProfileName.Get());
    m_wndTaskList->SetItem(row, 6, task.m_szProfileDesc.Get());
    m_wndTaskList->SetItem(row, kIdColumn, wxString::Format("%d", taskId));
    m_wndTaskList->SetRowColors(row, task.m_bUseGlobalSetting ? kFollowsProfileColor : kOwnSettingsColor,
                                CListCtrlEx::kKeepColor);
    return row;
}

long CCorvaneDlg::TaskIdOfRow(long row) const {
    // The hidden column holds the id as a decimal number.
    long id = 0;
    if (!m_wndTaskList->GetItemText(row, kIdColumn).ToLong(&id)) return 0;
    return id;
}

long CCorvaneDlg::RowOfTask(long id) const {
    const long rows = m_wndTaskList->GetItemCount();
    for (long row = 0; row < rows; ++row)
        if (TaskIdOfRow(row) == id) return row;
    return -1;
}

bool CCorvaneDlg::IsRowSelected(long row) const {
    return (m_wndTaskList->GetItemState(row, wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED) != 0;
}

int CCorvaneDlg::CountSelectedRows() const {
    // The list's own selected count goes stale when selected rows are deleted, so the rows are
    // counted.
    int count = 0;
    for (long row = m_wndTaskList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row != -1;
         row = m_wndTaskList->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        ++count;
    return count;
}

void CCorvaneDlg::RefreshTaskRow(int taskId) { SetTaskRow(taskId, true); }

int CCorvaneDlg::GetFileIconIndex(const wxString& path, bool isFolder, bool open) {
    if (!m_pFileIcons) return -1;
    return m_pFileIcons->GetIndex(path, isFolder, open);
}

void CCorvaneDlg::OnDelete() {
    std::vector<long> rows;
    for (long row = m_wndTaskList->GetItemCount() - 1; row >= 0; --row) {
        if (!IsRowSelected(row)) continue;
        // A worker that still holds the task keeps it until it lets go; the map lets go now.
        FreeTask(static_cast<unsigned>(TaskIdOfRow(row)));
        rows.push_back(row);
    }
    // All rows in one step: thousands of selected rows go at once.
    m_nTaskCount -= static_cast<int>(m_wndTaskList->DeleteItems(std::move(rows)));
    // The time controls no longer show a task that is gone.
    if (m_nCurTaskId != kNoTask && !FindTask(static_cast<unsigned>(m_nCurTaskId))) ForgetShownTask();
    // The selected count is taken from the list: rows selected before, by insertion or by a
    // command are all counted once.
    m_nSelCount = CountSelectedRows();
    UpdateStatusPanes();
}

void CCorvaneDlg::OnSelectAll() {
    const int rows = m_wndTaskList->GetItemCount();
    if (rows <= 0) return;
    for (int row = 0; row < rows; ++row) {
        const long state = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
        m_wndTaskList->SetItemState(row, state, state);
    }
    m_nSelCount = CountSelectedRows();
    UpdateStatusPanes();
}

void CCorvaneDlg::OnUpdateSelectionCmd(CCmdUI* pCmdUI) { pCmdUI->Enable(CountSelectedRows() > 0); }

void CCorvaneDlg::OnUpdateSelectAll(CCmdUI* pCmdUI) { pCmdUI->Enable(m_wndTaskList->GetItemCount() >= 2); }
