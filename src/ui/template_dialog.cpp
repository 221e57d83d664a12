// Building a dialog's window and controls from its template table.
#include "template_dialog.h"

#include "main_dialog_template.h"
#include "msgbox.h"
#include "template_controls.h"
#include "visual_manager.h"
#include "work_area.h"

#include <wx/textctrl.h>

CTemplateDialog::CTemplateDialog(const DialogTemplateDef& tpl, wxWindow* parent)
    : m_template(tpl), m_pParentWnd(parent) {}

CTemplateDialog::~CTemplateDialog() = default;

bool CTemplateDialog::CreateFromTemplate() {
    if (GetHandle()) return true;
    if (!CreateTemplateWindow(this, m_pParentWnd, m_template)) return false;
    CVisualManager::Get().Register(this, LookRole::Background);

    for (const DialogControlDef& def : m_template.controls) {
        const wxRect rect = TemplateRect(this, def);
        if (wxWindow* window = CreateControl(def, rect.GetPosition(), rect.GetSize()))
            FinishTemplateControl(window, def, TemplateMinSize::Keep);
    }
    // The template's own ids, not the stock ones: a stock button shows its stock text in place of
    // an empty one, and a missing language key must leave it empty.
    if (wxWindow* ok = FindWindow(IDOK)) ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(IDOK); });
    if (wxWindow* cancel = FindWindow(IDCANCEL)) {
        cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(IDCANCEL); });
        SetEscapeId(IDCANCEL);
    } else {
        SetEscapeId(IDOK);
    }
    SetAffirmativeId(IDOK);
    return true;
}

wxWindow* CTemplateDialog::CreateControl(const DialogControlDef& def, const wxPoint& pos,
                                         const wxSize& size) {
    return MakeTemplateControl(this, def, wxRect(pos, size));
}

int CTemplateDialog::DoModal() {
    if (!CreateFromTemplate()) return IDCANCEL;
    OnInitDialog();
    FitTemplateTexts(this, m_template);
    CentreOverOwner(this);
    return ShowModal();
}

wxWindow* CTemplateDialog::GetDlgItem(int id) const {
    return FindWindow(id);
}

void CTemplateDialog::SetDlgItemText(int id, const wxString& text) {
    if (wxWindow* window = GetDlgItem(id)) {
        if (auto* edit = dynamic_cast<wxTextCtrl*>(window))
            edit->ChangeValue(text);
        else
            window->SetLabel(text);
    }
}
