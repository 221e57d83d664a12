// The main dialog's parameter commands: the property names of the current language, the hidden
// property list's edits, Detail (the current profile's parameters) and Task Info / Personal Set
// (a task's settings of its own).
#include "corvane_dlg.h"

#include "encoder_options.h"
#include "list_ctrl_ex.h"
#include "msgbox.h"
#include "param_edit.h"
#include "param_grid_dlg.h"
#include "param_prop_list.h"
#include "personal_set_dlg.h"
#include "profile_list.h"
#include "startup.h"
#include "task_item.h"

#include <wx/choice.h>
#include <wx/propgrid/manager.h>

void CCorvaneDlg::BuildParamDisplayNames() {
    ::BuildParamDisplayNames(g_SystemSettings.m_LangTable);
}

void CCorvaneDlg::OnPropertyChanged(wxPGProperty* prop) {
    // The task of the first selected row, when there is one.
    std::shared_ptr<CTaskItem> task;
    const long row = m_wndTaskList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row >= 0) task = FindTask(static_cast<unsigned>(TaskIdOfRow(row)));
    ApplyPropertyToParam(prop, task.get(), m_wndPropList);
}

void CCorvaneDlg::BindPropListEvents() {
    m_wndPropList->Bind(wxEVT_PG_CHANGING, [this](wxPropertyGridEvent& event) {
        const long row = m_wndTaskList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        std::shared_ptr<CTaskItem> task =
            row >= 0 ? FindTask(static_cast<unsigned>(TaskIdOfRow(row))) : nullptr;
        CheckPropertyEdit(event, task.get());
    });
    m_wndPropList->Bind(wxEVT_PG_CHANGED,
                        [this](wxPropertyGridEvent& event) { OnPropertyChanged(event.GetProperty()); });
}

void CCorvaneDlg::OnDetail() {
    CParamGridDlg dlg(nullptr);
    dlg.m_pRoot = g_ParamTreeHolder.GetRoot();
    // Named after the profile it edits: the profile box shows a task's own profile since that task
    // was clicked, while Detail always edits the current one.
    {
        auto lock = LockCurrentProfile();
        dlg.m_strCaption = g_GlobalSetting.m_szProfileName;
    }
    if (dlg.DoModal() != IDOK) return;
    auto lock = LockCurrentProfile();
    g_GlobalSetting.m_szProfileDesc = GetShowParamFromTree(g_ParamTreeHolder.GetRoot());
}

void CCorvaneDlg::OnPersonalSet() {
    // The row count is read again after each dialog: rows may come and go meanwhile.
    for (int row = 0; row < m_wndTaskList->GetItemCount(); ++row) {
        if (!IsRowSelected(row)) continue;
        CPersonalSetDlg dlg(nullptr);
        dlg.m_nTaskId = static_cast<int>(TaskIdOfRow(row));
        dlg.m_pGlobalRoot = g_pParamRoot;
        dlg.m_pMainDlg = this;
        dlg.DoModal();
    }
}

void CCorvaneDlg::OnTaskInfo() {
    OnPersonalSet();
}
