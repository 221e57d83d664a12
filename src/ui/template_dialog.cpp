// Building a dialog's window and controls from its template table.
#include "template_dialog.h"

#include "images.h"
#include "main_dialog_template.h"
#include "msgbox.h"
#include "template_controls.h"
#include "visual_manager.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

CTemplateDialog::CTemplateDialog(const DialogTemplateDef& tpl, wxWindow* parent)
    : m_template(tpl), m_pParentWnd(parent) {}

CTemplateDialog::~CTemplateDialog() = default;

bool CTemplateDialog::CreateFromTemplate() {
    if (GetHandle()) return true;
    if (!CreateTemplateWindow(this, m_pParentWnd, m_template)) return false;
    CVisualManager::Get().Register(this, LookRole::Background);

    for (const DialogControlDef& def : m_template.controls) {
        const wxPoint pos = ConvertDialogToPixels(wxPoint(def.x, def.y));
        const wxSize size = ConvertDialogToPixels(wxSize(def.cx, def.cy));
        wxWindow* window = CreateControl(def, pos, size);
        if (!window) continue;
        if (!def.shown) window->Hide();
        if (def.kind == DlgControlKind::Static || def.kind == DlgControlKind::GroupBox ||
            (def.style & kDlgAutoRadio))
            CVisualManager::Get().Register(window, LookRole::Label);
        if (def.style & kDlgDefault) {
            if (auto* button = dynamic_cast<wxButton*>(window)) button->SetDefault();
        }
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
    const wxString text = wxString::FromUTF8(def.text);
    const int id = def.id < 0 ? wxID_ANY : def.id;
    switch (def.kind) {
    case DlgControlKind::PushButton:
        if (def.style & kDlgAutoRadio)
            return new wxRadioButton(this, id, text, pos, size, (def.style & kDlgGroup) ? wxRB_GROUP : 0);
        return new wxButton(this, id, text, pos, size);
    case DlgControlKind::Edit: {
        long style = (def.style & kDlgBorder) ? wxBORDER_SUNKEN : wxBORDER_NONE;
        if (def.style & kDlgMultiLine) style |= wxTE_MULTILINE | wxTE_DONTWRAP;
        if (def.style & kDlgReadOnly) style |= wxTE_READONLY;
        return new wxTextCtrl(this, id, text, pos, size, style);
    }
    case DlgControlKind::Static:
        if (def.style & kDlgBitmap) {
            wxBitmap picture;
            if (def.resource == IDR_MAINFRAME) {
                wxIcon icon = LoadIconBundleResource(def.resource).GetIcon(size);
                if (icon.IsOk()) picture.CopyFromIcon(icon);
            } else {
                picture = LoadBitmapResource(def.resource);
            }
            return new wxStaticBitmap(this, id, picture, pos, size);
        } else {
            auto* label = new wxStaticText(this, id, wxString(), pos, size, wxST_NO_AUTORESIZE);
            if (def.style & kDlgNoPrefix)
                label->SetLabelText(text);
            else
                label->SetLabel(text);
            return label;
        }
    case DlgControlKind::GroupBox:
        return new wxStaticBox(this, id, text, pos, size);
    case DlgControlKind::ListView: {
        long style = wxLC_REPORT | wxBORDER_SUNKEN;
        if (def.style & kDlgNoHeader) style |= wxLC_NO_HEADER;
        if (def.style & kDlgNoSortHeader) style |= wxLC_NO_SORT_HEADER;
        auto* list = new wxListCtrl(this, id, pos, size, style);
        if (def.style & kDlgCheckBoxes) list->EnableCheckBoxes(true);
        return list;
    }
    case DlgControlKind::Trackbar:
        // The trackbar's default range.
        return new wxSlider(this, id, 0, 0, 100, pos, size, wxSL_HORIZONTAL);
    case DlgControlKind::ComboBox:
    case DlgControlKind::ProgressBar:
    case DlgControlKind::CheckBox:
        // No template of these dialogs holds one.
        break;
    }
    return nullptr;
}

int CTemplateDialog::DoModal() {
    if (!CreateFromTemplate()) return IDCANCEL;
    OnInitDialog();
    FitTemplateTexts(this, m_template);
    Centre();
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
