// Plain template controls for the smaller dialogs.
#include "template_controls.h"

#include "images.h"
#include "visual_manager.h"

#include <algorithm>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

bool CreateTemplateWindow(wxDialog* dialog, wxWindow* parent, const DialogTemplateDef& tpl) {
    if (!dialog->Create(parent, wxID_ANY, wxString::FromUTF8(tpl.caption), wxDefaultPosition, wxDefaultSize,
                        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX))
        return false;
    // ConvertDialogToPixels scales by the dialog's font, so it only works once Create has made the
    // window; the template's size in dialog units then follows the font.
    dialog->SetClientSize(dialog->ConvertDialogToPixels(wxSize(tpl.cx, tpl.cy)));
    return true;
}

wxRect TemplateRect(wxWindow* dialog, const DialogControlDef& def) {
    return wxRect(dialog->ConvertDialogToPixels(wxPoint(def.x, def.y)),
                  dialog->ConvertDialogToPixels(wxSize(def.cx, def.cy)));
}

wxWindow* MakeTemplateControl(wxWindow* dialog, const DialogControlDef& def, const wxRect& rect) {
    const wxString text = wxString::FromUTF8(def.text);
    // With wxID_ANY the control gets an id from wx, so FindWindow cannot reach it by a template
    // id.
    const int id = def.id < 0 ? wxID_ANY : def.id;
    const wxPoint pos = rect.GetPosition();
    const wxSize size = rect.GetSize();
    switch (def.kind) {
    case DlgControlKind::PushButton:
        // A push-button entry carrying the auto-radio style becomes a radio button; kDlgGroup
        // starts a new group of radio buttons at this one.
        if (def.style & kDlgAutoRadio)
            return new wxRadioButton(dialog, id, text, pos, size, (def.style & kDlgGroup) ? wxRB_GROUP : 0);
        return new wxButton(dialog, id, text, pos, size);
    case DlgControlKind::Edit: {
        long style = (def.style & kDlgBorder) ? wxBORDER_SUNKEN : wxBORDER_NONE;
        if (def.style & kDlgMultiLine) style |= wxTE_MULTILINE | wxTE_DONTWRAP;
        if (def.style & kDlgReadOnly) style |= wxTE_READONLY;
        return new wxTextCtrl(dialog, id, text, pos, size, style);
    }
    case DlgControlKind::Static:
        if (def.style & kDlgBitmap) {
            wxBitmap picture;
            // The main-frame resource is an icon bundle: the icon nearest the control's size is
            // taken and copied into a bitmap. When no such icon loads, the picture stays an empty
            // bitmap.
            if (def.resource == IDR_MAINFRAME) {
                wxIcon icon = LoadIconBundleResource(def.resource).GetIcon(size);
                if (icon.IsOk()) picture.CopyFromIcon(icon);
            } else {
                picture = LoadBitmapResource(def.resource);
            }
            return new wxStaticBitmap(dialog, id, picture, pos, size);
        } else {
            // wxST_NO_AUTORESIZE keeps the label at its template size when its text changes.
            // SetLabelText shows '&' as written, while SetLabel reads it as a mnemonic marker.
            auto* label = new wxStaticText(dialog, id, wxString(), pos, size, wxST_NO_AUTORESIZE);
            if (def.style & kDlgNoPrefix)
                label->SetLabelText(text);
            else
                label->SetLabel(text);
            return label;
        }
    case DlgControlKind::GroupBox:
        return new wxStaticBox(dialog, id, text, pos, size);
    case DlgControlKind::ListView: {
        long style = wxLC_REPORT | wxBORDER_SUNKEN;
        if (def.style & kDlgNoHeader) style |= wxLC_NO_HEADER;
        if (def.style & kDlgNoSortHeader) style |= wxLC_NO_SORT_HEADER;
        auto* list = new wxListCtrl(dialog, id, pos, size, style);
        if (def.style & kDlgCheckBoxes) list->EnableCheckBoxes(true);
        return list;
    }
    case DlgControlKind::Trackbar:
        // The trackbar's default range.
        return new wxSlider(dialog, id, 0, 0, 100, pos, size, wxSL_HORIZONTAL);
    case DlgControlKind::CheckBox:
        return new wxCheckBox(dialog, id, text, pos, size);
    case DlgControlKind::ComboBox:
        // A drop-down list is as high as its font needs; its list opens below it.
        return new wxChoice(dialog, id, pos, wxSize(size.x, -1));
    // A progress bar needs a control of its own, so the switch makes none and the function returns
    // null.
    case DlgControlKind::ProgressBar:
        break;
    }
    return nullptr;
}

void FinishTemplateControl(wxWindow* window, const DialogControlDef& def, TemplateMinSize minSize) {
    if (minSize == TemplateMinSize::Clear) window->SetMinSize(wxDefaultSize);
    if (def.kind == DlgControlKind::Static || def.kind == DlgControlKind::GroupBox ||
        def.kind == DlgControlKind::CheckBox ||
        (def.kind == DlgControlKind::PushButton && (def.style & kDlgAutoRadio)))
        CVisualManager::Get().Register(window, LookRole::Label);
    if (def.style & kDlgDefault) {
        if (auto* button = dynamic_cast<wxButton*>(window)) button->SetDefault();
    }
    // A hidden control is also skipped by FitTemplateTexts, which only fits shown windows.
    if (!def.shown) window->Hide();
}

wxWindow* CreateTemplateControl(wxWindow* dialog, const DialogControlDef& def) {
    wxWindow* window = MakeTemplateControl(dialog, def, TemplateRect(dialog, def));
    if (window) FinishTemplateControl(window, def, TemplateMinSize::Clear);
    return window;
}

// Widths only grow: each text control keeps the larger of its template width and its best width.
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
    // Sorting by the old left edge puts every control that lies left of another before it. A left
    // neighbour's new place is therefore final before the controls right of it are moved.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.was.x < b.was.x; });
    auto sameRow = [](const wxRect& a, const wxRect& b) {
        return a.y < b.GetBottom() && b.y < a.GetBottom();
    };
    for (size_t i = 0; i < items.size(); ++i) {
        Item& right = items[i];
        if (right.box) continue;
        for (size_t j = 0; j < i; ++j) {
            const Item& left = items[j];
            // Only a left control that ends before this one starts counts. Example: left at x=10
            // with width 50 (right edge 59), right control at x=70, so the gap is 11. If the left
            // control grows to width 80 (right edge 89), the right control moves to x=100.
            if (left.box || !sameRow(left.was, right.was) || left.was.GetRight() >= right.was.x) continue;
            const int gap = right.was.x - left.was.GetRight();
            right.now.x = std::max(right.now.x, left.now.GetRight() + gap);
        }
    }
    const wxSize client = dialog->GetClientSize();
    int rightMargin = client.x, reach = 0;
    // A group box never moves; it widens so each control inside keeps its old right margin.
    // Example: box x=0 with width 200 (right edge 199) and an inner right edge going from 150 to
    // 180 gives width 180+49+1=230 (right edge 229).
    for (Item& box : items) {
        if (box.box) {
            for (const Item& inner : items)
                if (!inner.box && box.was.Contains(inner.was))
                    box.now.width = std::max(box.now.width, inner.now.GetRight() + box.was.GetRight() -
                                                                inner.was.GetRight() - box.now.x + 1);
        }
    }
    // rightMargin is the smallest template gap between a control and the client's right edge, and
    // reach is the furthest new right edge. Example: client width 300, a control ending at 289
    // gives margin 10; reach 320 widens the client to 331. The height never changes.
    for (const Item& item : items) {
        rightMargin = std::min(rightMargin, client.x - 1 - item.was.GetRight());
        reach = std::max(reach, item.now.GetRight());
        if (item.now != item.was) item.window->SetSize(item.now);
    }
    if (reach + rightMargin + 1 > client.x) dialog->SetClientSize(reach + rightMargin + 1, client.y);
}
