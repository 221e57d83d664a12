// Fitting windows into the work area of their screen.
#include "work_area.h"

#include <algorithm>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/toplevel.h>

// A null window, or one no display reports holding, falls back to display 0, so a screen's client
// area is still returned.
wxRect GetWorkArea(const wxWindow* window) {
    int index = window ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
    if (index == wxNOT_FOUND) index = 0;
    return wxDisplay(static_cast<unsigned>(index)).GetClientArea();
}

void FitHeightToWorkArea(wxTopLevelWindow* dialog, wxWindow* stretch) {
    if (!dialog || !stretch) return;
    const int excess = dialog->GetSize().y - GetWorkArea(dialog).height;
    const wxRect list = stretch->GetRect();
    // The list gives up at most two thirds of its height: a list 300 high caps the cut at 300 -
    // 100 = 200, so a 900-high dialog on a 700-high area loses 200, and a 1000-high one also loses
    // only 200 and stays too tall.
    const int cut = std::min(excess, list.height - list.height / 3);
    if (cut <= 0) return;
    for (wxWindow* child : dialog->GetChildren()) {
        if (child == stretch) continue;
        const wxRect rect = child->GetRect();
        // GetBottom is the last pixel row, so a child starting on the list's final row moves up; a
        // child spanning the list from above shrinks; all others stay put.
        if (rect.y >= list.GetBottom())
            child->Move(rect.x, rect.y - cut);
        else if (rect.y <= list.y && rect.GetBottom() >= list.GetBottom())
            child->SetSize(rect.x, rect.y, rect.width, rect.height - cut);
    }
    stretch->SetSize(list.x, list.y, list.width, list.height - cut);
    const wxSize client = dialog->GetClientSize();
    dialog->SetClientSize(client.x, client.y - cut);
}

wxPoint CentredOver(const wxSize& size, const wxWindow* owner) {
    const wxRect area = GetWorkArea(owner);
    // Centred on the owner's screen rectangle, then clamped with std::max last, so an oversized
    // window keeps its top-left corner on the area.
    const wxRect rect = wxRect(size).CentreIn(owner->GetScreenRect());
    // A window larger than the area keeps its top left corner on it.
    return wxPoint(std::max(area.x, std::min(rect.x, area.GetRight() + 1 - rect.width)),
                   std::max(area.y, std::min(rect.y, area.GetBottom() + 1 - rect.height)));
}

void CentreOverOwner(wxDialog* dialog) {
    const wxWindow* owner = dialog->GetParentForModalDialog();
    if (!owner || owner == dialog) {
        dialog->Centre();
        return;
    }
    dialog->Move(CentredOver(dialog->GetSize(), owner));
}
