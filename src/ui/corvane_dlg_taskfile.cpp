// The main dialog's task file command: the task list written as a task file.
#include "corvane_dlg.h"

#include "command_router.h"
#include "command_line.h"
#include "list_ctrl_ex.h"
#include "msgbox.h"
#include "startup.h"
#include "task_file.h"
#include "task_item.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

std::function<int(wxFileDialog& dialog, wxString* path)> CCorvaneDlg::s_saveDialogForTesting;

void CCorvaneDlg::OnSaveTask() {
    wxFileDialog dialog(this, "Select Task File To Save", wxString(), wxString(), "Task files(*.tsk)|*.tsk",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    wxString path;
    int result = wxID_CANCEL;
    if (s_saveDialogForTesting) {
        result = s_saveDialogForTesting(dialog, &path);
    } else {
        result = dialog.ShowModal();
        if (result == wxID_OK) path = dialog.GetPath();
    }
    if (result != wxID_OK || path.empty()) return;
    if (wxFileName(path).GetExt().empty()) path += ".tsk";

    std::vector<wxString> lines;
    for (long row = 0; row < m_wndTaskList->GetItemCount(); ++row) {
        const long id = TaskIdOfRow(row);
        std::shared_ptr<CTaskItem> task = FindTask(static_cast<unsigned>(id));
        // A row without its task has nothing to write.
        if (!task) continue;
        wxString profile = task->m_szProfileName;
        if (profile.empty()) {
            // As a run prepares a task that follows the current profile; only the profile name
            // that it puts into the row is used.
            wxString output;
            COptionList options;
            PrepareTaskOutput(task->m_szSrcPath, id, &output, &options);
            profile = m_wndTaskList->GetItemText(row, kProfileColumn);
        }
        const std::optional<CTaskSnapshot> snap = SnapshotTask(static_cast<unsigned>(id));
        const wxString outPath = snap ? snap->m_strOutPath : wxString();
        lines.push_back(
            FormatTaskFileLine(task->m_szSrcPath, outPath, profile, task->m_szSrcExt, task->m_szTaskNote));
    }
    // Written whole or not at all: a failure leaves the target as it was.
    if (!WriteTaskFile(path, lines)) AppMessageBox(g_SystemSettings.m_LangTable.Lookup("@5"), MB_OK);
}

void CCorvaneDlg::OnUpdateSaveTask(CCmdUI* pCmdUI) {
    pCmdUI->Enable(m_wndTaskList->GetItemCount() > 0);
}
