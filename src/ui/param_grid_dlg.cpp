// The parameter grid dialog (template 162): edits go into the tree at once; OK only tells the
// caller to rebuild the profile's description.
#include "param_grid_dlg.h"

#include "msgbox.h"
#include "param_dialog_templates.h"
#include "param_prop_list.h"
#include "template_controls.h"
#include "visual_manager.h"
#include "work_area.h"

#include <wx/button.h>
#include <wx/propgrid/manager.h>
#include <wx/stattext.h>

namespace {
constexpr int kOkId = 1;
constexpr int kCancelId = 2;
constexpr int kPropAreaId = 1010;
} // namespace

CParamGridDlg::CParamGridDlg(wxWindow* parent) : m_pParentWnd(parent) {}

CParamGridDlg::~CParamGridDlg() = default;

bool CParamGridDlg::CreateFromTemplate() {
    if (GetHandle()) return true;
    const DialogTemplateDef& tpl = GetParamGridTemplate();
    if (!CreateTemplateWindow(this, m_pParentWnd, tpl)) return false;
    for (const DialogControlDef& def : tpl.controls)
        CreateTemplateControl(this, def);
    DoDataExchange();
    CVisualManager::Get().Register(this, LookRole::Background);
    m_btnOk->SetDefault();
    m_btnOk->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); });
    m_btnCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); });
    SetAffirmativeId(kOkId);
    SetEscapeId(kCancelId);
    // The Cancel button that Escape would press stays hidden, and wx presses no hidden button.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE && IsModal())
            EndModal(wxID_CANCEL);
        else
            event.Skip();
    });
    return true;
}

void CParamGridDlg::DoDataExchange() {
    m_btnOk = dynamic_cast<wxButton*>(FindWindow(kOkId));
    m_btnCancel = dynamic_cast<wxButton*>(FindWindow(kCancelId));
    m_wndPropArea = dynamic_cast<wxStaticText*>(FindWindow(kPropAreaId));
}

int CParamGridDlg::DoModal() {
    if (!CreateFromTemplate()) return IDCANCEL;
    OnInitDialog();
    FitHeightToWorkArea(this, m_wndPropList);
    CentreOverOwner(this);
    return ShowModal() == wxID_OK ? IDOK : IDCANCEL;
}

bool CParamGridDlg::OnInitDialog() {
    CreatePropList();
    FillPropList();
    SetTitle(m_strCaption);
    return true;
}

void CParamGridDlg::CreatePropList() {
    m_wndPropList = CreateParamPropList(this, m_wndPropArea->GetRect());
    SetPropListLook(m_wndPropList, false);
    // The list comes after OK in the tab order as the template's frame does.
    m_wndPropList->MoveAfterInTabOrder(m_btnOk);
    m_wndPropList->Bind(wxEVT_PG_CHANGING,
                        [](wxPropertyGridEvent& event) { CheckPropertyEdit(event, nullptr); });
    m_wndPropList->Bind(wxEVT_PG_CHANGED, &CParamGridDlg::OnPropertyChanged, this);
}

void CParamGridDlg::FillPropList() {
    FillPropertyList(m_wndPropList, m_pRoot);
}

void CParamGridDlg::OnPropertyChanged(wxPropertyGridEvent& event) {
    ApplyPropertyToParam(event.GetProperty(), nullptr, m_wndPropList);
}
