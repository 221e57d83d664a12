// Plain template controls for the smaller dialogs.
#include "template_controls.h"

#include "visual_manager.h"

#include <algorithm>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/choice.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

bool CreateTemplateWindow(wxDialog* dialog, wxWindow* parent, const DialogTemplateDef& tpl) {
    if (!dialog->Create(parent, wxID_ANY, wxString::FromUTF8(tpl.caption), wxDefaultPosition, wxDefaultSize,
                        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX))
        return false;
    dialog->SetClientSize(dialog->ConvertDialogToPixels(wxSize(tpl.cx, tpl.cy)));
    return true;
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
    // The template's size is no minimum: a best size is what the control's text needs.
    window->SetMinSize(wxDefaultSize);
    if (role != LookRole::Repaint) CVisualManager::Get().Register(window, role);
    if (!def.shown) window->Hide();
    return window;
}

void FitTemplateTexts(wxWindow* dialog, const DialogTemplateDef& tpl) {
    struct Item {
        wxWindow* window;
        wxRect was, now;
        bool box;
    };
    std::vector<Item> items;
    for (const DialogControlDef& def : tpl.controls) {
        wxWindow* window = dialog->FindWindow(def.id);
        if (!window || !window->IsShown()) continue;
        const wxRect rect = window->GetRect();
        Item item{window, rect, rect, def.kind == DlgControlKind::GroupBox};
        const bool text = def.kind == DlgControlKind::Static || def.kind == DlgControlKind::PushButton ||
                          def.kind == DlgControlKind::CheckBox;
        if (text && !window->GetLabel().empty()) {
            window->InvalidateBestSize();
            item.now.width = std::max(rect.width, window->GetBestSize().x);
        }
        items.push_back(item);
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.was.x < b.was.x; });
    auto sameRow = [](const wxRect& a, const wxRect& b) {
        return a.y < b.GetBottom() && b.y < a.GetBottom();
    };
    for (size_t i = 0; i < items.size(); ++i) {
        Item& right = items[i];
        if (right.box) continue;
        for (size_t j = 0; j < i; ++j) {
            const Item& left = items[j];
            if (left.box || !sameRow(left.was, right.was) || left.was.GetRight() >= right.was.x) continue;
            const int gap = right.was.x - left.was.GetRight();
            right.now.x = std::max(right.now.x, left.now.GetRight() + gap);
        }
    }
    const wxSize client = dialog->GetClientSize();
    int rightMargin = client.x, reach = 0;
    for (Item& box : items) {
        if (box.box) {
            for (const Item& inner : items)
                if (!inner.box && box.was.Contains(inner.was))
                    box.now.width = std::max(box.now.width, inner.now.GetRight() + box.was.GetRight() -
                                                                inner.was.GetRight() - box.now.x + 1);
        }
    }
    for (const Item& item : items) {
        rightMargin = std::min(rightMargin, client.x - 1 - item.was.GetRight());
        reach = std::max(reach, item.now.GetRight());
        if (item.now != item.was) item.window->SetSize(item.now);
    }
    if (reach + rightMargin + 1 > client.x) dialog->SetClientSize(reach + rightMargin + 1, client.y);
}
