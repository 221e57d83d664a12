// Plain template controls for the smaller dialogs.
#include "template_controls.h"

#include "visual_manager.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

void SizeToTemplate(wxWindow* dialog, const DialogTemplateDef& tpl) {
    dialog->SetClientSize(dialog->ConvertDialogToPixels(wxSize(tpl.cx, tpl.cy)));
}

wxRect TemplateRect(wxWindow* dialog, const DialogControlDef& def) {
    return wxRect(dialog->ConvertDialogToPixels(wxPoint(def.x, def.y)),
                  dialog->ConvertDialogToPixels(wxSize(def.cx, def.cy)));
}

wxWindow* CreateTemplateControl(wxWindow* dialog, const DialogControlDef& def) {
    const wxRect rect = TemplateRect(dialog, def);
    const wxString text = wxString::FromUTF8(def.text);
    wxWindow* window = nullptr;
    LookRole role = LookRole::Label;
    switch (def.kind) {
    case DlgControlKind::PushButton:
        window = new wxButton(dialog, def.id, text, rect.GetPosition(), rect.GetSize());
        role = LookRole::Repaint;
        break;
    case DlgControlKind::Static:
        window =
            new wxStaticText(dialog, def.id, text, rect.GetPosition(), rect.GetSize(), wxST_NO_AUTORESIZE);
        break;
    case DlgControlKind::GroupBox:
        window = new wxStaticBox(dialog, def.id, text, rect.GetPosition(), rect.GetSize());
        break;
    case DlgControlKind::CheckBox:
        window = new wxCheckBox(dialog, def.id, text, rect.GetPosition(), rect.GetSize());
        break;
    case DlgControlKind::Edit:
        window = new wxTextCtrl(dialog, def.id, text, rect.GetPosition(), rect.GetSize(),
                                (def.style & kDlgBorder) ? wxBORDER_SUNKEN : wxBORDER_NONE);
        role = LookRole::Repaint;
        break;
    case DlgControlKind::ComboBox:
        // A drop-down list is as high as its font needs; its list opens below it.
        window = new wxChoice(dialog, def.id, rect.GetPosition(), wxSize(rect.width, -1));
        role = LookRole::Repaint;
        break;
    default:
        return nullptr;
    }
    if (role != LookRole::Repaint) CVisualManager::Get().Register(window, role);
    if (!def.shown) window->Hide();
    return window;
}
