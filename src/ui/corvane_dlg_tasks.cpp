// Task selection and the commands on selected rows: showing the clicked task's settings, the
// destination folder, moving rows, and the converted files' folder.
#include "corvane_dlg.h"

#include "desktop_shell.h"
#include "fixed_text.h"
#include "folder_edit.h"
#include "list_ctrl_ex.h"
#include "msgbox.h"
#include "param_prop_list.h"
#include "profile_list.h"
#include "settings.h"
#include "seek_slider.h"
#include "startup.h"
#include "task_item.h"
#include "time_span_ctrl.h"
#include "utils.h"

#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/stdpaths.h>
#include <wx/textctrl.h>

std::function<void(const wxString& path)> CCorvaneDlg::s_showFileForTesting;

namespace {
// The folder browser hands back paths through a buffer of this many characters.
constexpr size_t kBrowsePathChars = 512;

// Selects the first entry after `start` whose text begins with `name` without regard to case,
// wrapping around to the entries up to `start`; the selection stays when none matches. No
// selection event is sent, so the current profile does not change.
void SelectEntryStartingWith(wxChoice* box, int start, const wxString& name) {
    const int count = static_cast<int>(box->GetCount());
    if (count == 0) return;
    const wxString prefix = name.Lower();
    for (int step = 1; step <= count; ++step) {
        const int index = (start + step) % count;
        if (box->GetString(index).Lower().StartsWith(prefix)) {
            box->SetSelection(index);
            return;
        }
    }
}

// What a click shows of a task, read under the lock that guards the fields workers write.
struct ShownTask {
    bool hasFileInfo = false;
    int duration = 0;
    int start = 0;
    int stop = 0;
};

ShownTask ReadShownTask(const CTaskItem& task) {
    std::lock_guard<std::recursive_mutex> lock(g_TaskLock);
    return {task.m_pFileInfo != nullptr, task.m_nDuration, task.m_nStartTime, task.m_nStopTime};
}
} // namespace

// ---- Task selection ----

void CCorvaneDlg::BindTaskListEvents() {
    // A click is a press and release of the mouse on the rows (not the header); the selection has
    // changed once the list has seen the release.
    wxWindow* rows = m_wndTaskList->GetTargetWindow();
    rows->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
        event.Skip();
        CallAfter([this] { OnClickTaskList(); });
    });
    rows->Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& event) {
        event.Skip();
        OnRclickTaskList();
    });
    m_edDestination->GetTextCtrl()->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        // The folder chooser that the field's own button opens does not leave the field: the
        // chosen folder is checked when the field is left afterwards.
        if (IsBeingDeleted() || m_bClosing || m_bCheckingDestination || m_edDestination->IsBrowsing()) return;
        // The check may show a message box, which must not open inside the focus change.
        m_bDestinationCheckPending = true;
        CallAfter([this] { RunPendingDestinationCheck(); });
    });
}

void CCorvaneDlg::OnClickTaskList() {
    // Leaving Destination for the list checks the folder typed there before a task's folder
    // replaces the text.
    RunPendingDestinationCheck();
    m_nSelCount = 0;
    bool shownRowMet = false;
    for (long row = m_wndTaskList->GetItemCount() - 1; row >= 0; --row) {
        if (!IsRowSelected(row)) continue;
        ++m_nSelCount;
        if (shownRowMet) continue;
        shownRowMet = true;
        ShowTask(static_cast<int>(TaskIdOfRow(row)));
    }
    // A playing or paused preview belongs to the task shown so far.
    if (!shownRowMet) OnStop();
    UpdateStatusPanes();
}

void CCorvaneDlg::ShowTask(int taskId) {
    // The row clicked last is clicked again: a playing preview of it goes on. Its controls are
    // shown again when its probe had not finished when they were filled.
    const bool clickedBefore = taskId == m_nPrevTaskId;
    if (clickedBefore && taskId == m_nCurTaskId && m_bCurTaskProbed) return;
    // A playing or paused preview belongs to the task clicked before.
    if (!clickedBefore) OnStop();
    m_nPrevTaskId = taskId;
    std::shared_ptr<CTaskItem> task = FindTask(static_cast<unsigned>(taskId));
    if (!task) return;
    const ShownTask shown = ReadShownTask(*task);
    // The time controls and a stopped preview's label follow the task selected, also before its
    // probe has finished: a trim set then must not go to the task shown before.
    m_nCurTaskId = taskId;
    m_bCurTaskProbed = shown.hasFileInfo;
    if (!IsPreviewActive()) ShowPreviewTime(0, shown.duration);
    if (shown.start >= 0) m_ctlStartTime->SetTotalSeconds(shown.start);
    if (shown.stop == 0)
        m_ctlStopTime->SetTotalSeconds(shown.duration);
    else if (shown.stop > 0)
        m_ctlStopTime->SetTotalSeconds(shown.stop);
    // Without media information the rest (profile, folder, settings) waits for the probe.
    if (!shown.hasFileInfo) return;

    if (task->m_bUseGlobalSetting) {
        SelectEntryStartingWith(m_cbProfile, 0, g_GlobalSetting.m_szProfileName);
        m_edDestination->SetValue(g_GlobalSetting.m_szOutDir);
    } else {
        // A task given settings of its own before any folder was chosen has no folder of its
        // own: it writes into Destination, which stays as it is.
        const wxString folder = task->m_szOutDir.Get();
        m_edDestination->SetValue(folder.empty() ? g_GlobalSetting.m_szOutDir : folder);
        m_wndSeekSlider->SetRange(0, shown.duration, false);
        SelectEntryStartingWith(m_cbProfile, 0, task->m_szProfileName.Get());
    }
    // The property list shows the task's own tree when it has one, else the current profile's.
    const bool ownTree = !task->m_bUseGlobalSetting && task->m_pParamRoot;
    FillPropertyList(m_wndPropList, ownTree ? task->m_pParamRoot.get() : g_pParamRoot);
}

void CCorvaneDlg::ForgetShownTask() {
    m_nCurTaskId = kNoTask;
    m_bCurTaskProbed = false;
    m_ctlStartTime->SetTotalSeconds(0);
    m_ctlStopTime->SetTotalSeconds(0);
    // A file that plays on (its row deleted) keeps its label; a stopped one's length goes.
    if (IsPreviewActive()) return;
    ShowPreviewTime(0, 0);
    m_wndSeekSlider->SetPos(0);
    m_wndSeekSlider->Refresh();
}

void CCorvaneDlg::OnRclickTaskList() {
    // The context menu comes from the context-menu event, wherever the click was.
}

// ---- Destination ----

void CCorvaneDlg::RunPendingDestinationCheck() {
    if (!m_bDestinationCheckPending || m_bCheckingDestination) return;
    OnKillfocusDestination();
}

void CCorvaneDlg::OnKillfocusDestination() {
    m_bDestinationCheckPending = false;
    m_bCheckingDestination = true;
    const wxString typed = m_edDestination->GetValue();
    // A folder too long to hold the shortest output a task can have ("x" and the current profile's
    // file type) would refuse every file added: it is refused now, before anything is made.
    const bool roomForAFile = CFixedText<1000>::Fits(
        PathInFolder(typed, "x." + GetProfileTargetType(g_GlobalSetting.m_szProfileName)));
    const wxString folder = roomForAFile ? MakeFolderPath(typed) : wxString();
    if (folder.empty()) {
        // A refused folder does not stay in the field: a run would take it from there.
        AppMessageBox(g_SystemSettings.m_LangTable.Lookup(roomForAFile ? "@12" : "@323"), MB_OK);
        auto lock = LockCurrentProfile();
        m_edDestination->SetValue(g_GlobalSetting.m_szOutDir);
        m_bCheckingDestination = false;
        return;
    }
    m_bCheckingDestination = false;
    g_SystemSettings.SetSavedPath(folder);
    auto lock = LockCurrentProfile();
    g_GlobalSetting.m_szOutDir = folder;
}

void CCorvaneDlg::OnExplore() {
    const wxString desktop = wxStandardPaths::Get().GetUserDir(wxStandardPaths::Dir_Desktop);
    const wxString folder =
        CFolderEdit::ChooseFolder(this, desktop, g_SystemSettings.m_LangTable.Lookup("@108"));
    if (folder.empty() || folder.length() >= kBrowsePathChars) return;
    m_edDestination->SetValue(folder);
    OnKillfocusDestination();
}

// ---- Moving rows ----

void CCorvaneDlg::MoveTaskRow(long from, long to) {
    const int id = static_cast<int>(TaskIdOfRow(from));
    std::shared_ptr<CTaskItem> task = FindTask(static_cast<unsigned>(id));
    // A row is rebuilt from its record; one without a record stays where it is.
    if (!task) return;
    m_wndTaskList->DeleteItem(from);
    // The status is not carried over: the moved row starts empty there.
    const long row = InsertTaskRow(to, id, *task);
    const long state = wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED;
    m_wndTaskList->SetItemState(row, state, state);
}

void CCorvaneDlg::OnMoveDown() {
    const long rows = m_wndTaskList->GetItemCount();
    if (rows < 2) return;
    // A selected row moves past an unselected one only, so a block keeps its order and a block
    // that reaches the last row stays where it is.
    for (long row = rows - 2; row >= 0; --row) {
        if (IsRowSelected(row) && !IsRowSelected(row + 1))
            MoveTaskRow(row, row + 1);
    }
}

void CCorvaneDlg::OnMoveUp() {
    const long rows = m_wndTaskList->GetItemCount();
    if (rows < 2) return;
    for (long row = 1; row < rows; ++row) {
        if (IsRowSelected(row) && !IsRowSelected(row - 1))
            MoveTaskRow(row, row - 1);
    }
}

// ---- Converted files ----

bool CCorvaneDlg::IsLastSelectedRowCompleted() const {
    long row = m_wndTaskList->GetItemCount() - 1;
    while (row >= 0 && !IsRowSelected(row))
        --row;
    return row >= 0 && m_wndTaskList->GetItemText(row, kStatusColumn).IsSameAs("Completed", false);
}

void CCorvaneDlg::OnUpdateOpenConvertedFolder(CCmdUI* pCmdUI) {
    pCmdUI->Enable(IsLastSelectedRowCompleted());
}

void CCorvaneDlg::OnUpdateAddConvertedFile(CCmdUI* pCmdUI) {
    pCmdUI->Enable(IsLastSelectedRowCompleted());
}

void CCorvaneDlg::OnOpenConvertedFolder() {
    // The output column holds the path the last conversion wrote; the record of a task that
    // follows the profile keeps the path it was added with.
    for (long row = 0; row < m_wndTaskList->GetItemCount(); ++row) {
        if (!IsRowSelected(row)) continue;
        const wxString path = m_wndTaskList->GetItemText(row, kOutPathColumn);
        if (path.empty()) continue;
        if (s_showFileForTesting)
            s_showFileForTesting(path);
        else
            ShowFileInFileManager(path);
    }
}

void CCorvaneDlg::OnAddConvertedFile() {
    // Rows this appends are selected and visited too; their files do not exist yet, so AddFile
    // passes them by.
    for (long row = 0; row < m_wndTaskList->GetItemCount(); ++row) {
        if (!IsRowSelected(row)) continue;
        try {
            AddFile(m_wndTaskList->GetItemText(row, kOutPathColumn));
        } catch (const std::exception&) {
        }
    }
}
